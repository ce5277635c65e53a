/*
 * Edits the channel list of the kit: finding, selecting, adding, deleting and moving channels,
 * changing their settings and playing them by hand. Channels are addressed by an ID that stays
 * with them, while their index shifts as the list changes, so methods look the channel up by ID
 * and do nothing when it is gone. The state here is the user interface's mirror of the engine: a
 * setter typically stores the value in the ChannelState, posts a command that carries it to the
 * engine, marks the document dirty and signals the editor. Signal receivers may change the list
 * while a method runs, so indices are checked again after signals.
 */
#include "drum/state/DrumState.h"

#include "drum/engine/ClockMaps.h"

#include "drum/engine/Drum.h"
#include "drum/engine/SampleCache.h"
#include "drum/engine/commands/BangChannelCommand.h"
#include "drum/engine/commands/SetChannelBitDepthIndexCommand.h"
#include "drum/engine/commands/SetChannelChokeGroupCommand.h"
#include "drum/engine/commands/SetChannelDecayCommand.h"
#include "drum/engine/commands/SetChannelFiltersCommand.h"
#include "drum/engine/commands/SetChannelMIDINoteCommand.h"
#include "drum/engine/commands/SetChannelOutputBusCommand.h"
#include "drum/engine/commands/SetChannelPitchCommand.h"
#include "drum/state/DrumConstants.h"
#include "dsp/Math.h"

#include <algorithm>
#include <cmath>

namespace DSP::Drum
{
namespace
{
// Pitch is in cents, 1200 to the octave, so a channel can be moved two octaves either way.
constexpr int32_t kMinPitch = -2400;
constexpr int32_t kMaxPitch = 2400;
constexpr uint32_t kLastBus = 7;

// The three functions describe the same four file types in the forms sigAddSample takes: a label,
// a filter split by semicolons and a list split by newlines. A type added to one has to be added
// to the others.
String SampleFileNames()
{
    return "WAV, AIFF, MP3 (*.wav, *.aif, *.aiff, *.mp3)";
}
String SampleFilters()
{
    return "*.wav;*.aif;*.aiff;*.mp3";
}
String SampleExtensions()
{
    return ".wav\n.aif\n.aiff\n.mp3";
}
} // namespace

// ---- Lookup and selection

checked_uint DrumState::GetChannelIDAt(uint32_t uIndex) const
{
    return m_Channels.GetIDAt(uIndex);
}

checked_uint DrumState::GetChannelIndex(ChannelID idChannel) const
{
    return m_Channels.GetIndex(idChannel);
}

checked_uint DrumState::GetFirstSelectedChannelIndex() const
{
    return m_Channels.GetFirstSelectedIndex();
}

checked_uint DrumState::GetFirstSelectedChannelID() const
{
    return m_Channels.GetFirstSelectedID();
}

ChannelState* DrumState::GetSelectedChannel() const
{
    return m_Channels.GetFirstSelected();
}

// Sends two signals: one naming the channel and its new state, then one without arguments for
// receivers that only need to know the selection changed.
void DrumState::SetChannelSelected(ChannelID idChannel, bool bSelected)
{
    ChannelState* pChannel = FindChannel(idChannel);
    if (!pChannel)
        return;
    pChannel->m_bSelected = bSelected;
    sigUIUpdateChannelSelectionChanged(idChannel, bSelected);
    sigUIUpdateChannelSelectionChanged();
}

// An unknown ID returns before anything is deselected, so the current selection survives it.
void DrumState::SelectChannelOnly(ChannelID idChannel)
{
    if (!HasChannel(idChannel))
        return;
    // Walked as a separate list, because each deselection sends signals whose receivers may change
    // m_Channels during the loop.
    const ChannelList::Channels channels = m_Channels.GetAll();
    for (const SharedPtr<ChannelState>& pChannel : channels)
        SetChannelSelected(pChannel->m_ID, false);
    SetChannelSelected(idChannel, true);
}

// Steps from the first selected channel when several are selected. With none selected, or at the
// last channel, the selection stays as it is; it does not wrap round.
void DrumState::SelectNextChannel()
{
    const checked_uint uIndex = GetFirstSelectedChannelIndex();
    if (uIndex.bValid && uIndex.uValue + 1 < m_Channels.GetCount())
        SelectChannelOnly(m_Channels.GetAt(uIndex.uValue + 1)->m_ID);
}

void DrumState::SelectPreviousChannel()
{
    const checked_uint uIndex = GetFirstSelectedChannelIndex();
    // The index is unsigned: without the test for 0, subtracting 1 would wrap to a huge index.
    if (uIndex.bValid && uIndex.uValue > 0)
        SelectChannelOnly(m_Channels.GetAt(uIndex.uValue - 1)->m_ID);
}

// ---- Adding, deleting and moving

bool DrumState::AddChannel(const FilePath& samplePath, bool bNotify, checked_uint uPosition)
{
    if (m_Channels.GetCount() >= kMaxChannels)
    {
        sigPromptOK(Translate("Unable to add channel."), Translate("The maximum number of channels has been reached."));
        return false;
    }
    const checked_uint uFree = FindFreeChannelID();
    if (!uFree.bValid)
        return false;
    const ChannelID idChannel = uFree.uValue;

    // A given position is limited to the channel count, so 9 in a list of 5 becomes 5, the end.
    // Without one the new channel takes the index of the first selected channel, or 0 when nothing
    // is selected.
    uint32_t uIndex = 0;
    if (uPosition.bValid)
        uIndex = std::min(uPosition.uValue, m_Channels.GetCount());
    else if (const checked_uint uSelected = GetFirstSelectedChannelIndex(); uSelected.bValid)
        uIndex = uSelected.uValue;

    const int32_t iNote = m_Channels.TakeNextMIDINote();
    SharedPtr<ChannelState> pChannel(new ChannelState(idChannel, iNote, samplePath));
    m_Channels.Insert(uIndex, pChannel);
    if (samplePath.IsEmpty())
        return false;

    Sample* pSample = nullptr;
    // An error code and a null sample both count as failure, and pSample is reset so that the
    // steps below have one thing to test.
    const ErrorCode eError = LoadSample(GetSampleCache(), pSample, samplePath, GetEngineSampleRate());
    if (eError != kErrorNone || !pSample)
    {
        sigError(eError);
        pSample = nullptr;
    }
    SetChannelSample(SampleTarget{idChannel, true}, pSample, samplePath, nullptr, nullptr);
    if (!pSample)
    {
        // The channel went into the list before its sample was loaded, so a failed load has to
        // take it out again; this also releases its ID.
        DeleteChannel(idChannel);
        return false;
    }
    // bNotify holds back only this signal and the one of SetChannelMIDINote. The selection, pitch
    // and filter calls below signal in either case.
    if (bNotify)
        sigUIUpdateAddChannel(idChannel, uIndex);
    SetChannelMIDINote(idChannel, static_cast<uint8_t>(iNote), bNotify);
    SelectChannelOnly(idChannel);
    // Hands the channel's own pitch back to its setter, because the setter is what posts it to the
    // engine. The filter calls do the same with the cutoffs that ResetChannelDSP uses.
    SetChannelPitch(idChannel, pChannel->m_iPitch);
    SetChannelHighpass(idChannel, 20.0f);
    SetChannelLowpass(idChannel, 19000.0f);
    return true;
}

bool DrumState::InsertNewChannel(bool bNotify)
{
    FilePath path;
    sigAddSample(path, true, "LastAddSampleFolder", SampleFileNames(), SampleFilters(), SampleExtensions(),
                 Translate("Load Sample"), String());
    // A dialog closed without a choice leaves the path empty and counts as success, so false means
    // that a channel could not be added.
    if (path.IsEmpty())
        return true;
    return AddChannel(path, bNotify, checked_uint());
}

// The order matters: the editor is told while the channel can still be looked up, then the sample
// is detached, then the channel leaves the list. The ID is released last, even if a receiver has
// already removed the channel, so it can be given out again.
void DrumState::DeleteChannel(ChannelID idChannel)
{
    const checked_uint uIndex = GetChannelIndex(idChannel);
    if (!uIndex.bValid)
        return;
    sigUIUpdateDeleteChannel(idChannel);
    SetChannelSample(SampleTarget{idChannel, true}, nullptr, FilePath(), this,
                     "1slotClearedSample(DSP::Drum::Sample*)");
    // Found again: a receiver of the signals above may have changed the list.
    const checked_uint uNow = GetChannelIndex(idChannel);
    if (uNow.bValid)
        m_Channels.RemoveAt(uNow.uValue);
    m_Channels.SetIDInUse(idChannel, false);
}

// Runs from the last channel to the first, so a deletion does not shift the indices still to be
// visited. With indices 1 and 3 selected out of 0 to 3, the user is asked about Channel 4, then
// Channel 2. Two channels remain, uLastAsked is 1, and the channel now at index 1 becomes the
// selection.
void DrumState::DeleteSelectedChannels()
{
    uint32_t uLastAsked = 0;
    for (uint32_t p = m_Channels.GetCount(); p-- > 0;)
    {
        if (p >= m_Channels.GetCount() || !m_Channels.GetAt(p)->m_bSelected)
            continue;
        uLastAsked = p;
        // Without an answer nothing more is deleted.
        PromptReply reply = PromptReply::NotAnswered;
        sigPromptYesNo(reply, Translate("Are you sure you want Tamboro to delete Channel %1?").Arg(p + 1),
                       Translate("This cannot be undone."));
        if (reply != PromptReply::Yes)
            return;
        // Checked again because the list may have become shorter while the question was open.
        if (p < m_Channels.GetCount())
            DeleteChannel(m_Channels.GetAt(p)->m_ID);
    }
    if (!m_Channels.IsEmpty())
    {
        // The last index asked about may lie past the end after the deletions, so it is limited to
        // the last channel.
        const uint32_t uIndex = std::min(uLastAsked, m_Channels.GetCount() - 1);
        SelectChannelOnly(m_Channels.GetAt(uIndex)->m_ID);
    }
    sigUIUpdateChannelSelectionChanged();
    SetDirty(true);
}

// Passing false for bClearLocation empties the list but leaves the project's folder and name
// alone.
void DrumState::RemoveAllChannels(bool bClearLocation)
{
    while (!m_Channels.IsEmpty())
    {
        const uint32_t uBefore = m_Channels.GetCount();
        DeleteChannel(m_Channels.GetAt(0)->m_ID);
        if (m_Channels.GetCount() == uBefore) // never loop on a channel that stays
            m_Channels.RemoveAt(0);
    }
    if (bClearLocation)
        ClearProjectLocation();
    // The fallback in the loop removes a channel without calling SetIDInUse, so all IDs are
    // released together here.
    m_Channels.FreeAllIDs();
}

void DrumState::MoveChannel(uint32_t uFrom, uint32_t uTo)
{
    const uint32_t uCount = m_Channels.GetCount();
    // The destination may be one past the last index, the source may not: with 4 channels uFrom
    // runs from 0 to 3 and uTo from 0 to 4.
    if (uFrom >= uCount || uTo > uCount)
        return;
    SetDirty(true);
    if (m_Channels.Move(uFrom, uTo))
        SelectChannelOnly(m_Channels.GetAt(uFrom)->m_ID);
}

// ---- Settings

void DrumState::SetChannelVolume(ChannelID idChannel, float fVolume)
{
    if (!HasChannel(idChannel))
        return;
    // The four optional arguments are mute, solo, pan and volume, in that order. This setter and
    // the three after it fill in one each and pass nullopt for the rest.
    SetChannelParameters(idChannel, std::nullopt, std::nullopt, std::nullopt, fVolume);
    sigUIUpdateChannelParametersChanged(idChannel);
}

void DrumState::SetChannelPan(ChannelID idChannel, float fPan)
{
    if (!HasChannel(idChannel))
        return;
    SetChannelParameters(idChannel, std::nullopt, std::nullopt, fPan, std::nullopt);
    sigUIUpdateChannelParametersChanged(idChannel);
}

void DrumState::SetChannelMute(ChannelID idChannel, bool bMute)
{
    if (!HasChannel(idChannel))
        return;
    SetChannelParameters(idChannel, bMute, std::nullopt, std::nullopt, std::nullopt);
    sigUIUpdateChannelParametersChanged(idChannel);
}

void DrumState::SetChannelSolo(ChannelID idChannel, bool bSolo)
{
    if (!HasChannel(idChannel))
        return;
    SetChannelParameters(idChannel, std::nullopt, bSolo, std::nullopt, std::nullopt);
    sigUIUpdateChannelParametersChanged(idChannel);
}

void DrumState::SetChannelMIDINote(ChannelID idChannel, uint8_t uNote, bool bNotify)
{
    ChannelState* pChannel = FindChannel(idChannel);
    if (!pChannel)
        return;
    SetDirty(true);
    pChannel->m_iMIDINote = uNote;
    PostCommand(new SetChannelMIDINoteCommand(m_pDrum, idChannel, uNote));
    if (bNotify)
        sigUIUpdateChannel(idChannel);
}

void DrumState::SetChannelChokeGroup(ChannelID idChannel, int32_t iGroup)
{
    ChannelState* pChannel = FindChannel(idChannel);
    if (!pChannel)
        return;
    SetDirty(true);
    pChannel->m_iChokeGroup = iGroup;
    PostCommand(new SetChannelChokeGroupCommand(m_pDrum, idChannel, iGroup));
    sigUIUpdateChannel(idChannel);
}

void DrumState::SetChannelOutputBus(ChannelID idChannel, uint32_t uBus)
{
    ChannelState* pChannel = FindChannel(idChannel);
    if (!pChannel)
        return;
    // The engine knows the main bus and seven auxiliary buses only: another bus is dropped
    // here, for the mirror and the engine alike.
    if (uBus <= kLastBus)
    {
        pChannel->m_uOutputBus = uBus;
        PostCommand(new SetChannelOutputBusCommand(m_pDrum, idChannel, uBus));
    }
    SetDirty(true);
}

void DrumState::SetChannelBitDepthIndex(ChannelID idChannel, int32_t iIndex)
{
    ChannelState* pChannel = FindChannel(idChannel);
    if (!pChannel)
        return;
    SetDirty(true);
    pChannel->m_iBitDepthIndex = iIndex;
    PostCommand(new SetChannelBitDepthIndexCommand(m_pDrum, idChannel, iIndex));
    sigUIUpdateChannelDSP(idChannel);
}

void DrumState::SetChannelPitch(ChannelID idChannel, int32_t iCents)
{
    ChannelState* pChannel = FindChannel(idChannel);
    if (!pChannel)
        return;
    // The engine gets the limited value from the mirror, not the argument, so both agree: 3000
    // cents is stored and posted as 2400.
    pChannel->m_iPitch = std::clamp(iCents, kMinPitch, kMaxPitch);
    PostCommand(new SetChannelPitchCommand(m_pDrum, idChannel, pChannel->m_iPitch));
    sigUIUpdateChannelDSP(idChannel);
    SetDirty(true);
}

void DrumState::SetChannelHighpass(ChannelID idChannel, float fHz)
{
    ChannelState* pChannel = FindChannel(idChannel);
    if (!pChannel)
        return;
    pChannel->m_fHighpass = HighpassRange.Clamp(fHz);
    // One command carries both cutoffs, so the lowpass value goes along from the mirror;
    // SetChannelLowpass does the same with the highpass value.
    PostCommand(new SetChannelFiltersCommand(m_pDrum, idChannel, pChannel->m_fHighpass, pChannel->m_fLowpass));
    sigUIUpdateChannelDSP(idChannel);
    SetDirty(true);
}

void DrumState::SetChannelLowpass(ChannelID idChannel, float fHz)
{
    ChannelState* pChannel = FindChannel(idChannel);
    if (!pChannel)
        return;
    pChannel->m_fLowpass = LowpassRange.Clamp(fHz);
    PostCommand(new SetChannelFiltersCommand(m_pDrum, idChannel, pChannel->m_fHighpass, pChannel->m_fLowpass));
    sigUIUpdateChannelDSP(idChannel);
    SetDirty(true);
}

void DrumState::SetChannelDecay(ChannelID idChannel, float fDecay)
{
    ChannelState* pChannel = FindChannel(idChannel);
    if (!pChannel)
        return;
    pChannel->m_fDecay = DecayRange.Clamp(fDecay);
    PostCommand(new SetChannelDecayCommand(m_pDrum, idChannel, pChannel->m_fDecay));
    sigUIUpdateChannelDSP(idChannel);
    SetDirty(true);
}

// Sets the pitch at which the sample lasts one bar of four beats. At 48000 Hz and tempo 120 a bar
// is 48000 * 240 / 120 = 96000 frames. A sample of 192000 frames gives the ratio 2 and so 1200
// cents: an octave up, played in half the time.
void DrumState::FitChannelPitch(ChannelID idChannel)
{
    ChannelState* pChannel = FindChannel(idChannel);
    if (!pChannel)
        return;
    const float fRate = GetEngineSampleRate();
    const float fBarTimesTempo = fRate * 60.0f * 4.0f;
    const double dBar = static_cast<double>(fBarTimesTempo) / m_dTempo;
    const uint64_t uBar = dBar > 0.0 ? static_cast<uint64_t>(dBar) : 0;
    const float fRatio = static_cast<float>(pChannel->m_uSampleFrames) / static_cast<float>(uBar);
    const float fCents = static_cast<float>(DSP::Math::Log(fRatio)) * 1200.0f / static_cast<float>(DSP::Math::Log(2.0));
    // Converting a float that is not finite or does not fit an int32_t is undefined in C++, so
    // such a result leaves INT32_MIN here, which SetChannelPitch limits to -2400.
    int32_t iCents = INT32_MIN;
    if (std::isfinite(fCents) && fCents > -2147483648.0f && fCents < 2147483648.0f)
        iCents = static_cast<int32_t>(fCents);
    SetChannelPitch(idChannel, iCents);
    sigUIUpdateInfoPanel(idChannel);
}

// Goes through the setters so that the mirror, the engine and the editor all receive the values.
// Volume, pan, mute, solo, note, choke group and output bus are left alone.
void DrumState::ResetChannelDSP(ChannelID idChannel)
{
    if (!HasChannel(idChannel))
        return;
    SetChannelLowpass(idChannel, 19000.0f);
    SetChannelHighpass(idChannel, 20.0f);
    SetChannelDecay(idChannel, 1.0f);
    SetChannelPitch(idChannel, 0);
    SetChannelBitDepthIndex(idChannel, 0);
    sigUIUpdateInfoPanel(idChannel);
}

void DrumState::BangChannel(ChannelID idChannel)
{
    ChannelState* pChannel = FindChannel(idChannel);
    if (!pChannel)
        return;
    if (m_bRecording)
    {
        MIDI::MIDIMessage note;
        // The tick is held within 0 to 1919, so the note stays inside the pattern; without an
        // engine it is recorded at tick 0.
        note.uTime = m_pDrum ? static_cast<uint32_t>(std::clamp<int64_t>(m_pDrum->GetTickInPattern(), 0, 1919)) : 0;
        // In song mode the note's position names its bar of the song too: the tick within the
        // bar alone would put every hit into the pattern of the song's first bar.
        if (m_bSongMode && m_pDrum)
            note.uTime += m_pDrum->GetSongPosition() * ClockMaps::kTicksPerBar;
        note.uChannel = 0;
        note.uStatus = MIDI::kNoteOn;
        note.uData1 = static_cast<uint8_t>(pChannel->m_iMIDINote);
        // The second data byte of a note-on is its velocity; a hit made here has no strength of
        // its own, so it is fixed.
        note.uData2 = 100;
        RecordNoteOn(note);
    }
    // Posted whether or not the hit was recorded, so the channel is triggered in both cases.
    PostCommand(new BangChannelCommand(m_pDrum, idChannel));
}

void DrumState::BangChannelAt(uint32_t uIndex)
{
    const checked_uint id = GetChannelIDAt(uIndex);
    if (id.bValid)
        BangChannel(id.uValue);
}
} // namespace DSP::Drum

namespace DSP::Drum
{
void DrumState::NewProject()
{
    // Comes before anything is removed, so that a false answer leaves the open project untouched.
    if (!SaveChangesFirst())
        return;
    RemoveAllChannels(true);
    ClearProjectLocation();
    // Comes last, so that changes marked while the channels were removed do not leave the empty
    // project dirty.
    SetDirty(false);
}
} // namespace DSP::Drum
