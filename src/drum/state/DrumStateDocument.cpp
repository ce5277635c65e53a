/*
 * Keeps the document's dirty flag, its project location and its undo history, and answers lookups
 * in the channel list and on the clipboard. A channel parameter change travels as an edit object:
 * SetChannelParameters captures the old values, builds an edit from old and new ones and hands it
 * to DoEdit, which applies it and records it for Undo and Redo. The dirty flag and a cleared
 * location are announced through signals.
 */
#include "drum/state/DrumState.h"
#include "drum/state/SetChannelParametersEdit.h"

#include "UI/Native/Clipboard.h"

namespace DSP::Drum
{
// ---- Document status

void DrumState::SetDirty(bool bDirty)
{
    // Stored before the signals go out, so a handler that reads the flag sees the new state.
    // Clearing it refreshes the project name too, but does not send sigDirty.
    m_bDirty = bDirty;
    sigUIUpdateProjectName();
    if (bDirty)
        sigDirty();
}

void DrumState::GetProjectLocation(FlaggedValue<FolderPath>& folder, FlaggedValue<String>& name) const
{
    folder = m_ProjectFolder;
    name = m_ProjectName;
}

void DrumState::SetProjectLocation(const FlaggedValue<FolderPath>& folder, const FlaggedValue<String>& name)
{
    // No signal is sent here, unlike in ClearProjectLocation: the caller refreshes the shown name,
    // as BringBack does directly and OfferRecovery does through SetDirty.
    m_ProjectFolder = folder;
    m_ProjectName = name;
}

void DrumState::ClearProjectLocation()
{
    m_ProjectFolder = {};
    m_ProjectName = {};
    sigUIUpdateProjectName();
}

String DrumState::GetProjectName() const
{
    if (!m_ProjectName.bSet)
        return String();
    // The bundle name without its extension: up to the last dot, when there is one.
    const checked_uint uDot = m_ProjectName.value.FindCharReverse('.');
    return uDot.bValid ? m_ProjectName.value.Left(uDot.uValue) : m_ProjectName.value;
}

String DrumState::GetProjectTitle() const
{
    const String strName = GetProjectName();
    // A stored name such as ".kit" has nothing before its last dot, so it too ends up as
    // "Untitled".
    return strName.IsEmpty() ? String("Untitled") : strName;
}

// ---- Edits

void DrumState::DoEdit(const SharedPtr<DrumEdit>& pEdit)
{
    if (!pEdit)
        return;
    // Redo also performs the edit the first time, so the first run and a later redo take the same
    // path.
    pEdit->Redo();
    m_pUndoHistory->Add(pEdit);
}

void DrumState::Undo()
{
    m_pUndoHistory->Undo();
}

void DrumState::Redo()
{
    m_pUndoHistory->Redo();
}

void DrumState::SetChannelParameters(ChannelID idChannel, std::optional<bool> mute, std::optional<bool> solo,
                                     std::optional<float> pan, std::optional<float> volume)
{
    const ChannelState* pChannel = FindChannel(idChannel);
    if (!pChannel)
        return;
    SetDirty(true);

    SetChannelParametersEdit::Values oldValues;
    // Only the parameters given get an old value. A call with just a pan leaves mute, solo and
    // volume empty in both sets.
    if (mute)
        oldValues.mute = pChannel->m_bMute;
    if (solo)
        oldValues.solo = pChannel->m_bSolo;
    if (pan)
        oldValues.pan = pChannel->m_fPan;
    if (volume)
        oldValues.volume = pChannel->m_fVolume;

    DoEdit(SharedPtr<DrumEdit>(new SetChannelParametersEdit(this, "Set Channel Parameters", true, idChannel,
                                                            {mute, solo, pan, volume}, oldValues)));
}

// ---- Clipboard

bool DrumState::IsPartMissingFromClipboard() const
{
    return !UI::Native::ClipboardHasFormat(kPartClipboardFlavour);
}

bool DrumState::IsPatternMissingFromClipboard() const
{
    return !UI::Native::ClipboardHasFormat(kPatternClipboardFlavour);
}

// ---- Channels

ChannelState* DrumState::GetChannelAt(uint32_t uIndex) const
{
    return m_Channels.GetAt(uIndex);
}

ChannelState* DrumState::FindChannel(ChannelID idChannel) const
{
    return m_Channels.Find(idChannel);
}

checked_uint DrumState::FindFreeChannelID() const
{
    return m_Channels.FindFreeID();
}
} // namespace DSP::Drum
