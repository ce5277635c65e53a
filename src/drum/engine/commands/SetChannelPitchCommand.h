#pragma once

#include "drum/engine/commands/DrumCommand.h"
#include "object/Object.h"

#include <cstdint>

namespace DSP::Drum
{
// Sets a channel's pitch in cents (the poster keeps it within -2400 to 2400). An index of 128
// or more changes nothing. Reports nothing back.
class SetChannelPitchCommand : public Object, public DrumCommand
{
    TAMBORO_OBJECT(DSP::Drum::SetChannelPitchCommand, Object)

public:
    SetChannelPitchCommand(Drum* pDrum, uint32_t uChannel, int32_t iCents);

    bool Execute() override;

    uint32_t GetChannel() const { return m_uChannel; }
    int32_t GetCents() const { return m_iCents; }

private:
    const uint32_t m_uChannel;
    const int32_t m_iCents;
};
} // namespace DSP::Drum
