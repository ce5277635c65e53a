#pragma once

#include "Util/File.h"

#include <cstdint>

// 16- and 32-bit header fields read from and written to a file in a stated byte order
// (WAV little-endian, AIFF big-endian), whatever the host's order.
namespace Audio
{
inline uint16_t ReadU16(Util::File& file, bool bBigEndian)
{
    uint8_t b[2];
    file.Read(b, 2);
    return bBigEndian ? uint16_t(b[0] << 8 | b[1]) : uint16_t(b[1] << 8 | b[0]);
}

inline uint32_t ReadU32(Util::File& file, bool bBigEndian)
{
    uint8_t b[4];
    file.Read(b, 4);
    return bBigEndian ? (uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3])
                      : (uint32_t(b[3]) << 24 | uint32_t(b[2]) << 16 | uint32_t(b[1]) << 8 | b[0]);
}

inline void WriteU16(Util::File& file, uint16_t u, bool bBigEndian)
{
    const uint8_t b[2] = {uint8_t(bBigEndian ? u >> 8 : u), uint8_t(bBigEndian ? u : u >> 8)};
    file.Write(b, 2);
}

inline void WriteU32(Util::File& file, uint32_t u, bool bBigEndian)
{
    uint8_t b[4];
    for (int i = 0; i < 4; ++i)
        b[i] = uint8_t(u >> (bBigEndian ? 24 - 8 * i : 8 * i));
    file.Write(b, 4);
}

// Chunk ids are written first character first in either byte order.
inline void WriteFourCC(Util::File& file, uint32_t uID)
{
    WriteU32(file, uID, true);
}
} // namespace Audio
