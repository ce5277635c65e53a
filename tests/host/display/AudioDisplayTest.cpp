#include "DisplayFixture.h"
#include "Golden.h"

#include "UI/PixelOps.h"
#include "host/display/AudioDisplay.h"
#include "host/display/AudioDisplayFrame.h"
#include "host/display/AudioProgressLabel.h"
#include "host/display/Waveform.h"
#include "host/display/WaveformCalculator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <vector>

namespace
{
using DisplayTest::HeadlessDisplay;
using DisplayTest::MemorySource;
using Travik::SampleRange;

// A calculator whose passes draw nothing and report everything done with no column drawn;
// the test then reports what it likes.
class ProbeCalculator : public UI::AudioCalculator
{
public:
    using UI::AudioCalculator::AudioCalculator;

    void Rendered(int32_t nColumns, bool bPreview) { ReportRenderProgress(100.0f, nColumns, bPreview); }
    void Computing(float fPercent, bool bPreview) { ReportProgress(fPercent, bPreview); }
    void Rendering(float fPercent, bool bPreview) { ReportRenderProgress(fPercent, 0, bPreview); }

protected:
    int32_t Calculate(UI::ImageData&) override
    {
        ReportProgress(100.0f, true);
        ReportProgress(100.0f, false);
        ReportRenderProgress(100.0f, 0, true);
        ReportRenderProgress(100.0f, 0, false);
        return kDone;
    }
    int32_t CalculateDirtyRange(UI::ImageData&) override { return kDone; }
};

class ProbeDisplay : public UI::AudioDisplay
{
public:
    using UI::AudioDisplay::AudioDisplay;
    ProbeCalculator& Calculator() const { return *static_cast<ProbeCalculator*>(GetCalculator()); }

protected:
    std::unique_ptr<UI::AudioCalculator> CreateCalculator(UI::AudioDisplaySource* pSource) override
    {
        return std::make_unique<ProbeCalculator>(pSource);
    }
};

// A sine on the left, a fast one under a slow swell on the right. Each call is a source of
// its own, as a clone is: a source is read by one calculator only.
SharedPtr<UI::AudioDisplaySource> StereoSine(std::size_t nFrames)
{
    std::vector<float> frames(nFrames * 2);
    for (std::size_t i = 0; i < nFrames; ++i)
    {
        frames[2 * i] = 0.8f * float(std::sin(0.031 * double(i)));
        frames[2 * i + 1] = 0.5f * float(std::sin(0.007 * double(i))) * float(std::sin(0.4 * double(i)));
    }
    return SharedPtr<UI::AudioDisplaySource>(new MemorySource(2, std::move(frames)));
}

struct AudioDisplayThreads : HeadlessDisplay
{
    ProbeDisplay* pDisplay = nullptr;

    void OpenProbe(int32_t iWidth, int32_t iHeight)
    {
        StartUpdater();
        Open(Size(iWidth + 20, iHeight + 20));
        SetClip(2, 10000);
        pDisplay = new ProbeDisplay(&canvas, Frame(), nullptr, "Probe", &timeScale, &ampScale, &freqScale, &magScale,
                                    pUpdater.get());
        pDisplay->SetGeometry(10, 10, iWidth, iHeight);
        timeScale.SetPixelCount(iWidth);
        pDisplay->SetSource(StereoSine(10000));
        host->Pump();
    }
    // The columns the frame was asked to repaint by the action, in display coordinates.
    std::vector<Rect> InvalidatedBy(const std::function<void()>& action)
    {
        host->Pump();
        action();
        std::vector<Rect> rects;
        for (const Rect& r : Frame()->GetDirtyRects())
            rects.push_back(Rect{r.left - 10, r.right - 10, r.top - 10, r.bottom - 10});
        return rects;
    }
};

TEST_F(AudioDisplayThreads, RepaintsOnlyTheColumnsFinishedSinceItLastLookedAndAllAfterANewPass)
{
    OpenProbe(200, 100);
    ProbeCalculator& calculator = pDisplay->Calculator();
    const auto Refresh = [&] { pDisplay->Refresh(); };
    EXPECT_TRUE(InvalidatedBy(Refresh).empty());
    calculator.Rendered(40, true);
    EXPECT_EQ(InvalidatedBy(Refresh), (std::vector<Rect>{Rect{0, 39, 0, 99}}));
    calculator.Rendered(90, true);
    EXPECT_EQ(InvalidatedBy(Refresh), (std::vector<Rect>{Rect{40, 89, 0, 99}}));
    EXPECT_TRUE(InvalidatedBy(Refresh).empty());
    // Beyond the image the count stops at its width.
    calculator.Rendered(500, false);
    EXPECT_EQ(InvalidatedBy(Refresh), (std::vector<Rect>{Rect{0, 199, 0, 99}}));
    // A new pass (the audio changed): its columns count from 0 again.
    pDisplay->SetDataDirty(SampleRange{0, 99});
    calculator.Rendered(30, true);
    EXPECT_EQ(InvalidatedBy(Refresh), (std::vector<Rect>{Rect{0, 29, 0, 99}}));
}

TEST_F(AudioDisplayThreads, ShowsTheFirstUnfinishedStageWithItsPercentage)
{
    OpenProbe(200, 100);
    ProbeCalculator& calculator = pDisplay->Calculator();
    EXPECT_EQ(pDisplay->GetProgressText(), "");
    calculator.Computing(37.6f, true);
    host->Tick(UI::AudioDisplay::kRefreshMs);
    EXPECT_EQ(pDisplay->GetProgressText(), "Computing preview (38%)...");
    EXPECT_EQ(pDisplay->GetProgressShadow()->GetText(), "Computing preview (38%)...");
    const struct
    {
        std::function<void()> step;
        const char* szText;
    } stages[] = {
        {[&] {
             calculator.Computing(100.0f, true);
             calculator.Rendering(2.4f, true);
         },
         "Rendering preview (2%)..."},
        {[&] {
             calculator.Rendering(100.0f, true);
             calculator.Computing(99.5f, false);
         },
         "Computing (100%)..."},
        {[&] {
             calculator.Computing(100.0f, false);
             calculator.Rendering(0.0f, false);
         },
         "Rendering (0%)..."},
        {[&] { calculator.Rendering(100.0f, false); }, ""},
    };
    for (const auto& stage : stages)
    {
        stage.step();
        pDisplay->Refresh();
        EXPECT_EQ(pDisplay->GetProgressText(), stage.szText);
    }
    // The text sits in the bottom-left corner, its shadow one pixel right of and below it.
    // (A new size is a new pass, which reports all done.)
    pDisplay->SetGeometry(10, 10, 201, 100);
    pDisplay->Calculator().Computing(50.0f, true);
    pDisplay->Refresh();
    UI::AudioProgressLabel* pText = pDisplay->GetProgressLabel();
    EXPECT_EQ(pText->GetRect().left, 2);
    EXPECT_EQ(pText->GetRect().bottom, 99);
    EXPECT_EQ(pDisplay->GetProgressShadow()->GetRect().left, 3);
    EXPECT_EQ(pDisplay->GetProgressShadow()->GetRect().top, pText->GetRect().top + 1);
    EXPECT_GT(pText->GetWidth(), 0);
}

TEST_F(AudioDisplayThreads, AHiddenOrFullyTransparentDisplayIsNotComputed)
{
    OpenProbe(200, 100);
    UI::AudioCalculator* pCalculator = pDisplay->GetCalculator();
    uint32_t uRuns = pCalculator->GetRunCount();
    for (const bool bByTransparency : {false, true})
    {
        bByTransparency ? pDisplay->SetTransparency(255) : pDisplay->Hide();
        EXPECT_FALSE(pCalculator->IsVisible());
        pDisplay->SetDataDirty(SampleRange{0, 99});
        EXPECT_EQ(pCalculator->GetRunCount(), uRuns);
        // Shown again, the job that is not offloaded is computed at once.
        bByTransparency ? pDisplay->SetTransparency(0) : pDisplay->Show();
        EXPECT_TRUE(pCalculator->IsVisible());
        EXPECT_EQ(pCalculator->GetRunCount(), uRuns + 1);
        pDisplay->SetDataDirty(SampleRange{0, 99});
        EXPECT_EQ(pCalculator->GetRunCount(), uRuns + 2);
        uRuns += 2;
    }
}

TEST_F(AudioDisplayThreads, AResizedDisplayPaintsOnlyOnceItsImageHasTheNewSize)
{
    OpenProbe(200, 100);
    const UI::Image before = pDisplay->GetImage();
    pDisplay->SetGeometry(10, 10, 150, 80);
    EXPECT_FALSE(pDisplay->GetImage().SharesWith(before));
    EXPECT_EQ(pDisplay->GetImage().GetSize(), Size(150, 80));
    // An offloaded job's new image waits for its next pass; the window does not wait.
    pDisplay->SetOffloadCalculations(true);
    pDisplay->SetGeometry(10, 10, 120, 60);
    EXPECT_EQ(pDisplay->GetImage().GetSize(), Size(120, 60));
    EXPECT_TRUE(WaitForIdleUpdater());
}

TEST_F(AudioDisplayThreads, AWaveformTakesInterpolationOrdersFromZeroToSixtyFourOnly)
{
    StartUpdater();
    Open(Size(220, 120));
    SetClip(2, 10000);
    auto* pWaveform = new UI::Waveform(&canvas, Frame(), nullptr, "Analog", 1, &timeScale, &ampScale, &freqScale,
                                       &magScale, pUpdater.get());
    pWaveform->SetGeometry(10, 10, 200, 100);
    pWaveform->SetSource(StereoSine(10000));
    EXPECT_EQ(pWaveform->GetSettings(), (UI::WaveformSettings{30, true}));
    const auto& calculator = *static_cast<const UI::WaveformCalculator*>(pWaveform->GetCalculator());
    const uint32_t uRuns = calculator.GetRunCount();
    for (const int32_t iOrder : {-1, 65, INT32_MIN})
        EXPECT_FALSE(pWaveform->SetInterpolationOrder(iOrder)) << iOrder;
    EXPECT_EQ(calculator.GetRunCount(), uRuns);
    // A new order reaches the calculator, which redraws with it.
    EXPECT_TRUE(pWaveform->SetInterpolationOrder(8));
    EXPECT_EQ(calculator.GetInterpolator().GetOrder(), 8u);
    EXPECT_EQ(calculator.GetRunCount(), uRuns + 1);
    EXPECT_TRUE(pWaveform->SetInterpolationOrder(8));
    EXPECT_EQ(calculator.GetRunCount(), uRuns + 1);
}

struct WheelCase
{
    uint64_t nVisible;
    int32_t iNotches;
    uint64_t nExpected;
};

TEST_F(AudioDisplayThreads, TheWheelZoomsAroundTheSampleUnderThePointer)
{
    OpenProbe(200, 100);
    const WheelCase cases[] = {{1000, 1, 909}, {1000, -1, 1100}, {5, -1, 6}, {1, -1, 2}, {909, -1, 1000}};
    for (const WheelCase& c : cases)
    {
        // The view starts at 3000; the pointer at display column 50, a quarter in.
        timeScale.SetVisibleRange(SampleRange{3000, 3000 + c.nVisible - 1}, false);
        const uint64_t uAnchor = timeScale.PixelToSample(50, false, true);
        const double dPlace = c.nVisible > 1 ? double(uAnchor - 3000) / double(c.nVisible - 1) : 0.0;
        EXPECT_TRUE(host->Wheel(Point(10 + 50, 10 + 20), c.iNotches));
        const SampleRange visible = timeScale.GetVisibleRange();
        EXPECT_EQ(visible.GetLength(), c.nExpected) << c.nVisible << " by " << c.iNotches;
        // The anchor keeps its relative place, to within a sample.
        EXPECT_NEAR(double(uAnchor - visible.first), dPlace * double(c.nExpected), 1.0) << c.nVisible;
    }
    // At the ends the range stops at the clip's first and last samples, and never holds more.
    timeScale.SetVisibleRange(SampleRange{0, 999}, false);
    EXPECT_TRUE(host->Wheel(Point(10 + 199, 10 + 20), -1));
    EXPECT_EQ(timeScale.GetVisibleRange(), (SampleRange{0, 1099}));
    timeScale.SetVisibleRange(SampleRange{9000, 9999}, false);
    EXPECT_TRUE(host->Wheel(Point(10, 10 + 20), -1));
    EXPECT_EQ(timeScale.GetVisibleRange(), (SampleRange{8900, 9999}));
    timeScale.SetVisibleRange(SampleRange{0, 9999}, false);
    EXPECT_TRUE(host->Wheel(Point(10 + 100, 10 + 20), -3));
    EXPECT_EQ(timeScale.GetVisibleRange(), (SampleRange{0, 9999}));
    // A clip of no samples: the count is limited to none, and the view stays as it was.
    timeScale.SetTotalSamples(0);
    const SampleRange before = timeScale.GetVisibleRange();
    EXPECT_TRUE(host->Wheel(Point(10 + 100, 10 + 20), -1));
    EXPECT_EQ(timeScale.GetVisibleRange(), before);
}

TEST_F(AudioDisplayThreads, TheWheelIsLeftToTheParentWithoutAnImage)
{
    OpenProbe(200, 100);
    pDisplay->DetachSource();
    timeScale.SetVisibleRange(SampleRange{0, 999}, false);
    EXPECT_FALSE(host->Wheel(Point(60, 30), 1));
    EXPECT_EQ(timeScale.GetVisibleRange(), (SampleRange{0, 999}));
}

// Two waveforms over one source in the display frame, as the editor builds them: the plain
// one computed at once, the analog one on the updater's thread.
struct WaveformFrameThreads : HeadlessDisplay
{
};

TEST_F(WaveformFrameThreads, TheFrameShowsItsBorderBothImagesAndTheLaneSeparator)
{
    // A content of 400 x 201: two lanes, the separator on row 100.
    const int32_t W = 412;
    const int32_t H = 213;
    StartUpdater();
    Open(Size(W, H));
    SetClip(2, 8000);
    auto* pFrameWindow = new UI::AudioDisplayFrame(&canvas, Frame(), nullptr, "Frame", &timeScale, &ampScale,
                                                   &freqScale, &magScale, nullptr, nullptr, nullptr, nullptr);
    pFrameWindow->SetGeometry(0, 0, W, H);
    auto* pPlain = new UI::Waveform(&canvas, Frame(), nullptr, "EditorView Waveform", 0, &timeScale, &ampScale,
                                    &freqScale, &magScale, pUpdater.get());
    auto* pAnalog = new UI::Waveform(&canvas, Frame(), nullptr, "EditorView Analog Waveform", 1, &timeScale, &ampScale,
                                     &freqScale, &magScale, pUpdater.get());
    pAnalog->SetOffloadCalculations(true);
    pFrameWindow->AddDisplay(pPlain);
    pFrameWindow->AddDisplay(pAnalog);
    ASSERT_EQ(pPlain->GetRect(), (Rect{6, 405, 6, 206}));
    pPlain->SetSource(StereoSine(8000));
    pAnalog->SetSource(StereoSine(8000));
    ASSERT_TRUE(WaitForIdleUpdater());
    host->Tick(UI::AudioDisplay::kRefreshMs);
    host->Pump();
    EXPECT_EQ(pPlain->GetProgressText(), "");
    EXPECT_EQ(pAnalog->GetProgressText(), "");

    // The expected picture, step by step: the frame's background, the border, then both
    // images blended by their own transparency and the separator across row 100.
    UI::PixelBuffer expected(Size(W, H));
    const Rect all{0, W - 1, 0, H - 1};
    UI::FillPixels(expected.GetData(), expected.GetStride(), all, all, 0x203040u);
    const auto Fill = [&](int32_t x0, int32_t x1, int32_t y0, int32_t y1, Color colour) {
        UI::FillPixels(expected.GetData(), expected.GetStride(), Rect{x0, x1, y0, y1}, all, colour);
    };
    Fill(0, W - 1, 0, 4, 0x3D4558u);
    Fill(5, W - 5, 5, 5, 0x2B2F36u);
    Fill(W - 7, W - 7, 5, 5, 0xAEB5BEu);
    Fill(0, 4, 5, H - 6, 0x3D4558u);
    Fill(5, 5, 5, H - 5, 0x2B2F36u);
    Fill(W - 6, W - 1, 5, H - 6, 0x3D4558u);
    Fill(0, W - 1, H - 6, H - 1, 0x3D4558u);
    Fill(5, 5, H - 7, H - 7, 0xAEB5BEu);
    for (const UI::Waveform* pDisplay : {pPlain, pAnalog})
    {
        const UI::ImageData& image = *pDisplay->GetImage();
        ASSERT_EQ(image.width, 400);
        ASSERT_EQ(image.height, 201);
        UI::BlitImage(image, Rect{0, 399, 0, 200}, expected, Point(6, 6), 0, false, UI::BlitClip{});
        Fill(6, 405, 106, 106, UI::AudioDisplay::kSeparatorColor);
    }
    std::size_t nDifferent = 0;
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x)
            if (ScreenPixel(x, y) != (expected.GetData()[y * expected.GetStride() + x] & 0x00FFFFFFu) &&
                ++nDifferent < 5)
                ADD_FAILURE() << "pixel " << x << "," << y;
    EXPECT_EQ(nDifferent, 0u);
    // The picture the X11 test finds on a real server.
    UI::Image shot = UI::Image::Create(Size(W, H));
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x)
            shot->Row(y)[x] = ScreenPixel(x, y);
    DisplayTest::ExpectGolden(*shot, "frame-two-waveforms");
    // The analog waveform lies over the plain one and covers its bars: the red shows.
    std::size_t nRed = 0;
    for (int32_t y = 6; y < 207; ++y)
        for (int32_t x = 6; x < 406; ++x)
            nRed += ScreenPixel(x, y) == UI::WaveformCalculator::kAnalogColor;
    EXPECT_GT(nRed, 1000u);
}

// The frame paints an offloaded display over and over while the updater's thread draws its
// passes (ThreadSanitizer reads this), and once the thread is idle it shows the whole picture.
TEST_F(WaveformFrameThreads, PaintingDuringPassesOnTheUpdatersThreadShowsTheirPicture)
{
    StartUpdater();
    Open(Size(420, 220));
    SetClip(2, 60000);
    auto* pAnalog = new UI::Waveform(&canvas, Frame(), nullptr, "Analog", 1, &timeScale, &ampScale, &freqScale,
                                     &magScale, pUpdater.get());
    pAnalog->SetGeometry(10, 10, 400, 200);
    timeScale.SetPixelCount(400);
    pAnalog->SetOffloadCalculations(true);
    pAnalog->SetSource(StereoSine(60000));
    for (int iPass = 0; iPass < 3; ++iPass)
    {
        pAnalog->SetDataDirty(SampleRange{0, 59999});
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!pUpdater->IsIdle() && std::chrono::steady_clock::now() < deadline)
        {
            pAnalog->Invalidate();
            host->Pump();
        }
    }
    ASSERT_TRUE(WaitForIdleUpdater());
    pAnalog->Invalidate();
    host->Pump();
    size_t nRed = 0;
    for (int32_t y = 10; y < 210; ++y)
        for (int32_t x = 10; x < 410; ++x)
            nRed += ScreenPixel(x, y) == UI::WaveformCalculator::kAnalogColor;
    EXPECT_GT(nRed, 1000u);
}
} // namespace
