#pragma once

#include "host/engine/DelayLine.h"
#include "host/engine/EditList.h"
#include "host/engine/RingHolder.h"
#include "host/engine/SampleRange.h"

#include "Util/CriticalSection.h"
#include "Util/Thread.h"

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

namespace DSP
{
class Element;
}

namespace Travik
{
class Clip;
class ClipChannelBuffers;
class ElementHostImpl;
class EngineUI;
struct ProcessedChunk;

// A worker that runs one version of a clip through a chain of DSP elements ahead of the
// play position and leaves the result, chunk by chunk, in the clip's processed ring, from
// which the render plays it. It feeds the elements the audio before each run first (their
// latency), follows the engine's play position, stop sample and loop region, and refills
// the ring after the engine asked for a flush.
//
// Chunks are labelled with clip frames (the render reads the ring at clip offsets); the
// engine's timeline positions are turned into clip frames with the clip's start position.
//
// Threads: the owner (UI thread) starts, stops, adds and removes elements; the worker runs
// one step at a time under the thread's lock "RealtimeProcessThread CritSec", and runs the
// elements under the element host's processing lock, as the device callback does. The ring
// is shared with the render without a lock (see ChunkRing).
class RealtimeProcessThread final : public Util::Thread
{
public:
    enum State : int32_t
    {
        kIdle = 0,
        kStarted = 1,
        kStopping = 3,
    };
    static constexpr uint32_t kMaxBlockFrames = 100000;
    // Elements get at most this many frames per call.
    static constexpr uint32_t kElementChunk = 8192;
    static constexpr uint32_t kIdleSleepMs = 100;

    // Over version uVersion of pClip; the largest chunk is uMaxBlock frames (held to the
    // ring's chunk size, at most 100,000). Not started.
    RealtimeProcessThread(EngineUI* pEngine, ElementHostImpl* pElementHost, Clip* pClip, uint32_t uVersion,
                          uint32_t uMaxBlock);
    ~RealtimeProcessThread() override;

    // Starts the worker (only when idle), with a clear stop request and chunk numbers from 0.
    void StartProcessing();
    // Ends the worker: waits up to 5 s, then without limit.
    void StopProcessing();
    int32_t GetProcessingState();

    // Resets the element and appends it (not owned).
    void AddElement(DSP::Element* pElement);
    void RemoveAllElements();
    uint32_t GetElementCount();
    void SetMaxBlockSize(uint32_t uFrames);
    // One flag per channel: a set one gives the channel its unprocessed audio. Taken only
    // with the clip's channel count; answers that count.
    uint32_t SetChannelBypass(const std::vector<bool>& bypass);
    // True when chunks were published since the last call.
    bool TakeProducedFlag();
    // The elements' summed latency as last measured.
    uint32_t GetLatency();

    // One step of the worker: true when it published a chunk of audio. For tests, which
    // may drive it without starting the thread.
    bool ProduceBlock();

protected:
    void Run() override;

private:
    bool StopWanted() const;
    // The first timeline frame not covered by queued chunks; the optional limit of the next
    // chunk's length (stop sample or loop end ahead).
    std::optional<uint64_t> ComputeNextRange();
    void Prepare();
    // Reads uFrames clip frames from uClipPos into the input channels, silence past the
    // clip's end; false when out of range or the read fails.
    bool ReadClipRange(uint64_t uClipPos, uint32_t uFrames);
    // Runs the chain over uFrames input frames in chunks; false when a stop came.
    bool ProcessChain(uint32_t uFrames);

    EngineUI* m_pEngine;
    ElementHostImpl* m_pElementHost;
    uint32_t m_uMaxBlock;
    uint32_t m_uCapacity; // frames per channel of every buffer
    Clip* m_pClip;
    uint32_t m_uVersion;
    std::vector<bool> m_bypass;
    uint64_t m_uClipStart;
    uint64_t m_uClipLength;
    uint32_t m_uChannels;
    ProcessedRingHolder* m_pHolder;
    std::unique_ptr<EditList::Reader> m_pReader;
    std::unique_ptr<Util::CriticalSection> m_pLock;
    std::atomic<bool> m_bStopRequested{false};
    std::atomic<int32_t> m_eState{kIdle};
    std::vector<DSP::Element*> m_elements;
    uint32_t m_uBlockCounter = 0;
    uint64_t m_uPosition = 0; // timeline frame where the next chunk starts
    bool m_bPrepare = true;
    uint32_t m_uLatency = 0;
    uint32_t m_uLatencyDone = 0;
    std::vector<float> m_readBuffer;
    std::vector<float> m_inputStorage;
    std::vector<float*> m_inputs;
    std::vector<float> m_dryStorage;
    std::vector<float*> m_dry;
    std::vector<DelayLine> m_delayLines;
    std::atomic<bool> m_bProduced{false};
};
} // namespace Travik
