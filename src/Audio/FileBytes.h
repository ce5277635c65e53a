#pragma once

#include "Util/ByteLoad.h"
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
    return bBigEndian ? Util::LoadBigEndian16(b) : Util::LoadLittleEndian16(b);
}

inline uint32_t ReadU32(Util::File& file, bool bBigEndian)
{
    uint8_t b[4];
    file.Read(b, 4);
    return bBigEndian ? Util::LoadBigEndian32(b) : Util::LoadLittleEndian32(b);
}

inline void WriteU16(Util::File& file, uint16_t u, bool bBigEndian)
{
    uint8_t b[2];
    if (bBigEndian)
        Util::StoreBigEndian16(b, u);
    else
        Util::StoreLittleEndian16(b, u);
    file.Write(b, 2);
}

inline void WriteU32(Util::File& file, uint32_t u, bool bBigEndian)
{
    uint8_t b[4];
    if (bBigEndian)
        Util::StoreBigEndian32(b, u);
    else
        Util::StoreLittleEndian32(b, u);
    file.Write(b, 4);
}

// Chunk ids are written first character first in either byte order.
inline void WriteFourCC(Util::File& file, uint32_t uID)
{
    WriteU32(file, uID, true);
}
} // namespace Audio
