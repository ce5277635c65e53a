#include "X11Fixture.h"

#include "UI/Native/HostWindow.h"
#include "UI/PngDecoder.h"
#include "host/display/AmpScale.h"
#include "host/display/AudioCanvas.h"
#include "host/display/AudioDisplayFrame.h"
#include "host/display/AudioUpdater.h"
#include "host/display/FreqScale.h"
#include "host/display/MagScale.h"
#include "host/display/TimeScale.h"
#include "host/display/Waveform.h"

#include "host/display/MemorySource.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

using UI::Native::HostWindow;
using UI::Native::X11WindowSystem;

namespace
{
// The two waveforms of the editor in the display frame, on a real X server: what the server
// shows equals the picture the headless test keeps as its golden.
class AudioDisplayX11 : public X11Testing::X11Test
{
};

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
    ASSERT_EQ(expected.GetSize(), Size(412, 213));

    UI::AudioCanvas canvas(44100.0f);
    UI::TimeScale timeScale("Time");
    UI::AmpScale ampScale("Amplitude");
    UI::FreqScale freqScale("Frequency", true);
    UI::MagScale magScale("Magnitude");
    timeScale.SetTotalSamples(8000);
    timeScale.SetVisibleRange(Travik::SampleRange{0, 7999}, false);
    ampScale.SetChannelCount(2);
    ampScale.SetRange(float_range{-1.0f, 1.0f});
    ampScale.SetVisibleRange(float_range{-1.0f, 1.0f}, false);
    freqScale.SetChannelCount(2);
    freqScale.SetRange(float_range{0.0f, 22050.0f});
    freqScale.SetVisibleRange(float_range{0.0f, 22050.0f}, false);
    magScale.SetRange(float_range{-120.0f, 0.0f}, false);
    UI::AudioUpdater updater;
    {
        auto pWindow = std::make_unique<HostWindow>(m_pContext.get(), "Display");
        pWindow->Create(nullptr, "Display", Rect(Point(100, 80), Size(412, 213)), false, true, nullptr, false);
        UI::Frame* pFrame = pWindow->GetFrame();
        pFrame->SetPaintingEnabled(true);
        pFrame->SetBackgroundColor(0x203040u);
        // The host window's tick drives the frame's timers, the displays' 100 ms refresh among them.
        pWindow->StartTimer(20);
        auto* pFrameWindow = new UI::AudioDisplayFrame(&canvas, pFrame, nullptr, "Frame", &timeScale, &ampScale,
                                                       &freqScale, &magScale, nullptr, nullptr, nullptr, nullptr);
        pFrameWindow->SetGeometry(0, 0, 412, 213);
        auto* pPlain = new UI::Waveform(&canvas, pFrame, nullptr, "EditorView Waveform", 0, &timeScale, &ampScale,
                                        &freqScale, &magScale, &updater);
        auto* pAnalog = new UI::Waveform(&canvas, pFrame, nullptr, "EditorView Analog Waveform", 1, &timeScale,
                                         &ampScale, &freqScale, &magScale, &updater);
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
            if (!updater.IsIdle())
                return false;
            screen = Grab(xid, 412, 213);
            nDifferent = 0;
            for (int32_t y = 0; y < 213 && screen.size() == 412u * 213u; ++y)
                for (int32_t x = 0; x < 412; ++x)
                    nDifferent += screen[std::size_t(y) * 412 + x] != (expected->Row(y)[x] & 0x00FFFFFFu);
            return screen.size() == 412u * 213u && nDifferent == 0;
        });
        EXPECT_FALSE(Screenshot("audio-display-frame", screen, 412, 213).empty());
        EXPECT_EQ(nDifferent, 0u);
    }
}
} // namespace
