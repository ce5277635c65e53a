// The engine's render: one device block at a time, on the device's I/O thread, holding the
// major lock and the element host's processing lock. Nothing here allocates, locks, opens a
// file or throws while the block fits the buffers sized before the device started.
#include "host/engine/Engine.h"

#include "host/devices/Plugin.h"
#include "host/engine/ClipBuffers.h"
#include "host/engine/ClipChannelBuffers.h"
#include "host/engine/EngineDiskReader.h"
#include "host/engine/OutputLog.h"
#include "host/engine/PlayHeadHistory.h"
#include "host/engine/ProcessedChunkEvent.h"
#include "host/engine/TestToneGenerator.h"

#include "Util/GetTimeMs.h"
#include "dsp/KvResampler.h"
#include "dsp/Vec.h"

#include <algorithm>

namespace Travik
{
namespace
{
constexpr float kClipRange[2] = {-1.0f, 1.0f};
} // namespace

// Fills the device's buffers from one or more engine blocks. At equal rates the engine's output is
// copied directly; otherwise each pass asks the converter how many engine frames it needs, renders
// exactly those and converts them. The log gets the engine's blocks, before conversion and before
// the clipping at the end.
void Engine::RenderBlock(uint32_t uFrames, float** ppOutputs, uint32_t uTimeMs, uint32_t uNowMs, int32_t iFlag)
{
    const bool bAdjustTime = iFlag != 0;
    if (m_pRateConverter == nullptr)
    {
        Render(uFrames, nullptr, uTimeMs, uNowMs, bAdjustTime);
        LogBlock(uFrames);
        for (uint32_t c = 0; c < m_uOutputChannels; ++c)
            DSP::Vec::CopyFloat(uFrames, m_engineOutputChannels[c], ppOutputs[c]);
    }
    else
    {
        // The converter yields a fixed count of device frames per call from a varying count
        // of engine frames. A device that asks for more runs it again.
        const uint32_t uConverted = m_uBlockSize;
        // A device block of 1024 with m_uBlockSize 512 takes two passes, each rendering its own
        // engine block and moving the play position.
        for (uint32_t uDone = 0; uDone < uFrames;)
        {
            const uint32_t uEngineFrames = m_pRateConverter->GetVariableFrames(0);
            Render(uEngineFrames, nullptr, uTimeMs, uNowMs, bAdjustTime);
            LogBlock(uEngineFrames);
            m_pRateConverter->ProcessFloat(m_engineOutputChannels.data(), m_deviceOutputChannels.data());
            const uint32_t uCopy = std::min(uConverted, uFrames - uDone);
            for (uint32_t c = 0; c < m_uOutputChannels; ++c)
                DSP::Vec::CopyFloat(uCopy, m_deviceOutputChannels[c], ppOutputs[c] + uDone);
            uDone += uCopy;
        }
    }
    // Tracks and input are summed without a limit, so the mix can exceed full scale until here.
    for (uint32_t c = 0; c < m_uOutputChannels; ++c)
        DSP::Vec::ClipFloat(uFrames, ppOutputs[c], kClipRange);
}

// Write takes as many channel pointers as the log has channels, so a log opened for another
// channel count is skipped until it matches.
void Engine::LogBlock(uint32_t uFrames)
{
    if (m_bLogOn.load(std::memory_order_acquire) && m_pLogWriter &&
        m_pLogWriter->GetChannelCount() == m_uOutputChannels)
        m_pLogWriter->Write(uFrames, m_engineOutputChannels.data());
}

// Renders one engine block into m_engineOutputChannels. The order matters: PlanStop decides how
// many frames play, PlayTracks mixes them and notes shortages in m_block, AdvancePosition turns
// those results into the new position, and WriteHistory reports it. Input and master inserts run
// even when nothing plays.
void Engine::Render(uint32_t uFrames, const float* pInput, uint32_t uTimeMs, uint32_t uNowMs, bool bAdjustTime)
{
    if (uFrames == 0)
        return;
    EnsureBlockCapacity(uFrames);

    // The steps below pass their results to each other through this state, so nothing of the
    // previous block may remain.
    m_block = BlockState{};
    m_block.bWasPlaying = m_bPlaying.load(std::memory_order_relaxed);
    m_block.startPosition = m_position.load(std::memory_order_relaxed);
    m_processedChunkEvents.clear();

    // Every plug-in runs its pending commands once per block, bypassed or not.
    for (const InsertEntry& entry : m_masterInserts)
        entry.pPlugin->Process(0, 0, nullptr);
    for (const Track& track : m_tracks)
        for (const InsertEntry& entry : track.inserts)
            entry.pPlugin->Process(0, 0, nullptr);

    // Tracks are added to these buffers, so they have to start silent.
    for (uint32_t c = 0; c < m_uOutputChannels; ++c)
        DSP::Vec::ZeroFloat(uFrames, m_engineOutputChannels[c]);

    // The tone replaces the whole block: the play position stays where it is and no history record
    // is written.
    if (m_bTestToneOn.load(std::memory_order_acquire))
    {
        // The exchange consumes the request, so one request resets the tone once.
        if (m_bTestToneReset.exchange(false, std::memory_order_acq_rel))
            m_pTestTone->Reset();
        m_pTestTone->Render(m_fSampleRate, m_uOutputChannels, uFrames, m_engineOutputChannels.data());
        return;
    }

    // While a wait lasts the position stands still and the tracks are silent. The flag clears only
    // when every ring concerned is full, so playback resumes with complete buffers.
    if (m_bWaitForSourceBuffers)
    {
        m_bWaitForSourceBuffers = !AreRingsReady(false);
        if (m_bWaitForSourceBuffers)
            WakeDiskReader();
    }
    // No wake-up is needed here: RealtimeProcessThread looks for work by itself, at least every
    // kIdleSleepMs while idle.
    if (m_bWaitForProcessedBuffers)
        m_bWaitForProcessedBuffers = !AreRingsReady(true);

    // Loaded once, so that planning, playing and advancing agree on the same loop and stop even if
    // another thread changes them during the block.
    const SampleRange loop = m_loopRegion.Load();
    const MarkedSample stop = m_stopSample.Load();
    if (m_block.bWasPlaying && !m_bWaitForSourceBuffers && !m_bWaitForProcessedBuffers)
    {
        PlanStop(uFrames, loop, stop);
        PlayTracks(uFrames, loop);
        AdvancePosition(loop);
    }

    MixInput(uFrames, pInput);

    for (const InsertEntry& entry : m_masterInserts)
    {
        if (!entry.bBypass)
            entry.pPlugin->Process(uFrames, m_uOutputChannels, m_engineOutputChannels.data());
    }

    // Adds the time spent since uNowMs was taken: a block due at 5000, with uNowMs 4980 and the
    // clock now at 4983, is recorded as 5003.
    if (bAdjustTime)
        uTimeMs += Util::GetTimeMs() - uNowMs;
    WriteHistory(uFrames, uTimeMs, m_loopRegion.Load(), m_stopSample.Load());
}

// ---- Where the frames of a block come from on the timeline

SampleIndex Engine::LoopEntry(SampleIndex position, const SampleRange& loop) const
{
    // A position right after the loop's last frame belongs at its start.
    if (!loop.IsEmpty() && loop.last != SampleIndex(-1) && position == loop.last + 1)
        return loop.first;
    // Before the loop, playback runs into it; further behind it, playback goes on without
    // wrapping.
    return position;
}

// Frames that can be taken in one piece before the loop wraps. With a loop of 50..99, position 90
// and 64 frames left, 9 frames follow this one, so the run is 10. Comparing before adding 1 keeps
// the result within uLeft.
uint32_t Engine::RunLength(SampleIndex position, uint32_t uLeft, const SampleRange& loop)
{
    if (loop.IsEmpty() || position > loop.last)
        return uLeft;
    const SampleCount toLoopEnd = loop.last - position; // frames after this one, in the loop
    return toLoopEnd < uLeft ? uint32_t(toLoopEnd + 1) : uLeft;
}

// Gives the position after a run from RunLength, which must be at least one frame long. The 10
// frames from 90 end exactly on 99, so the next position is 50 and not 100.
SampleIndex Engine::AfterRun(SampleIndex position, uint32_t uLength, const SampleRange& loop)
{
    if (!loop.IsEmpty() && position <= loop.last && loop.last - position == SampleCount(uLength) - 1)
        return loop.first;
    return position + uLength;
}

// Walks the same runs as PlayTrack, so the stored position matches what was played. From 90, 64
// frames in the loop 50..99 are runs of 10, 50 and 4, ending at 54.
SampleIndex Engine::Advance(SampleIndex position, uint32_t uFrames, const SampleRange& loop) const
{
    position = LoopEntry(position, loop);
    while (uFrames > 0)
    {
        const uint32_t n = RunLength(position, uFrames, loop);
        position = AfterRun(position, n, loop);
        uFrames -= n;
    }
    return position;
}

// Walks the block's runs without touching audio to find how many frames play before the stop. It
// has to come before PlayTracks, which plays m_block.uPlayFrames frames, and AdvancePosition,
// which acts on bStopReached.
void Engine::PlanStop(uint32_t uFrames, const SampleRange& loop, const MarkedSample& stop)
{
    m_block.uPlayFrames = uFrames;
    if (!stop.bEnabled)
        return;
    SampleIndex position = LoopEntry(m_block.startPosition, loop);
    for (uint32_t uDone = 0; uDone < uFrames;)
    {
        const bool bInLoop = !loop.IsEmpty() && position <= loop.last;
        // Past the stop sample with no loop to bring it back: nothing more plays.
        if (position > stop.sample && !bInLoop)
        {
            // When the block already starts past the stop sample, uDone is 0: the block is silent
            // and playback stops.
            m_block.uPlayFrames = uDone;
            m_block.bStopReached = true;
            return;
        }
        const uint32_t n = RunLength(position, uFrames - uDone, loop);
        // The stop sample's frame is the last one played, unless the loop wraps there.
        const bool bWrapsAtStop = bInLoop && stop.sample == loop.last;
        // Example: position 1000, a stop at 1099 and a run of 512 give 100 frames, the stop sample
        // included.
        if (!bWrapsAtStop && stop.sample >= position && stop.sample - position < n)
        {
            m_block.uPlayFrames = uDone + uint32_t(stop.sample - position) + 1;
            m_block.bStopReached = true;
            return;
        }
        position = AfterRun(position, n, loop);
        uDone += n;
    }
}

// Tells whether every active slot's ring of the chosen kind is full. A slot without a holder has
// nothing to wait for, but a holder without a ring counts as not ready. A pending flush does too,
// since a full ring then holds audio for an old position.
bool Engine::AreRingsReady(bool bProcessed) const
{
    for (const ClipSlot& slot : m_clipSlots)
    {
        if (!slot.bActive)
            continue;
        if (bProcessed)
        {
            if (!slot.bProcessedActive || slot.pProcessedHolder == nullptr)
                continue;
            const ClipChannelBuffers* pRing = slot.pProcessedHolder->pRing;
            if (pRing == nullptr || !pRing->IsFull() || slot.pProcessedHolder->IsFlushRequested())
                return false;
        }
        else if (slot.pSourceHolder != nullptr)
        {
            const ClipBuffers* pRing = slot.pSourceHolder->pRing;
            if (pRing == nullptr || !pRing->IsFull() || slot.pSourceHolder->IsFlushRequested())
                return false;
        }
    }
    return true;
}

// ---- Tracks

void Engine::PlayTracks(uint32_t uFrames, const SampleRange& loop)
{
    for (Track& track : m_tracks)
    {
        if (track.clipSlots.empty() || track.bSilenced)
            continue;
        PlayTrack(track, uFrames, loop);
    }
    // Woken once after all tracks, however many of them ran short.
    if (m_block.bStarved || m_block.bReadFailed)
        WakeDiskReader();
}

void Engine::PlayTrack(Track& track, uint32_t uFrames, const SampleRange& loop)
{
    const uint32_t uChannels = uint32_t(track.iChannelCount);
    // The buffers are shared by all tracks. Clearing them removes the previous track's audio and
    // keeps gaps between clips silent.
    for (float* pChannel : m_trackChannels)
        DSP::Vec::ZeroFloat(uFrames, pChannel);

    // Empty marker chunks at the head of a ring stand for "nothing near the play position";
    // taking them away makes room for the chunks the disk reader reads ahead of a clip
    // that playback is about to reach.
    for (uint32_t uSlot : track.clipSlots)
    {
        const ClipSlot& slot = m_clipSlots[uSlot];
        if (!slot.bActive || slot.pSourceHolder == nullptr || slot.pSourceHolder->pRing == nullptr ||
            slot.pSourceHolder->IsFlushRequested())
            continue;
        ClipBuffers& ring = *slot.pSourceHolder->pRing;
        // Stops at the first chunk with audio, so no audio is released here.
        while (!ring.IsEmpty() && ring.ReadChunk().range.IsEmpty())
            ring.ReleaseAt(ring.ReadIndex());
    }

    SampleIndex position = LoopEntry(m_block.startPosition, loop);
    // Render gets here only with the flag clear, so a set flag means that a wait began within this
    // block; the rest of the track then stays silent.
    for (uint32_t uDone = 0; uDone < m_block.uPlayFrames && !m_bWaitForProcessedBuffers;)
    {
        const uint32_t n = RunLength(position, m_block.uPlayFrames - uDone, loop);
        const SampleIndex runLast = position + (n - 1);
        for (uint32_t uSlot : track.clipSlots)
        {
            const ClipSlot& slot = m_clipSlots[uSlot];
            if (!slot.bActive || slot.range.IsEmpty() || slot.range.first > runLast || slot.range.last < position)
                continue;
            // The part of the clip inside this run. For a run of 512 from 1000 at the block's
            // start, a clip at 1200..1299 gives 100 frames, read from clip offset 0 and written at
            // block offset 200.
            const SampleIndex first = std::max(position, slot.range.first);
            const SampleIndex last = std::min(runLast, slot.range.last);
            const uint32_t uAsked = uint32_t(last - first + 1);
            uint32_t uCount = uAsked;
            const uint32_t uDestOffset = uDone + uint32_t(first - position);
            if (!ReadClipSlot(uSlot, first - slot.range.first, uCount, uDestOffset, uChannels, m_trackChannels.data(),
                              m_block.bStarved))
                m_block.bReadFailed = true;
            else if (uCount < uAsked)
            {
                m_block.bEndedEarly = true;
                // The block offset at which the audio ran out; AdvancePosition goes no further
                // than this.
                m_block.uEarlyLength = uDestOffset + uCount;
            }
        }
        uDone += n;
        m_block.framesPlayed += n;
        position = AfterRun(position, n, loop);
    }

    // A high edge below the low one switches the band limit off.
    if (m_fBandHigh >= m_fBandLow)
        ApplyBandLimit(uFrames);

    // Muting comes before the inserts, so the plug-ins keep running on silence and an effect's
    // tail can still sound.
    for (uint32_t c = 0; c < uChannels && c < m_channelMutes.size(); ++c)
    {
        if (m_channelMutes[c].load(std::memory_order_acquire))
            DSP::Vec::ZeroFloat(uFrames, m_trackChannels[c]);
    }

    RunTrackInserts(track, uFrames);

    // A mono track goes to both outputs at full level. Outputs 0 and 1 must exist.
    if (uChannels == 1)
    {
        DSP::Vec::AddFloat(uFrames, m_trackChannels[0], m_engineOutputChannels[0]);
        DSP::Vec::AddFloat(uFrames, m_trackChannels[0], m_engineOutputChannels[1]);
    }
    else if (uChannels == 2)
    {
        DSP::Vec::AddFloat(uFrames, m_trackChannels[0], m_engineOutputChannels[0]);
        DSP::Vec::AddFloat(uFrames, m_trackChannels[1], m_engineOutputChannels[1]);
    }
}

// Runs the track's active plug-ins in list order and fits the audio to each one's channel count.
// The second track buffer is needed even for a mono track, because a stereo plug-in works in both.
void Engine::RunTrackInserts(Track& track, uint32_t uFrames)
{
    float* const pLeft = m_trackChannels[0];
    float* const pRight = m_trackChannels[1];
    const uint32_t uTrackChannels = uint32_t(track.iChannelCount);
    for (const InsertEntry& entry : track.inserts)
    {
        if (entry.bBypass)
            continue;
        // The lists hold only plug-ins of one or two channels.
        const uint32_t uPluginChannels = entry.pPlugin->GetChannelCount();
        if (uTrackChannels == 1 && uPluginChannels == 2)
            DSP::Vec::CopyFloat(uFrames, pLeft, pRight);
        else if (uTrackChannels == 2 && uPluginChannels == 1)
        {
            // Both sides are averaged for a mono plug-in: 0.8 and 0.4 give 0.6. Its output is
            // copied to both sides below, so later plug-ins get two equal channels.
            DSP::Vec::AddFloat(uFrames, pRight, pLeft);
            DSP::Vec::ScaleFloat(uFrames, pLeft, 0.5f);
        }
        entry.pPlugin->Process(uFrames, uPluginChannels, m_trackChannels.data());
        if (uPluginChannels == 2 && uTrackChannels == 1)
        {
            // The average undoes the copy made before the call: a plug-in that changes nothing
            // gives (x + x) / 2 = x, the same level as before.
            DSP::Vec::AddFloat(uFrames, pRight, pLeft);
            DSP::Vec::ScaleFloat(uFrames, pLeft, 0.5f);
        }
        else if (uPluginChannels == 1 && uTrackChannels == 2)
            DSP::Vec::CopyFloat(uFrames, pLeft, pRight);
    }
}

void Engine::AdvancePosition(const SampleRange& loop)
{
    // A shortage takes precedence over the stop. If audio ran out after 300 of 512 frames, the
    // position moves by 300 and the next block tries again from there; a stop planned later in
    // this block is met then.
    if (m_block.bEndedEarly && m_block.uEarlyLength < m_block.uPlayFrames)
    {
        m_position.store(Advance(m_block.startPosition, m_block.uEarlyLength, loop), std::memory_order_release);
        return;
    }
    if (!m_block.bStopReached)
    {
        m_position.store(Advance(m_block.startPosition, m_block.uPlayFrames, loop), std::memory_order_release);
        return;
    }
    // Playback ended on the stop sample: the transport goes off and returns to the anchor, or to 0
    // without one.
    SetPlaying(false, false);
    SeekTo(m_anchorSample.bEnabled ? m_anchorSample.sample : 0, false);
}

// ---- Input, band limit, history

void Engine::MixInput(uint32_t uFrames, const float* pInput)
{
    // RenderBlock passes no input, so its blocks leave here.
    if (pInput == nullptr || !m_bInputEnabled.load(std::memory_order_acquire))
        return;
    float* const pLeft = m_engineOutputChannels[0];
    float* const pRight = m_engineOutputChannels[1];
    // Mode 0 reads one sample per frame, the other modes two interleaved ones. Mode 2 ends with
    // both outputs equal to the left, mode 3 with both equal to the right.
    switch (m_iInputMode)
    {
    case 0:
        DSP::Vec::AddFloat(uFrames, pInput, pLeft);
        DSP::Vec::AddFloat(uFrames, pInput, pRight);
        break;
    case 1:
        DSP::Vec::Deinterleave2(uFrames, pInput, pLeft, pRight);
        break;
    case 2:
        DSP::Vec::Deinterleave2(uFrames, pInput, pLeft, pRight);
        DSP::Vec::CopyFloat(uFrames, pLeft, pRight);
        break;
    case 3:
        DSP::Vec::Deinterleave2(uFrames, pInput, pLeft, pRight);
        DSP::Vec::CopyFloat(uFrames, pRight, pLeft);
        break;
    default:
        break;
    }
}

void Engine::ApplyBandLimit(uint32_t uFrames)
{
    // The filter is configured off the audio thread (PrepareBandLimit, EnsureBlockCapacity);
    // a band it is not configured for yet plays unfiltered rather than configure it here.
    if (!m_pCrossover || m_fBandLow != m_fConfiguredBandLow || m_fBandHigh != m_fConfiguredBandHigh)
        return;
    const int32_t nChannels = int32_t(m_uOutputChannels);
    const int32_t nFrames = int32_t(uFrames);
    // Anything that does not fit leaves the track unfiltered: a block of 600 frames with a
    // crossover set up for 512, for example.
    if (m_pCrossover->GetInputCount() != nChannels || m_pCrossover->GetBlockSize() < nFrames ||
        m_pCrossover->GetBandCount() != 3 || m_bandBuffers.size() != 3)
        return;
    for (const DSP::DataTail& band : m_bandBuffers)
    {
        if (band.GetChannelCount() != nChannels || band.GetCapacity() < nFrames)
            return;
    }
    m_pCrossover->ProcessBands(m_trackChannels.data(), nFrames, m_bandBuffers.data(), 0);
    // Of the three bands only the middle one returns to the track; the parts below and above it
    // are dropped.
    for (int32_t c = 0; c < nChannels && size_t(c) < m_trackChannels.size(); ++c)
        DSP::Vec::CopyFloat(uFrames, m_bandBuffers[1].GetChannel(c), m_trackChannels[size_t(c)]);
}

// Runs after AdvancePosition, so the position and the playing flag are those the next block starts
// with.
void Engine::WriteHistory(uint32_t uFrames, uint32_t uTimeMs, const SampleRange& loop, const MarkedSample& stop)
{
    PlayHeadRecord record;
    record.uFrames = uFrames;
    record.uTime = uTimeMs;
    record.loopFirst = loop.first;
    record.loopLast = loop.last;
    record.stopSample = stop.sample;
    record.bStopEnabled = stop.bEnabled;
    record.bWasPlaying = m_block.bWasPlaying;
    record.startPosition = m_block.startPosition;
    // After a stop m_position already points to the anchor, so the stop sample is recorded
    // instead. A block that ended early did not get that far and records its real position.
    record.endPosition = m_block.bStopReached && !(m_block.bEndedEarly && m_block.uEarlyLength < m_block.uPlayFrames)
                             ? stop.sample
                             : m_position.load(std::memory_order_relaxed);
    record.framesPlayed = m_block.framesPlayed;
    record.bStoppedInBlock = m_block.bWasPlaying && !m_bPlaying.load(std::memory_order_relaxed);
    record.bWaitingForProcessed = m_bWaitForProcessedBuffers;
    record.SetEvents(m_processedChunkEvents.data(), m_processedChunkEvents.size());
    // A full history drops the record, and the render carries on regardless.
    m_pHistory->Push(record);
}
} // namespace Travik
