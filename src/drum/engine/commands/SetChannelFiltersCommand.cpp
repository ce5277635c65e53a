/*
 * Delivers a channel's two cut-offs to the drum in a single call, so one Execute updates both.
 */
#include "drum/engine/commands/SetChannelFiltersCommand.h"

#include "drum/engine/Drum.h"

namespace DSP::Drum
{
SetChannelFiltersCommand::SetChannelFiltersCommand(Drum* pDrum, uint32_t uChannel, float fHighPass, float fLowPass)
    : Object("Set Channel Filters Command")
    , DrumCommand(pDrum)
    , m_uChannel(uChannel)
    , m_fHighPass(fHighPass)
    , m_fLowPass(fLowPass)
{
}

bool SetChannelFiltersCommand::Execute()
{
    // Both are floats: swapped arguments would still compile.
    m_pDrum->SetChannelFilters(m_uChannel, m_fHighPass, m_fLowPass);
    return true;
}
} // namespace DSP::Drum
