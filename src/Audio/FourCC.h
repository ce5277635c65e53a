#pragma once

#include "Util/ByteLoad.h"

#include <cstdint>

namespace Audio
{
// Four characters as the 32-bit id that the codecs use: the first character in the most
// significant byte, FourCC("data") == 0x64617461. Files hold them first character first.
constexpr uint32_t FourCC(const char (&s)[5])
{
    return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 |
           uint32_t(uint8_t(s[3]));
}

// The id of four bytes as they lie in a file.
inline uint32_t FourCCAt(const uint8_t* p)
{
    return Util::LoadBigEndian32(p);
}
} // namespace Audio
