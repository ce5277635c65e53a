#include "drum/state/SetChannelParametersEdit.h"

#include "drum/engine/commands/SetChannelParametersCommand.h"
#include "drum/state/DrumConstants.h"
#include "drum/state/DrumState.h"

#include <cmath>

namespace DSP::Drum
{
namespace
{
template <class T, class C>
std::optional<T> Optional(const C& value)
{
    return value.bValid ? std::optional<T>(T(value.Value())) : std::nullopt;
}
} // namespace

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
    if (!pChannel)
        return;
    if (values.mute.bValid)
        pChannel->m_bMute = values.mute.bValue;
    if (values.solo.bValid)
        pChannel->m_bSolo = values.solo.bValue;
    // The pan is kept as given (the engine limits it), but never as a NaN.
    checked_float pan = values.pan;
    if (pan.bValid && std::isnan(pan.fValue))
        pan.fValue = PanRange.fallback;
    if (pan.bValid)
        pChannel->m_fPan = pan.fValue;
    checked_float volume = values.volume;
    if (volume.bValid && std::isnan(volume.fValue))
        volume.fValue = VolumeRange.fallback;
    if (volume.bValid)
        pChannel->m_fVolume = VolumeRange.Clamp(volume.fValue);
    m_pState->PostCommand(new SetChannelParametersCommand(m_pState->GetDrum(), m_ChannelID, Optional<bool>(values.mute),
                                                          Optional<bool>(values.solo), Optional<float>(pan),
                                                          Optional<float>(volume)));
    m_pState->sigUIUpdateChannel(m_ChannelID);
}
} // namespace DSP::Drum
