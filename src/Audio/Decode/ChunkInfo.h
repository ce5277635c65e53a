#pragma once

#include <cstdint>

namespace Audio::Decode
{
// One entry of a decoder's list of the file's other chunks.
struct ChunkInfo
{
    uint32_t uID = 0;        // four characters, the first in the most significant byte
    uint32_t uOffset = 0;    // file offset of the first body byte
    uint32_t uSize = 0;      // body size
    bool bAfterData = false; // the sample data chunk came earlier in the file
};
} // namespace Audio::Decode
