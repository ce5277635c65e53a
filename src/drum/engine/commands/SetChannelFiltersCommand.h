#pragma once

#include "drum/engine/commands/DrumCommand.h"
#include "object/Object.h"

#include <cstdint>

namespace DSP::Drum
{
// Sets both cut-offs of a channel in Hz, high-pass first; each filter is recomputed only when
// its cut-off changed. An index of 128 or more changes nothing. Reports nothing back.
class SetChannelFiltersCommand : public Object, public DrumCommand
{
    TAMBORO_OBJECT(DSP::Drum::SetChannelFiltersCommand, Object)

public:
    SetChannelFiltersCommand(Drum* pDrum, uint32_t uChannel, float fHighPass, float fLowPass);

    bool Execute() override;

    uint32_t GetChannel() const { return m_uChannel; }
    float GetHighPass() const { return m_fHighPass; }
    float GetLowPass() const { return m_fLowPass; }

private:
    const uint32_t m_uChannel;
    const float m_fHighPass;
    const float m_fLowPass;
};
} // namespace DSP::Drum
