/*
 * Holds a channel and a bit depth index, both fixed at construction, until Execute hands them to
 * the drum unchecked.
 */
#include "drum/engine/commands/SetChannelBitDepthIndexCommand.h"

#include "drum/engine/Drum.h"

namespace DSP::Drum
{
SetChannelBitDepthIndexCommand::SetChannelBitDepthIndexCommand(Drum* pDrum, uint32_t uChannel, int32_t iIndex)
    : Object("Set Bit Depth Index Command")
    , DrumCommand(pDrum)
    , m_uChannel(uChannel)
    , m_iIndex(iIndex)
{
}

bool SetChannelBitDepthIndexCommand::Execute()
{
    m_pDrum->SetChannelBitDepth(m_uChannel, m_iIndex);
    // True leads on to ExecuteUI, not overridden here.
    return true;
}
} // namespace DSP::Drum
