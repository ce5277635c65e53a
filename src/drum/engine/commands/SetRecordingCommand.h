#pragma once

#include "drum/engine/Drum.h"
#include "drum/engine/commands/DrumCommand.h"

#include <cstdint>

namespace DSP::Drum
{
// Switches the recording of incoming MIDI (recorded while the transport plays).
class SetRecordingCommand : public DrumCommand
{
public:
    SetRecordingCommand(Drum* pDrum, bool bOn) : DrumCommand(pDrum), m_bOn(bOn) {}

    bool Execute() override
    {
        m_pDrum->SetRecordEnable(m_bOn);
        return false;
    }

    bool GetOn() const { return m_bOn; }

private:
    const bool m_bOn;
};
} // namespace DSP::Drum
