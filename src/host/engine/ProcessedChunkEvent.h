#pragma once

#include <cstdint>

namespace Travik
{
// The render started to use a chunk of a clip's processed audio in this block.
struct ProcessedChunkEvent
{
    bool bValid = false;       // true when written
    uint64_t uFrameOffset = 0; // frame in the block of the chunk's first frame used
    uint32_t uSequence = 0;    // the chunk's sequence number
};
} // namespace Travik
