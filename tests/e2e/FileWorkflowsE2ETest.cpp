// A musician's file work in the shipped program, through its real file dialogs: a changed kit
// saved under a new name and opened again in the next session; the pattern and the song
// bounced to audio files, also one file per channel; the pattern exported as a MIDI file.
// Judged from outside: the saved kit read by python3, the audio by soxi and sox, the MIDI
// file by mido, and the editor's pixels at the skin's layout points.
#include "AlertDriver.h"
#include "BounceDriver.h"
#include "KitFileDriver.h"
#include "MidiFileJudge.h"
#include "support/ScratchDisk.h"

#include <tuple>

namespace
{
using namespace E2E;

// The editor's places that show the edits the test makes: the step rows of the first two
// strips, the mute button of strip 2 and the solo button of strip 3, the swing and tempo
// displays.
std::vector<ScreenRect> KitPlaces()
{
    std::vector<ScreenRect> places;
    for (int iStrip = 0; iStrip < 2; ++iStrip)
    {
        const EditorPoint first = StepCell(iStrip, 0);
        const EditorPoint last = StepCell(iStrip, 15);
        places.push_back({first.x - DefaultSkin::kStepWidth / 2, first.y - DefaultSkin::kStepHeight / 2,
                          last.x - first.x + DefaultSkin::kStepWidth, DefaultSkin::kStepHeight});
    }
    for (const auto& [iStrip, pszRect] :
         std::vector<std::pair<int, const char*>>{{2, "ChannelMuteButtonRect"}, {3, "ChannelSoloButtonRect"}})
    {
        const DefaultSkin::RectEntry rect = SkinRect(pszRect);
        const EditorPoint centre = StripControl(iStrip, pszRect);
        places.push_back({centre.x - rect.width / 2, centre.y - rect.height / 2, rect.width, rect.height});
    }
    for (const char* pszRect : {"MasterSwingDisplayRect", "MasterTempoDisplayRect"})
    {
        const DefaultSkin::RectEntry rect = SkinRect(pszRect);
        places.push_back({rect.x, DefaultSkin::kChannelViewHeight + rect.y, rect.width, rect.height});
    }
    return places;
}

// Pixels that differ clearly between two shots within the place.
int ChangedPixels(const Shot& a, const Shot& b, const ScreenRect& place)
{
    int iChanged = 0;
    for (int y = place.y; y < place.y + place.height; ++y)
        for (int x = place.x; x < place.x + place.width; ++x)
            iChanged += Shot::Distance(a.At(x, y), b.At(x, y)) > 40;
    return iChanged;
}

class FileWorkflows : public FileWorkflowTest
{
};

TEST_F(FileWorkflows, SaveAsUnderANewNameThenOpenInTheNextSessionBringsTheKitBack)
{
    E2E_REQUIRE_SCREEN();
    InstallFactoryKit();
    const fs::path kits = Root() / "my kits";
    fs::create_directories(kits);
    const fs::path bundle = kits / "Groove.tamboro";

    Program& first = Launch();
    ASSERT_TRUE(WaitForReadyEditor(first));
    const Shot factory = GrabEditor("save-as-factory");

    // The edits: Kick's first step off, Snare's first step on, Clap muted, Closed Hat soloed,
    // swing four up and one back down, tempo two notches of the wheel up (the display's ones
    // digit lies under the pointer there).
    ClickEditor(StepCell(0, 0));
    ClickEditor(StepCell(1, 0));
    ClickEditor(StripControl(2, "ChannelMuteButtonRect"));
    ClickEditor(StripControl(3, "ChannelSoloButtonRect"));
    for (int i = 0; i < 4; ++i)
        ClickEditor(StepperArrow("MasterSwingDisplayStepperRect"));
    ClickEditor(StepperArrow("MasterSwingDisplayStepperRect", false));
    for (int i = 0; i < 2; ++i)
        ClickEditor(MasterDisplayDigit("MasterTempoDisplayRect", "MasterTempoDisplayDigitRectTens"), kWheelUp);
    Shot edited;
    EXPECT_TRUE(WaitFor([&] {
        edited = GrabEditor();
        for (const ScreenRect& place : KitPlaces())
            if (ChangedPixels(factory, edited, place) == 0)
                return false;
        return true;
    }));
    edited.Save("save-as-edited");
    for (const ScreenRect& place : KitPlaces())
        EXPECT_GT(ChangedPixels(factory, edited, place), 0)
            << "the edit at " << place.x << "," << place.y << " does not show";

    // "Copy Samples to Tamboro Kit" is on for a new user: the bundle gets its own copies.
    const fs::path kitFile = SaveKitAs(first, bundle, "save-as-dialog");
    ASSERT_FALSE(kitFile.empty());

    // The saved kit, read from outside.
    const KitRead kit = ReadKitFile(kitFile);
    EXPECT_NEAR(kit.dTempo, 122.0, 0.01);
    EXPECT_EQ(kit.iSwing, 3);
    ASSERT_EQ(kit.channels.size(), FactoryVoices().size());
    for (size_t i = 0; i < kit.channels.size(); ++i)
    {
        const KitChannelRead& channel = kit.channels[i];
        EXPECT_EQ(channel.strSample, std::string(FactoryVoices()[i].pszName) + ".wav");
        // Every sample was copied into the bundle, byte for byte.
        const fs::path copy = SamplesOf(bundle) / channel.strSample;
        const fs::path original = SamplesOf(StartupBundle()) / channel.strSample;
        EXPECT_TRUE(fs::is_regular_file(copy)) << "not copied: " << channel.strSample;
        EXPECT_EQ(ReadFile(copy), ReadFile(original)) << channel.strSample;
        EXPECT_EQ(channel.bMute, i == 2) << channel.strSample;
        EXPECT_EQ(channel.bSolo, i == 3) << channel.strSample;
        std::vector<int> expected = FactorySteps(i);
        if (i == 0)
            expected.erase(expected.begin());
        if (i == 1)
            expected.insert(expected.begin(), 0);
        EXPECT_EQ(channel.steps, expected) << channel.strSample;
    }

    // A tempo changed on its own after the save makes the kit changed again: quitting as a
    // window manager asks about it, and "Don't Save" leaves the saved kit as it was.
    const ScreenRect tempoPlace = KitPlaces().back();
    const Shot savedShot = GrabEditor();
    ClickEditor(MasterDisplayDigit("MasterTempoDisplayRect", "MasterTempoDisplayDigitRectTens"), kWheelUp);
    EXPECT_TRUE(WaitFor([&] { return ChangedPixels(savedShot, GrabEditor(), tempoPlace) > 0; }))
        << "the tempo display does not show the notch";
    CloseWindow(EditorWindow());
    const AlertDriver alerts(m_screen);
    const ::Window question = alerts.WaitForAlert(kProductTitle, 8000ms);
    EXPECT_NE(question, 0u) << "quitting after a tempo change asks nothing\n" << first.Err();
    if (question)
    {
        alerts.Shoot(question, "save-as-tempo-question");
        alerts.ClickThirdButton(question);
    }
    EXPECT_EQ(first.Wait(), 0) << first.Err();
    EXPECT_NEAR(ReadKitFile(kitFile).dTempo, 122.0, 0.01) << "\"Don't Save\" wrote the kit";
    // The kit the samples came from goes away: the saved kit must play from its own copies.
    const fs::path movedAway = Root() / "moved away";
    fs::create_directories(movedAway);
    fs::rename(StartupBundle(), movedAway / "default.tamboro");

    // The next session starts with the factory kit and opens the saved one through Open...
    Program& second = Launch();
    ASSERT_TRUE(WaitForReadyEditor(second));
    const Shot restarted = GrabEditor("save-as-restarted");
    EXPECT_GT(ChangedPixels(restarted, edited, KitPlaces()[0]), 0) << "the start-up kit already shows the edits";
    const ::Window open = ChooseCommandForWindow("Open...");
    ASSERT_NE(open, 0u) << second.Err();
    GrabDrawn(open, "save-as-open-dialog");
    // The kit's project file inside the bundle opens the bundle (a typed bundle folder is
    // entered, as every folder is).
    ASSERT_TRUE(AnswerFileDialog(open, (bundle / "Groove.tamboroproject").string())) << second.Err();
    Shot reopened;
    const std::vector<ScreenRect> places = KitPlaces();
    const bool bSame = WaitFor([&] {
        reopened = GrabEditor();
        for (const ScreenRect& place : places)
            if (ChangedPixels(reopened, edited, place) != 0)
                return false;
        return true;
    });
    reopened.Save("save-as-reopened");
    for (const ScreenRect& place : places)
        EXPECT_EQ(ChangedPixels(reopened, edited, place), 0)
            << "the reopened kit differs at " << place.x << "," << place.y;
    EXPECT_TRUE(bSame);

    // Every channel of the reopened kit sounds from its copy: a bounce with one file per
    // channel has each channel's hits (Kick's and Snare's as edited), though the samples the
    // kit was made from are gone.
    const fs::path out = Root() / "bounces";
    fs::create_directories(out);
    // Typed without an extension: the dialog's format, whichever it is, gives it.
    ASSERT_TRUE(BounceDriver(m_screen, Editor())
                    .Bounce(BounceRequest(out / "Saved").ClickOnePerChannel().ShotAs("save-as-bounce-dialog")))
        << second.Err();
    const std::vector<fs::path> saved = BounceDriver::WaitForParts(out, "Saved", FactoryVoices().size());
    ASSERT_EQ(saved.size(), FactoryVoices().size()) << second.Err();
    for (size_t v = 0; v < FactoryVoices().size(); ++v)
    {
        const fs::path& file = saved[v];
        const std::vector<float> samples = SoxMagnitudes(file);
        const AudioInfo info = SoxInfo(file);
        const double dFramesPerStep = double(info.lFrames) / 64.0;
        std::vector<int> steps = FactorySteps(v);
        if (v == 0)
            steps.erase(steps.begin());
        if (v == 1)
            steps.insert(steps.begin(), 0);
        for (int iStep : steps)
        {
            const long lAt = std::lround(iStep * dFramesPerStep);
            EXPECT_GT(PeakOf(samples, lAt, lAt + 400), 0.02f)
                << FactoryVoices()[v].pszName << " is silent at step " << iStep << " of the saved kit";
        }
    }
}

TEST_F(FileWorkflows, BouncePatternAndSongThroughTheDialogAlsoOneFilePerChannel)
{
    E2E_REQUIRE_SCREEN();
    if (!TestSupport::HaveProgram("sox") || !TestSupport::HaveProgram("soxi"))
        GTEST_SKIP() << "sox is not installed";
    InstallFactoryKit();
    // The song: pattern 0, the empty pattern 1, pattern 0 again.
    ASSERT_TRUE(PatchKitFile(KitFile(), std::nan(""),
                             {{-1, "songlength", 3}, {-1, "song0", 0}, {-1, "song1", 1}, {-1, "song2", 0}}));
    const fs::path out = Root() / "bounces";
    fs::create_directories(out);
    Program& program = Launch();
    ASSERT_TRUE(WaitForReadyEditor(program));

    // The pattern, mixed: one bar of stereo at 120 beats a minute.
    // A new user's dialog proposes AIFF; the musician switches it to WAV, which the next
    // dialogs keep.
    const BounceDriver bounces(m_screen, Editor());
    Shot aiff;
    const ::Window mixDialog = bounces.Open("Bounce Pattern...", "bounce-pattern-dialog", &aiff);
    ASSERT_NE(mixDialog, 0u) << program.Err();
    ASSERT_TRUE(bounces.ChooseFormat(mixDialog, 0)) << "no format menu\n" << program.Err();
    Shot wav;
    EXPECT_TRUE(WaitFor([&] {
        wav = m_screen.Grab(mixDialog);
        return wav.iWidth == aiff.iWidth && wav.iHeight == aiff.iHeight && wav.pixels != aiff.pixels;
    })) << "the format pop-up does not change";
    wav.Save("bounce-pattern-dialog-wav");
    ASSERT_TRUE(bounces.Answer(mixDialog, out / "Mix.wav")) << program.Err();
    const bool bMixWritten = WaitForFinishedFile(out / "Mix.wav");
    m_screen.Grab(ScreenRect{0, 0, 1280, 1024}).Save("bounce-pattern-after");
    ASSERT_TRUE(bMixWritten) << Listing(Root()) << program.Err();
    const AudioInfo mix = SoxInfo(out / "Mix.wav");
    EXPECT_TRUE(mix.lRate == 44100 || mix.lRate == 48000) << mix.lRate;
    EXPECT_EQ(mix.lChannels, 2);
    EXPECT_EQ(mix.lFrames, 2 * mix.lRate) << "one bar at 120 BPM";
    EXPECT_FALSE(fs::exists(out / "Mix_01.wav")) << "channels apart without the box";
    const std::vector<float> mixed = SoxMagnitudes(out / "Mix.wav");
    EXPECT_GT(PeakOf(mixed, 0, long(mixed.size())), 0.3f);

    // The pattern again, one file per channel (the dialog's option box): each file has a new
    // sound exactly at its channel's steps and none at the other sixteenths.
    const ::Window partsDialog = bounces.Open("Bounce Pattern...", "bounce-pattern-separate-dialog");
    ASSERT_NE(partsDialog, 0u) << program.Err();
    EXPECT_TRUE(bounces.ClickOnePerChannel(partsDialog)) << "the option box does not show the click";
    m_screen.Grab(partsDialog).Save("bounce-pattern-separate-checked");
    ASSERT_TRUE(bounces.Answer(partsDialog, out / "Parts.wav")) << program.Err();
    const size_t uVoices = FactoryVoices().size();
    char acName[64];
    std::snprintf(acName, sizeof acName, "Parts_%02zu.wav", uVoices);
    ASSERT_TRUE(WaitForFinishedFile(out / acName)) << program.Err();
    const double dFramesPerStep = double(2 * mix.lRate) / 64.0;
    for (size_t v = 0; v < uVoices; ++v)
    {
        std::snprintf(acName, sizeof acName, "Parts_%02zu.wav", v + 1);
        const AudioInfo info = SoxInfo(out / acName);
        EXPECT_EQ(info.lFrames, 2 * mix.lRate) << acName;
        const std::vector<float> samples = SoxMagnitudes(out / acName);
        const std::vector<int> steps = FactorySteps(v);
        for (int iStep = 0; iStep < 64; iStep += 4)
        {
            const long lAt = std::lround(iStep * dFramesPerStep);
            const float fBefore = PeakOf(samples, lAt - 400, lAt - 8);
            const float fAfter = PeakOf(samples, lAt, lAt + 400);
            if (std::find(steps.begin(), steps.end(), iStep) != steps.end())
            {
                EXPECT_GT(fAfter, 0.02f) << acName << " step " << iStep;
                EXPECT_GT(fAfter, 2.0f * fBefore) << acName << " step " << iStep;
            }
            else
            {
                EXPECT_LT(fAfter, 1.5f * fBefore + 0.002f) << acName << " sounds at step " << iStep;
            }
        }
    }
    EXPECT_FALSE(fs::exists(out / "Parts.wav")) << "a mix besides the channels";

    // The song (song mode on; the box stays as it was left): the kick's file has the kick's
    // steps in the bars of pattern 0 and no new sound in the bar of the empty pattern 1.
    ClickEditor(MasterControl("MasterSongModeButtonRect"));
    ASSERT_TRUE(bounces.Bounce(BounceRequest(out / "Song.wav").Entry("Bounce Song...").ShotAs("bounce-song-dialog")))
        << program.Err();
    std::snprintf(acName, sizeof acName, "Song_%02zu.wav", uVoices);
    ASSERT_TRUE(WaitForFinishedFile(out / acName)) << program.Err();
    const AudioInfo song = SoxInfo(out / "Song_01.wav");
    EXPECT_EQ(song.lChannels, 2);
    ASSERT_GT(song.lFrames, 0);
    EXPECT_EQ(song.lFrames % (2 * song.lRate), 0) << "a whole number of bars";
    const long lBars = song.lFrames / (2 * song.lRate);
    EXPECT_EQ(lBars, 3) << "a bar for each of the song's positions";
    std::printf("[ song     ] %ld bars, %ld frames at %ld Hz\n", lBars, song.lFrames, song.lRate);
    const std::vector<float> kick = SoxMagnitudes(out / "Song_01.wav");
    const std::vector<int> kickSteps = FactorySteps(0);
    for (long lBar = 0; lBar < lBars; ++lBar)
        for (int iStep = 0; iStep < 64; iStep += 4)
        {
            const long lAt = lBar * 2 * song.lRate + std::lround(iStep * dFramesPerStep);
            const float fBefore = PeakOf(kick, lAt - 400, lAt - 8), fAfter = PeakOf(kick, lAt, lAt + 400);
            if (lBar != 1 && std::find(kickSteps.begin(), kickSteps.end(), iStep) != kickSteps.end())
                EXPECT_GT(fAfter, 2.0f * fBefore + 0.01f) << "no kick at bar " << lBar << " step " << iStep;
            else
                EXPECT_LT(fAfter, 1.5f * fBefore + 0.002f) << "a sound at bar " << lBar << " step " << iStep;
        }
}

TEST_F(FileWorkflows, SavePatternAsMidiFromTheCommandMenuWritesItsNotes)
{
    E2E_REQUIRE_SCREEN();
    const std::string strPython = MidoPython();
    ASSERT_FALSE(strPython.empty()) << "python3-mido is not installed (scripts/install-deps.sh installs it)";
    InstallFactoryKit();
    // At 90 beats a minute, which the file's tempo must say, through swing map 13, with pattern
    // 02 shown: it holds each channel's next one's pattern 00, so that pattern 00 is not it.
    const fs::path startupKit = KitFile();
    ASSERT_TRUE(PatchKitFile(startupKit, 90.0));
    ASSERT_TRUE(RewriteKitFile(startupKit, "kit['swing'] = 13\nkit['pattern'] = 2\n"
                                           "for c, n in zip(channels, channels[1:] + channels[:1]):\n"
                                           "    c['steps'][128:192] = n['steps'][0:64]\n"));
    const KitRead kit = ReadKitFile(startupKit);
    const fs::path midi = Root() / "midi" / "Groove.mid";
    fs::create_directories(midi.parent_path());
    Program& program = Launch();
    ASSERT_TRUE(WaitForReadyEditor(program));

    const ::Window dialog = ChooseCommandForWindow("Save Pattern As MIDI...");
    ASSERT_NE(dialog, 0u) << program.Err();
    GrabDrawn(dialog, "midi-export-dialog");
    ASSERT_TRUE(AnswerFileDialog(dialog, midi.string())) << program.Err();
    // The file is written whole before the dialog's answer returns; mido reads it once it is
    // there, again until it reads the end of its last track.
    ASSERT_TRUE(WaitFor([&] { return fs::exists(midi) && fs::file_size(midi) > 14; })) << program.Err();

    // mido's reading: the tempo, and every note from its start to its end with its velocity,
    // the file one bar long.
    const MidiFileRead read = ReadMidiFile(midi);
    EXPECT_EQ(read.tempos, std::vector<long>{666666}) << "not 90 beats a minute:\n" << read.strText;
    ASSERT_EQ(kit.iSwing, 13);
    ASSERT_EQ(kit.channels.size(), FactoryVoices().size());
    std::set<int> velocities;
    for (size_t v = 0; v < FactoryVoices().size(); ++v)
    {
        const KitChannelRead& channel = kit.channels[v];
        const size_t uNext = (v + 1) % FactoryVoices().size();
        EXPECT_EQ(channel.steps, FactorySteps(v)) << FactoryVoices()[v].pszName;
        EXPECT_EQ(channel.iNote, FactoryVoices()[v].iNote) << FactoryVoices()[v].pszName;
        std::map<int, int> shown;
        for (size_t i = 0; i < kit.channels[uNext].steps.size(); ++i)
            shown[kit.channels[uNext].steps[i]] = kit.channels[uNext].velocities.at(i);
        const auto pattern2 = channel.patterns.find(2);
        EXPECT_EQ((pattern2 == channel.patterns.end() ? std::map<int, int>() : pattern2->second), shown)
            << "pattern 02 of " << FactoryVoices()[v].pszName;
        for (const auto& [iStep, iVelocity] : shown)
            velocities.insert(iVelocity);
    }
    EXPECT_GT(velocities.size(), 1u) << "the kit's hits differ in velocity";
    // Map 13 starts the sixteenths of the bar at its anchors (straight, sixteenth k would start
    // at 120 k); the factory kit's steps all start sixteenths, and each note lasts until the
    // next step, a quarter of its sixteenth.
    std::multiset<MidiNote> expected;
    AddExportedBar(expected, kit, 2, kSwing13Anchors, 0);
    ExpectExportedNotes(read, expected, 1);
}

// A MIDI export that cannot be written (onto a read-only disk) says which file and why, and
// leaves nothing there.
TEST_F(FileWorkflows, ASavePatternAsMidiThatCannotBeWrittenSaysWhichFileAndWhy)
{
    E2E_REQUIRE_SCREEN();
    InstallFactoryKit();
    TestSupport::ScratchDisk disk(1024 * 1024);
    E2E_REQUIRE(disk.IsMounted() && disk.MakeReadOnly(), "CI runs as root and mounts a scratch disk: " + disk.WhyNot(),
                disk.WhyNot());
    const std::string strBefore = Listing(disk.Path());
    const fs::path midi = disk.Path() / "Groove.mid";
    Program& program = Launch();
    ASSERT_TRUE(WaitForReadyEditor(program));

    const ::Window dialog = ChooseCommandForWindow("Save Pattern As MIDI...");
    ASSERT_NE(dialog, 0u) << program.Err();
    ASSERT_TRUE(AnswerFileDialog(dialog, midi.string())) << program.Err();
    const AlertDriver alerts(m_screen);
    const ::Window alert = alerts.WaitForAlert("Error");
    ASSERT_NE(alert, 0u) << "the failed export says nothing\n" << program.Err();
    alerts.ExpectText(alert,
                      "There was an error exporting to the MIDI file " + midi.string() + ": the disk is read-only.",
                      "midi-export-read-only");
    alerts.PressReturn(alert);
    EXPECT_TRUE(m_screen.WaitUntilGone(alert)) << "the alert answers";
    EXPECT_EQ(Listing(disk.Path()), strBefore);
}
} // namespace
