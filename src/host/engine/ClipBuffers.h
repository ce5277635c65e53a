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
    std::vector<float> samples; // channels x kMaxFrames

    SampleCount GetFrameCount() const { return range.GetLength(); }
};

// The source ring of a clip ("Clip <id>"): the disk reader fills it ahead of the play
// position, the render plays from it (see ChunkRing for the protocol). All its memory is
// allocated here, once.
class ClipBuffers : public ChunkRing<SourceChunk>
{
public:
    ClipBuffers(uint32_t uClipId, uint32_t uChannels) : m_strName(String("Clip %1").Arg(uClipId)), m_uChannels(uChannels)
    {
        for (SourceChunk& chunk : chunks)
            chunk.samples.assign(size_t(uChannels) * SourceChunk::kMaxFrames, 0.0f);
    }

    const String& GetName() const { return m_strName; }
    uint32_t GetChannelCount() const { return m_uChannels; }

private:
    String m_strName;
    uint32_t m_uChannels;
};
} // namespace Travik
