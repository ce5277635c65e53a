#pragma once

#include "MemorySource.h"

#include "UI/Context.h"
#include "UI/Frame.h"
#include "UI/Native/HeadlessHost.h"
#include "UI/Native/HeadlessWindowSystem.h"
#include "UI/PixelBuffer.h"
#include "host/display/AmpScale.h"
#include "host/display/AudioCanvas.h"
#include "host/display/AudioUpdater.h"
#include "host/display/FreqScale.h"
#include "host/display/MagScale.h"
#include "host/display/TimeScale.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace DisplayTest
{
// A headless screen with one frame at (0, 0), the editor's four scales, the canvas and, on
// request, an updater, for the audio display windows. The clock of the frame's timers moves
// only by Tick.
class HeadlessDisplay : public ::testing::Test
{
protected:
    UI::Native::HeadlessWindowSystem system;
    UI::Context context {"Test", 1, 0, "", "UI/Layout"};
    UI::AudioCanvas canvas {44100.0f};
    UI::TimeScale timeScale {"Time"};
    UI::AmpScale ampScale {"Amplitude"};
    UI::FreqScale freqScale {"Frequency", true};
    UI::MagScale magScale {"Magnitude"};
    // Made by the tests that need it (its thread starts at once).
    std::unique_ptr<UI::AudioUpdater> pUpdater;
    // Last: its frame and windows go first.
    std::unique_ptr<UI::Native::HeadlessHost> host;

    void TearDown() override { host.reset(); }

    void StartUpdater() { pUpdater = std::make_unique<UI::AudioUpdater>(); }
    UI::Frame* Frame() const { return host->GetFrame(); }
    void Open(const Size& size)
    {
        host = std::make_unique<UI::Native::HeadlessHost>(system, &context, Rect(Point(0, 0), size));
        Frame()->SetBackgroundColor(0x203040u);
        host->Pump();
        system.TakeBlits();
    }

    // The editor's scales for a clip of that many channels and samples, all of it shown.
    void SetClip(uint32_t uChannels, uint64_t nSamples)
    {
        timeScale.SetTotalSamples(nSamples);
        timeScale.SetVisibleRange(Travik::SampleRange {0, nSamples - 1}, false);
        ampScale.SetChannelCount(uChannels);
        ampScale.SetRange(float_range {-1.0f, 1.0f});
        ampScale.SetVisibleRange(float_range {-1.0f, 1.0f}, false);
        freqScale.SetChannelCount(uChannels);
        freqScale.SetRange(float_range {0.0f, 22050.0f});
        freqScale.SetVisibleRange(float_range {0.0f, 22050.0f}, false);
        magScale.SetRange(float_range {-120.0f, 0.0f}, false);
    }

    // Waits (at most 10 s) until the updater's thread has computed every job.
    bool WaitForIdleUpdater()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!pUpdater->IsIdle())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    uint32_t ScreenPixel(int32_t x, int32_t y) const { return system.GetScreenPixel(Point(x, y)) & 0x00FFFFFFu; }
};
} // namespace DisplayTest
