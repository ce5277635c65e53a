/*
 * Builds the editor's audio display in a real X window, feeds it computed sine waves and compares
 * what the server shows with expected pixels. The scales, the canvas and the updater are shared by
 * the windows of a test, which get only their addresses. Painting happens while the event loop
 * runs, so each test pumps the loop and grabs the screen again until the picture is right or the
 * time is up. One test compares the whole picture with a stored image, the other samples single
 * points of the rulers.
 */
#include "X11Fixture.h"

#include "UI/Native/HostWindow.h"
#include "UI/PngDecoder.h"
#include "host/display/AmpRuler.h"
#include "host/display/AmpScale.h"
#include "host/display/AudioCanvas.h"
#include "host/display/AudioDisplayFrame.h"
#include "host/display/AudioUpdater.h"
#include "host/display/FreqRuler.h"
#include "host/display/FreqScale.h"
#include "host/display/MagRuler.h"
#include "host/display/MagScale.h"
#include "host/display/TimeRuler.h"
#include "host/display/TimeScale.h"
#include "host/display/Waveform.h"

#include "host/display/MemorySource.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include "BuildPaths.h"

using UI::Native::HostWindow;
using UI::Native::X11WindowSystem;

namespace
{
// The two waveforms of the editor in the display frame, on a real X server: what the server
// shows equals the picture the headless test keeps as its golden.
class AudioDisplayX11 : public X11Testing::X11Test
{
};

// The editor's canvas and four scales for a stereo clip of 8000 samples, all of it shown.
struct EditorScales
{
    UI::AudioCanvas canvas{44100.0f};
    UI::TimeScale timeScale{"Time"};
    UI::AmpScale ampScale{"Amplitude"};
    UI::FreqScale freqScale{"Frequency", true};
    UI::MagScale magScale{"Magnitude"};

    // Fixed ranges for a fixed clip: the picture depends on them, so a change here also changes
    // what the stored image has to show.
    EditorScales()
    {
        timeScale.SetTotalSamples(8000);
        // Both ends belong to the range, so 0 to 7999 are the 8000 samples.
        timeScale.SetVisibleRange(Travik::SampleRange{0, 7999}, false);
        ampScale.SetChannelCount(2);
        ampScale.SetRange(float_range{-1.0f, 1.0f});
        ampScale.SetVisibleRange(float_range{-1.0f, 1.0f}, false);
        freqScale.SetChannelCount(2);
        // 22050 is half of the canvas's 44100, the highest frequency such a sample rate can carry.
        freqScale.SetRange(float_range{0.0f, 22050.0f});
        freqScale.SetVisibleRange(float_range{0.0f, 22050.0f}, false);
        magScale.SetRange(float_range{-120.0f, 0.0f}, false);
    }
};

// Makes a stereo clip by formula, so every run draws the same picture. The samples are
// interleaved: frame 3 has its left sample at index 6 and its right one at index 7. The left
// channel is a plain sine of about 203 samples a period, the right one a fast sine of about 16
// samples whose loudness swells and fades.
SharedPtr<UI::AudioDisplaySource> StereoSine(std::size_t nFrames)
{
    std::vector<float> frames(nFrames * 2);
    for (std::size_t i = 0; i < nFrames; ++i)
    {
        frames[2 * i] = 0.8f * float(std::sin(0.031 * double(i)));
        frames[2 * i + 1] = 0.5f * float(std::sin(0.007 * double(i))) * float(std::sin(0.4 * double(i)));
    }
    return SharedPtr<UI::AudioDisplaySource>(new DisplayTest::MemorySource(2, std::move(frames)));
}

TEST_F(AudioDisplayX11, TheDisplayFrameOnTheServerEqualsTheHeadlessGolden)
{
    const std::filesystem::path golden =
        std::filesystem::path(TAMBORO_SOURCE_DIR) / "tests" / "host" / "display" / "golden" / "frame-two-waveforms.png";
    std::ifstream in(golden, std::ios::binary);
    ASSERT_TRUE(in) << golden;
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const UI::Image expected = UI::DecodePngFromMemory(uint32_t(bytes.size()), bytes.data());
    // The comparison below reads rows of the image up to 412 by 213 without asking its size, so
    // another size has to end the test here.
    ASSERT_EQ(expected.GetSize(), Size(412, 213));

    // The scales and the updater stand outside the block that holds the window, so they outlive
    // the displays that keep pointers to them.
    EditorScales scales;
    UI::AudioCanvas& canvas = scales.canvas;
    UI::TimeScale& timeScale = scales.timeScale;
    UI::AmpScale& ampScale = scales.ampScale;
    UI::FreqScale& freqScale = scales.freqScale;
    UI::MagScale& magScale = scales.magScale;
    UI::AudioUpdater updater;
    {
        auto pWindow = std::make_unique<HostWindow>(m_pContext.get(), "Display");
        pWindow->Create(nullptr, "Display", Rect(Point(100, 80), Size(412, 213)), false, true, nullptr, false);
        UI::Frame* pFrame = pWindow->GetFrame();
        pFrame->SetPaintingEnabled(true);
        pFrame->SetBackgroundColor(0x203040u);
        // The host window's tick drives the frame's timers, the displays' 100 ms refresh among them.
        pWindow->StartTimer(20);
        // The four null pointers stand where the other test passes its rulers: this picture has
        // none.
        auto* pFrameWindow = new UI::AudioDisplayFrame(&canvas, pFrame, nullptr, "Frame", &timeScale, &ampScale,
                                                       &freqScale, &magScale, nullptr, nullptr, nullptr, nullptr);
        pFrameWindow->SetGeometry(0, 0, 412, 213);
        auto* pPlain = new UI::Waveform(&canvas, pFrame, nullptr, "EditorView Waveform", 0, &timeScale, &ampScale,
                                        &freqScale, &magScale, &updater);
        auto* pAnalog = new UI::Waveform(&canvas, pFrame, nullptr, "EditorView Analog Waveform", 1, &timeScale,
                                         &ampScale, &freqScale, &magScale, &updater);
        // The analog waveform is calculated through the updater, which is why the wait below also
        // asks whether the updater is idle.
        pAnalog->SetOffloadCalculations(true);
        pFrameWindow->AddDisplay(pPlain);
        pFrameWindow->AddDisplay(pAnalog);
        pPlain->SetSource(StereoSine(8000));
        pAnalog->SetSource(StereoSine(8000));

        // The display's timer repaints the analog columns once the updater has drawn them.
        const unsigned long xid = X11WindowSystem::ToXWindow(pWindow->GetNativeWindow());
        std::vector<uint32_t> screen;
        std::size_t nDifferent = 0;
        PumpUntil([&] {
            // While the updater still works, the analog columns may be unfinished and a grab would
            // be wasted.
            if (!updater.IsIdle())
                return false;
            screen = Grab(xid, 412, 213);
            // Counted anew for each grab; otherwise the differences of early, half-painted screens
            // would add up and the count could not come back to 0.
            nDifferent = 0;
            // The size is tested before a pixel is read, as a grab may come back empty. The pixels
            // lie row by row: x = 10 in row 2 is index 2 * 412 + 10 = 834. The mask takes the top
            // byte off the expected pixel, so only the colour is compared.
            for (int32_t y = 0; y < 213 && screen.size() == 412u * 213u; ++y)
                for (int32_t x = 0; x < 412; ++x)
                    nDifferent += screen[std::size_t(y) * 412 + x] != (expected->Row(y)[x] & 0x00FFFFFFu);
            // The size is asked again because a failed grab compares nothing and would leave the
            // count at 0, like a perfect match.
            return screen.size() == 412u * 213u && nDifferent == 0;
        });
        // The screenshot is written before the count is judged, so a failed comparison leaves a
        // picture to look at.
        EXPECT_FALSE(Screenshot("audio-display-frame", screen, 412, 213).empty());
        EXPECT_EQ(nDifferent, 0u);
    }
}

// The editor's frame with both waveforms and all four rulers on a real server: the rulers'
// backgrounds, borders, ticks and label texts reach the screen (screenshot
// audio-display-rulers.png).
TEST_F(AudioDisplayX11, TheDisplayFrameShowsItsFourRulersOnTheServer)
{
    EditorScales scales;
    UI::AudioCanvas& canvas = scales.canvas;
    UI::TimeScale& timeScale = scales.timeScale;
    UI::AmpScale& ampScale = scales.ampScale;
    UI::FreqScale& freqScale = scales.freqScale;
    UI::MagScale& magScale = scales.magScale;
    UI::AudioUpdater updater;
    {
        const Size size(640, 400);
        auto pWindow = std::make_unique<HostWindow>(m_pContext.get(), "Display");
        pWindow->Create(nullptr, "Display", Rect(Point(100, 80), size), false, true, nullptr, false);
        UI::Frame* pFrame = pWindow->GetFrame();
        pFrame->SetPaintingEnabled(true);
        pFrame->SetBackgroundColor(0x203040u);
        pWindow->StartTimer(20);
        // The rulers come first because the display frame takes them in its constructor.
        auto* pTime = new UI::TimeRuler(&canvas, pFrame, nullptr, "EditorView Time Ruler", &timeScale, 0);
        auto* pAmp = new UI::AmpRuler(&canvas, pFrame, nullptr, "EditorView Amplitude Ruler", &ampScale);
        auto* pFreq = new UI::FreqRuler(&canvas, pFrame, nullptr, "EditorView Frequency Ruler", &freqScale,
                                        UI::FreqRuler::kVertical, 41);
        auto* pMag = new UI::MagRuler(&canvas, pFrame, nullptr, "EditorView Magnitude Ruler", &magScale, true, 41);
        auto* pFrameWindow = new UI::AudioDisplayFrame(&canvas, pFrame, nullptr, "Frame", &timeScale, &ampScale,
                                                       &freqScale, &magScale, pTime, pAmp, pFreq, pMag);
        pFrameWindow->SetGeometry(0, 0, size.width, size.height);
        auto* pPlain = new UI::Waveform(&canvas, pFrame, nullptr, "EditorView Waveform", 0, &timeScale, &ampScale,
                                        &freqScale, &magScale, &updater);
        pFrameWindow->AddDisplay(pPlain);
        pPlain->SetSource(StereoSine(8000));
        // The labels are there before the loop has run once; only their pixels have to be waited
        // for.
        ASSERT_FALSE(pAmp->GetLabels().empty());

        // A shown amplitude label: some of its pixels are the label colour.
        const UI::RulerWindow::Label* pShown = nullptr;
        // There is no break, so the last visible label is the one that is used.
        for (const UI::RulerWindow::Label& label : pAmp->GetLabels())
            if (label.pLabel->IsVisible())
                pShown = &label;
        // Ends the test when no label is visible, since the next line goes through the pointer.
        ASSERT_NE(pShown, nullptr);
        const Rect text = pShown->pLabel->GetAbsoluteRect();
        const Rect amp = pAmp->GetAbsoluteRect();
        const unsigned long xid = X11WindowSystem::ToXWindow(pWindow->GetNativeWindow());
        std::vector<uint32_t> screen;
        // Refers to the screen variable itself and so reads the latest grab. It does not check its
        // index: callers make sure first that the grab has its full size.
        const auto At = [&](int32_t x, int32_t y) { return screen[std::size_t(y) * size.width + x]; };
        PumpUntil([&] {
            screen = Grab(xid, size.width, size.height);
            if (screen.size() != std::size_t(size.width) * size.height)
                return false;
            bool bText = false;
            // The right and bottom edges belong to the rectangle, hence the "<=" in both loops.
            // One pixel in the exact label colour is enough, which leaves the shape of the glyphs
            // open.
            for (int32_t y = text.top; y <= text.bottom; ++y)
                for (int32_t x = text.left; x <= text.right; ++x)
                    bText = bText || At(x, y) == UI::RulerWindow::kLabel;
            // Text and border are both asked for, as a grab can catch the window when only one of
            // them has been painted.
            return bText && At(amp.left, amp.top + 60) == UI::RulerWindow::kBorder;
        });
        EXPECT_FALSE(Screenshot("audio-display-rulers", screen, size.width, size.height).empty());
        // The pump can also end because its time is up, with an empty grab; the reads below must
        // not happen then.
        ASSERT_EQ(screen.size(), std::size_t(size.width) * size.height);
        EXPECT_EQ(At(amp.left, amp.top + 60), UI::RulerWindow::kBorder);
        // Three pixels in from the right edge, in the same row as the border check, the ruler
        // shows its plain background.
        EXPECT_EQ(At(amp.right - 3, amp.top + 60), UI::RulerWindow::kBackground);
        // The time ruler's first major tick stands on its top edge.
        const Rect time = pTime->GetAbsoluteRect();
        ASSERT_FALSE(pTime->GetMajorTicks().empty());
        EXPECT_EQ(At(time.left + pTime->GetMajorTicks()[1], time.top + 2), UI::RulerWindow::kTick);
    }
}
} // namespace
