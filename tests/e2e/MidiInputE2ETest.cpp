// Notes played on a MIDI keyboard into the shipped program, heard in the frames the sound card
// is given and seen in the saved kit: every channel answers to its MIDI note, the note chosen
// in the info panel or learned by its Auto-Map button takes over from the old one, a channel
// added to the kit takes the next note of the running count, and notes played while recording
// become steps that play on the pattern's next pass, one click switching a recorded step off.
// The keyboard is tests/e2e/peer/MidiKeyboard.c (MidiKeyboardDriver.h), the card
// ClockedAlsaModule.cpp (CardDriver.h).
#include "KitEditDriver.h"
#include "MidiKeyboardDriver.h"

#include <cmath>
#include <map>
#include <set>

namespace
{
using namespace E2E;
using namespace E2E::FactoryKit;

// What the card heard of a hit: the left channel for the first quarter second from its onset.
constexpr long kHitFrames = SoundCard::kRate / 4;

// How alike two hits sound: the largest normalised correlation of the two within a millisecond
// of shift (1 for the same sample at any level, far less for another one).
double Likeness(const std::vector<float>& a, const std::vector<float>& b)
{
    const long lShift = SoundCard::kRate / 1000;
    double dBest = 0.0;
    for (long lLag = -lShift; lLag <= lShift; ++lLag)
    {
        double dAB = 0.0, dAA = 0.0, dBB = 0.0;
        for (long i = lShift; i + lShift < long(std::min(a.size(), b.size())); ++i)
        {
            const double x = a[size_t(i)], y = b[size_t(i + lLag)];
            dAB += x * y;
            dAA += x * x;
            dBB += y * y;
        }
        if (dAA > 0.0 && dBB > 0.0)
            dBest = std::max(dBest, dAB / std::sqrt(dAA * dBB));
    }
    return dBest;
}

// What is heard of a hit less one of its layers: the mix less the layer at the shift within a
// millisecond that leaves the least.
std::vector<float> Without(const std::vector<float>& mix, const std::vector<float>& layer)
{
    const long lShift = SoundCard::kRate / 1000, lLength = long(std::min(mix.size(), layer.size()));
    std::vector<float> best;
    double dLeast = INFINITY;
    for (long lLag = -lShift; lLag <= lShift; ++lLag)
    {
        std::vector<float> rest(mix.begin(), mix.begin() + lLength);
        double dEnergy = 0.0;
        for (long i = 0; i < lLength; ++i)
        {
            if (i + lLag >= 0 && i + lLag < lLength)
                rest[size_t(i)] -= layer[size_t(i + lLag)];
            dEnergy += double(rest[size_t(i)]) * rest[size_t(i)];
        }
        if (dEnergy < dLeast)
        {
            dLeast = dEnergy;
            best = std::move(rest);
        }
    }
    return best;
}

// The frequency of a steady tone from its crossings of zero.
double CrossingHz(const std::vector<float>& x)
{
    int iCrossings = 0;
    for (size_t i = 1; i < x.size(); ++i)
        iCrossings += (x[i - 1] < 0.0f) != (x[i] < 0.0f);
    return x.size() > 1 ? 0.5 * iCrossings * double(SoundCard::kRate) / double(x.size() - 1) : 0.0;
}

class MidiInput : public KitEditTest
{
protected:
    // Launches the program on the factory kit (its fields patched first, at another tempo when
    // one is given) with the card and the keyboard, and waits until its editor is up and it has
    // opened the keyboard's input.
    bool Start(const std::vector<KitFieldEdit>& edits = {}, double dTempo = std::nan(""))
    {
        InstallFactoryKit();
        if ((!edits.empty() || !std::isnan(dTempo)) && !PatchKitFile(KitFile(), dTempo, edits))
            return false;
        m_pCard = std::make_unique<SoundCard>(Root() / "card");
        m_pKeyboard = std::make_unique<MidiKeyboard>(Root() / "keyboard");
        Environment environment = m_pCard->ProgramEnvironment();
        const Environment keyboard = m_pKeyboard->ProgramEnvironment();
        environment.insert(environment.end(), keyboard.begin(), keyboard.end());
        m_pProgram = &Launch({}, environment);
        if (!WaitForReadyEditor(*m_pProgram))
            return false;
        if (!m_pKeyboard->WaitForInput())
        {
            ADD_FAILURE() << "the program never opened the keyboard's input\n" << m_pProgram->Err();
            return false;
        }
        return true;
    }

    // What the card heard of a note struck on the MIDI channel (0 to 15): whether a hit began
    // within the next 0.6 seconds, and that hit's sound.
    struct Hit
    {
        bool bHeard = false;
        long lOnset = 0;
        std::vector<float> sound;
    };
    Hit Strike(int iNote, int iVelocity = 100, int iChannel = 0)
    {
        const long lFrom = m_pCard->Frames(), lSpan = 3 * SoundCard::kRate / 5;
        EXPECT_TRUE(m_pKeyboard->Strike(iNote, iVelocity, iChannel)) << "the keyboard could not send note " << iNote;
        EXPECT_TRUE(m_pCard->WaitForFramesAfter(lFrom, lSpan + kHitFrames)) << m_pProgram->Err();
        const std::vector<long> onsets = OnsetsFrom(lFrom, lFrom + lSpan);
        Hit hit;
        if (onsets.empty())
            return hit;
        hit.bHeard = true;
        hit.lOnset = onsets.front();
        hit.sound = m_pCard->Heard(hit.lOnset).left;
        hit.sound.resize(std::min(hit.sound.size(), size_t(kHitFrames)));
        return hit;
    }

    // Where the hits begin that the card heard from frame lFrom to lTo (the end of what it heard
    // when lTo is negative). A note is played from the first frame the engine makes after it
    // came, the frame after those the card had then: the onsets are looked for from a little
    // before, so that one at lFrom is seen to rise.
    std::vector<long> OnsetsFrom(long lFrom, long lTo = -1) const
    {
        const long lBefore = std::min(lFrom, SoundCard::kRate / 50);
        std::vector<long> onsets;
        for (const long lOnset : FindOnsets(m_pCard->Magnitudes(lFrom - lBefore, lTo), SoundCard::kRate))
            if (lOnset >= lBefore)
                onsets.push_back(lFrom - lBefore + lOnset);
        return onsets;
    }

    // "Save" of the command menu: true once the kit file is written.
    bool SaveKit()
    {
        const auto before = fs::last_write_time(KitFile());
        if (!ChooseCommand("Save"))
            return false;
        return WaitFor([&] { return fs::last_write_time(KitFile()) != before; }, 10000ms);
    }

    // A control of the open info panel as the screen shows it.
    Shot PanelControl(::Window panel, const char* pszRect) const
    {
        const DefaultSkin::RectEntry rect = SkinRect(pszRect);
        const ScreenRect where = m_screen.Rect(panel);
        return m_screen.Grab(ScreenRect{where.x + rect.x, where.y + rect.y, rect.width, rect.height});
    }

    std::unique_ptr<SoundCard> m_pCard;
    std::unique_ptr<MidiKeyboard> m_pKeyboard;
    Program* m_pProgram = nullptr;
};

// The cowbell answers to its note (the kick's also on MIDI channel 10); the note chosen in the
// info panel's pop-up, then the note learned by Auto-Map (its caption "Cancel" while it waits
// for the note), plays it instead, and the note it had before plays nothing; Cancel learns
// nothing. Save keeps the learned note for the cowbell alone. The kick's note learned for the
// cowbell plays both.
TEST_F(MidiInput, AChannelAnswersToItsNoteAndToTheNoteChosenOrLearnedInTheInfoPanel)
{
    E2E_REQUIRE_SCREEN();
    if (!SoundCard::Available())
        GTEST_SKIP() << "no ALSA configuration";
    ASSERT_TRUE(Start());
    const Hit kick = Strike(NoteOf(kKick));
    const Hit cowbell = Strike(NoteOf(kCowbell));
    ASSERT_TRUE(kick.bHeard) << "the kick's note plays nothing\n" << m_pProgram->Err();
    ASSERT_TRUE(cowbell.bHeard) << "the cowbell's note plays nothing";
    ASSERT_LT(Likeness(kick.sound, cowbell.sound), 0.5) << "the kick and the cowbell sound alike";
    // A pad that sends on MIDI channel 10 plays the same.
    const Hit pad = Strike(NoteOf(kKick), 100, 9);
    EXPECT_TRUE(pad.bHeard && Likeness(pad.sound, kick.sound) > 0.9)
        << "the kick's note on MIDI channel 10 does not play the kick";

    // Which of the notes play the cowbell, and that the others play nothing. The kick's note
    // comes first: once its hit is heard, the engine has taken every edit made before it.
    constexpr int kChosenNote = NoteOf(kCowbell) + 2, kLearnedNote = 64;
    const auto expectAnswers = [&](int iCowbellNote, const std::string& strAfter) {
        EXPECT_TRUE(Strike(NoteOf(kKick)).bHeard) << "the kick's note plays nothing after " << strAfter;
        for (const int iNote : {NoteOf(kCowbell), kChosenNote, kLearnedNote})
        {
            const Hit hit = Strike(iNote);
            if (iNote == iCowbellNote)
                EXPECT_TRUE(hit.bHeard && Likeness(hit.sound, cowbell.sound) > 0.9)
                    << "note " << iNote << " does not play the cowbell after " << strAfter;
            else
                EXPECT_FALSE(hit.bHeard) << "note " << iNote << " plays after " << strAfter;
        }
    };
    expectAnswers(NoteOf(kCowbell), "the start");

    const ::Window panel = InfoPanelOn(kCowbell);
    ASSERT_NE(panel, 0u) << m_pProgram->Err();
    ASSERT_TRUE(WaitFor(
        [&] { return ChooseComboRow(panel, "InfoPanelMIDINoteComboBoxRect", kChosenNote - NoteOf(kCowbell)); }));
    expectAnswers(kChosenNote, "the note's pop-up");

    // Auto-Map waits for a note with the caption "Cancel", learns the next note played and
    // shows "Auto-Map" again.
    const Shot idle = PanelControl(panel, "InfoPanelAutoMapButtonRect");
    const Shot chosenNote = PanelControl(panel, "InfoPanelMIDINoteComboBoxRect");
    ClickPanel(panel, "InfoPanelAutoMapButtonRect");
    Shot learning;
    ASSERT_TRUE(WaitFor([&] {
        learning = PanelControl(panel, "InfoPanelAutoMapButtonRect");
        return Differing(learning, idle) > 20;
    })) << "Auto-Map does not change its caption";
    learning.Save("midi-input-auto-map-learning");
    // A hand's pace from the click to the key: the program already shows that it waits.
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(m_pKeyboard->Strike(kLearnedNote));
    EXPECT_TRUE(WaitFor([&] { return Differing(PanelControl(panel, "InfoPanelAutoMapButtonRect"), idle) <= 3; }))
        << "Auto-Map still waits after a note";
    EXPECT_TRUE(WaitFor([&] {
        return Differing(PanelControl(panel, "InfoPanelMIDINoteComboBoxRect"), chosenNote) > 10;
    })) << "the panel does not show the learned note";
    PanelControl(panel, "InfoPanelMIDINoteComboBoxRect").Save("midi-input-auto-map-learned");
    expectAnswers(kLearnedNote, "Auto-Map");

    // Cancel stops the learning: the notes played next leave the cowbell's note as it was.
    ClickPanel(panel, "InfoPanelAutoMapButtonRect");
    ASSERT_TRUE(WaitFor([&] { return Differing(PanelControl(panel, "InfoPanelAutoMapButtonRect"), idle) > 20; }))
        << "Auto-Map does not change its caption";
    std::this_thread::sleep_for(300ms);
    ClickPanel(panel, "InfoPanelAutoMapButtonRect");
    EXPECT_TRUE(WaitFor([&] { return Differing(PanelControl(panel, "InfoPanelAutoMapButtonRect"), idle) <= 3; }))
        << "Cancel does not show \"Auto-Map\" again";
    expectAnswers(kLearnedNote, "Auto-Map's Cancel");

    // Save keeps the learned note for the cowbell; every other channel keeps its own.
    ASSERT_TRUE(SaveKit()) << m_pProgram->Err();
    const KitRead saved = ReadKitFile(KitFile());
    ASSERT_EQ(saved.channels.size(), FactoryVoices().size());
    for (size_t v = 0; v < saved.channels.size(); ++v)
        EXPECT_EQ(saved.channels[v].iNote, int(v) == kCowbell ? kLearnedNote : FactoryVoices()[v].iNote)
            << FactoryVoices()[v].pszName;

    // Auto-Map learns the kick's note for the cowbell (selected again: the command menu's click
    // selected the kick). The note plays both: what is heard less the kick is the cowbell.
    ClickEditor(StripBody(kCowbell));
    ClickPanel(panel, "InfoPanelAutoMapButtonRect");
    ASSERT_TRUE(WaitFor([&] { return Differing(PanelControl(panel, "InfoPanelAutoMapButtonRect"), idle) > 20; }))
        << "Auto-Map does not change its caption";
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(Strike(NoteOf(kKick)).bHeard) << "the kick's note plays nothing";
    EXPECT_TRUE(WaitFor([&] { return Differing(PanelControl(panel, "InfoPanelAutoMapButtonRect"), idle) <= 3; }))
        << "Auto-Map still waits after a note";
    EXPECT_FALSE(Strike(kLearnedNote).bHeard) << "the cowbell's old note still plays";
    const Hit layered = Strike(NoteOf(kKick));
    ASSERT_TRUE(layered.bHeard) << "the kick's note plays nothing";
    const double dLayer = Likeness(Without(layered.sound, kick.sound), cowbell.sound);
    std::printf("[ layered  ] less the kick, %.3f like the cowbell\n", dLayer);
    EXPECT_GT(dLayer, 0.9) << "the kick's note does not play the cowbell with the kick";
}

// A channel added to the kit takes the next note of one running count: the ten channels of the
// kit opened at start-up have counted as made from 60, so the new one answers to 70, which
// played nothing before, and Save keeps it.
TEST_F(MidiInput, ANewChannelAnswersToTheNextNoteOfTheRunningCount)
{
    E2E_REQUIRE_SCREEN();
    if (!SoundCard::Available())
        GTEST_SKIP() << "no ALSA configuration";
    const fs::path sample = Root() / "samples" / "Tone.wav";
    fs::create_directories(sample.parent_path());
    ASSERT_TRUE(MakeSample(sample, 1000.0, 0.5, -3.0));
    ASSERT_TRUE(Start());
    const int iNewNote = 60 + int(FactoryVoices().size());
    EXPECT_FALSE(Strike(iNewNote).bHeard) << "note " << iNewNote << " plays before the channel is added";

    const ::Window dialog = OpenAddSampleDialog(*m_pProgram);
    ASSERT_NE(dialog, 0u);
    ASSERT_TRUE(AnswerFileDialog(dialog, sample.string())) << m_pProgram->Err();
    ASSERT_TRUE(SaveKit()) << m_pProgram->Err();
    const KitRead saved = ReadKitFile(KitFile());
    ASSERT_EQ(saved.channels.size(), FactoryVoices().size() + 1);
    std::map<std::string, int> notes;
    for (const KitChannelRead& channel : saved.channels)
        notes[channel.strSample] = channel.iNote;
    EXPECT_EQ(notes["Tone.wav"], iNewNote) << "the new channel's note";
    for (const FactoryVoice& voice : FactoryVoices())
        EXPECT_EQ(notes[std::string(voice.pszName) + ".wav"], voice.iNote) << voice.pszName;

    // The kick's note first: once its hit is heard, the engine has the new channel.
    EXPECT_TRUE(Strike(NoteOf(kKick)).bHeard) << "the kick's note plays nothing";
    const Hit tone = Strike(iNewNote);
    ASSERT_TRUE(tone.bHeard) << "note " << iNewNote << " does not play the new channel";
    EXPECT_NEAR(CrossingHz(tone.sound), 1000.0, 30.0) << "note " << iNewNote << " plays another sound";
}

// With Record on and the pattern playing, the notes played (two of them struck together) become
// steps of the current pattern in the channels of those notes, at the notes' velocities and in
// the order played;
// they play on the pattern's next pass. Save keeps them, and a click on a recorded step switches
// it off.
TEST_F(MidiInput, NotesPlayedWhileRecordingBecomeStepsThatPlayAndAClickSwitchesOneOff)
{
    E2E_REQUIRE_SCREEN();
    if (!SoundCard::Available())
        GTEST_SKIP() << "no ALSA configuration";
    // Pattern 01, empty in every channel, at 60 beats a minute: a bar of four seconds.
    constexpr long kBar = 4 * SoundCard::kRate;
    ASSERT_TRUE(Start({{-1, "pattern", 1}}, 60.0));
    std::vector<KitChannelRead> factory = ReadKitFile(KitFile()).channels;
    ASSERT_EQ(factory.size(), FactoryVoices().size());

    // Record, then Play: the step indicator runs once the engine plays.
    ASSERT_TRUE(ClickMasterButton("MasterRecordButtonRect")) << "Record does not show itself on";
    ASSERT_TRUE(StartPlaying()) << "the pattern does not play\n" << m_pProgram->Err();

    // Three strikes at a hand's pace, within half a bar, the last of two notes struck together
    // (two pads at once); each strike is heard as it is played.
    struct Played
    {
        FactoryKit::Channel channel;
        int iVelocity;
    };
    const std::vector<std::vector<Played>> strikes = {{{kKick, 40}}, {{kSnare, 80}}, {{kKick, 120}, {kCowbell, 100}}};
    std::vector<Played> played;
    const long lFirst = m_pCard->Frames();
    for (const std::vector<Played>& strike : strikes)
    {
        std::vector<std::pair<int, int>> notes;
        for (const Played& note : strike)
            notes.emplace_back(NoteOf(note.channel), note.iVelocity);
        ASSERT_TRUE(m_pKeyboard->StrikeTogether(notes));
        played.insert(played.end(), strike.begin(), strike.end());
        std::this_thread::sleep_for(600ms);
    }
    std::vector<long> live;
    ASSERT_TRUE(WaitFor(
        [&] {
            live = OnsetsFrom(lFirst, lFirst + kBar / 2);
            return live.size() >= strikes.size();
        },
        10000ms))
        << "the notes played are not heard";
    // On the pattern's next pass the recorded steps play, and nothing else.
    const long lPass = live[strikes.size() - 1] + kBar / 4;
    ASSERT_TRUE(m_pCard->WaitForFramesAfter(lPass, kBar)) << m_pProgram->Err();
    EXPECT_EQ(OnsetsFrom(lPass, lPass + kBar).size(), strikes.size())
        << "the pattern's next pass does not play the recorded steps";
    ClickEditor(MasterControl("MasterStopButtonRect"));
    ClickEditor(MasterControl("MasterRecordButtonRect"));

    ASSERT_TRUE(SaveKit()) << m_pProgram->Err();
    std::vector<KitChannelRead> saved = ReadKitFile(KitFile()).channels;
    ASSERT_EQ(saved.size(), factory.size());
    // Each channel's pattern 01 holds the steps of its notes, at their velocities.
    std::map<int, int> stepOfVelocity;
    for (size_t v = 0; v < saved.size(); ++v)
    {
        std::multiset<int> expected, velocities;
        for (const Played& note : played)
            if (note.channel == int(v))
                expected.insert(note.iVelocity);
        for (const auto& [iStep, iVelocity] : saved[v].patterns[1])
        {
            velocities.insert(iVelocity);
            stepOfVelocity[iVelocity] = iStep;
        }
        EXPECT_EQ(velocities, expected) << "the velocities of the recorded steps of " << FactoryVoices()[v].pszName;
        EXPECT_EQ(saved[v].patterns[0], factory[v].patterns[0]) << "pattern 00 of " << FactoryVoices()[v].pszName;
    }
    ASSERT_EQ(stepOfVelocity.size(), played.size());
    // Around the bar, the steps follow in the order the notes were played.
    const auto after = [&](int iVelocity) { return (stepOfVelocity[iVelocity] - stepOfVelocity[40] + 64) % 64; };
    EXPECT_GT(after(80), 0);
    EXPECT_GT(after(120), after(80)) << "the steps are not in the order played";
    EXPECT_EQ(after(100), after(120)) << "the notes struck together are not one step";

    // The grid's page of 16 steps that holds the kick's first recorded step, and a click on it.
    const int iStep = stepOfVelocity[40];
    static const char* const kPages[] = {"Mode64AButtonRect", "Mode64BButtonRect", "Mode64CButtonRect",
                                         "Mode64DButtonRect"};
    const DefaultSkin::RectEntry page = SkinRect(kPages[iStep / 16]);
    ClickEditor({page.x + page.width / 2, page.y + page.height / 2});
    // The kick's cell against the clap's below it, which is off.
    const auto cell = [&](int iStrip) {
        const EditorPoint centre = StepCell(iStrip, iStep % 16);
        return m_screen.Grab(ScreenRect{Editor().x + centre.x - DefaultSkin::kStepWidth / 2,
                                        Editor().y + centre.y - DefaultSkin::kStepHeight / 2, DefaultSkin::kStepWidth,
                                        DefaultSkin::kStepHeight});
    };
    EXPECT_TRUE(WaitFor([&] { return Differing(cell(kKick), cell(kClap)) > 20; })) << "the grid does not show the step";
    GrabEditor("midi-input-recorded");
    ClickEditor(StepCell(kKick, iStep % 16));
    EXPECT_TRUE(WaitFor([&] { return Differing(cell(kKick), cell(kClap)) <= 3; })) << "the grid still shows the step";
    GrabEditor("midi-input-switched-off");
    ASSERT_TRUE(SaveKit()) << m_pProgram->Err();
    saved = ReadKitFile(KitFile()).channels;
    ASSERT_EQ(saved.size(), factory.size());
    EXPECT_EQ(saved[kKick].patterns[1], (std::map<int, int>{{stepOfVelocity[120], 120}}))
        << "the click does not switch the recorded step off alone";
    EXPECT_EQ(saved[kSnare].patterns[1], (std::map<int, int>{{stepOfVelocity[80], 80}}));
    EXPECT_EQ(saved[kCowbell].patterns[1], (std::map<int, int>{{stepOfVelocity[100], 100}}));
}

// Notes struck live play the same hit at levels in proportion to their velocities: the kick's
// peak in the card's frames at velocity v is v / 127 of its peak at 127, whatever the order.
TEST_F(MidiInput, NotesStruckAtDifferentVelocitiesSoundAtLevelsInProportionToThem)
{
    E2E_REQUIRE_SCREEN();
    if (!SoundCard::Available())
        GTEST_SKIP() << "no ALSA configuration";
    ASSERT_TRUE(Start());
    const auto peakOf = [](const Hit& hit) {
        float fPeak = 0.0f;
        for (const float f : hit.sound)
            fPeak = std::max(fPeak, std::fabs(f));
        return fPeak;
    };
    // The kick lasts half a second: each strike is heard alone.
    const Hit loudest = Strike(NoteOf(kKick), 127);
    ASSERT_TRUE(loudest.bHeard) << "the kick's note plays nothing\n" << m_pProgram->Err();
    const float fLoudest = peakOf(loudest);
    for (const int iVelocity : {64, 100, 20, 127, 40})
    {
        SCOPED_TRACE("velocity " + std::to_string(iVelocity));
        const Hit hit = Strike(NoteOf(kKick), iVelocity);
        ASSERT_TRUE(hit.bHeard);
        EXPECT_GT(Likeness(hit.sound, loudest.sound), 0.99) << "another sound than the kick's";
        const double dHeardDb = 20.0 * std::log10(double(peakOf(hit)) / double(fLoudest));
        const double dExpectedDb = 20.0 * std::log10(double(iVelocity) / 127.0);
        std::printf("[ heard    ] velocity %3d: %+.2f dB (expected %+.2f dB)\n", iVelocity, dHeardDb, dExpectedDb);
        EXPECT_NEAR(dHeardDb, dExpectedDb, 0.25);
    }
}

// The forms keyboards send keys in (MidiKeyboardDriver.h): running status with keys let go as
// note-ons of velocity 0 on MIDI channel 1; the same on channel 16 with a clock byte before each
// data byte and active sensing after each message; a status byte for every message and keys let
// go as note-offs on channel 10.
struct KeyboardForm
{
    const char* pszName;
    WireForm form;
};
const KeyboardForm kKeyboardForms[] = {
    {"running status, keys let go as note-ons of velocity 0, MIDI channel 1", {0, true, true, false}},
    {"running status with clock and active sensing bytes between, MIDI channel 16", {15, true, true, true}},
    {"a status byte for every message, keys let go as note-offs, MIDI channel 10", {9, false, false, false}},
};

// Keys pressed in each form play their channels; a key let go is no new note. The closed hat
// pressed, then the open hat (the closed hat's choke group would cut it off), then the closed
// hat's key let go and the open hat's: the open hat rings on as one whose key was never let go.
// And Auto-Map, waiting for a note, does not take a key let go for one: it learns the key
// pressed after it.
TEST_F(MidiInput, KeysInTheFormsKeyboardsSendPlayTheirChannelsAndAKeyLetGoIsNoNewNote)
{
    E2E_REQUIRE_SCREEN();
    if (!SoundCard::Available())
        GTEST_SKIP() << "no ALSA configuration";
    ASSERT_TRUE(Start());
    constexpr long kListen = SoundCard::kRate * 6 / 5;
    // The open hat's ring from a tenth of a second after its onset to four tenths.
    const auto ring = [&](long lOnset) {
        const Stereo heard = m_pCard->Heard(lOnset + SoundCard::kRate / 10, lOnset + SoundCard::kRate * 4 / 10);
        return Energy(heard.left) + Energy(heard.right);
    };
    long lFrom = m_pCard->Frames();
    ASSERT_TRUE(m_pKeyboard->NoteOn(NoteOf(kOpenHat), 100));
    ASSERT_TRUE(m_pCard->WaitForFramesAfter(lFrom, kListen)) << m_pProgram->Err();
    const std::vector<long> alone = OnsetsFrom(lFrom, lFrom + kListen);
    ASSERT_EQ(alone.size(), 1u) << "the open hat's note is not one hit\n" << m_pProgram->Err();
    const double dRinging = ring(alone.front());
    ASSERT_GT(dRinging, 0.0);

    for (const KeyboardForm& form : kKeyboardForms)
    {
        SCOPED_TRACE(form.pszName);
        m_pKeyboard->SetForm(form.form);
        lFrom = m_pCard->Frames();
        ASSERT_TRUE(m_pKeyboard->KeyDown(NoteOf(kClosedHat), 100));
        std::this_thread::sleep_for(250ms);
        ASSERT_TRUE(m_pKeyboard->KeyDown(NoteOf(kOpenHat), 100));
        std::this_thread::sleep_for(40ms);
        ASSERT_TRUE(m_pKeyboard->KeyUp(NoteOf(kClosedHat)));
        std::this_thread::sleep_for(40ms);
        ASSERT_TRUE(m_pKeyboard->KeyUp(NoteOf(kOpenHat)));
        ASSERT_TRUE(m_pCard->WaitForFramesAfter(lFrom, kListen)) << m_pProgram->Err();
        const std::vector<long> onsets = OnsetsFrom(lFrom, lFrom + kListen);
        ASSERT_EQ(onsets.size(), 2u) << "the keys pressed are not heard as the closed and the open hat";
        const double dRing = ring(onsets[1]);
        std::printf("[ ring     ] %.2f of the open hat never let go\n", dRing / dRinging);
        EXPECT_GT(dRing, 0.8 * dRinging) << "a key let go cuts the open hat off";
        EXPECT_LT(dRing, 1.25 * dRinging) << "a key let go plays a hit";
    }

    // Auto-Map for the cowbell while the kick's key is held: the key let go after the click is
    // no note to learn, the next key pressed is.
    constexpr int kLearnedNote = 64;
    m_pKeyboard->SetForm(kKeyboardForms[1].form);
    const ::Window panel = InfoPanelOn(kCowbell);
    ASSERT_NE(panel, 0u) << m_pProgram->Err();
    const Shot idle = PanelControl(panel, "InfoPanelAutoMapButtonRect");
    ASSERT_TRUE(m_pKeyboard->KeyDown(NoteOf(kKick), 100));
    ClickPanel(panel, "InfoPanelAutoMapButtonRect");
    ASSERT_TRUE(WaitFor([&] { return Differing(PanelControl(panel, "InfoPanelAutoMapButtonRect"), idle) > 20; }))
        << "Auto-Map does not change its caption";
    // A hand's pace between the click and each key, so that each comes in a read of its own.
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(m_pKeyboard->KeyUp(NoteOf(kKick)));
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(m_pKeyboard->KeyDown(kLearnedNote, 100));
    ASSERT_TRUE(m_pKeyboard->KeyUp(kLearnedNote));
    EXPECT_TRUE(WaitFor([&] { return Differing(PanelControl(panel, "InfoPanelAutoMapButtonRect"), idle) <= 3; }))
        << "Auto-Map still waits after a note";
    ASSERT_TRUE(SaveKit()) << m_pProgram->Err();
    const KitRead saved = ReadKitFile(KitFile());
    ASSERT_EQ(saved.channels.size(), FactoryVoices().size());
    EXPECT_EQ(saved.channels[kCowbell].iNote, kLearnedNote) << "Auto-Map did not learn the key pressed";
}

// While recording, keys become steps at the velocities they were struck at whatever form they
// come in, and a key let go writes none: a pad tapped (its press and its release read at once),
// a key held a while, in running status with clock and active sensing bytes between.
TEST_F(MidiInput, WhileRecordingKeysInTheFormsKeyboardsSendBecomeStepsAndAKeyLetGoWritesNone)
{
    E2E_REQUIRE_SCREEN();
    if (!SoundCard::Available())
        GTEST_SKIP() << "no ALSA configuration";
    // Pattern 01, empty in every channel, at 60 beats a minute: a bar of four seconds.
    constexpr long kBar = 4 * SoundCard::kRate;
    ASSERT_TRUE(Start({{-1, "pattern", 1}}, 60.0));
    ASSERT_TRUE(ClickMasterButton("MasterRecordButtonRect")) << "Record does not show itself on";
    ASSERT_TRUE(StartPlaying()) << "the pattern does not play\n" << m_pProgram->Err();

    m_pKeyboard->SetForm(kKeyboardForms[1].form);
    const long lFirst = m_pCard->Frames();
    // Each key after the hit before has died away, so that each is heard as a hit of its own.
    ASSERT_TRUE(m_pKeyboard->Tap(NoteOf(kKick), 90));
    std::this_thread::sleep_for(800ms);
    ASSERT_TRUE(m_pKeyboard->KeyDown(NoteOf(kSnare), 70));
    std::this_thread::sleep_for(400ms);
    ASSERT_TRUE(m_pKeyboard->KeyUp(NoteOf(kSnare)));
    std::this_thread::sleep_for(400ms);
    ASSERT_TRUE(m_pKeyboard->Tap(NoteOf(kClap), 100));
    EXPECT_TRUE(WaitFor([&] { return OnsetsFrom(lFirst, lFirst + kBar * 3 / 4).size() >= 3; }, 10000ms))
        << "the keys pressed are not heard";
    ClickEditor(MasterControl("MasterStopButtonRect"));
    ClickEditor(MasterControl("MasterRecordButtonRect"));

    ASSERT_TRUE(SaveKit()) << m_pProgram->Err();
    const std::vector<KitChannelRead> saved = ReadKitFile(KitFile()).channels;
    ASSERT_EQ(saved.size(), FactoryVoices().size());
    const std::map<int, int> velocities = {{kKick, 90}, {kSnare, 70}, {kClap, 100}};
    for (size_t v = 0; v < saved.size(); ++v)
    {
        SCOPED_TRACE(FactoryVoices()[v].pszName);
        const auto played = velocities.find(int(v));
        const auto& steps = saved[v].patterns.count(1) ? saved[v].patterns.at(1) : std::map<int, int>();
        if (played == velocities.end())
        {
            EXPECT_TRUE(steps.empty()) << "steps of a channel no key played";
            continue;
        }
        ASSERT_EQ(steps.size(), 1u) << "the key played is not one step";
        EXPECT_EQ(steps.begin()->second, played->second) << "the step's velocity";
    }
}
} // namespace
