#pragma once

#include <cstdint>

namespace DSP::Drum
{
// The tiny offset added to silent signals so that recursive filters never fall into
// denormal numbers: +b for 128 samples, then -b for 128, and so on, where b is 1e-10 on
// even-numbered buffers and 2e-10 on odd ones. A counter (mod 256) says where the pattern
// stands; Offsets(i) + counter gives the offsets of the next 32 samples.
class DenormalGuard
{
public:
    static constexpr uint32_t kPeriod = 256;
    static constexpr uint32_t kMaxFrames = 32;

    static const float* Offsets(uint32_t uBuffer);
    // Adds the offsets to uFrames samples (at most 32) starting at the counter.
    static void Apply(float* pBuffer, uint32_t uBuffer, uint8_t uCounter, uint32_t uFrames);
};
} // namespace DSP::Drum
