#pragma once

#include "drum/engine/Drum.h"
#include "drum/engine/commands/DrumCommand.h"

#include <cstdint>

namespace DSP::Drum
{
// Plays a channel now at velocity 100, as a step would (nothing for a muted or solo-silenced
// channel or an index of 128 or more).
class BangChannelCommand : public DrumCommand
{
public:
    BangChannelCommand(Drum* pDrum, uint32_t uChannel) : DrumCommand(pDrum), m_uChannel(uChannel) {}

    bool Execute() override
    {
        m_pDrum->AuditionChannel(m_uChannel);
        return false;
    }

    uint32_t GetChannel() const { return m_uChannel; }

private:
    const uint32_t m_uChannel;
};
} // namespace DSP::Drum
