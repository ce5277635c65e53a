#pragma once

#include "drum/engine/Drum.h"
#include "drum/engine/commands/DrumCommand.h"

#include <cstdint>

namespace DSP::Drum
{
// Switches following the host transport and tempo; switching it on resynchronises the clock.
class SetSyncEnableCommand : public DrumCommand
{
public:
    SetSyncEnableCommand(Drum* pDrum, bool bOn) : DrumCommand(pDrum), m_bOn(bOn) {}

    bool Execute() override
    {
        m_pDrum->SetSyncEnable(m_bOn);
        return false;
    }

    bool GetOn() const { return m_bOn; }

private:
    const bool m_bOn;
};
} // namespace DSP::Drum
