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
#include <functional>
#include <numbers>
#include <set>

namespace
{
using namespace E2E;
using namespace E2E::FactoryKit;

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

class Seams : public KitEditTest
{
protected:
    // Drags the pan knob of strip i by the pixels to the right (left when negative).
    void DragPan(int iStrip, int iPixels) const
    {
        const EditorPoint knob = StripControl(iStrip, "ChannelPanKnobRect");
        const int x = Editor().x + knob.x, y = Editor().y + knob.y;
        m_screen.Drag(x, y, x + iPixels, y, 10, 15ms);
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

// A filter heard in a channel's bounce: against the hit before the edit (both from the onset
// of the hit before), the band it takes is gone (less than a hundredth of its energy is left)
// and the band it passes is there (more than a tenth is).
struct Band
{
    double dLowHz;
    double dHighHz;
    const char* pszWhat;
};
void ExpectFiltered(const Stereo& was, const Stereo& is, const Band& taken, const Band& passed)
{
    const std::vector<float> wasMono = Mono(was), isMono = Mono(is);
    const std::vector<double> wasPower = PowerSpectrum(wasMono, FirstOnset(wasMono)),
                              isPower = PowerSpectrum(isMono, FirstOnset(wasMono));
    const auto energy = [](const std::vector<double>& power, const Band& band) {
        return BandEnergy(power, band.dLowHz, band.dHighHz, kBounceRate);
    };
    EXPECT_LT(energy(isPower, taken), 0.01 * energy(wasPower, taken)) << "the filter leaves " << taken.pszWhat;
    EXPECT_GT(energy(isPower, passed), 0.1 * energy(wasPower, passed)) << "the filter takes " << passed.pszWhat;
}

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
    const ::Window panel = InfoPanelOn(kKick);
    ASSERT_NE(panel, 0u) << first.Err();

    // Each setting on a channel of its own: how the musician edits it, its value in the saved
    // kit and what Save must have kept of it, and how the channel's bounce differs from its
    // bounce before the edit (the values saved and at first given).
    struct Setting
    {
        const char* pszControl;
        FactoryKit::Channel channel;
        std::function<void(FactoryKit::Channel)> fnEdit;
        std::function<double(const SavedSettings&)> fnValue;
        std::function<bool(double dSaved, double dFactory)> fnKept;
        std::function<void(const Stereo& was, const Stereo& is, double dSaved, double dFactory)> fnHeard;
    };
    const auto slider = [&](const char* pszSlider, double dPart) {
        return [=, this](FactoryKit::Channel channel) {
            ClickEditor(StripBody(channel));
            ClickSlider(panel, pszSlider, dPart);
        };
    };
    const DefaultSkin::RectEntry volume = SkinRect("ChannelVolumeSliderRect");
    const Setting settings[] = {
        {"the high-pass slider", kKick, slider("InfoPanelHighpassSliderRect", 0.8),
         [](const SavedSettings& s) { return s.dHighpass; }, [](double d, double) { return d > 9000.0; },
         [](const Stereo& was, const Stereo& is, double, double) {
             ExpectFiltered(was, is, {20.0, 150.0, "the kick's body"}, {2000.0, 6000.0, "the kick's click"});
         }},
        {"the low-pass slider", kSnare, slider("InfoPanelLowpassSliderRect", 0.35),
         [](const SavedSettings& s) { return s.dLowpass; }, [](double d, double) { return d < 8000.0; },
         [](const Stereo& was, const Stereo& is, double, double) {
             ExpectFiltered(was, is, {3000.0, 22050.0, "the snare's wires"}, {100.0, 250.0, "the snare's body"});
         }},
        {"the pitch slider", kLowTom, slider("InfoPanelPitchSliderRect", 1.0),
         [](const SavedSettings& s) { return s.iPitch; }, [](double d, double) { return d > 2300; },
         [](const Stereo& was, const Stereo& is, double dCents, double) {
             // Two octaves up, the tom's strongest partial at four times its frequency.
             const std::vector<float> wasMono = Mono(was), isMono = Mono(is);
             const double dWas = StrongestHz(PowerSpectrum(wasMono, FirstOnset(wasMono)), kBounceRate);
             const double dIs = StrongestHz(PowerSpectrum(isMono, FirstOnset(isMono)), kBounceRate);
             // The tom's opening sweep, shortened with the rest, weighs less in the window.
             EXPECT_NEAR(dIs / dWas / std::pow(2.0, dCents / 1200.0), 1.0, 0.1)
                 << "the tom at " << dIs << " Hz, at first " << dWas << " Hz";
         }},
        {"the decay slider", kCrash, slider("InfoPanelDecaySliderRect", 0.1),
         [](const SavedSettings& s) { return s.dDecay; }, [](double d, double) { return d < 0.3; },
         [](const Stereo& was, const Stereo& is, double, double) {
             // The crash's tail after 150 ms is gone, its attack is there.
             const std::vector<float> wasMono = Mono(was), isMono = Mono(is);
             const size_t uOnset = FirstOnset(wasMono), uAttack = size_t(0.02 * kBounceRate),
                          uTail = size_t(0.15 * kBounceRate);
             EXPECT_GT(Energy(isMono, uOnset, uOnset + uAttack), 0.5 * Energy(wasMono, uOnset, uOnset + uAttack))
                 << "the crash's attack";
             EXPECT_LT(Energy(isMono, uOnset + uTail), 0.05 * Energy(wasMono, uOnset + uTail))
                 << "the decay does not shorten the crash";
         }},
        {"the bit depth pop-up", kClosedHat,
         [&](FactoryKit::Channel channel) {
             ClickEditor(StripBody(channel));
             ASSERT_TRUE(WaitFor([&] { return ChooseComboItem(panel, "InfoPanelBitDepthComboBoxRect", 3); }));
         },
         [](const SavedSettings& s) { return s.iBits; }, [](double d, double) { return d == 3; },
         [](const Stereo& was, const Stereo& is, double, double) {
             // Four bits leave the hat a handful of levels per hit's velocity.
             EXPECT_GT(DistinctLevels(was.left), 1000u);
             EXPECT_LT(DistinctLevels(is.left), 80u) << "the hat is not at four bits";
         }},
        {"the pan knob", kClap, [&](FactoryKit::Channel channel) { DragPan(channel, -120); },
         [](const SavedSettings& s) { return s.dPan; }, [](double d, double) { return d < -0.9; },
         [](const Stereo& was, const Stereo& is, double, double) {
             // The clap hard left.
             EXPECT_GT(Energy(was.right), 0.5 * Energy(was.left));
             EXPECT_LT(Energy(is.right), 0.01 * Energy(is.left)) << "the clap is not panned left";
         }},
        {"the volume slider", kRim,
         [&](FactoryKit::Channel channel) {
             ClickEditor({volume.x + volume.width / 4, StripControl(channel, "ChannelVolumeSliderRect").y});
         },
         // A quarter along the slider is a little under a quarter of the level (the track
         // starts half a handle in).
         [](const SavedSettings& s) { return s.dVolume; }, [](double d, double) { return d > 0.17 && d < 0.25; },
         [](const Stereo& was, const Stereo& is, double dSaved, double dFactory) {
             // The rim quieter by what its volume says, in dB.
             const double dWasDb = 10.0 * std::log10(Energy(Mono(was)));
             const double dIsDb = 10.0 * std::log10(Energy(Mono(is)) + 1e-30);
             EXPECT_NEAR(dIsDb - dWasDb, 20.0 * std::log10(dSaved / dFactory), 0.5) << "the rim's level";
         }},
    };
    // The value of the setting for channel v of the kit.
    const auto value = [](const Setting& setting, const std::vector<SavedSettings>& kit, size_t v) {
        return setting.fnValue(kit[v]);
    };

    // Each edited on its own, each saved on its own.
    for (const Setting& setting : settings)
    {
        ASSERT_NO_FATAL_FAILURE(setting.fnEdit(setting.channel)) << setting.pszControl;
        ASSERT_TRUE(ShowsChangedThenSaves(clean, setting.pszControl));
    }
    m_screen.Grab(panel).Save("seams-info-panel-edited");
    GrabEditor("seams-edited");

    // What Save kept: each setting on its channel and nowhere else.
    const std::vector<SavedSettings> saved = ReadSettings(KitFile());
    ASSERT_EQ(saved.size(), factory.size());
    for (const Setting& setting : settings)
    {
        SCOPED_TRACE(setting.pszControl);
        EXPECT_TRUE(setting.fnKept(value(setting, saved, setting.channel), value(setting, factory, setting.channel)))
            << "saved as " << value(setting, saved, setting.channel);
        for (size_t i = 0; i < saved.size(); ++i)
            EXPECT_EQ(value(setting, saved, i) == value(setting, factory, i), int(i) != setting.channel)
                << "channel " << i + 1;
    }

    // The bounce of each channel: its setting heard, the channels not edited as they were.
    const std::vector<Stereo> edited = BounceParts(first, "Edited", false);
    ASSERT_EQ(edited.size(), before.size());
    const auto judge = [&](const std::vector<Stereo>& now, const std::string& strWhen) {
        SCOPED_TRACE(strWhen);
        ASSERT_EQ(now.size(), before.size());
        for (size_t v = 0; v < now.size(); ++v)
            ASSERT_EQ(now[v].left.size(), before[v].left.size()) << FactoryVoices()[v].pszName;
        for (const Setting& setting : settings)
        {
            SCOPED_TRACE(setting.pszControl);
            setting.fnHeard(before[setting.channel], now[setting.channel], value(setting, saved, setting.channel),
                            value(setting, factory, setting.channel));
        }
        // The channels no setting was edited on are as they were.
        for (size_t v = 0; v < now.size(); ++v)
        {
            if (std::none_of(std::begin(settings), std::end(settings),
                             [&](const Setting& setting) { return size_t(setting.channel) == v; }))
            {
                EXPECT_LE(LargestDifference(now[v], before[v]), 2.0f / 32768.0f)
                    << FactoryVoices()[v].pszName << " changed";
            }
        }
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
// knob), volume (the slider), low-pass, Reset and Fit (the info panel) change it in turn. The
// first hit that the card hears from a third of a second after each edit on has the new
// setting. Stop then stops it, and once the pattern is cleared whole, Play plays nothing.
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
    ClickPanel(panel, "InfoPanelResetButtonRect");
    ASSERT_TRUE(card.WaitForFramesAfter(edits.back(), lPhase)) << program.Err();
    edits.push_back(card.Frames());
    ClickPanel(panel, "InfoPanelFitButtonRect");
    // Fit stretches the hit over the whole bar: the phase holds a hit and the bar after it.
    ASSERT_TRUE(card.WaitForFramesAfter(edits.back(), lPhase + 2 * SoundCard::kRate)) << program.Err();
    edits.push_back(card.Frames());
    ClickEditor(MasterControl("MasterStopButtonRect"));
    // Stop: from a second after the click on, no hit begins.
    const long lStopped = card.Frames() + SoundCard::kRate;
    ASSERT_TRUE(card.WaitForFramesAfter(lStopped, 3 * SoundCard::kRate)) << program.Err();
    EXPECT_TRUE(FindOnsets(card.Magnitudes(lStopped, lStopped + 3 * SoundCard::kRate), SoundCard::kRate).empty())
        << "Stop does not stop the pattern";
    // Clear Entire Pattern reaches the engine too: Play after it plays nothing.
    ASSERT_TRUE(ChooseCommand("Clear Entire Pattern"));
    const long lCleared = card.Frames();
    ClickEditor(MasterControl("MasterPlayButtonRect"));
    ASSERT_TRUE(card.WaitForFramesAfter(lCleared, 3 * SoundCard::kRate)) << program.Err();
    ClickEditor(MasterControl("MasterStopButtonRect"));
    EXPECT_TRUE(FindOnsets(card.Magnitudes(lCleared, lCleared + 3 * SoundCard::kRate), SoundCard::kRate).empty())
        << "the cleared pattern plays its old steps";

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
    const ::Window panel = InfoPanelOn(kCrash);
    ASSERT_NE(panel, 0u) << program.Err();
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
    ASSERT_TRUE(BounceDriver(m_screen, Editor()).Bounce(BounceRequest(out / "Mix"))) << program.Err();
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
// plays the first channel and F the fourth (the kick low, the closed hat high), ; the tenth
// and ' the eleventh (tones of their own in place of the crash and after it), the arrows
// select the next and the previous channel, and Space starts and stops the pattern.
TEST_F(Seams, TheKeysPlayTheChannelsSelectThemAndStartAndStopThePattern)
{
    E2E_REQUIRE_SCREEN();
    if (!SoundCard::Available())
        GTEST_SKIP() << "no ALSA configuration";
    InstallFactoryKit();
    const fs::path tenth = Root() / "samples" / "Tenth.wav", eleventh = Root() / "samples" / "Eleventh.wav";
    fs::create_directories(tenth.parent_path());
    ASSERT_TRUE(MakeSample(tenth, 1500.0, 0.3) && MakeSample(eleventh, 2500.0, 0.3));
    ASSERT_TRUE(RewriteKitFile(KitFile(), "channels[9]['path'] = '" + tenth.string() +
                                              "'\nchannels.append(new_channel('" + eleventh.string() + "', 70))\n"));
    SoundCard card(Root() / "card");
    Program& program = Launch({}, card.ProgramEnvironment());
    ASSERT_TRUE(WaitForReadyEditor(program));
    const ::Window panel = InfoPanelOn(kKick);
    ASSERT_NE(panel, 0u) << program.Err();
    // The keys go to the window under the pointer: the editor's.
    ASSERT_TRUE(m_screen.MovePointer(Editor().x + StripBody(kKick).x, Editor().y + StripBody(kKick).y));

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
    EXPECT_NEAR(hit(XK_semicolon), 1500.0, 50.0) << "; does not play the tenth channel";
    EXPECT_NEAR(hit(XK_apostrophe), 2500.0, 50.0) << "' does not play the eleventh channel";

    // Space starts the pattern (hits every few steps) and stops it (no hit begins after), each
    // judged in the bar heard once the editor shows what the key did: the step indicator running,
    // then the Play button back.
    const auto onsetsOver = [&](long lFrom, long lFrames) {
        card.WaitForFramesAfter(lFrom, lFrames);
        std::vector<float> magnitudes = card.Magnitudes(lFrom, lFrom + lFrames);
        return FindOnsets(magnitudes, SoundCard::kRate).size();
    };
    EXPECT_TRUE(StartPlaying([&] { m_screen.Key(XK_space); })) << "Space does not start the pattern";
    long lFrom = card.Frames();
    EXPECT_GE(onsetsOver(lFrom, 2 * SoundCard::kRate), 5u) << "Space does not start the pattern";
    EXPECT_TRUE(RedrawnAfter([&] { m_screen.Key(XK_space); }, MasterArea("MasterStopButtonRect")))
        << "Space does not stop the pattern";
    // From a second after the key on: whatever was queued before it has played.
    lFrom = card.Frames() + SoundCard::kRate;
    EXPECT_EQ(onsetsOver(lFrom, 2 * SoundCard::kRate), 0u) << "Space does not stop the pattern";
}

// The command menu's copy, paste and clear of a whole pattern and of a part, as Save keeps
// them and a bounce plays them: pattern 00 copied and pasted into pattern 01, the snare's part
// pasted onto the kick's, the clap's part cleared and then pasted onto the rim's; then pattern
// 01 cleared whole.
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
    ClickEditor(StepperArrow("MasterPatternDisplayStepperRect"));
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
    // The clap's part copied now is the empty one of pattern 01, not its steps in pattern 00.
    ASSERT_FALSE(factory[kClap].first.empty());
    ASSERT_TRUE(ChooseCommand("Copy Part", kClap));
    ClickEditor(StripBody(kRim));
    ASSERT_TRUE(ChooseCommand("Paste Part", kRim));
    ASSERT_TRUE(ShowsChangedThenSaves(clean, "Paste Part of the cleared clap"));
    GrabEditor("seams-copy-paste");

    const std::vector<TwoPatterns> saved = ReadTwoPatterns(KitFile());
    ASSERT_EQ(saved.size(), factory.size());
    for (size_t v = 0; v < saved.size(); ++v)
    {
        SCOPED_TRACE(FactoryVoices()[v].pszName);
        EXPECT_EQ(saved[v].first, factory[v].first) << "pattern 00 changed";
        const bool bEmptied = int(v) == kClap || int(v) == kRim;
        const std::vector<int> expected = int(v) == kKick ? factory[kSnare].first
                                          : bEmptied      ? std::vector<int>()
                                                          : factory[v].first;
        EXPECT_EQ(saved[v].second, expected) << "pattern 01";
    }
    // The bounce of pattern 01: the pasted channels play as in pattern 00, the kick plays the
    // snare's steps, the clap and the rim are silent.
    const std::vector<Stereo> second = BounceParts(program, "Second", false);
    ASSERT_EQ(second.size(), first.size());
    for (size_t v = 0; v < second.size(); ++v)
    {
        SCOPED_TRACE(FactoryVoices()[v].pszName);
        if (int(v) == kKick)
            EXPECT_NEAR(double(FirstOnset(Mono(second[v]))), double(FirstOnset(Mono(first[kSnare]))), 64.0)
                << "the kick does not play the snare's first step";
        else if (int(v) == kClap || int(v) == kRim)
            EXPECT_EQ(FirstOnset(Mono(second[v])), second[v].left.size()) << "the emptied part sounds";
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
    AlertDriver(m_screen).Shoot(question, "seams-delete-question");
    AlertDriver(m_screen).ClickDefaultButton(question); // Yes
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
    const size_t uLeft = FactoryVoices().size() - 1;
    const std::vector<fs::path> after = BouncePartFiles(program, "After", uLeft, false);
    ASSERT_EQ(after.size(), uLeft);
    for (size_t v = 0; v < uLeft; ++v)
        EXPECT_LE(LargestDifference(ReadStereo(after[v]), before[v < size_t(kClap) ? v : v + 1]), 2.0f / 32768.0f)
            << after[v];
    const fs::path gone = Root() / "bounces" / PartName("After", uLeft + 1);
    EXPECT_FALSE(fs::exists(gone.string() + ".wav") || fs::exists(gone.string() + ".aif"))
        << "a file for a channel that is gone";
}
} // namespace
