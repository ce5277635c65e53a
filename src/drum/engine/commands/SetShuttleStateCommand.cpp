/*
 * Execute hands the stored state to the engine and returns true, pairing it with ExecuteUI, which
 * emits the signal without checking whether the state changed.
 */
#include "drum/engine/commands/SetShuttleStateCommand.h"

#include "drum/engine/Drum.h"

namespace DSP::Drum
{
SetShuttleStateCommand::SetShuttleStateCommand(Drum* pDrum, int32_t iState)
    : Object("Set Shuttle State Command")
    , DrumCommand(pDrum)
    , m_iState(iState)
{
}

bool SetShuttleStateCommand::Execute()
{
    m_pDrum->SetShuttleState(m_iState);
    return true;
}

bool SetShuttleStateCommand::ExecuteUI()
{
    sigShuttleStateChanged();
    return false;
}
} // namespace DSP::Drum
