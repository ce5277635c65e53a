#pragma once

#include "host/engine/ChunkRing.h"
#include "host/engine/SampleRange.h"

#include "Util/String.h"

#include <cstdint>
#include <vector>

namespace Travik
{
// A chunk of a clip's source audio: the clip frames it holds (counted from the clip's
// first frame, last included; empty when first > last) and their samples, interleaved.
struct SourceChunk
{
    static constexpr uint32_t kMaxFrames = 200000;

    SampleRange range;
    std::vector<float> samples; // channels x the ring's chunk frames, interleaved

    SampleCount GetFrameCount() const { return range.GetLength(); }
};

// The source ring of a clip ("Clip <id>"): the disk reader fills it ahead of the play
// position, the render plays from it (see ChunkRing for the protocol). All its memory is
// allocated here, once: chunks of uFrames frames (at most kMaxFrames; a clip shorter than
// that needs no more).
class ClipBuffers : public ChunkRing<SourceChunk>
{
public:
    ClipBuffers(uint32_t uClipId, uint32_t uChannels, uint32_t uFrames = SourceChunk::kMaxFrames)
        : m_strName(String("Clip %1").Arg(uClipId))
        , m_uChannels(uChannels)
        , m_uChunkFrames(ClampFrames(uFrames, SourceChunk::kMaxFrames))
    {
        for (SourceChunk& chunk : chunks)
            chunk.samples.assign(size_t(uChannels) * m_uChunkFrames, 0.0f);
    }

    const String& GetName() const { return m_strName; }
    uint32_t GetChannelCount() const { return m_uChannels; }
    // The most frames a chunk holds.
    uint32_t GetChunkFrames() const { return m_uChunkFrames; }

private:
    String m_strName;
    uint32_t m_uChannels;
    uint32_t m_uChunkFrames;
};
} // namespace Travik
