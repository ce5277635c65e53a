/*
 * Keeps a pitch change in whole cents until Execute applies it to the drum's channel.
 */
#include "drum/engine/commands/SetChannelPitchCommand.h"

#include "drum/engine/Drum.h"

namespace DSP::Drum
{
SetChannelPitchCommand::SetChannelPitchCommand(Drum* pDrum, uint32_t uChannel, int32_t iCents)
    : Object("Set Pitch Command")
    , DrumCommand(pDrum)
    , m_uChannel(uChannel)
    , m_iCents(iCents)
{
}

bool SetChannelPitchCommand::Execute()
{
    // Cents stay signed, so negative values pass through unchanged.
    m_pDrum->SetChannelPitch(m_uChannel, m_iCents);
    return true;
}
} // namespace DSP::Drum
