#pragma once

#include "drum/engine/Drum.h"
#include "drum/engine/commands/DrumCommand.h"

#include <cstdint>

namespace DSP::Drum
{
// Routes a channel to bus 0 (main) or 1 to 7 (auxiliary pairs); the bus is stored unchecked,
// an index of 128 or more is ignored.
class SetChannelOutputBusCommand : public DrumCommand
{
public:
    SetChannelOutputBusCommand(Drum* pDrum, uint32_t uChannel, uint32_t uBus)
        : DrumCommand(pDrum)
        , m_uChannel(uChannel)
        , m_uBus(uBus)
    {
    }

    bool Execute() override
    {
        m_pDrum->SetChannelBus(m_uChannel, static_cast<int32_t>(m_uBus));
        return false;
    }

    uint32_t GetChannel() const { return m_uChannel; }
    uint32_t GetBus() const { return m_uBus; }

private:
    const uint32_t m_uChannel;
    const uint32_t m_uBus;
};
} // namespace DSP::Drum
