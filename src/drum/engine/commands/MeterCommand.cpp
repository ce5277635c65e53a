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
    // Another pass only while a view listens: each pass also decays the levels, so a meter
    // left behind by a closed editor would make the next one's lights fade too fast.
    const ConnectionList* pList = FindConnections("2sigData(const vector<uint8>&,const vector<uint8>&)");
    return pList && pList->GetFirstLive();
}
} // namespace DSP::Drum
