#pragma once

#include "host/engine/ChunkRing.h"
#include "host/engine/SampleRange.h"

#include "Util/String.h"

#include <cstdint>
#include <vector>

namespace Travik
{
// A chunk of a clip's realtime-processed audio: the clip frames it holds, planar samples,
// the producer's sequence number, and whether the render has reported starting to use it.
// The producer clears bReported when it fills the chunk; the render sets it. Both touch it
// only while they own the chunk by the ring's protocol.
struct ProcessedChunk
{
    static constexpr uint32_t kMaxFrames = 100000;

    SampleRange range;
    std::vector<float> samples;   // channels x the ring's chunk frames, planar
    std::vector<float*> channels; // one pointer per channel into samples
    uint32_t uSequence = 0;
    bool bReported = false;
};

// The processed ring of a clip ("Clip <id> Realtime Process Buffers"): a realtime process
// thread fills it, the render plays from it (see ChunkRing). Allocated once, never resized.
class ClipChannelBuffers : public ChunkRing<ProcessedChunk>
{
public:
    // Chunks of uFrames frames (at most kMaxFrames).
    ClipChannelBuffers(uint32_t uClipId, uint32_t uChannels, uint32_t uFrames = ProcessedChunk::kMaxFrames)
        : m_strName(String("Clip %1 Realtime Process Buffers").Arg(uClipId))
        , m_uChunkFrames(ClampFrames(uFrames, ProcessedChunk::kMaxFrames))
    {
        for (ProcessedChunk& chunk : chunks)
        {
            chunk.samples.assign(size_t(uChannels) * m_uChunkFrames, 0.0f);
            chunk.channels.resize(uChannels);
            for (uint32_t c = 0; c < uChannels; ++c)
                chunk.channels[c] = chunk.samples.data() + size_t(c) * m_uChunkFrames;
        }
    }

    const String& GetName() const { return m_strName; }
    uint32_t GetChunkFrames() const { return m_uChunkFrames; }

private:
    String m_strName;
    uint32_t m_uChunkFrames;
};
} // namespace Travik
