#pragma once

#include "drum/engine/Drum.h"
#include "drum/engine/commands/DrumCommand.h"

#include <cstdint>

namespace DSP::Drum
{
// Selects the swing clock map; an index above 26 selects map 26.
class SetClockMapCommand : public DrumCommand
{
public:
    SetClockMapCommand(Drum* pDrum, uint32_t uIndex) : DrumCommand(pDrum), m_uIndex(uIndex) {}

    bool Execute() override
    {
        m_pDrum->SetClockMap(m_uIndex);
        return false;
    }

    uint32_t GetIndex() const { return m_uIndex; }

private:
    const uint32_t m_uIndex;
};
} // namespace DSP::Drum
