/*
 * Puts a channel's mute, solo, pan and volume into the state and the engine, for redo as well as
 * undo. Both run Apply, with the new or the old values: it writes the mirror, posts a command with
 * the same optional values, then signals the UI, so listeners find the mirror already changed.
 */
#include "drum/state/SetChannelParametersEdit.h"

#include "drum/engine/commands/SetChannelParametersCommand.h"
#include "drum/state/DrumConstants.h"
#include "drum/state/DrumState.h"

#include <cmath>

namespace DSP::Drum
{
SetChannelParametersEdit::SetChannelParametersEdit(DrumState* pState, const String& strText, bool bGroupStart,
                                                   ChannelID idChannel, const Values& newValues,
                                                   const Values& oldValues)
    : DrumEdit(pState, strText, bGroupStart)
    , m_ChannelID(idChannel)
    , m_New(newValues)
    , m_Old(oldValues)
{
}

void SetChannelParametersEdit::Redo()
{
    Apply(m_New);
}

void SetChannelParametersEdit::Undo()
{
    Apply(m_Old);
}

void SetChannelParametersEdit::Apply(const Values& values)
{
    ChannelState* pChannel = m_pState->FindChannel(m_ChannelID);
    // The channel may be gone from the state; then nothing is posted or signalled either.
    if (!pChannel)
        return;
    if (values.mute)
        pChannel->m_bMute = *values.mute;
    if (values.solo)
        pChannel->m_bSolo = *values.solo;
    // The pan is kept as given (the engine limits it), but never as a NaN.
    std::optional<float> pan = values.pan;
    if (pan && std::isnan(*pan))
        pan = PanRange.fallback;
    if (pan)
        pChannel->m_fPan = *pan;
    std::optional<float> volume = values.volume;
    // Clamp below would catch a NaN for the mirror, but the command gets this value before
    // clamping, so it is replaced here.
    if (volume && std::isnan(*volume))
        volume = VolumeRange.fallback;
    if (volume)
        pChannel->m_fVolume = VolumeRange.Clamp(*volume);
    m_pState->PostCommand(
        new SetChannelParametersCommand(m_pState->GetDrum(), m_ChannelID, values.mute, values.solo, pan, volume));
    m_pState->sigUIUpdateChannel(m_ChannelID);
}
} // namespace DSP::Drum
