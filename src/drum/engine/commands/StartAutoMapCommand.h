#pragma once

#include "drum/engine/Drum.h"
#include "drum/engine/commands/DrumCommand.h"

#include <cstdint>

namespace DSP::Drum
{
// Arms Auto-Map: the next note-on is learned and given to the channel at once.
class StartAutoMapCommand : public DrumCommand
{
public:
    StartAutoMapCommand(Drum* pDrum, uint32_t uChannel) : DrumCommand(pDrum), m_uChannel(uChannel) {}

    bool Execute() override
    {
        m_pDrum->StartAutoMap(m_uChannel);
        return false;
    }

    uint32_t GetChannel() const { return m_uChannel; }

private:
    const uint32_t m_uChannel;
};
} // namespace DSP::Drum
