#pragma once

#include <cstdint>

// Unsigned integers loaded from and stored into bytes in a stated order, whatever the host's
// own: the one place where the file and stream formats spell out their byte layout (kit
// streams and AIFF big-endian, WAV and the resource archive little-endian).
namespace Util
{
constexpr uint16_t LoadBigEndian16(const uint8_t* p)
{
    return uint16_t(uint16_t(p[0]) << 8 | p[1]);
}

constexpr uint32_t LoadBigEndian32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

constexpr uint16_t LoadLittleEndian16(const uint8_t* p)
{
    return uint16_t(uint16_t(p[1]) << 8 | p[0]);
}

constexpr uint32_t LoadLittleEndian32(const uint8_t* p)
{
    return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | uint32_t(p[0]);
}

constexpr void StoreBigEndian16(uint8_t* p, uint16_t u)
{
    p[0] = uint8_t(u >> 8);
    p[1] = uint8_t(u);
}

constexpr void StoreBigEndian32(uint8_t* p, uint32_t u)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(u >> (24 - 8 * i));
}

constexpr void StoreLittleEndian16(uint8_t* p, uint16_t u)
{
    p[0] = uint8_t(u);
    p[1] = uint8_t(u >> 8);
}

constexpr void StoreLittleEndian32(uint8_t* p, uint32_t u)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(u >> (8 * i));
}
} // namespace Util
