#include "drum/engine/commands/MeterCommand.h"

#include "drum/engine/Drum.h"

namespace DSP::Drum
{
MeterCommand::MeterCommand(Drum* pDrum)
    : Object("MeterCommand")
    , DrumCommand(pDrum)
    , m_Lights(kLights, 0)
    , m_Flashes(kFlashes, 0)
{
}

bool MeterCommand::Execute()
{
    m_pDrum->GetMeterData(m_Lights.data(), m_Flashes.data());
    return true;
}

bool MeterCommand::ExecuteUI()
{
    sigData(m_Lights, m_Flashes);
    return true;
}
} // namespace DSP::Drum
