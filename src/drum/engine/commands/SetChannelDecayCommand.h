#pragma once

#include "drum/engine/commands/DrumCommand.h"
#include "object/Object.h"

#include <cstdint>

namespace DSP::Drum
{
// Sets a channel's decay (the poster keeps it within 0 to 1). An index of 128 or more changes
// nothing. Reports nothing back.
class SetChannelDecayCommand : public Object, public DrumCommand
{
    TAMBORO_OBJECT(DSP::Drum::SetChannelDecayCommand, Object)

public:
    SetChannelDecayCommand(Drum* pDrum, uint32_t uChannel, float fDecay);

    bool Execute() override;

    uint32_t GetChannel() const { return m_uChannel; }
    float GetDecay() const { return m_fDecay; }

private:
    const uint32_t m_uChannel;
    const float m_fDecay;
};
} // namespace DSP::Drum
