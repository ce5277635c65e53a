#pragma once

#include "drum/engine/commands/DrumCommand.h"
#include "object/Object.h"

#include <cstdint>

namespace DSP::Drum
{
// Sets a channel's bit depth: 0 full resolution, 1 12 bits, 2 8 bits, 3 4 bits. An index of
// 128 or more changes nothing. Reports nothing back.
class SetChannelBitDepthIndexCommand : public Object, public DrumCommand
{
    TAMBORO_OBJECT(DSP::Drum::SetChannelBitDepthIndexCommand, Object)

public:
    SetChannelBitDepthIndexCommand(Drum* pDrum, uint32_t uChannel, int32_t iIndex);

    bool Execute() override;

    uint32_t GetChannel() const { return m_uChannel; }
    int32_t GetIndex() const { return m_iIndex; }

private:
    const uint32_t m_uChannel;
    const int32_t m_iIndex;
};
} // namespace DSP::Drum
