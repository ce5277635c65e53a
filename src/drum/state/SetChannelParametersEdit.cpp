#include "drum/state/SetChannelParametersEdit.h"

#include "drum/state/DrumConstants.h"
#include "drum/state/DrumState.h"

namespace DSP::Drum
{
SetChannelParametersEdit::SetChannelParametersEdit(DrumState* pState, const String& strText, bool bGroupStart,
                                                   ChannelID idChannel, const Values& newValues,
                                                   const Values& oldValues)
    : DrumEdit(pState, strText, bGroupStart), m_ChannelID(idChannel), m_New(newValues), m_Old(oldValues)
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
    if (values.pan.bValid)
        pChannel->m_fPan = values.pan.fValue;
    if (values.volume.bValid)
        pChannel->m_fVolume = VolumeRange.Clamp(values.volume.fValue);
    m_pState->sigUIUpdateChannel(m_ChannelID);
}
} // namespace DSP::Drum
