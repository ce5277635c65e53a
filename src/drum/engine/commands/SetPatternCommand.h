#pragma once

#include "drum/engine/Drum.h"
#include "drum/engine/commands/DrumCommand.h"

#include <cstdint>

namespace DSP::Drum
{
// Changes the pattern: at once while stopped; while playing it is queued for the end of the
// bar (the current pattern cancels a queued change). A pattern above 99 is ignored.
class SetPatternCommand : public DrumCommand
{
public:
    SetPatternCommand(Drum* pDrum, uint32_t uPattern) : DrumCommand(pDrum), m_uPattern(uPattern) {}

    bool Execute() override
    {
        m_pDrum->SetPattern(m_uPattern);
        m_pDrum->CountServedRequest();
        return false;
    }

    uint32_t GetPattern() const { return m_uPattern; }

private:
    const uint32_t m_uPattern;
};
} // namespace DSP::Drum
