// The seams a musician crosses, end to end: a setting changed in the editor (the info panel's
// pitch, decay, filters and bit depth, the strip's pan knob and volume slider) marks the kit
// changed, reaches the bounce of that channel alone, is kept by Save, and sounds the same when
// the saved kit is opened in the next session. Each channel of the factory kit gets a setting
// of its own, so that an edit that lands on another channel, or a bounce that drops one
// setting, shows in that channel's file. Judged from the files one bounce per channel writes,
// as sox decodes them: pitch by the frequency of the strongest partial, decay by the energy of
// the tail, the filters by the spectrum, the bit depth by the levels, pan by the energy left
// and right, volume in dB, with the settings read from the saved kit file by python3.
#include "KitEditDriver.h"
#include "KitFileDriver.h"
#include "LifecycleDriver.h"

#include <cmath>
#include <numbers>
#include <set>

namespace
{
using namespace E2E;

constexpr double kBounceRate = 44100.0;

// A channel's sound settings as the saved kit file holds them, read by python3.
struct SavedSettings
{
    double dVolume = 0.0;
    double dPan = 0.0;
    int iPitch = 0;
    double dDecay = 0.0;
    double dHighpass = 0.0;
    double dLowpass = 0.0;
    int iBits = 0;
    int iChoke = 0;
    bool bSolo = false;
};

std::vector<SavedSettings> ReadSettings(const fs::path& kit)
{
    const std::string strOut = RunKitScript(kit, R"(
kit, channels = read_kit()
for c in channels:
    print(c['volume'], c['pan'], c['pitch'], c['decay'], c['highpass'], c['lowpass'], c['bits'], c['choke'], c['solo'])
)");
    std::vector<SavedSettings> channels;
    std::istringstream lines(strOut);
    std::string strLine;
    while (std::getline(lines, strLine))
    {
        std::istringstream words(strLine);
        SavedSettings s;
        if (words >> s.dVolume >> s.dPan >> s.iPitch >> s.dDecay >> s.dHighpass >> s.dLowpass >> s.iBits >> s.iChoke >>
            s.bSolo)
            channels.push_back(s);
    }
    return channels;
}

// The steps that are on in patterns 0 and 1 of each channel of a saved kit, read by python3.
struct TwoPatterns
{
    std::vector<int> first;
    std::vector<int> second;
};
std::vector<TwoPatterns> ReadTwoPatterns(const fs::path& kit)
{
    std::vector<TwoPatterns> channels;
    for (const KitChannelRead& channel : ReadKitFile(kit).channels)
    {
        TwoPatterns two;
        for (const auto& [iPattern, steps] : channel.patterns)
            for (const auto& step : steps)
                if (iPattern <= 1)
                    (iPattern == 0 ? two.first : two.second).push_back(step.first);
        channels.push_back(two);
    }
    return channels;
}

// How many different values the loud part of the channel takes.
size_t DistinctLevels(const std::vector<float>& x)
{
    std::set<float> levels;
    for (float f : x)
        if (std::fabs(f) > 0.002f)
            levels.insert(f);
    return levels.size();
}

// The factory kit's channels that get a setting, and the one each gets.
enum Strip
{
    kKick = 0,      // high-pass high
    kSnare = 1,     // low-pass low
    kClap = 2,      // panned hard left
    kClosedHat = 3, // 4 bits
    kLowTom = 5,    // pitch all the way up
    kRim = 7,       // volume slider low
    kCrash = 9,     // decay short
};

class Seams : public KitEditTest
{
protected:
    // Drags the pan knob of strip i by the pixels to the right (left when negative).
    void DragPan(int iStrip, int iPixels) const
    {
        const EditorPoint knob = StripControl(iStrip, "ChannelPanKnobRect");
        const int x = Editor().x + knob.x, y = Editor().y + knob.y;
        m_screen.MoveTo(x, y);
        m_screen.Button(1, true);
        for (int i = 1; i <= 10; ++i)
        {
            std::this_thread::sleep_for(15ms);
            m_screen.MoveTo(x + iPixels * i / 10, y);
        }
        m_screen.Button(1, false);
    }

    // Bounces the pattern with one file per channel under the name (the dialog's choice of one
    // file per channel is clicked when asked; the dialog keeps it), each file as the manual
    // says: stereo, 16 bits at 44.1 kHz, one bar at 120 beats a minute. The files by channel.
    std::vector<Stereo> BounceParts(Program& program, const std::string& strName, bool bChooseParts)
    {
        std::vector<Stereo> parts;
        for (const fs::path& file : BouncePartFiles(program, strName, FactoryVoices().size(), bChooseParts))
        {
            const AudioInfo info = SoxInfo(file);
            EXPECT_EQ(info.lRate, 44100) << file;
            EXPECT_EQ(info.lChannels, 2) << file;
            EXPECT_EQ(info.lFrames, 2 * 44100) << file;
            EXPECT_EQ(TestSupport::CommandOutput("soxi -b '" + file.string() + "' 2>/dev/null"), "16\n") << file;
            parts.push_back(ReadStereo(file));
        }
        return parts;
    }
};

TEST_F(Seams, SettingsEditedInTheEditorMarkTheKitChangedSoundInItsChannelsBounceAndComeBackWithTheSavedKit)
{
    E2E_REQUIRE_SCREEN();
    if (!TestSupport::HaveProgram("sox"))
        GTEST_SKIP() << "sox is not installed";
    InstallFactoryKit();
    Program& first = Launch();
    ASSERT_TRUE(WaitForReadyEditor(first));
    const std::vector<SavedSettings> factory = ReadSettings(KitFile());
    ASSERT_EQ(factory.size(), FactoryVoices().size());

    const std::vector<Stereo> before = BounceParts(first, "Before", true);
    ASSERT_EQ(before.size(), FactoryVoices().size());
    const Shot clean = KitName();

    // The info panel's settings, each on a channel of its own, each saved on its own.
    ClickEditor(StripBody(kKick));
    const ::Window panel = ClickForWindow(MasterControl("MasterInfoButtonRect"), "info panel");
    ASSERT_NE(panel, 0u) << first.Err();
    WaitForPainted(panel);
    ClickSlider(panel, "InfoPanelHighpassSliderRect", 0.8);
    ASSERT_TRUE(ShowsChangedThenSaves(clean, "the high-pass slider"));
    ClickEditor(StripBody(kSnare));
    ClickSlider(panel, "InfoPanelLowpassSliderRect", 0.35);
    ASSERT_TRUE(ShowsChangedThenSaves(clean, "the low-pass slider"));
    ClickEditor(StripBody(kLowTom));
    ClickSlider(panel, "InfoPanelPitchSliderRect", 1.0);
    ASSERT_TRUE(ShowsChangedThenSaves(clean, "the pitch slider"));
    ClickEditor(StripBody(kCrash));
    ClickSlider(panel, "InfoPanelDecaySliderRect", 0.1);
    ASSERT_TRUE(ShowsChangedThenSaves(clean, "the decay slider"));
    ClickEditor(StripBody(kClosedHat));
    ASSERT_TRUE(WaitFor([&] { return ChooseComboItem(panel, "InfoPanelBitDepthComboBoxRect", 3); }))
        << "the bit depth pop-up";
    ASSERT_TRUE(ShowsChangedThenSaves(clean, "the bit depth pop-up"));
    m_screen.Grab(panel).Save("seams-info-panel-edited");

    // The strip's controls.
    DragPan(kClap, -120);
    ASSERT_TRUE(ShowsChangedThenSaves(clean, "the pan knob"));
    const DefaultSkin::RectEntry volume = SkinRect("ChannelVolumeSliderRect");
    const EditorPoint volumeCentre = StripControl(kRim, "ChannelVolumeSliderRect");
    ClickEditor({volume.x + volume.width / 4, volumeCentre.y});
    ASSERT_TRUE(ShowsChangedThenSaves(clean, "the volume slider"));
    GrabEditor("seams-edited");

    // What Save kept: each setting on its channel and nowhere else.
    const std::vector<SavedSettings> saved = ReadSettings(KitFile());
    ASSERT_EQ(saved.size(), factory.size());
    EXPECT_GT(saved[kKick].dHighpass, 9000.0);
    EXPECT_LT(saved[kSnare].dLowpass, 8000.0);
    EXPECT_GT(saved[kLowTom].iPitch, 2300);
    EXPECT_LT(saved[kCrash].dDecay, 0.3);
    EXPECT_EQ(saved[kClosedHat].iBits, 3);
    EXPECT_LT(saved[kClap].dPan, -0.9);
    EXPECT_LT(saved[kRim].dVolume, factory[kRim].dVolume * 0.8);
    for (size_t i = 0; i < saved.size(); ++i)
    {
        SCOPED_TRACE("channel " + std::to_string(i + 1));
        EXPECT_EQ(saved[i].dHighpass == factory[i].dHighpass, int(i) != kKick);
        EXPECT_EQ(saved[i].dLowpass == factory[i].dLowpass, int(i) != kSnare);
        EXPECT_EQ(saved[i].iPitch == factory[i].iPitch, int(i) != kLowTom);
        EXPECT_EQ(saved[i].dDecay == factory[i].dDecay, int(i) != kCrash);
        EXPECT_EQ(saved[i].iBits == factory[i].iBits, int(i) != kClosedHat);
        EXPECT_EQ(saved[i].dPan == factory[i].dPan, int(i) != kClap);
        EXPECT_EQ(saved[i].dVolume == factory[i].dVolume, int(i) != kRim);
    }

    // The bounce of each channel: its setting heard, the channels not edited as they were.
    const std::vector<Stereo> edited = BounceParts(first, "Edited", false);
    ASSERT_EQ(edited.size(), before.size());
    const auto judge = [&](const std::vector<Stereo>& now, const std::string& strWhen) {
        SCOPED_TRACE(strWhen);
        ASSERT_EQ(now.size(), before.size());
        for (size_t v = 0; v < now.size(); ++v)
            ASSERT_EQ(now[v].left.size(), before[v].left.size()) << FactoryVoices()[v].pszName;
        // High-pass: the kick's body below 150 Hz is gone, its click around 3 kHz is there.
        {
            const std::vector<float> was = Mono(before[kKick]), is = Mono(now[kKick]);
            const std::vector<double> wasPower = PowerSpectrum(was, FirstOnset(was)),
                                      isPower = PowerSpectrum(is, FirstOnset(was));
            EXPECT_LT(BandEnergy(isPower, 20.0, 150.0, kBounceRate),
                      0.01 * BandEnergy(wasPower, 20.0, 150.0, kBounceRate))
                << "the high-pass does not take the kick's body";
            EXPECT_GT(BandEnergy(isPower, 2000.0, 6000.0, kBounceRate),
                      0.1 * BandEnergy(wasPower, 2000.0, 6000.0, kBounceRate))
                << "the high-pass takes the kick's click";
        }
        // Low-pass: the snare's wires above 3 kHz are gone, its body below 250 Hz is there.
        {
            const std::vector<float> was = Mono(before[kSnare]), is = Mono(now[kSnare]);
            const std::vector<double> wasPower = PowerSpectrum(was, FirstOnset(was)),
                                      isPower = PowerSpectrum(is, FirstOnset(was));
            EXPECT_LT(BandEnergy(isPower, 3000.0, 22050.0, kBounceRate),
                      0.01 * BandEnergy(wasPower, 3000.0, 22050.0, kBounceRate))
                << "the low-pass does not take the snare's wires";
            EXPECT_GT(BandEnergy(isPower, 100.0, 250.0, kBounceRate),
                      0.1 * BandEnergy(wasPower, 100.0, 250.0, kBounceRate))
                << "the low-pass takes the snare's body";
        }
        // Pitch: two octaves up, the tom's strongest partial at four times its frequency.
        {
            const std::vector<float> was = Mono(before[kLowTom]), is = Mono(now[kLowTom]);
            const double dWas = StrongestHz(PowerSpectrum(was, FirstOnset(was)), kBounceRate);
            const double dIs = StrongestHz(PowerSpectrum(is, FirstOnset(is)), kBounceRate);
            // The tom's opening sweep, shortened with the rest, weighs less in the window.
            EXPECT_NEAR(dIs / dWas / std::pow(2.0, saved[kLowTom].iPitch / 1200.0), 1.0, 0.1)
                << "the tom at " << dIs << " Hz, at first " << dWas << " Hz";
        }
        // Decay: the crash's tail after 150 ms is gone, its attack is there.
        {
            const std::vector<float> was = Mono(before[kCrash]), is = Mono(now[kCrash]);
            const size_t uOnset = FirstOnset(was), uAttack = size_t(0.02 * kBounceRate),
                         uTail = size_t(0.15 * kBounceRate);
            EXPECT_GT(Energy(is, uOnset, uOnset + uAttack), 0.5 * Energy(was, uOnset, uOnset + uAttack))
                << "the crash's attack";
            EXPECT_LT(Energy(is, uOnset + uTail), 0.05 * Energy(was, uOnset + uTail))
                << "the decay does not shorten the crash";
        }
        // Bit depth: four bits leave the hat a handful of levels per hit's velocity.
        EXPECT_GT(DistinctLevels(before[kClosedHat].left), 1000u);
        EXPECT_LT(DistinctLevels(now[kClosedHat].left), 80u) << "the hat is not at four bits";
        // Pan: the clap hard left.
        EXPECT_GT(Energy(before[kClap].right), 0.5 * Energy(before[kClap].left));
        EXPECT_LT(Energy(now[kClap].right), 0.01 * Energy(now[kClap].left)) << "the clap is not panned left";
        // Volume: the rim quieter by what its volume says, in dB.
        {
            const double dWasDb = 10.0 * std::log10(Energy(Mono(before[kRim])));
            const double dIsDb = 10.0 * std::log10(Energy(Mono(now[kRim])) + 1e-30);
            EXPECT_NEAR(dIsDb - dWasDb, 20.0 * std::log10(saved[kRim].dVolume / factory[kRim].dVolume), 0.5)
                << "the rim's level";
        }
        // The channels not edited are as they were.
        for (int v : {4, 6, 8})
            EXPECT_LE(LargestDifference(now[size_t(v)], before[size_t(v)]), 2.0f / 32768.0f)
                << FactoryVoices()[size_t(v)].pszName << " changed";
    };
    judge(edited, "bounced after the edits");

    // The saved kit leaves nothing to ask: the program ends at the close.
    CloseWindow(EditorWindow());
    EXPECT_EQ(first.Wait(), 0) << first.Err();

    // The next session opens the saved kit at start-up and bounces it as it sounded.
    Program& second = Launch();
    ASSERT_TRUE(WaitForReadyEditor(second));
    const std::vector<Stereo> reopened = BounceParts(second, "Reopened", false);
    judge(reopened, "bounced in the next session");
    ASSERT_EQ(reopened.size(), edited.size());
    for (size_t v = 0; v < reopened.size(); ++v)
        EXPECT_LE(LargestDifference(reopened[v], edited[v]), 2.0f / 32768.0f)
            << FactoryVoices()[v].pszName << " sounds otherwise after the kit was saved and opened";
}

// The edits reach the engine while it plays, by the next hit: a kit at 100 beats a minute whose
// low tom alone is heard plays through the card, and the tom's pitch (the info panel), pan (the
// knob), volume (the slider), low-pass, Reset and Fit (the info panel) change it in turn. The first hit
// that the card hears from a third of a second after each edit on has the new setting. Stop
// then stops it.
TEST_F(Seams, EditsInTheEditorReachThePlayingEngineByTheNextHit)
{
    E2E_REQUIRE_SCREEN();
    if (!SoundCard::Available())
        GTEST_SKIP() << "no ALSA configuration";
    InstallFactoryKit();
    ASSERT_TRUE(KeepOnlyChannelHeard(kLowTom));
    ASSERT_TRUE(PatchKitFile(KitFile(), 100.0));
    SoundCard card(Root() / "card");
    Program& program = Launch({}, card.ProgramEnvironment());
    ASSERT_TRUE(WaitForReadyEditor(program));
    const ::Window panel = InfoPanelOn(kLowTom);
    ASSERT_NE(panel, 0u) << program.Err();
    WaitForPainted(panel);

    // A bar at 100 beats a minute lasts 2.4 seconds: each phase hears at least one whole hit
    // from a third of a second after its edit on.
    const long lPhase = 7 * SoundCard::kRate / 2, lMargin = SoundCard::kRate / 3;
    std::vector<long> edits;
    ClickEditor(MasterControl("MasterPlayButtonRect"));
    edits.push_back(card.Frames());
    ASSERT_TRUE(card.WaitForFramesAfter(edits.back(), lPhase)) << program.Err();
    edits.push_back(card.Frames());
    ClickSlider(panel, "InfoPanelPitchSliderRect", 1.0);
    ASSERT_TRUE(card.WaitForFramesAfter(edits.back(), lPhase)) << program.Err();
    edits.push_back(card.Frames());
    DragPan(kLowTom, -120);
    ASSERT_TRUE(card.WaitForFramesAfter(edits.back(), lPhase)) << program.Err();
    edits.push_back(card.Frames());
    const DefaultSkin::RectEntry volume = SkinRect("ChannelVolumeSliderRect");
    ClickEditor({volume.x + volume.width / 4, StripControl(kLowTom, "ChannelVolumeSliderRect").y});
    ASSERT_TRUE(card.WaitForFramesAfter(edits.back(), lPhase)) << program.Err();
    edits.push_back(card.Frames());
    constexpr size_t kLowpassed = 4; // the phase of the low-pass at its bottom
    ClickSlider(panel, "InfoPanelLowpassSliderRect", 0.0);
    ASSERT_TRUE(card.WaitForFramesAfter(edits.back(), lPhase)) << program.Err();
    edits.push_back(card.Frames());
    const auto clickPanel = [&](const char* pszRect) {
        const DefaultSkin::RectEntry rect = SkinRect(pszRect);
        const ScreenRect where = m_screen.Rect(panel);
        m_screen.Click(where.x + rect.x + rect.width / 2, where.y + rect.y + rect.height / 2);
    };
    clickPanel("InfoPanelResetButtonRect");
    ASSERT_TRUE(card.WaitForFramesAfter(edits.back(), lPhase)) << program.Err();
    edits.push_back(card.Frames());
    clickPanel("InfoPanelFitButtonRect");
    // Fit stretches the hit over the whole bar: the phase holds a hit and the bar after it.
    ASSERT_TRUE(card.WaitForFramesAfter(edits.back(), lPhase + 2 * SoundCard::kRate)) << program.Err();
    edits.push_back(card.Frames());
    ClickEditor(MasterControl("MasterStopButtonRect"));
    // Stop: from a second after the click on, no hit begins.
    const long lStopped = card.Frames() + SoundCard::kRate;
    ASSERT_TRUE(card.WaitForFramesAfter(lStopped, 3 * SoundCard::kRate)) << program.Err();
    EXPECT_TRUE(FindOnsets(card.Magnitudes(lStopped, lStopped + 3 * SoundCard::kRate), SoundCard::kRate).empty())
        << "Stop does not stop the pattern";

    // What the card heard, and the first hit of each phase.
    const Stereo heard = card.Heard();
    const std::vector<long> onsets = FindOnsets(Magnitudes(heard), SoundCard::kRate);
    std::vector<size_t> hits;
    for (size_t p = 0; p + 1 < edits.size(); ++p)
    {
        const long lFrom = edits[p] + (p == 0 ? 0 : lMargin);
        if (p == kLowpassed)
        {
            // Too quiet to be told by its onset: the engine keeps the bar to the frame, so the
            // hit lies whole bars after the one before it.
            long lHit = long(hits.back());
            while (lHit < lFrom)
                lHit += SoundCard::kRate * 240 / 100;
            ASSERT_LT(lHit + SoundCard::kRate / 5, edits[p + 1]) << "no whole hit of the tom in phase " << p;
            hits.push_back(size_t(lHit));
            continue;
        }
        const auto hit = std::find_if(onsets.begin(), onsets.end(), [&](long l) { return l >= lFrom; });
        ASSERT_TRUE(hit != onsets.end() && *hit + SoundCard::kRate / 5 < edits[p + 1])
            << "no whole hit of the tom in phase " << p;
        hits.push_back(size_t(*hit));
    }
    const size_t uHit = size_t(SoundCard::kRate) / 8;
    const auto hz = [&](size_t uAt) { return StrongestHz(PowerSpectrum(Mono(heard), uAt), double(SoundCard::kRate)); };
    const auto energy = [&](const std::vector<float>& x, size_t uAt) { return Energy(x, uAt, uAt + uHit); };

    // Pitch: two octaves up from the first edit on.
    EXPECT_NEAR(hz(hits[1]) / hz(hits[0]), 4.0, 0.5)
        << "the tom at " << hz(hits[1]) << " Hz after the pitch edit, " << hz(hits[0]) << " Hz before";
    // Pan: right of the middle at first, hard left after the knob.
    EXPECT_GT(energy(heard.right, hits[1]), energy(heard.left, hits[1]));
    EXPECT_LT(energy(heard.right, hits[2]), 0.01 * energy(heard.left, hits[2])) << "the pan knob is not heard";
    // Low-pass at its bottom: the tom, two octaves up, all but gone.
    EXPECT_LT(energy(heard.left, hits[kLowpassed]), 0.01 * energy(heard.left, hits[3])) << "the low-pass is not heard";
    // Reset: the tom at its own pitch again, its partials above 100 Hz as strong against those
    // below as at first (volume and pan, which Reset leaves, weigh on all alike).
    EXPECT_NEAR(hz(hits[5]) / hz(hits[0]), 1.0, 0.1) << "Reset leaves the pitch";
    const auto highs = [&](size_t uAt) {
        const std::vector<double> power = PowerSpectrum(Mono(heard), long(uAt));
        return BandEnergy(power, 100.0, 600.0, SoundCard::kRate) / BandEnergy(power, 20.0, 100.0, SoundCard::kRate);
    };
    EXPECT_GT(highs(hits[5]), 0.5 * highs(hits[0])) << "Reset leaves the low-pass";
    // Fit: the hit lasts the bar at the kit's tempo, 2.4 seconds (the tom itself lasts 0.55 s):
    // it still sounds a second after its start, where the hit after Reset had ended, and past
    // two seconds, where a bar at 120 beats a minute would have ended it.
    const auto span = [&](size_t uAt, double dFrom, double dTo) {
        return Energy(heard.left, uAt + size_t(dFrom * SoundCard::kRate), uAt + size_t(dTo * SoundCard::kRate));
    };
    EXPECT_LT(span(hits[5], 1.0, 1.5), 0.001 * span(hits[5], 0.0, 0.5)) << "the tom after Reset sounds past its length";
    EXPECT_GT(span(hits[6], 1.0, 1.5), 0.02 * span(hits[6], 0.0, 0.5)) << "Fit does not stretch the tom over the bar";
    EXPECT_GT(span(hits[6], 2.05, 2.35), 0.001 * span(hits[6], 0.0, 0.5))
        << "Fit does not stretch the tom over the bar at the kit's tempo";
    // Volume: the slider a quarter up takes it down by more than 5 dB.
    EXPECT_LT(10.0 * std::log10(energy(heard.left, hits[3]) / energy(heard.left, hits[2])), -5.0)
        << "the volume slider is not heard";
}

// Solo and choke groups set in the editor decide which hits a bounce holds: with the snare and
// the crash soloed, the mix is the sum of their two files; with both in one choke group, the
// snare's first hit cuts the crash off in the crash's own file.
TEST_F(Seams, SoloAndAChokeGroupSetInTheEditorDecideWhichHitsTheBounceHolds)
{
    E2E_REQUIRE_SCREEN();
    if (!TestSupport::HaveProgram("sox"))
        GTEST_SKIP() << "sox is not installed";
    InstallFactoryKit();
    Program& program = Launch();
    ASSERT_TRUE(WaitForReadyEditor(program));
    const Shot clean = KitName();

    ClickEditor(StripControl(kSnare, "ChannelSoloButtonRect"));
    ClickEditor(StripControl(kCrash, "ChannelSoloButtonRect"));
    ASSERT_TRUE(ShowsChangedThenSaves(clean, "the solo buttons"));
    ClickEditor(StripBody(kCrash));
    const ::Window panel = ClickForWindow(MasterControl("MasterInfoButtonRect"), "info panel");
    ASSERT_NE(panel, 0u) << program.Err();
    WaitForPainted(panel);
    // The choke group pop-up: None, then groups 1 to 10.
    ASSERT_TRUE(WaitFor([&] { return ChooseComboItem(panel, "InfoPanelChokeGroupComboBoxRect", 2); }));
    ASSERT_TRUE(ShowsChangedThenSaves(clean, "the choke group pop-up"));
    ClickEditor(StripBody(kSnare));
    ASSERT_TRUE(WaitFor([&] { return ChooseComboItem(panel, "InfoPanelChokeGroupComboBoxRect", 2); }));
    ASSERT_TRUE(ShowsChangedThenSaves(clean, "the choke group pop-up"));
    GrabEditor("seams-solo-choke");
    // Save kept the solos and the groups.
    const std::vector<SavedSettings> saved = ReadSettings(KitFile());
    ASSERT_EQ(saved.size(), FactoryVoices().size());
    for (size_t v = 0; v < saved.size(); ++v)
        EXPECT_EQ(saved[v].bSolo, int(v) == kSnare || int(v) == kCrash) << FactoryVoices()[v].pszName;
    EXPECT_EQ(saved[kSnare].iChoke, 2);
    EXPECT_EQ(saved[kCrash].iChoke, 2);

    const fs::path out = Root() / "bounces";
    fs::create_directories(out);
    const ::Window mixDialog = ChooseCommandForWindow("Bounce Pattern...");
    ASSERT_NE(mixDialog, 0u) << program.Err();
    ASSERT_TRUE(AnswerFileDialog(mixDialog, (out / "Mix").string())) << program.Err();
    const fs::path mixFile = WaitForBounce(out, "Mix");
    ASSERT_FALSE(mixFile.empty()) << Listing(out) << program.Err();
    const std::vector<Stereo> parts = BounceParts(program, "Parts", true);
    ASSERT_EQ(parts.size(), FactoryVoices().size());
    const Stereo mix = ReadStereo(mixFile);

    // The mix holds the soloed channels and nothing else.
    float fLargest = 0.0f;
    for (size_t i = 0; i < mix.left.size(); ++i)
        fLargest = std::max(fLargest, std::fabs(mix.left[i] - parts[kSnare].left[i] - parts[kCrash].left[i]));
    EXPECT_LE(fLargest, 4.0f / 32768.0f) << "the mix is not the soloed snare and crash";
    float fPeak = 0.0f;
    for (float f : parts[kKick].left)
        fPeak = std::max(fPeak, std::fabs(f));
    EXPECT_GT(fPeak, 0.05f) << "the kick's own file is silent";

    // The crash, hit at the bar's start, stops at the snare's first hit (a quarter note in,
    // half a second at 120 beats a minute).
    const std::vector<float> crash = Mono(parts[kCrash]);
    const size_t uSnare = FirstOnset(Mono(parts[kSnare]));
    ASSERT_GT(uSnare, size_t(0.45 * kBounceRate));
    ASSERT_LT(uSnare, size_t(0.55 * kBounceRate));
    const double dBefore = Energy(crash, uSnare - size_t(0.1 * kBounceRate), uSnare);
    const double dAfter = Energy(crash, uSnare + size_t(0.02 * kBounceRate), uSnare + size_t(0.12 * kBounceRate));
    EXPECT_GT(dBefore, 0.0);
    EXPECT_LT(dAfter, 0.001 * dBefore) << "the snare does not choke the crash";
}

// The keys of the standalone program, heard through the card and seen in the info panel: A
// plays the first channel and F the fourth (the kick low, the closed hat high), the arrows
// select the next and the previous channel, and Space starts and stops the pattern.
TEST_F(Seams, TheKeysPlayTheChannelsSelectThemAndStartAndStopThePattern)
{
    E2E_REQUIRE_SCREEN();
    if (!SoundCard::Available())
        GTEST_SKIP() << "no ALSA configuration";
    InstallFactoryKit();
    SoundCard card(Root() / "card");
    Program& program = Launch({}, card.ProgramEnvironment());
    ASSERT_TRUE(WaitForReadyEditor(program));
    ClickEditor(StripBody(kKick));
    const ::Window panel = ClickForWindow(MasterControl("MasterInfoButtonRect"), "info panel");
    ASSERT_NE(panel, 0u) << program.Err();
    WaitForPainted(panel);
    // The keys go to the window under the pointer: the editor's.
    m_screen.MoveTo(Editor().x + StripBody(kKick).x, Editor().y + StripBody(kKick).y);

    // The panel's title names the selected channel.
    const auto title = [&] {
        const Shot shot = m_screen.Grab(panel);
        std::vector<uint32_t> pixels;
        for (int y = 8; y < 26; ++y)
            for (int x = 12; x < 132; ++x)
                pixels.push_back(shot.At(x, y));
        return pixels;
    };
    const auto differing = [](const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
        int iDiffer = 0;
        for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
            iDiffer += Shot::Distance(a[i], b[i]) > 40;
        return iDiffer;
    };
    const std::vector<uint32_t> kick = title();
    m_screen.Key(XK_Down);
    EXPECT_TRUE(WaitFor([&] { return differing(title(), kick) > 10; })) << "Down does not select the next channel";
    m_screen.Key(XK_Up);
    EXPECT_TRUE(WaitFor([&] { return differing(title(), kick) <= 3; })) << "Up does not select the kick again";

    // The home row's keys play the channels at their places, once each.
    const auto hit = [&](KeySym key) {
        const long lFrom = card.Frames();
        m_screen.Key(key);
        card.WaitForFramesAfter(lFrom, 3 * SoundCard::kRate / 2);
        const std::vector<float> mono = Mono(card.Heard(lFrom));
        const size_t uOnset = FirstOnset(mono);
        return uOnset < mono.size() ? StrongestHz(PowerSpectrum(mono, uOnset), double(SoundCard::kRate)) : 0.0;
    };
    const double dA = hit(XK_a);
    EXPECT_GT(dA, 30.0) << "A plays nothing";
    EXPECT_LT(dA, 120.0) << "A does not play the kick";
    EXPECT_GT(hit(XK_f), 3000.0) << "F does not play the closed hat";

    // Space starts the pattern (hits every few steps) and stops it (no hit begins after).
    const auto onsetsOver = [&](long lFrom, long lFrames) {
        card.WaitForFramesAfter(lFrom, lFrames);
        std::vector<float> magnitudes = card.Magnitudes(lFrom, lFrom + lFrames);
        return FindOnsets(magnitudes, SoundCard::kRate).size();
    };
    long lFrom = card.Frames();
    m_screen.Key(XK_space);
    EXPECT_GE(onsetsOver(lFrom, 2 * SoundCard::kRate), 5u) << "Space does not start the pattern";
    m_screen.Key(XK_space);
    // From a second after the key on: whatever was queued before it has played.
    lFrom = card.Frames() + SoundCard::kRate;
    EXPECT_EQ(onsetsOver(lFrom, 2 * SoundCard::kRate), 0u) << "Space does not stop the pattern";
}

// The command menu's copy, paste and clear of a whole pattern and of a part, as Save keeps
// them and a bounce plays them: pattern 00 copied and pasted into pattern 01, the snare's part
// pasted onto the kick's, the clap's part cleared; then pattern 01 cleared whole.
TEST_F(Seams, CopyPasteAndClearOfPatternsAndPartsAreSavedAndBounced)
{
    E2E_REQUIRE_SCREEN();
    if (!TestSupport::HaveProgram("sox"))
        GTEST_SKIP() << "sox is not installed";
    InstallFactoryKit();
    Program& program = Launch();
    ASSERT_TRUE(WaitForReadyEditor(program));
    const std::vector<TwoPatterns> factory = ReadTwoPatterns(KitFile());
    ASSERT_EQ(factory.size(), FactoryVoices().size());
    const std::vector<Stereo> first = BounceParts(program, "First", true);
    ASSERT_EQ(first.size(), factory.size());
    const Shot clean = KitName();

    ASSERT_TRUE(ChooseCommand("Copy Entire Pattern"));
    const DefaultSkin::RectEntry stepper = SkinRect("MasterPatternDisplayStepperRect");
    ClickEditor({stepper.x + stepper.width / 2, DefaultSkin::kChannelViewHeight + stepper.y + stepper.height / 4});
    ASSERT_TRUE(ChooseCommand("Paste Entire Pattern"));
    ASSERT_TRUE(ShowsChangedThenSaves(clean, "Paste Entire Pattern"));
    ClickEditor(StripBody(kSnare));
    ASSERT_TRUE(ChooseCommand("Copy Part", kSnare));
    ClickEditor(StripBody(kKick));
    ASSERT_TRUE(ChooseCommand("Paste Part", kKick));
    ASSERT_TRUE(ShowsChangedThenSaves(clean, "Paste Part"));
    ClickEditor(StripBody(kClap));
    ASSERT_TRUE(ChooseCommand("Clear Part", kClap));
    ASSERT_TRUE(ShowsChangedThenSaves(clean, "Clear Part"));
    GrabEditor("seams-copy-paste");

    const std::vector<TwoPatterns> saved = ReadTwoPatterns(KitFile());
    ASSERT_EQ(saved.size(), factory.size());
    for (size_t v = 0; v < saved.size(); ++v)
    {
        SCOPED_TRACE(FactoryVoices()[v].pszName);
        EXPECT_EQ(saved[v].first, factory[v].first) << "pattern 00 changed";
        const std::vector<int> expected = int(v) == kKick   ? factory[kSnare].first
                                          : int(v) == kClap ? std::vector<int>()
                                                            : factory[v].first;
        EXPECT_EQ(saved[v].second, expected) << "pattern 01";
    }
    // The bounce of pattern 01: the pasted channels play as in pattern 00, the kick plays the
    // snare's steps, the clap is silent.
    const std::vector<Stereo> second = BounceParts(program, "Second", false);
    ASSERT_EQ(second.size(), first.size());
    for (size_t v = 0; v < second.size(); ++v)
    {
        SCOPED_TRACE(FactoryVoices()[v].pszName);
        if (int(v) == kKick)
            EXPECT_NEAR(double(FirstOnset(Mono(second[v]))), double(FirstOnset(Mono(first[kSnare]))), 64.0)
                << "the kick does not play the snare's first step";
        else if (int(v) == kClap)
            EXPECT_EQ(FirstOnset(Mono(second[v])), second[v].left.size()) << "the cleared clap sounds";
        else
            EXPECT_LE(LargestDifference(second[v], first[v]), 2.0f / 32768.0f) << "not pasted as it was";
    }

    // Clear Entire Pattern empties pattern 01 and leaves pattern 00.
    ASSERT_TRUE(ChooseCommand("Clear Entire Pattern"));
    ASSERT_TRUE(ShowsChangedThenSaves(clean, "Clear Entire Pattern"));
    const std::vector<TwoPatterns> cleared = ReadTwoPatterns(KitFile());
    ASSERT_EQ(cleared.size(), factory.size());
    for (size_t v = 0; v < cleared.size(); ++v)
    {
        EXPECT_EQ(cleared[v].first, factory[v].first) << FactoryVoices()[v].pszName;
        EXPECT_TRUE(cleared[v].second.empty()) << FactoryVoices()[v].pszName;
    }
}

// The − button deletes the selected channel once the question is answered Yes (answered No, it
// keeps it): Save keeps the kit without it, and the bounce has one file fewer, each channel
// after it one place up and sounding as before.
TEST_F(Seams, TheMinusButtonDeletesTheSelectedChannelFromTheSavedKitAndTheBounce)
{
    E2E_REQUIRE_SCREEN();
    if (!TestSupport::HaveProgram("sox"))
        GTEST_SKIP() << "sox is not installed";
    InstallFactoryKit();
    Program& program = Launch();
    ASSERT_TRUE(WaitForReadyEditor(program));
    const std::vector<Stereo> before = BounceParts(program, "Before", true);
    ASSERT_EQ(before.size(), FactoryVoices().size());
    const Shot clean = KitName();

    ClickEditor(StripBody(kClap));
    // No first (the button left of the default Yes, both of the alert's least width, 84, ten
    // apart): the clap stays, so that the Yes after it deletes the clap alone.
    const ::Window kept = ClickForWindow(MasterControl("MasterDeleteButtonRect"), "delete question");
    ASSERT_NE(kept, 0u) << program.Err();
    WaitForPainted(kept);
    const ScreenRect keptRect = m_screen.Rect(kept);
    m_screen.Click(keptRect.x + keptRect.width - kAlertMargin - 84 - 10 - 42,
                   keptRect.y + keptRect.height - kAlertMargin - 13);
    ASSERT_TRUE(m_screen.WaitUntilGone(kept));
    const ::Window question = ClickForWindow(MasterControl("MasterDeleteButtonRect"), "delete question");
    ASSERT_NE(question, 0u) << program.Err();
    ASSERT_EQ(m_screen.Title(question), kProductTitle);
    WaitForPainted(question);
    m_screen.Grab(question).Save("seams-delete-question");
    const ScreenRect rect = m_screen.Rect(question);
    m_screen.Click(rect.x + rect.width - kAlertMargin - 20, rect.y + rect.height - kAlertMargin - 13);
    ASSERT_TRUE(m_screen.WaitUntilGone(question));
    ASSERT_TRUE(ShowsChangedThenSaves(clean, "the deletion"));

    const std::vector<SavedSettings> saved = ReadSettings(KitFile());
    EXPECT_EQ(saved.size(), FactoryVoices().size() - 1);
    const KitRead kit = ReadKitFile(KitFile());
    ASSERT_EQ(kit.channels.size(), FactoryVoices().size() - 1);
    for (size_t v = 0; v < kit.channels.size(); ++v)
        EXPECT_EQ(kit.channels[v].strSample,
                  std::string(FactoryVoices()[v < size_t(kClap) ? v : v + 1].pszName) + ".wav");

    // One file fewer; each channel sounds as it did at its old place.
    const fs::path out = Root() / "bounces";
    const ::Window dialog = ChooseCommandForWindow("Bounce Pattern...");
    ASSERT_NE(dialog, 0u) << program.Err();
    ASSERT_TRUE(AnswerFileDialog(dialog, (out / "After").string())) << program.Err();
    const size_t uLeft = FactoryVoices().size() - 1;
    char acLast[32];
    std::snprintf(acLast, sizeof acLast, "After_%02zu", uLeft);
    ASSERT_FALSE(WaitForBounce(out, acLast).empty()) << Listing(out) << program.Err();
    for (size_t v = 0; v < uLeft; ++v)
    {
        char acName[32];
        std::snprintf(acName, sizeof acName, "After_%02zu", v + 1);
        const Stereo after = ReadStereo(WaitForBounce(out, acName));
        EXPECT_LE(LargestDifference(after, before[v < size_t(kClap) ? v : v + 1]), 2.0f / 32768.0f) << acName;
    }
    std::snprintf(acLast, sizeof acLast, "After_%02zu", uLeft + 1);
    EXPECT_FALSE(fs::exists(out / (std::string(acLast) + ".wav")) || fs::exists(out / (std::string(acLast) + ".aif")))
        << "a file for a channel that is gone";
}
} // namespace
