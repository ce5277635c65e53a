/*
 * Carries one decay value to a channel of the drum when Execute runs.
 */
#include "drum/engine/commands/SetChannelDecayCommand.h"

#include "drum/engine/Drum.h"

namespace DSP::Drum
{
SetChannelDecayCommand::SetChannelDecayCommand(Drum* pDrum, uint32_t uChannel, float fDecay)
    : Object("Set Decay Command")
    , DrumCommand(pDrum)
    , m_uChannel(uChannel)
    , m_fDecay(fDecay)
{
}

bool SetChannelDecayCommand::Execute()
{
    // The value goes on as constructed, with no clamping here.
    m_pDrum->SetChannelDecay(m_uChannel, m_fDecay);
    return true;
}
} // namespace DSP::Drum
