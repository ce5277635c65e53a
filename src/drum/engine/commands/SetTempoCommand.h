#pragma once

#include "drum/engine/Drum.h"
#include "drum/engine/commands/DrumCommand.h"

#include <cstdint>

namespace DSP::Drum
{
// Sets the clock's tempo in beats per minute (the poster keeps it within 20 to 240).
class SetTempoCommand : public DrumCommand
{
public:
    SetTempoCommand(Drum* pDrum, double fBPM) : DrumCommand(pDrum), m_fBPM(fBPM) {}

    bool Execute() override
    {
        m_pDrum->SetTempo(m_fBPM);
        m_pDrum->CountServedRequest();
        return false;
    }

    double GetBPM() const { return m_fBPM; }

private:
    const double m_fBPM;
};
} // namespace DSP::Drum
