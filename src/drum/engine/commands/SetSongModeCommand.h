#pragma once

#include "drum/engine/Drum.h"
#include "drum/engine/commands/DrumCommand.h"

#include <cstdint>

namespace DSP::Drum
{
// Switches song mode, read at the end of each pattern.
class SetSongModeCommand : public DrumCommand
{
public:
    SetSongModeCommand(Drum* pDrum, bool bOn) : DrumCommand(pDrum), m_bOn(bOn) {}

    bool Execute() override
    {
        m_pDrum->SetSongMode(m_bOn);
        return false;
    }

    bool GetOn() const { return m_bOn; }

private:
    const bool m_bOn;
};
} // namespace DSP::Drum
