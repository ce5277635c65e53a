#pragma once

#include "drum/engine/Drum.h"
#include "drum/state/DrumState.h"
#include "drum/state/DrumStateProbe.h"
#include "dsp/element/FakeElementHost.h"

#include <gtest/gtest.h>

#include <memory>

namespace DrumStateTest
{
// A drum element at 44100 Hz behind a host that is not processing, so every command the
// drum state posts runs at once; its drum state without a plug-in (no start-up kit), and a
// probe that answers the state's questions.
class DrumStateFixture : public ::testing::Test
{
protected:
    DrumStateFixture()
        : pDrum(std::make_unique<DSP::Drum::Drum>(&host, 44100, 1))
        , pState(std::make_unique<DSP::Drum::DrumState>(pDrum.get(), nullptr))
        , probe(*pState)
    {
    }

    DSP::Drum::Drum& Drum() { return *pDrum; }
    DSP::Drum::DrumState& State() { return *pState; }
    // The UI idle: commands that came back emit and finish.
    void Idle() { pDrum->RunUICommands(); }

    // A channel record without a sample, as the kit loader makes them; its identifier.
    DSP::Drum::ChannelID AddEmptyChannel()
    {
        State().AddChannel(FilePath(), false, checked_uint(State().GetChannelCount()));
        return State().GetChannelIDAt(State().GetChannelCount() - 1).uValue;
    }

    TestSupport::FakeElementHost host{false};
    std::unique_ptr<DSP::Drum::Drum> pDrum;
    // On the heap: the drum state holds a parsed kit of several megabytes.
    std::unique_ptr<DSP::Drum::DrumState> pState;
    Probe probe;
};
} // namespace DrumStateTest
