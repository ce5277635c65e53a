#pragma once

#include "drum/engine/Clock.h"
#include "drum/engine/Controller.h"
#include "drum/engine/Drum.h"
#include "drum/state/DrumState.h"
#include "dsp/element/ElementCommand.h"
#include "dsp/element/FakeElementHost.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace DrumTest
{
// A stereo drum element at 44100 Hz behind a fake host that processes, driven block by
// block as the plug-in adapter drives it. Its clock runs on its own (host sync off) unless
// a test switches sync on.
class DrumFixture : public ::testing::Test
{
protected:
    static constexpr uint32_t kBlock = 64;

    DrumFixture() : host(true), pDrum(std::make_unique<DSP::Drum::Drum>(&host, 44100, 1))
    {
        DSP::Drum::DrumState::AttachTo(Drum(), nullptr);
        Drum().SetSyncEnable(false);
    }

    DSP::Drum::Drum& Drum() { return *pDrum; }
    DSP::Drum::Controller& Controller() { return pDrum->GetController(); }
    DSP::Drum::Clock& Clock() { return pDrum->GetClock(); }

    // One host block: the clock advances over it, then the element executes its queued
    // commands and renders it.
    void Block(uint32_t uFrames = kBlock)
    {
        left.assign(uFrames, 0.0f);
        right.assign(uFrames, 0.0f);
        float* buffers[] = {left.data(), right.data()};
        Drum().AdvanceClock(uFrames);
        host.ProcessLocked(Drum(), uFrames, buffers);
    }
    // The user-interface idle: commands come back, emit, and finish or go round again.
    void Idle() { Drum().RunUICommands(); }

    void Post(DSP::ElementCommand* pCommand) { Drum().PostCommand(pCommand); }
    // A whole trip: posted, executed at the start of a block, completed at the next idle.
    void RoundTrip(DSP::ElementCommand* pCommand)
    {
        Post(pCommand);
        Block();
        Idle();
    }

    TestSupport::FakeElementHost host;
    std::unique_ptr<DSP::Drum::Drum> pDrum;
    std::vector<float> left, right;
};
} // namespace DrumTest
