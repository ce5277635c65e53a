/*
 * Drives a spectrogram display and its calculator on a headless canvas, with signals synthesised
 * in memory. Each test first calls OpenSpectrogram, which builds the display on the fixture's
 * shared scales, and then hands over a source; the calculator exists only from that point on.
 * Settings given earlier wait in the display, later ones are pushed to the calculator, and the
 * tests watch its run count, its analysed frames, the scales and the finished image. The last test
 * swaps in a calculator that cannot allocate and follows its error note from the updater thread to
 * the handler.
 */
#include "DisplayFixture.h"
#include "SignalCounter.h"

#include "UI/PngEncoder.h"
#include "host/display/Spectrogram.h"
#include "host/display/SpectrogramCalculator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <new>
#include <thread>
#include <vector>
#include "BuildPaths.h"

namespace
{
using DisplayTest::HeadlessDisplay;
using DisplayTest::MemorySource;
using Travik::SampleRange;

// A calculator whose store can never be allocated.
class StarvedCalculator : public UI::SpectrogramCalculator
{
public:
    using UI::SpectrogramCalculator::SpectrogramCalculator;

protected:
    // Throws the exception a real failed allocation would raise, whatever size is asked for, so
    // the error path runs without using up memory.
    void ResizeStore(size_t, size_t) override { throw std::bad_alloc(); }
};

// Replaces only the factory method, so everything but the calculator is the ordinary display.
class StarvedSpectrogram : public UI::Spectrogram
{
public:
    using UI::Spectrogram::Spectrogram;

protected:
    std::unique_ptr<UI::AudioCalculator> CreateCalculator(UI::AudioDisplaySource* pSource) override
    {
        // The calculator starts from the display's stored settings; this is how values set before
        // the source arrives take effect.
        auto pCalculator = std::make_unique<StarvedCalculator>(pSource, GetSettings());
        // This override stands in for the base's factory, so it connects the notes itself; the
        // out-of-memory test depends on the note travelling from calculator to display.
        ConnectNotes(*pCalculator);
        return pCalculator;
    }
};

// A rising sweep (100 Hz to 15 kHz) over a steady 440 Hz tone, with a click every second.
SharedPtr<UI::AudioDisplaySource> Sweep(size_t nFrames)
{
    std::vector<float> frames(nFrames);
    double dPhase = 0.0;
    for (size_t i = 0; i < nFrames; ++i)
    {
        // Runs from 0 up to just below 1. With zero frames the loop body never runs, so there is
        // no division by zero.
        const double t = double(i) / double(nFrames);
        // The phase is summed step by step because the frequency changes with each sample; this
        // keeps the sine continuous. The frequency is 100 * 150^t: 100 Hz at t = 0, about 1225 Hz
        // at t = 0.5, and close to 15000 Hz at the end.
        dPhase += 2.0 * M_PI * (100.0 * std::pow(150.0, t)) / 44100.0;
        frames[i] = float(0.5 * std::sin(dPhase) + 0.2 * std::sin(2.0 * M_PI * 440.0 * double(i) / 44100.0));
        // The clicks fall half a second into each second, at frames 22050, 66150 and so on, so
        // even a one-second signal holds one. They replace the sample, whose level otherwise stays
        // within 0.5 + 0.2 = 0.7.
        if (i % 44100 == 22050)
            frames[i] = 1.0f;
    }
    return SharedPtr<UI::AudioDisplaySource>(new MemorySource(1, std::move(frames)));
}

struct SpectrogramDisplayThreads : HeadlessDisplay
{
    // Null until OpenSpectrogram has run, so each test calls that first.
    UI::Spectrogram* pDisplay = nullptr;

    // Order matters: the updater is started before the display, whose constructor takes its
    // pointer. The window is 20 pixels larger each way, which leaves a margin of 10 around the
    // display. The clip length should match the source's: the default of 4 seconds gives 176400
    // frames, as Sweep(44100 * 4) does.
    void OpenSpectrogram(int32_t iWidth, int32_t iHeight, bool bStarved = false, uint32_t uSeconds = 4)
    {
        StartUpdater();
        Open(Size(iWidth + 20, iHeight + 20));
        SetClip(1, 44100 * uSeconds);
        if (bStarved)
            pDisplay = new StarvedSpectrogram(&canvas, Frame(), nullptr, "Spectrogram", &timeScale, &ampScale,
                                              &freqScale, &magScale, pUpdater.get());
        else
            pDisplay = new UI::Spectrogram(&canvas, Frame(), nullptr, "Spectrogram", &timeScale, &ampScale, &freqScale,
                                           &magScale, pUpdater.get());
        pDisplay->SetGeometry(10, 10, iWidth, iHeight);
        // Time runs across the width, while frequency and the colour scale both run along the
        // height.
        timeScale.SetPixelCount(iWidth);
        freqScale.SetPixelCount(iHeight);
        magScale.SetPixelCount(iHeight);
    }

    // Valid only once a source is set, since GetCalculator returns null before that and the result
    // is dereferenced unchecked.
    UI::SpectrogramCalculator& Calculator() const
    {
        return *static_cast<UI::SpectrogramCalculator*>(pDisplay->GetCalculator());
    }
};

TEST_F(SpectrogramDisplayThreads, ShowsTheMelAxisAndSettersBeforeASourceReachTheCalculatorItMakes)
{
    OpenSpectrogram(200, 100);
    EXPECT_EQ(freqScale.GetMode(), UI::FreqScale::kMel);
    pDisplay->SetFFTSize(4);
    pDisplay->SetType(1);
    pDisplay->SetAutoResolution(false);
    EXPECT_EQ(pDisplay->GetCalculator(), nullptr);
    pDisplay->SetSource(Sweep(44100 * 4));
    const UI::SpectrogramSettings& s = Calculator().GetCurrentSettings();
    EXPECT_EQ(s.iFFTSize, 4);
    EXPECT_EQ(s.iType, 1);
    EXPECT_FALSE(s.bAutoResolution);
}

// Each setter: the stored value and values outside its table push nothing; a new value is
// stored and pushed.
TEST_F(SpectrogramDisplayThreads, SettersPushOnlyNewValuesInsideTheirTables)
{
    OpenSpectrogram(160, 80, false, 1);
    pDisplay->SetSource(Sweep(44100));
    // One row per setter. An empty `outside` marks a setter for which no refused value is tried;
    // `changed` is applied to the display's settings and to the calculator's pending ones.
    struct Case
    {
        const char* szSetter;
        std::function<void()> same, outside, change;
        std::function<bool(const UI::SpectrogramSettings&)> changed;
    };
    UI::Spectrogram& d = *pDisplay;
    // Each `same` value must equal what the display holds when its row runs, and the rows share
    // one display, so earlier changes stay in force. An amplitude range only 0.5 dB wide is
    // refused, but a reversed one, 0 to -120, is accepted.
    const Case cases[] = {
        {"FFT size", [&] { d.SetFFTSize(6); }, [&] { d.SetFFTSize(12); }, [&] { d.SetFFTSize(3); },
         [](const auto& s) { return s.iFFTSize == 3; }},
        {"zero padding", [&] { d.SetFFTZeroPadding(0); }, [&] { d.SetFFTZeroPadding(-1); },
         [&] { d.SetFFTZeroPadding(1); }, [](const auto& s) { return s.iZeroPadding == 1; }},
        {"overlap", [&] { d.SetFFTOverlap(2); }, [&] { d.SetFFTOverlap(8); }, [&] { d.SetFFTOverlap(3); },
         [](const auto& s) { return s.iOverlap == 3; }},
        {"window", [&] { d.SetFFTWindow(3); }, [&] { d.SetFFTWindow(11); }, [&] { d.SetFFTWindow(0); },
         [](const auto& s) { return s.iWindow == 0; }},
        {"budget", [&] { d.SetMemoryBudget(100.0f); }, [&] { d.SetMemoryBudget(-5.0f); },
         [&] { d.SetMemoryBudget(50.0f); }, [](const auto& s) { return s.fBudget == 50.0f; }},
        {"frequency mode", [&] { d.SetFrequencyScaleMode(1); }, [&] { d.SetFrequencyScaleMode(4); },
         [&] { d.SetFrequencyScaleMode(3); }, [](const auto& s) { return s.iFreqScaleMode == 3; }},
        {"amplitude range", [&] { d.SetAmpRange(-120.0f, 0.0f); }, [&] { d.SetAmpRange(-60.0f, -59.5f); },
         [&] { d.SetAmpRange(0.0f, -120.0f); },
         [](const auto& s) { return s.fAmpLow == 0.0f && s.fAmpHigh == -120.0f; }},
        {"bilinear", [&] { d.SetBilinearInterpolation(true); }, [] {}, [&] { d.SetBilinearInterpolation(false); },
         [](const auto& s) { return !s.bBilinear; }},
        {"reassignment", [&] { d.SetReassignment(false); }, [] {}, [&] { d.SetReassignment(true); },
         [](const auto& s) { return s.bReassignment; }},
        {"preview threshold", [&] { d.SetPreviewThreshold(90.0f); }, [] {}, [&] { d.SetPreviewThreshold(5.0f); },
         [](const auto& s) { return s.fPreviewThreshold == 5.0f; }},
        {"type", [&] { d.SetType(0); }, [&] { d.SetType(3); }, [&] { d.SetType(2); },
         [](const auto& s) { return s.iType == 2; }},
    };
    for (const Case& c : cases)
    {
        const uint32_t uRuns = Calculator().GetRunCount();
        const UI::SpectrogramSettings before = d.GetSettings();
        c.same();
        c.outside();
        EXPECT_EQ(Calculator().GetRunCount(), uRuns) << c.szSetter;
        // Compares the whole struct, so a setter that disturbs some other field is caught too.
        EXPECT_EQ(std::memcmp(&before, &d.GetSettings(), sizeof before), 0) << c.szSetter;
        c.change();
        EXPECT_TRUE(c.changed(d.GetSettings())) << c.szSetter;
        EXPECT_TRUE(c.changed(Calculator().GetPendingSettings())) << c.szSetter;
        // The preview threshold alone asks for no new pass.
        if (std::string(c.szSetter) != "preview threshold")
        {
            EXPECT_GT(Calculator().GetRunCount(), uRuns) << c.szSetter;
        }
    }
    // The frequency mode and amplitude range must also have reached the shared scales, not just
    // the calculator.
    EXPECT_EQ(freqScale.GetMode(), UI::FreqScale::kLogarithmic);
    EXPECT_EQ(magScale.GetRange(), (float_range{0.0f, -120.0f}));
}

TEST_F(SpectrogramDisplayThreads, AColourMapChangeReachesTheScaleAndSignalsOnce)
{
    OpenSpectrogram(160, 80);
    pDisplay->SetSource(Sweep(44100 * 4));
    DisplayTest::SignalCounter changes;
    // Fatal on failure, because an unconnected counter would stay at 0 and let the next check pass
    // for the wrong reason.
    ASSERT_TRUE(changes.Listen(pDisplay, "2sigUserChangedColorMap()"));
    const uint64_t uAnalysed = Calculator().GetAnalysedFrames();
    // One past the last map, the valid ones being 0 to 4, so it is ignored: no signal, and the
    // scale keeps map 0.
    pDisplay->SetColorMap(5);
    EXPECT_EQ(changes.count, 0);
    EXPECT_EQ(magScale.GetColorMap(), 0u);
    pDisplay->SetColorMap(3);
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(magScale.GetColorMap(), 3u);
    EXPECT_EQ(Calculator().GetCurrentSettings().iColorMap, 3);
    EXPECT_EQ(Calculator().GetAnalysedFrames(), uAnalysed); // redrawn from the store
    pDisplay->SetColorMap(3);
    EXPECT_EQ(changes.count, 1);
}

// The picture of a sweep, in the mel mode with each colour map, for the eye.
TEST_F(SpectrogramDisplayThreads, DrawsASweepInEveryColourMap)
{
    OpenSpectrogram(400, 200);
    pDisplay->SetAutoResolution(false);
    pDisplay->SetType(2);
    pDisplay->SetSource(Sweep(44100 * 4));
    const auto shots = std::filesystem::path(TAMBORO_BINARY_DIR) / "screenshots";
    std::filesystem::create_directories(shots);
    for (uint32_t uMap = 0; uMap < 5; ++uMap)
    {
        pDisplay->SetColorMap(uMap);
        const UI::ImageData& image = *pDisplay->GetImage();
        ASSERT_EQ(image.width, 400);
        // The image is not empty, and its brightest colour is the level of the sweep (0.5,
        // -7.8 dB through the Hann window; one index is 0.47 dB), not the top of the scale.
        const auto& table = Calculator().GetColorTable();
        // Turns pixels back into colour table indexes. Pixels whose colour is not in the table are
        // skipped, and a colour listed twice counts as its lowest index.
        uint32_t uBrightest = 0;
        for (int32_t y = 0; y < image.height; ++y)
            for (int32_t x = 0; x < image.width; ++x)
            {
                const auto* pEntry = std::find(table.begin(), table.end(), image.Row(y)[x]);
                if (pEntry != table.end())
                    uBrightest = std::max(uBrightest, uint32_t(pEntry - table.begin()));
            }
        // On a scale from -120 to 0 dB in 254 steps, -7.8 dB is index 112.2 / 120 * 254, about
        // 237. The limits 225 and 246 stand for about -13.7 and -3.8 dB.
        EXPECT_GE(uBrightest, 225u) << uMap;
        EXPECT_LE(uBrightest, 246u) << uMap;
        UI::WritePngFile((shots / ("spectrogram-sweep-map" + std::to_string(uMap) + ".png")).c_str(), image.Data(),
                         image.stride, Size(image.width, image.height), false);
    }
}

// The updater's thread runs out of memory: the note reaches the display once, by a post.
TEST_F(SpectrogramDisplayThreads, RunningOutOfMemoryOnTheUpdaterThreadPostsTheNoteOnce)
{
    OpenSpectrogram(160, 80, true);
    // Static, so the handler can count without a capture, and therefore reset below in case the
    // test runs more than once in a process. Atomic, so the count holds whichever thread calls the
    // handler.
    static std::atomic<int> s_iShown{0};
    s_iShown = 0;
    UI::Spectrogram::SetNoteHandler([](const String& strCaption, const String& strText) {
        EXPECT_EQ(strCaption, "Spectrogram error");
        EXPECT_EQ(strText, "Out of memory when trying to allocate memory for a spectrogram.");
        ++s_iShown;
    });
    // Set before the source so that the first pass already runs on the updater's thread.
    pDisplay->SetOffloadCalculations(true);
    pDisplay->SetAutoResolution(false);
    pDisplay->SetSource(Sweep(44100 * 4));
    ASSERT_TRUE(WaitForIdleUpdater());
    // Marks data dirty after the first failure, to show that further work does not bring a second
    // note.
    pDisplay->SetDataDirty(SampleRange{0, 1000});
    ASSERT_TRUE(WaitForIdleUpdater());
    // The posted note arrives only while this thread pumps events; the deadline turns a lost note
    // into a failed check instead of a hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (s_iShown.load() == 0 && std::chrono::steady_clock::now() < deadline)
    {
        host->Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Waits and pumps once more after the first note, so that a duplicate would still be counted.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    host->Pump();
    EXPECT_EQ(s_iShown.load(), 1);
    // The handler belongs to the class, not to this display, so it would stay in place for later
    // tests.
    UI::Spectrogram::SetNoteHandler(nullptr);
}
} // namespace
