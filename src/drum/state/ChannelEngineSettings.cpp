/*
 * Turns one channel record into a run of commands posted to a drum element, reading the record and
 * changing nothing in it.
 */
#include "drum/state/ChannelEngineSettings.h"

#include "drum/engine/Drum.h"
#include "drum/engine/commands/SetChannelBitDepthIndexCommand.h"
#include "drum/engine/commands/SetChannelChokeGroupCommand.h"
#include "drum/engine/commands/SetChannelDecayCommand.h"
#include "drum/engine/commands/SetChannelFiltersCommand.h"
#include "drum/engine/commands/SetChannelMIDINoteCommand.h"
#include "drum/engine/commands/SetChannelOutputBusCommand.h"
#include "drum/engine/commands/SetChannelParametersCommand.h"
#include "drum/engine/commands/SetChannelPitchCommand.h"
#include "drum/engine/commands/SetStepsCommand.h"
#include "drum/state/ChannelState.h"

namespace DSP::Drum
{
// The slot comes from the caller and is not read from the channel's m_ID, so the same record can
// be sent to any slot of any element. Selection and sample fields are not sent.
void PostChannelSettings(Drum& drum, uint32_t uSlot, const ChannelState& channel)
{
    drum.PostCommand(new SetStepsCommand(&drum, uSlot, channel.m_Parts));
    // Mute, solo, pan and volume share one command; the other settings have their own, apart from
    // the two filters.
    drum.PostCommand(new SetChannelParametersCommand(&drum, uSlot, channel.m_bMute, channel.m_bSolo, channel.m_fPan,
                                                     channel.m_fVolume));
    // The note is signed in the record and unsigned in the command, so it must not be negative
    // here: -1 would become 4294967295.
    drum.PostCommand(new SetChannelMIDINoteCommand(&drum, uSlot, static_cast<uint32_t>(channel.m_iMIDINote)));
    drum.PostCommand(new SetChannelChokeGroupCommand(&drum, uSlot, channel.m_iChokeGroup));
    drum.PostCommand(new SetChannelOutputBusCommand(&drum, uSlot, channel.m_uOutputBus));
    drum.PostCommand(new SetChannelPitchCommand(&drum, uSlot, channel.m_iPitch));
    drum.PostCommand(new SetChannelDecayCommand(&drum, uSlot, channel.m_fDecay));
    drum.PostCommand(new SetChannelFiltersCommand(&drum, uSlot, channel.m_fHighpass, channel.m_fLowpass));
    drum.PostCommand(new SetChannelBitDepthIndexCommand(&drum, uSlot, channel.m_iBitDepthIndex));
}
} // namespace DSP::Drum
