// The steps that engine commands perform, under the major lock: on the audio thread while
// the engine runs, on the sending thread while it is stopped. None allocates or frees.
#include "host/engine/Engine.h"

#include "host/devices/Plugin.h"
#include "host/engine/OutputLog.h"
#include "host/engine/MIDIAutomationState.h"

#include <algorithm>
#include <cmath>

namespace Travik
{
// Stores the new play state and, only when it really changed, resets every insert and asks the
// active processed rings to flush, so that a repeated play or stop leaves the plug-ins and rings
// as they are.
void Engine::SetPlaying(bool bPlay, bool bFromCommand)
{
    const bool bWasPlaying = m_bPlaying.exchange(bPlay, std::memory_order_acq_rel);
    // Must come before the early return: the sender counted the command whether or not it changes
    // anything, so a second play during playback still has to be counted off. A call that is not
    // from a command was never counted and leaves the counter alone.
    if (bFromCommand)
        m_iPendingPlayStop.fetch_sub(1, std::memory_order_acq_rel);
    if (bWasPlaying == bPlay)
        return;
    m_masterInserts.ResetAll();
    for (Track& track : m_tracks)
        track.inserts.ResetAll();
    for (ClipSlot& slot : m_clipSlots)
    {
        if (slot.bActive && slot.bProcessedActive && slot.pProcessedHolder != nullptr)
            slot.pProcessedHolder->RequestFlush();
    }
}

void Engine::SeekTo(SampleIndex position, bool bFromCommand)
{
    m_position.store(position, std::memory_order_release);
    // Playback waits until the rings are refilled from the new position, also after the
    // render's own seek at the stop sample: until then the disk reader owns the rings.
    m_bWaitForSourceBuffers = true;
    if (bFromCommand)
        m_iPendingSeek.fetch_sub(1, std::memory_order_acq_rel);
    // The flush requests go out before the wake, so a disk reader that wakes at once already finds
    // them.
    RequestSourceFlushes();
    WakeDiskReader();
}

void Engine::RequestSourceFlushes()
{
    for (ClipSlot& slot : m_clipSlots)
    {
        if (slot.bActive && slot.pSourceHolder != nullptr)
            slot.pSourceHolder->RequestFlush();
    }
}

void Engine::SetBandLimitedRange(float fLow, float fHigh)
{
    m_fBandLow = fLow;
    m_fBandHigh = fHigh;
}

// An invalid mute or solo leaves that flag of the track as it is, so one call can change either or
// both.
void Engine::SetTrackMuteSolo(int32_t iTrack, const checked_bool& mute, const checked_bool& solo, bool bExclusive)
{
    if (iTrack < 0 || uint32_t(iTrack) >= m_tracks.size())
        return;
    Track& track = m_tracks[size_t(iTrack)];
    if (mute.IsValid())
        track.bMute = mute.Value();
    if (solo.IsValid())
        track.bSolo = solo.Value();
    // Clears the solo of every other track whatever the solo argument was; their mutes stay.
    if (bExclusive)
    {
        for (Track& other : m_tracks)
        {
            if (&other != &track)
                other.bSolo = false;
        }
    }
    UpdateSilencedTracks();
}

// Recomputed for all tracks, because one solo changes whether the others are heard. With only
// track 3 soloed, track 5 is silenced even though it is not muted. Mute wins over solo: a track
// with both is silenced.
void Engine::UpdateSilencedTracks()
{
    const bool bAnySolo = std::any_of(m_tracks.begin(), m_tracks.end(), [](const Track& t) { return t.bSolo; });
    for (Track& track : m_tracks)
        track.bSilenced = track.bMute || (bAnySolo && !track.bSolo);
}

void Engine::SetTrackChannelCount(int32_t iTrack, int32_t iChannelCount)
{
    if (iTrack < 0 || uint32_t(iTrack) >= m_tracks.size() || (iChannelCount != 1 && iChannelCount != 2))
        return;
    m_tracks[size_t(iTrack)].iChannelCount = iChannelCount;
}

// The track index is only looked at when bOnTrack is true; the master list is found with any
// index. Null means the track does not exist.
InsertList* Engine::FindInsertList(int32_t iTrack, bool bOnTrack)
{
    if (!bOnTrack)
        return &m_masterInserts;
    if (iTrack < 0 || uint32_t(iTrack) >= m_tracks.size())
        return nullptr;
    return &m_tracks[size_t(iTrack)].inserts;
}

bool Engine::EditInserts(int32_t iOperation, int32_t iTrack, bool bOnTrack, Plugin* pPlugin, uint32_t uIndex,
                         bool bBypass)
{
    InsertList* pList = FindInsertList(iTrack, bOnTrack);
    if (pList == nullptr)
        return false;
    switch (iOperation)
    {
    case 0:
        return pList->Insert(pPlugin, uIndex, bBypass);
    case 1:
        return pList->Remove(pPlugin, uIndex);
    case 2:
        return pList->SetBypass(pPlugin, uIndex, bBypass);
    case 3:
        return pList->ResetAt(pPlugin, uIndex);
    default:
        return false;
    }
}

// Finds the clip by its id alone and stops at the first active slot that holds it. The wait for
// processed buffers is raised only when such a slot exists.
void Engine::SetClipRealtimeProcessActive(uint32_t uClipId)
{
    for (ClipSlot& slot : m_clipSlots)
    {
        if (slot.bActive && slot.uClipId == uClipId)
        {
            slot.bProcessedActive = true;
            m_bWaitForProcessedBuffers = true;
            return;
        }
    }
}

void Engine::AddClipToSlot(uint32_t uClipId, uint32_t uSlot, int32_t iTrack, int32_t iChannelCount,
                           const SampleRange& range, SourceRingHolder* pSourceHolder,
                           ProcessedRingHolder* pProcessedHolder)
{
    if (uSlot >= m_clipSlots.size() || iTrack < 0 || uint32_t(iTrack) >= m_tracks.size())
        return;
    ClipSlot& slot = m_clipSlots[uSlot];
    // A slot already playing is taken off its track first, so no track lists it twice.
    if (slot.bActive)
        RemoveClip(slot.uClipId, uSlot);
    slot.uClipId = uClipId;
    slot.iTrack = iTrack;
    slot.bActive = true;
    slot.iChannelCount = iChannelCount;
    slot.range = range;
    slot.pSourceHolder = pSourceHolder;
    // The processed ring is attached but stays out of use until SetClipRealtimeProcessActive finds
    // this slot.
    slot.bProcessedActive = false;
    slot.pProcessedHolder = pProcessedHolder;
    m_tracks[size_t(iTrack)].clipSlots.push_back(uSlot);
}

// Both id and slot must match, so a command for a clip whose slot is now empty or holds another
// clip finds nothing. The bounds check stands first because the other tests index the vector.
ClipSlot* Engine::FindSlot(uint32_t uClipId, uint32_t uSlot)
{
    if (uSlot >= m_clipSlots.size() || !m_clipSlots[uSlot].bActive || m_clipSlots[uSlot].uClipId != uClipId)
        return nullptr;
    return &m_clipSlots[uSlot];
}

void Engine::MoveClip(uint32_t uClipId, uint32_t uSlot, int32_t iNewTrack, SampleIndex newFirst)
{
    ClipSlot* pSlot = FindSlot(uClipId, uSlot);
    if (pSlot == nullptr || iNewTrack < 0 || uint32_t(iNewTrack) >= m_tracks.size())
        return;
    if (iNewTrack != pSlot->iTrack)
    {
        std::vector<uint32_t>& from = m_tracks[size_t(pSlot->iTrack)].clipSlots;
        const auto found = std::find(from.begin(), from.end(), uSlot);
        // The slot joins the new track's list only when it was taken off the old one, which keeps
        // it in one list at a time.
        if (found != from.end())
        {
            from.erase(found);
            m_tracks[size_t(iNewTrack)].clipSlots.push_back(uSlot);
        }
    }
    pSlot->iTrack = iNewTrack;
    const SampleRange old = pSlot->range;
    // An empty range stays empty, one sample after the new first; so does a range whose
    // length overflows to 0.
    if (old.last < old.first || old.last - old.first + 1 == 0)
        pSlot->range = SampleRange{newFirst + 1, newFirst};
    else
        pSlot->range = SampleRange{newFirst, newFirst + (old.last - old.first)};
}

void Engine::UpdateClip(uint32_t uClipId, uint32_t uSlot, int32_t iChannelCount, const SampleRange& range,
                        bool bSetRange)
{
    ClipSlot* pSlot = FindSlot(uClipId, uSlot);
    if (pSlot == nullptr)
        return;
    if (bSetRange)
    {
        pSlot->iChannelCount = iChannelCount;
        pSlot->range = range;
    }
    // The ring holds the old version's audio: the disk reader discards and refills it, and
    // playback waits for that as after a seek.
    if (pSlot->pSourceHolder != nullptr)
    {
        pSlot->pSourceHolder->RequestFlush();
        m_bWaitForSourceBuffers = true;
        WakeDiskReader();
    }
}

void Engine::RemoveClip(uint32_t uClipId, uint32_t uSlot)
{
    ClipSlot* pSlot = FindSlot(uClipId, uSlot);
    if (pSlot == nullptr)
        return;
    if (pSlot->iTrack >= 0 && uint32_t(pSlot->iTrack) < m_tracks.size())
    {
        std::vector<uint32_t>& list = m_tracks[size_t(pSlot->iTrack)].clipSlots;
        const auto found = std::find(list.begin(), list.end(), uSlot);
        // Erasing shifts the later entries down and keeps the vector's capacity, so nothing is
        // freed here.
        if (found != list.end())
            list.erase(found);
    }
    pSlot->bActive = false;
    pSlot->iChannelCount = 0;
    // Only the pointer is dropped; the ring holder itself is not deleted here.
    pSlot->pSourceHolder = nullptr;
}

void Engine::SetMIDILearning(bool bLearning)
{
    if (m_pMIDIAutomation)
        m_pMIDIAutomation->SetLearning(bLearning);
}

void Engine::EditMIDIMapping(int32_t iOperation, int32_t iIndex, const MIDIAutomationMapping& mapping)
{
    if (m_pMIDIAutomation)
        m_pMIDIAutomation->EditMapping(iOperation, iIndex, mapping);
}

// Ownership passes both ways: the engine takes pWriter only when the state changes, and the caller
// owns whatever comes back, which may be null. Releasing the old writer instead of resetting it
// keeps its destruction off this thread.
OutputLog* Engine::SwapOutputLog(bool bEnable, const FilePath& path, OutputLog* pWriter)
{
    if (bEnable == m_bLogOn.load(std::memory_order_acquire))
        return pWriter;
    m_bLogOn.store(bEnable, std::memory_order_release);
    m_logPath = path;
    OutputLog* pOld = m_pLogWriter.release();
    m_pLogWriter.reset(pWriter);
    return pOld;
}

void Engine::OpenOutputLog()
{
    if (m_pLogWriter)
        m_pLogWriter->Finish();
    // The old writer goes before a new one is made, as both may use the same path. It also goes
    // when the log is off.
    m_pLogWriter.reset();
    if (!m_bLogOn.load(std::memory_order_acquire))
        return;
    const uint32_t uRate = m_fSampleRate > 0.0f ? uint32_t(std::lround(double(m_fSampleRate))) : 0;
    auto pWriter = std::make_unique<OutputLog>(m_logPath, m_uOutputChannels, uRate);
    // When the file cannot be opened, the engine has no writer although the log still counts as
    // on.
    if (pWriter->IsOpen())
        m_pLogWriter = std::move(pWriter);
}
} // namespace Travik
