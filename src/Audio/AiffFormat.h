#pragma once

#include "Audio/FourCC.h"

#include <cstdint>

// The facts of an AIFF or AIFF-C file that every reader and writer shares.
namespace Audio::Aiff
{
// The common chunk's fields before an AIFF-C compression type: channels (2), frames (4),
// sample size in bits (2), the 80-bit rate (10).
inline constexpr uint32_t kCommonBytes = 18;
// The sound data chunk's offset and block-size fields, which come before its samples.
inline constexpr uint32_t kSoundFieldBytes = 8;

// What an AIFF-C compression type holds: "NONE" integer samples, "fl32" or "FL32" 32-bit
// float samples (whatever sample size the common chunk gives); any other is not read.
enum class Compression
{
    Integer,
    Float32,
    Unsupported,
};

constexpr Compression CompressionOf(uint32_t uType)
{
    if (uType == FourCC("NONE"))
        return Compression::Integer;
    if (uType == FourCC("fl32") || uType == FourCC("FL32"))
        return Compression::Float32;
    return Compression::Unsupported;
}
} // namespace Audio::Aiff
