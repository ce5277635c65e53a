#pragma once

#include <cstdint>

namespace Audio
{
// The sample rates the system accepts from a file or from a host, in Hz (both included).
// Rate conversion and the engine size their filters and buffers from the rate, and the
// standalone engine runs at an opened file's rate: a rate far outside what audio files use
// would cost gigabytes and minutes for a file of a few bytes (a kit's samples converted
// to 1 Hz). The top is the fastest rate interfaces run at (768 kHz, and 705.6 kHz).
constexpr uint32_t kMinSampleRate = 1000;
constexpr uint32_t kMaxSampleRate = 768000;

constexpr bool IsUsableSampleRate(uint32_t uRate)
{
    return uRate >= kMinSampleRate && uRate <= kMaxSampleRate;
}

// The same for a rate a host hands over as a number with a fraction; NaN is not usable.
constexpr bool IsUsableHostRate(double dRate)
{
    return dRate >= kMinSampleRate && dRate <= kMaxSampleRate;
}
} // namespace Audio
