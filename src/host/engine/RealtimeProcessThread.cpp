/*
 * Renders a clip's audio through an element chain ahead of playback and publishes the result as
 * labelled chunks. The worker repeats ProduceBlock, which honours a flush, asks ComputeNextRange
 * where the queued chunks end, prepares the chain after a jump, feeds it enough audio to fill its
 * latency and then publishes one chunk. The owner's calls and each step share one lock, so changes
 * to elements, block size or bypass take effect between steps. The stop request is an atomic
 * outside that lock, so it can cut a running step short.
 */
#include "host/engine/RealtimeProcessThread.h"

#include "host/devices/ElementHostImpl.h"
#include "host/engine/Clip.h"
#include "host/engine/ClipChannelBuffers.h"
#include "host/engine/EngineUI.h"

#include "Util/ScopedLock.h"
#include "dsp/Vec.h"
#include "dsp/element/Element.h"

#include <algorithm>

namespace Travik
{
namespace
{
constexpr uint32_t kStopWaitMs = 5000;

// Holds the element host's processing lock, as the device callback does while it renders.
class ProcessingLock
{
public:
    explicit ProcessingLock(ElementHostImpl& host) : m_host(host) { m_host.LockProcessing(); }
    ~ProcessingLock() { m_host.UnlockProcessing(); }
    ProcessingLock(const ProcessingLock&) = delete;
    ProcessingLock& operator=(const ProcessingLock&) = delete;

private:
    ElementHostImpl& m_host;
};
} // namespace

RealtimeProcessThread::RealtimeProcessThread(EngineUI* pEngine, ElementHostImpl* pElementHost, Clip* pClip,
                                             uint32_t uVersion, uint32_t uMaxBlock)
    : Util::Thread("RealtimeProcessThread", 2, false)
    , m_pEngine(pEngine)
    , m_pElementHost(pElementHost)
    , m_pClip(pClip)
    , m_uVersion(uVersion)
    , m_uClipStart(pClip->GetPosition())
    , m_uClipLength(pClip->GetLength(uVersion))
    , m_uChannels(pClip->GetChannelCount())
    , m_pHolder(pClip->GetProcessedRing())
    , m_pReader(pClip->CreateReader(uVersion))
    , m_pLock(std::make_unique<Util::CriticalSection>("RealtimeProcessThread CritSec"))
{
    // Every buffer, and every chunk written, fits the ring's chunks.
    m_uCapacity = kMaxBlockFrames;
    if (m_pHolder != nullptr && m_pHolder->pRing != nullptr)
        m_uCapacity = std::min(m_uCapacity, m_pHolder->pRing->GetChunkFrames());
    // A request for 0 frames becomes 1, so a step can always move forward.
    m_uMaxBlock = std::clamp<uint32_t>(uMaxBlock, 1, m_uCapacity);
    m_bypass.assign(m_uChannels, false);
    m_readBuffer.assign(size_t(m_uChannels) * m_uCapacity, 0.0f);
    m_inputStorage.assign(size_t(m_uChannels) * m_uCapacity, 0.0f);
    m_dryStorage.assign(size_t(m_uChannels) * m_uCapacity, 0.0f);
    for (uint32_t c = 0; c < m_uChannels; ++c)
    {
        // Planar layout: channel c starts c * m_uCapacity floats into the storage. The storage
        // must not be resized afterwards, or these pointers dangle.
        m_inputs.push_back(m_inputStorage.data() + size_t(c) * m_uCapacity);
        m_dry.push_back(m_dryStorage.data() + size_t(c) * m_uCapacity);
    }
}

RealtimeProcessThread::~RealtimeProcessThread()
{
    // The worker uses this object's members, so it has to end before they are destroyed.
    StopProcessing();
}

void RealtimeProcessThread::StartProcessing()
{
    Util::ScopedLock lock(*m_pLock);
    if (m_eState.load() != kIdle)
        return;
    // A thread started again after a stop produces again.
    m_bStopRequested.store(false);
    m_uBlockCounter = 0;
    Start();
    // The worker may enter Run before this store. That does no harm: Run only looks for kStopping,
    // and ProduceBlock waits for the lock held here.
    m_eState.store(kStarted);
}

void RealtimeProcessThread::StopProcessing()
{
    // Set before taking the lock, because a running step holds the lock to its end. StopWanted
    // sees the request between elements and ends the step early; otherwise this call would wait
    // for the whole chunk.
    m_bStopRequested.store(true);
    {
        Util::ScopedLock lock(*m_pLock);
        if (m_eState.load() != kIdle)
            m_eState.store(kStopping);
    }
    if (!Wait(checked_uint(kStopWaitMs)))
        Join();
    Util::ScopedLock lock(*m_pLock);
    m_eState.store(kIdle);
}

int32_t RealtimeProcessThread::GetProcessingState()
{
    Util::ScopedLock lock(*m_pLock);
    return m_eState.load();
}

void RealtimeProcessThread::AddElement(DSP::Element* pElement)
{
    Util::ScopedLock lock(*m_pLock);
    pElement->Reset();
    m_elements.push_back(pElement);
    // The new element changes the chain's latency, so the next step that produces has to measure
    // it and repeat the pre-roll.
    m_bPrepare = true;
}

void RealtimeProcessThread::RemoveAllElements()
{
    // A step holds this lock throughout, so once this returns the worker no longer uses the
    // removed elements.
    Util::ScopedLock lock(*m_pLock);
    m_elements.clear();
}

uint32_t RealtimeProcessThread::GetElementCount()
{
    Util::ScopedLock lock(*m_pLock);
    return uint32_t(m_elements.size());
}

void RealtimeProcessThread::SetMaxBlockSize(uint32_t uFrames)
{
    Util::ScopedLock lock(*m_pLock);
    m_uMaxBlock = std::clamp<uint32_t>(uFrames, 1, m_uCapacity);
}

uint32_t RealtimeProcessThread::SetChannelBypass(const std::vector<bool>& bypass)
{
    Util::ScopedLock lock(*m_pLock);
    if (bypass.size() == m_uChannels)
        m_bypass = bypass;
    return m_uChannels;
}

bool RealtimeProcessThread::TakeProducedFlag()
{
    // Reading and clearing are one atomic operation, so a chunk published meanwhile is reported by
    // the next call. Empty chunks set the flag too.
    return m_bProduced.exchange(false);
}

uint32_t RealtimeProcessThread::GetLatency()
{
    Util::ScopedLock lock(*m_pLock);
    return m_uLatency;
}

void RealtimeProcessThread::Run()
{
    while (m_eState.load() != kStopping)
    {
        // Steps follow each other without a pause while they publish audio; the worker sleeps only
        // after one that did not.
        if (!ProduceBlock() && m_eState.load() != kStopping)
            Sleep(kIdleSleepMs);
    }
}

bool RealtimeProcessThread::StopWanted() const
{
    return m_bStopRequested.load() || m_eState.load() == kStopping;
}

std::optional<uint64_t> RealtimeProcessThread::ComputeNextRange()
{
    const ClipChannelBuffers& ring = *m_pHolder->pRing;
    SampleIndex uPlay = 0;
    m_pEngine->GetPosition(uPlay);
    const MarkedSample stop = m_pEngine->GetStopSample();
    SampleRange loop;
    m_pEngine->GetLoopRegion(loop);
    const bool bLoop = !loop.IsEmpty();

    // The first frame that queued chunks do not cover yet (nothing before the clip).
    uint64_t uNext = std::max<uint64_t>(uPlay, m_uClipStart);
    // Follows the queue in play order, with chunk ranges shifted from clip frames to the timeline.
    // With the clip at 0, playback at 500 and chunks 400..599 and 600..799, uNext goes 500, 600,
    // 800. A chunk that does not contain uNext is passed over.
    for (uint32_t i = ring.ReadIndex(); i != ring.WriteIndex(); i = ClipChannelBuffers::Next(i))
    {
        const SampleRange& range = ring.chunks[i].range;
        if (range.IsEmpty())
            continue;
        const uint64_t uFirst = range.first + m_uClipStart;
        const uint64_t uLast = range.last + m_uClipStart;
        if (uNext < uFirst || uNext > uLast)
            continue;
        uNext = uLast + 1;
        // A chunk that reaches the loop's end is followed by the loop's start: with a loop of
        // 100..799 the 800 above becomes 100, and later chunks are matched from there.
        if (bLoop && uFirst <= loop.last && uLast >= loop.first && uNext > loop.last)
            uNext = loop.first;
    }

    // The stop sample is the last frame played: a chunk ends with it. A loop ends after its
    // last frame.
    std::optional<uint64_t> limit;
    // The queue already covers everything up to the end, so a limit of 0 asks for no more audio.
    // No value at all means no limit.
    if (stop.bEnabled && uPlay <= stop.sample && stop.sample < uNext)
        limit = 0;
    else if (bLoop && uPlay <= loop.last + 1 && loop.last + 1 <= uNext)
        limit = 0;
    // Example: uNext 1000, stop sample 1099 and a block of 512 give a limit of 100, frames
    // 1000..1099.
    if (stop.bEnabled && uNext <= stop.sample && stop.sample < uNext + m_uMaxBlock)
        limit = stop.sample - uNext + 1;
    else if (bLoop && uNext <= loop.last + 1 && loop.last + 1 <= uNext + m_uMaxBlock)
        limit = loop.last + 1 - uNext;

    // After a seek, a flush or a loop wrap the elements still hold audio from elsewhere.
    // Consecutive chunks do not get here, since ProduceBlock has already advanced m_uPosition by
    // the chunk's length.
    if (uNext != m_uPosition)
    {
        m_uPosition = uNext;
        m_bPrepare = true;
    }
    return limit;
}

void RealtimeProcessThread::Prepare()
{
    ProcessingLock processing(*m_pElementHost);
    m_uLatency = 0;
    m_uLatencyDone = 0;
    for (DSP::Element* pElement : m_elements)
    {
        pElement->Reset();
        m_uLatency += pElement->GetLatency();
    }
    // The dry signal of a bypassed channel is delayed as much as the chain delays the rest.
    const float fRate = m_pClip->GetSampleRate(m_uVersion);
    // The latency in milliseconds plus one to spare: 480 frames at 48000 Hz give 11 ms.
    const float fMaxMs = fRate > 0.0f ? float(m_uLatency) / fRate * 1000.0f + 1.0f : 1.0f;
    m_delayLines.assign(m_uChannels, DelayLine(fRate, fMaxMs));
    for (DelayLine& line : m_delayLines)
        line.SetDelaySamples(m_uLatency);
    m_bPrepare = false;
}

bool RealtimeProcessThread::ReadClipRange(uint64_t uPosition, uint32_t uFrames)
{
    // Cleared first, so a read that ends at the clip's end is followed by silence, and an early
    // return leaves no audio of the previous chunk.
    for (float* pChannel : m_inputs)
        std::fill_n(pChannel, uFrames, 0.0f);
    if (uPosition < m_uClipStart)
        return false;
    const uint64_t uFrom = uPosition - m_uClipStart;
    if (uFrom >= m_uClipLength)
        return true; // past the end: silence, which flushes the elements' latency
    const uint32_t uCount = uint32_t(std::min<uint64_t>(uFrames, m_uClipLength - uFrom));
    if (!m_pReader)
        return false;
    m_pReader->Seek(uFrom);
    uint32_t uRead = 0;
    if (!m_pClip->ReadFloat(*m_pReader, uCount, m_readBuffer.data(), &uRead, nullptr) || uRead != uCount)
    {
        for (float* pChannel : m_inputs)
            std::fill_n(pChannel, uFrames, 0.0f);
        return false;
    }
    DSP::Vec::DeinterleaveFloat(m_uChannels, uCount, m_readBuffer.data(), m_inputs.data());
    return true;
}

bool RealtimeProcessThread::ProcessChain(uint32_t uFrames)
{
    std::vector<float*>& inputs = m_inputs;
    std::vector<float*> chunk(m_uChannels);
    std::vector<float*> dry(m_uChannels);
    for (uint32_t uDone = 0; uDone < uFrames;)
    {
        if (StopWanted())
            return false;
        Yield();
        const uint32_t n = std::min(uFrames - uDone, kElementChunk);
        for (uint32_t c = 0; c < m_uChannels; ++c)
        {
            chunk[c] = inputs[c] + uDone;
            dry[c] = m_dry[c] + uDone;
            // The elements work in place, so the unprocessed audio is copied and delayed before
            // they run. Every channel goes through its delay line, bypassed or not, so switching
            // bypass finds the line filled.
            std::copy_n(chunk[c], n, dry[c]);
            m_delayLines[c].Process(n, dry[c]);
        }
        for (DSP::Element* pElement : m_elements)
        {
            pElement->Process(n, chunk.data());
            if (StopWanted())
                return false;
        }
        for (uint32_t c = 0; c < m_uChannels; ++c)
            if (m_bypass[c])
                std::copy_n(dry[c], n, chunk[c]);
        uDone += n;
    }
    return true;
}

bool RealtimeProcessThread::ProduceBlock()
{
    Util::ScopedLock lock(*m_pLock);
    if (m_pHolder == nullptr || m_pHolder->pRing == nullptr)
        return false;
    ClipChannelBuffers& ring = *m_pHolder->pRing;
    if (m_pHolder->IsFlushRequested())
    {
        // The request is cleared only once the ring is empty.
        ring.Flush();
        m_pHolder->bFlushRequest.store(false, std::memory_order_release);
    }
    bool bPlaying = false;
    m_pEngine->IsPlaying(bPlaying);
    // A full ring ends the step before any work; the render makes room as it releases chunks.
    if (m_elements.empty() || !bPlaying || ring.IsFull())
        return false;

    const std::optional<uint64_t> limit = ComputeNextRange();
    if (m_bPrepare)
        Prepare();

    // Latency pre-roll: the audio before the chunk goes through the chain and is dropped.
    while (m_uLatencyDone < m_uLatency)
    {
        // With a latency of 256 and a chunk due at 1000, frames 1000..1255 are fed here and their
        // output discarded. The next output then belongs to frame 1000, while the input continues
        // at 1256.
        const uint32_t n = std::min({m_uLatency - m_uLatencyDone, m_uMaxBlock, kElementChunk});
        ReadClipRange(m_uPosition + m_uLatencyDone, n);
        // Taken after the clip was read and released after each pass, so the device callback never
        // waits for a clip read or the whole pre-roll.
        ProcessingLock processing(*m_pElementHost);
        if (!ProcessChain(n))
            return false;
        m_uLatencyDone += n;
    }

    const uint64_t uRead = m_uPosition + m_uLatency;
    const uint64_t uEnd = m_uClipStart + m_uClipLength + m_uLatency;
    uint32_t n = 0;
    if (m_uClipStart <= uRead && uRead < uEnd)
    {
        // Both ends include the latency, so the difference is the clip frames left from
        // m_uPosition. Near the clip's end the input runs past it, and ReadClipRange supplies the
        // silence.
        n = uint32_t(std::min<uint64_t>(uEnd - uRead, m_uMaxBlock));
        if (limit && *limit < n)
            n = uint32_t(*limit);
    }

    // A clip that is not due must still fill its ring: Engine::AreRingsReady waits for full rings,
    // and an empty one would hold playback back.
    if (n == 0)
    {
        // Nothing to play here: fill the ring with empty chunks until a seek flushes it.
        while (!ring.IsFull())
        {
            ProcessedChunk& empty = ring.WriteChunk();
            empty.uSequence = m_uBlockCounter++;
            empty.bReported = false;
            empty.range = SampleRange{};
            ring.Publish();
        }
        m_bProduced.store(true);
        return false;
    }

    ReadClipRange(uRead, n);
    if (StopWanted())
        return false;
    {
        ProcessingLock processing(*m_pElementHost);
        if (!ProcessChain(n))
            return false;
    }
    ProcessedChunk& block = ring.WriteChunk();
    block.uSequence = m_uBlockCounter++;
    block.bReported = false;
    const uint64_t uFirst = m_uPosition - m_uClipStart;
    // Labelled with the frames the listener hears, not the later ones just read; the last frame is
    // included.
    block.range = SampleRange{uFirst, uFirst + n - 1};
    for (uint32_t c = 0; c < m_uChannels && c < block.channels.size(); ++c)
        std::copy_n(m_inputs[c], n, block.channels[c]);
    // Everything in the chunk must be written before this, because the render reads published
    // chunks without a lock.
    ring.Publish();
    m_bProduced.store(true);
    m_uPosition += n;
    return true;
}
} // namespace Travik
