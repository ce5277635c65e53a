#pragma once

#include "drum/engine/Drum.h"
#include "drum/engine/commands/DrumCommand.h"

#include <cstdint>

namespace DSP::Drum
{
// Sets the choke group of a channel; an index of 128 or more is ignored.
class SetChannelChokeGroupCommand : public DrumCommand
{
public:
    SetChannelChokeGroupCommand(Drum* pDrum, uint32_t uChannel, int32_t iGroup)
        : DrumCommand(pDrum)
        , m_uChannel(uChannel)
        , m_iGroup(iGroup)
    {
    }

    bool Execute() override
    {
        m_pDrum->SetChannelChokeGroup(m_uChannel, m_iGroup);
        return false;
    }

    uint32_t GetChannel() const { return m_uChannel; }
    int32_t GetGroup() const { return m_iGroup; }

private:
    const uint32_t m_uChannel;
    const int32_t m_iGroup;
};
} // namespace DSP::Drum
