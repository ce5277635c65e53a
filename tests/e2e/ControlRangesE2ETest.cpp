// Every slider and knob of the info panel and the channel strips over its whole range, both
// ways, in the shipped program. A kit whose channels hold the control's value at the low end,
// the high end and in between is opened; each channel chosen in turn, the control shows the
// value where the control's documented range puts it on its travel (ControlTravelDriver.h): a
// handle's place, a knob's arc, the pop-up's row. Then each channel is chosen again after
// another and the control set at a place along its travel (a click, a drag, a pop-up's item);
// the channel's next hit, as the sound card hears it, and the value Save writes, read by
// python3, are that place's value: pitch by the strongest partial, decay by the fade of a steady
// tone, the filters by the partials of a chord against the filters' response, bit depth by the
// quantisation noise, pan by the levels of the two sides, volume in dB. Each hit is judged
// against a hit of a channel left at the defaults, of the same sample.
#include "ControlTravelDriver.h"
#include "KitEditDriver.h"
#include "KitFileDriver.h"

#include <cmath>
#include <numbers>
#include <sstream>

namespace
{
using namespace E2E;

constexpr double kRate = double(SoundCard::kRate);

// A hit as the card heard it, from its onset on; nothing when no hit came.
struct Hit
{
    bool bHeard = false;
    Stereo sound;
};

// The level of a hit around a time (seconds from its onset): the root mean square of the left
// side over 10 milliseconds.
double LevelAt(const Hit& hit, double dSeconds)
{
    const long lMiddle = std::lround(dSeconds * kRate), lHalf = SoundCard::kRate / 200;
    const double dEnergy = Energy(hit.sound.left, lMiddle - lHalf, lMiddle + lHalf);
    return std::sqrt(dEnergy / double(2 * lHalf));
}

// ---- What a value sounds like, against a hit at the defaults.

// Pitch in cents: the strongest partial against the reference's.
void JudgePitch(const Hit& hit, const Hit& reference, double dCents)
{
    ASSERT_TRUE(hit.bHeard);
    const double dHz = StrongestHz(PowerSpectrum(hit.sound.left, 0), kRate);
    const double dReferenceHz = StrongestHz(PowerSpectrum(reference.sound.left, 0), kRate);
    EXPECT_NEAR(1200.0 * std::log2(dHz / dReferenceHz), dCents, 12.0)
        << "heard at " << dHz << " Hz, the sample at " << dReferenceHz << " Hz";
}

// Decay: a steady tone fades out linearly over the decay's seconds; at the top of the range it
// does not fade.
void JudgeDecay(const Hit& hit, const Hit& reference, double dDecay)
{
    const auto relative = [&](double t) { return LevelAt(hit, t) / LevelAt(reference, t); };
    if (dDecay >= 1.0)
    {
        for (const double t : {0.1, 0.6, 1.1})
            EXPECT_NEAR(relative(t), 1.0, 0.03) << "faded at " << t << " s";
        return;
    }
    if (dDecay < 0.005)
    {
        EXPECT_LT(Energy(hit.sound.left, SoundCard::kRate / 200), 1e-4 * Energy(reference.sound.left))
            << "a decay of 0 lets the tone ring";
        return;
    }
    for (const double dPart : {0.25, 0.5, 0.75})
        EXPECT_NEAR(relative(dPart * dDecay), 1.0 - dPart, 0.03) << "at " << dPart * dDecay << " s";
    EXPECT_LT(LevelAt(hit, dDecay + 0.02), 0.01 * LevelAt(reference, dDecay + 0.02)) << "rings on after the decay";
}

// The filters: each a first-order filter whose cut-off the setting sweeps exponentially, from
// 20 Hz (setting 20) to 13 kHz (setting 13000) for the high-pass and from 30 Hz to 19 kHz for
// the low-pass, running at the engine's rate (44.1 kHz; the host converts to the card's rate,
// docs/devices.md).
constexpr double kEngineRate = 44100.0;
constexpr double kChordHz[] = {60.0, 250.0, 1000.0, 4000.0, 10000.0};
double HighpassHz(double dSetting)
{
    return 20.0 * std::pow(650.0, dSetting / 13000.0);
}
double LowpassHz(double dSetting)
{
    return 30.0 * std::pow(19000.0 / 30.0, dSetting / 19000.0);
}
// The gain of a first-order filter (bilinear, its cut-off where it is asked for) at a frequency.
double FirstOrderGain(double dHz, double dCutoffHz, bool bHighpass)
{
    const double t = std::tan(std::numbers::pi * dHz / kEngineRate),
                 k = std::tan(std::numbers::pi * dCutoffHz / kEngineRate);
    return (bHighpass ? t : k) / std::hypot(t, k);
}
void JudgeFilter(const Hit& hit, const Hit& reference, double dSetting, bool bHighpass)
{
    ASSERT_TRUE(hit.bHeard);
    const double dCutoff = bHighpass ? HighpassHz(dSetting) : LowpassHz(dSetting);
    const double dDefault = bHighpass ? HighpassHz(20.0) : LowpassHz(19000.0);
    const long lFrom = SoundCard::kRate / 20, lTo = SoundCard::kRate * 9 / 20;
    for (const double dHz : kChordHz)
    {
        const double dHeard = 20.0 * std::log10(ToneAmplitude(hit.sound.left, lFrom, lTo, dHz, kRate) /
                                                ToneAmplitude(reference.sound.left, lFrom, lTo, dHz, kRate));
        const double dExpected =
            20.0 * std::log10(FirstOrderGain(dHz, dCutoff, bHighpass) / FirstOrderGain(dHz, dDefault, bHighpass));
        if (dExpected > -30.0)
            EXPECT_NEAR(dHeard, dExpected, 0.5) << dHz << " Hz through a cut-off of " << dCutoff << " Hz";
        else
            EXPECT_LT(dHeard, -24.0) << dHz << " Hz through a cut-off of " << dCutoff << " Hz";
    }
}
void JudgeHighpass(const Hit& hit, const Hit& reference, double dSetting)
{
    JudgeFilter(hit, reference, dSetting, true);
}
void JudgeLowpass(const Hit& hit, const Hit& reference, double dSetting)
{
    JudgeFilter(hit, reference, dSetting, false);
}

// Bit depth: the pop-up's items in order and the bits each keeps (the first keeps them all).
constexpr int kItemBits[] = {32, 12, 8, 4};
// The quantisation noise of a steady tone (NoiseBesideTheTone: the tone hard left at full
// volume, so that the left side is the quantised voice).
void JudgeBitDepth(const Hit& hit, const Hit& reference, double dItem)
{
    ASSERT_TRUE(hit.bHeard);
    const int iBits = kItemBits[int(dItem)];
    const double dNoise = NoiseBesideTheTone(hit.sound.left);
    const double d12Bits = 2.0 / std::pow(2.0, 12) / std::sqrt(12.0);
    if (iBits == 32)
    {
        EXPECT_LT(dNoise, 0.4 * d12Bits) << "a hit at full resolution is noisy";
        EXPECT_LT(NoiseBesideTheTone(reference.sound.left), 0.4 * d12Bits) << "the sample is noisy";
        return;
    }
    const double dExpected = 2.0 / std::pow(2.0, iBits) / std::sqrt(12.0);
    EXPECT_GT(dNoise, 0.6 * dExpected) << iBits << " bits";
    EXPECT_LT(dNoise, 1.5 * dExpected) << iBits << " bits";
}

// Pan: with the sides' gains the square roots of (1 - pan) / 2 and (1 + pan) / 2, the sides'
// energies tell the pan.
void JudgePan(const Hit& hit, const Hit&, double dPan)
{
    ASSERT_TRUE(hit.bHeard);
    const double dLeft = Energy(hit.sound.left), dRight = Energy(hit.sound.right);
    EXPECT_NEAR((dRight - dLeft) / (dRight + dLeft), dPan, 0.01) << "left " << dLeft << ", right " << dRight;
}

// Volume: the level against the hit at full volume, in dB; nothing at all at 0.
void JudgeVolume(const Hit& hit, const Hit& reference, double dVolume)
{
    if (dVolume == 0.0)
    {
        EXPECT_FALSE(hit.bHeard) << "a channel at volume 0 is heard";
        return;
    }
    ASSERT_TRUE(hit.bHeard);
    EXPECT_NEAR(10.0 * std::log10(Energy(hit.sound.left) / Energy(reference.sound.left)), 20.0 * std::log10(dVolume),
                0.1);
}

// ---- The controls

enum class Kind
{
    kInfoSlider, // a slider of the info panel
    kInfoPopUp,  // a pop-up of the info panel
    kVolume,     // a strip's volume slider
    kPan,        // a strip's pan knob
};

// The sounds the channels play.
enum class Sample
{
    kTone,   // 440 Hz for 0.6 seconds
    kSteady, // 1 kHz for 1.2 seconds
    kChord,  // the partials of kChordHz for 0.6 seconds
};

struct Trial
{
    const char* pszName;
    Kind kind;
    const char* pszRect; // the info panel's control
    const char* pszField;
    ValueRange range; // as documented; for the pop-up its items
    bool bWholeCents;
    // A channel per value the kit holds; the control set on each: a part of a slider's travel,
    // a pop-up's item, a drag of the knob by pixels.
    std::vector<double> loaded;
    std::vector<double> set;
    Sample sample;
    double dSeconds; // how much of each hit is heard
    void (*fnJudge)(const Hit& hit, const Hit& reference, double dValue);
    // Every channel, the reference among them, hard left.
    bool bHardLeft = false;
};

void PrintTo(const Trial& trial, std::ostream* pOut)
{
    *pOut << trial.pszName;
}

std::vector<Trial> Trials()
{
    // Sliders: the ends, the middle, a quarter and a place between; set at the other end, a
    // quarter, three quarters and a place between, each away from where the handle stood.
    const std::vector<double> parts = {0.0, 1.0, 0.5, 0.25, 0.65};
    const std::vector<double> set = {1.0, 0.0, 0.25, 0.75, 0.4};
    const auto values = [&](const ValueRange& range, bool bWhole) {
        std::vector<double> out;
        for (const double dPart : parts)
            out.push_back(bWhole ? std::round(range.At(dPart)) : range.At(dPart));
        return out;
    };
    const ValueRange pitch{-2400.0, 2400.0}, decay{0.0, 1.0}, highpass{20.0, 13000.0}, lowpass{30.0, 19000.0},
        volume{0.0, 1.0};
    return {
        {"Pitch", Kind::kInfoSlider, "InfoPanelPitchSliderRect", "pitch", pitch, true, values(pitch, true), set,
         Sample::kTone, 0.5, JudgePitch},
        {"Decay", Kind::kInfoSlider, "InfoPanelDecaySliderRect", "decay", decay, false, values(decay, false), set,
         Sample::kSteady, 1.15, JudgeDecay},
        {"Highpass", Kind::kInfoSlider, "InfoPanelHighpassSliderRect", "highpass", highpass, false,
         values(highpass, false), set, Sample::kChord, 0.5, JudgeHighpass},
        {"Lowpass", Kind::kInfoSlider, "InfoPanelLowpassSliderRect", "lowpass", lowpass, false, values(lowpass, false),
         set, Sample::kChord, 0.5, JudgeLowpass},
        {"BitDepth",
         Kind::kInfoPopUp,
         "InfoPanelBitDepthComboBoxRect",
         "bits",
         {0.0, 3.0},
         true,
         {0, 1, 2, 3},
         {3, 0, 1, 2},
         Sample::kTone,
         0.35,
         JudgeBitDepth,
         true},
        {"Volume", Kind::kVolume, nullptr, "volume", volume, false, values(volume, false), set, Sample::kTone, 0.5,
         JudgeVolume},
        {"Pan",
         Kind::kPan,
         nullptr,
         "pan",
         kPanRange,
         false,
         {-1.0, 1.0, 0.0, -0.5, 0.3},
         {150, -25, -15, 60, -200},
         Sample::kTone,
         0.5,
         JudgePan},
    };
}

class ControlRanges : public KitEditTest, public ::testing::WithParamInterface<Trial>
{
protected:
    // The start-up kit: a channel per value the trial loads, then one at the defaults (the
    // reference), all of the trial's sample at full volume, centred or hard left.
    bool InstallKit(const Trial& trial)
    {
        InstallFactoryKit();
        const fs::path sample = Root() / "samples" / "Sound.wav";
        fs::create_directories(sample.parent_path());
        if (!MakeTrialSample(sample, trial.sample))
            return false;
        std::ostringstream script;
        script << "kit = new_kit()\nchannels = []\n";
        for (size_t i = 0; i <= trial.loaded.size(); ++i)
        {
            script << "c = new_channel('" << sample.string() << "', " << 60 + i << ")\nc['volume'] = 1.0\n";
            if (trial.bHardLeft)
                script << "c['pan'] = -1.0\n";
            if (i < trial.loaded.size())
                script << "c['" << trial.pszField << "'] = "
                       << (trial.bWholeCents ? std::to_string(std::lround(trial.loaded[i]))
                                             : std::to_string(trial.loaded[i]))
                       << "\n";
            script << "channels.append(c)\n";
        }
        return RewriteKitFile(KitFile(), script.str());
    }

    static bool MakeTrialSample(const fs::path& path, Sample sample)
    {
        switch (sample)
        {
        case Sample::kTone:
            return MakeSample(path, 440.0, 0.6);
        case Sample::kSteady:
            return MakeSample(path, 1000.0, 1.2);
        case Sample::kChord:
            break;
        }
        std::ostringstream partials;
        for (const double dHz : kChordHz)
            partials << dHz << ",";
        TestSupport::PythonReads({}, "import math, struct, wave\nrate = 44100\nhz = [" + partials.str() +
                                         "]\nw = wave.open('" + path.string() + R"(', 'wb')
w.setnchannels(1)
w.setsampwidth(2)
w.setframerate(rate)
w.writeframes(b''.join(struct.pack('<h', round(32767 * 0.18 * sum(math.sin(2 * math.pi * f * n / rate) for f in hz)))
                       for n in range(int(0.6 * rate))))
w.close()
)");
        return fs::exists(path) && fs::file_size(path) > 44;
    }

    // What the control shows for channel i, against where the value must put it; empty when
    // it shows it there.
    std::string ShownAgainst(const Trial& trial, int iStrip, double dValue)
    {
        std::ostringstream out;
        switch (trial.kind)
        {
        case Kind::kInfoSlider:
        {
            const SliderPlace slider = InfoPanelSlider(trial.pszRect);
            const double dShown = HandleMiddle(m_screen.Grab(m_panel), slider);
            const double dExpected = slider.MiddleAt(trial.range.PartOf(dValue));
            if (std::fabs(dShown - dExpected) > 1.5)
                out << "the handle's middle at " << dShown << ", not " << dExpected;
            break;
        }
        case Kind::kVolume:
        {
            const SliderPlace slider = StripVolumeSlider(iStrip);
            const double dShown = HandleMiddle(GrabEditor(), slider);
            const double dExpected = slider.MiddleAt(trial.range.PartOf(dValue));
            if (std::fabs(dShown - dExpected) > 1.5)
                out << "the handle's middle at " << dShown << ", not " << dExpected;
            break;
        }
        case Kind::kPan:
        {
            const double dShown = ShownPanArcEnd(GrabEditor(), iStrip);
            if (dValue == 0.0 ? !std::isnan(dShown)
                              : std::isnan(dShown) || std::fabs(dShown - PanArcEnd(dValue)) > 0.09)
                out << "the arc ends at " << dShown << " rad, not " << (dValue == 0.0 ? NAN : PanArcEnd(dValue));
            break;
        }
        case Kind::kInfoPopUp:
        {
            // The pop-up opens with the chosen item's row over the box: how many rows it lies
            // above the box is the item. A click beside the list closes it unchosen.
            const DefaultSkin::RectEntry box = SkinRect(trial.pszRect);
            const ScreenRect panel = m_screen.Rect(m_panel);
            const std::vector<::Window> before = m_screen.TopLevels();
            m_screen.Click(panel.x + box.x + box.width / 2, panel.y + box.y + box.height / 2);
            const ::Window popup = m_screen.WaitForNewWindow(before);
            if (!popup)
                return "the pop-up did not open";
            const double dRows =
                double(panel.y + box.y - m_screen.Rect(popup).y) / double(DefaultSkin::kPopupItemHeight);
            m_screen.Click(panel.x + 20, panel.y + 170);
            m_screen.WaitUntilGone(popup);
            if (std::lround(dRows) != std::lround(dValue))
                out << "the pop-up opens at item " << dRows << ", not " << dValue;
            break;
        }
        }
        return out.str();
    }

    // Waits until the control shows the value for channel i; false (with the reading) when it
    // never does.
    bool Shows(const Trial& trial, int iStrip, double dValue)
    {
        std::string strLast;
        if (WaitFor([&] { return (strLast = ShownAgainst(trial, iStrip, dValue)).empty(); }, 5000ms))
            return true;
        ADD_FAILURE() << trial.pszName << " of channel " << iStrip + 1 << " at " << dValue << ": " << strLast;
        return false;
    }

    // Sets the control of channel i as the trial's setting says; the value that gives.
    double Set(const Trial& trial, int iStrip, double dLoaded, double dSetting)
    {
        switch (trial.kind)
        {
        case Kind::kInfoSlider:
        case Kind::kVolume:
        {
            const bool bPanel = trial.kind == Kind::kInfoSlider;
            const SliderPlace slider = bPanel ? InfoPanelSlider(trial.pszRect) : StripVolumeSlider(iStrip);
            const int iPosition = int(std::lround(dSetting * slider.Travel()));
            const ScreenRect where = bPanel ? m_screen.Rect(m_panel) : Editor();
            const int y = where.y + slider.iTrackY;
            // A click on the track lands on the travel's pixels, the last short of its end; the
            // end is for a drag of the handle beyond it.
            if (iPosition == slider.Travel())
            {
                const int iFrom = int(trial.range.PartOf(dLoaded) * slider.Travel());
                m_screen.Drag(where.x + slider.ClickX(iFrom), y, where.x + slider.iLeft + slider.iWidth + 10, y, 10,
                              15ms);
            }
            else
                m_screen.Click(where.x + slider.ClickX(iPosition), y);
            const double dValue = trial.range.At(double(iPosition) / double(slider.Travel()));
            return trial.bWholeCents ? double(std::lround(dValue)) : dValue;
        }
        case Kind::kInfoPopUp:
            EXPECT_TRUE(WaitFor([&] { return ChooseComboItem(m_panel, trial.pszRect, int(dSetting)); }));
            return dSetting;
        case Kind::kPan:
        {
            const EditorPoint knob = StripControl(iStrip, "ChannelPanKnobRect");
            const int x = Editor().x + knob.x, y = Editor().y + knob.y, iPixels = int(dSetting);
            m_screen.Drag(x, y, x + iPixels, y, std::max(1, std::abs(iPixels) / 4), 15ms);
            return std::clamp(dLoaded + kPanPerPixel * dSetting, kPanRange.dMin, kPanRange.dMax);
        }
        }
        return NAN;
    }

    // Plays strip i with its trigger button once the card has fallen quiet: the hit the card
    // heard from its onset for the seconds, nothing when none began within a second.
    Hit Play(int iStrip, double dSeconds)
    {
        EXPECT_TRUE(WaitFor([&] {
            const std::vector<float> last = m_pCard->Magnitudes(m_pCard->Frames() - SoundCard::kRate / 10);
            return last.size() >= size_t(SoundCard::kRate / 10) && *std::max_element(last.begin(), last.end()) < 1e-4f;
        })) << "the card never fell quiet";
        const long lFrom = m_pCard->Frames();
        ClickEditor(StripControl(iStrip, "ChannelBangButtonRect"));
        const long lSpan = std::lround(dSeconds * kRate);
        EXPECT_TRUE(m_pCard->WaitForFramesAfter(lFrom, SoundCard::kRate + lSpan)) << m_pProgram->Err();
        // The hit may come with the first frame the card takes after the click: the onset is
        // looked for from a little before, in the quiet, so that one there is seen to rise.
        const long lBefore = SoundCard::kRate / 50;
        long lOnset = -1;
        for (const long lAt :
             FindOnsets(m_pCard->Magnitudes(lFrom - lBefore, lFrom + SoundCard::kRate), SoundCard::kRate, 0.005f))
            if (lAt >= lBefore && lOnset < 0)
                lOnset = lFrom - lBefore + lAt;
        if (lOnset < 0)
            return {};
        return {true, m_pCard->Heard(lOnset, lOnset + lSpan)};
    }

    // The field of every channel of the saved kit, read by python3.
    std::vector<double> SavedValues(const char* pszField) const
    {
        std::istringstream lines(RunKitScript(
            KitFile(), std::string("kit, channels = read_kit()\nfor c in channels:\n    print(repr(float(c['") +
                           pszField + "'])))\n"));
        std::vector<double> values;
        for (double d; lines >> d;)
            values.push_back(d);
        return values;
    }

    std::unique_ptr<SoundCard> m_pCard;
    Program* m_pProgram = nullptr;
    ::Window m_panel = 0;
};

TEST_P(ControlRanges, EachValueShowsWhereItsRangePutsItAndEachPlaceGivesItsValueHeardAndSaved)
{
    E2E_REQUIRE_SCREEN();
    if (!SoundCard::Available())
        GTEST_SKIP() << "no ALSA configuration";
    if (!TestSupport::HaveProgram("sox") || !TestSupport::HaveProgram("python3"))
        GTEST_SKIP() << "sox or python3 is not installed";
    const Trial& trial = GetParam();
    ASSERT_TRUE(InstallKit(trial));
    m_pCard = std::make_unique<SoundCard>(Root() / "card");
    m_pProgram = &Launch({}, m_pCard->ProgramEnvironment());
    ASSERT_TRUE(WaitForReadyEditor(*m_pProgram));
    const int iChannels = int(trial.loaded.size()), iReference = iChannels;
    if (trial.kind == Kind::kInfoSlider || trial.kind == Kind::kInfoPopUp)
    {
        m_panel = InfoPanelOn(iReference);
        ASSERT_NE(m_panel, 0u) << m_pProgram->Err();
    }

    // Each channel chosen in turn shows its value.
    for (int i = 0; i < iChannels; ++i)
    {
        ClickEditor(StripBody(i));
        Shows(trial, i, trial.loaded[size_t(i)]);
    }
    GrabEditor(std::string("control-ranges-") + trial.pszName);

    // Each channel chosen again after another and set: its next hit and Save have the value.
    const Hit reference = Play(iReference, trial.dSeconds);
    ASSERT_TRUE(reference.bHeard) << "the channel at the defaults plays nothing\n" << m_pProgram->Err();
    std::vector<double> expected;
    for (int i = 0; i < iChannels; ++i)
    {
        SCOPED_TRACE(std::string(trial.pszName) + " of channel " + std::to_string(i + 1));
        ClickEditor(StripBody((i + 1) % iChannels));
        ClickEditor(StripBody(i));
        if (trial.kind != Kind::kInfoPopUp)
            Shows(trial, i, trial.loaded[size_t(i)]);
        expected.push_back(Set(trial, i, trial.loaded[size_t(i)], trial.set[size_t(i)]));
        if (trial.kind != Kind::kInfoPopUp)
            Shows(trial, i, expected.back());
        trial.fnJudge(Play(i, trial.dSeconds), reference, expected.back());
    }
    const auto written = fs::last_write_time(KitFile());
    ASSERT_TRUE(ChooseCommand("Save", iReference));
    ASSERT_TRUE(WaitFor([&] { return fs::last_write_time(KitFile()) != written; }, 10000ms))
        << "Save did not write the kit";
    const std::vector<double> saved = SavedValues(trial.pszField);
    ASSERT_EQ(saved.size(), size_t(iChannels + 1));
    const double dTolerance = trial.bWholeCents ? 0.5 : 1e-3 * (trial.range.dMax - trial.range.dMin) + 1e-4;
    for (int i = 0; i < iChannels; ++i)
        EXPECT_NEAR(saved[size_t(i)], expected[size_t(i)], dTolerance)
            << trial.pszName << " of channel " << i + 1 << " saved";
}

INSTANTIATE_TEST_SUITE_P(E2E, ControlRanges, ::testing::ValuesIn(Trials()),
                         [](const ::testing::TestParamInfo<Trial>& trialInfo) {
                             return std::string(trialInfo.param.pszName);
                         });
} // namespace
