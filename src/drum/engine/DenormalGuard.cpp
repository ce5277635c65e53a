/*
 * Adds the offsets from two tables built at compile time, picked by buffer parity, so the sample
 * loop needs no sign or wrap test.
 */
#include "drum/engine/DenormalGuard.h"

#include <array>

namespace DSP::Drum
{
namespace
{
using OffsetTable = std::array<float, DenormalGuard::kPeriod + DenormalGuard::kMaxFrames>;

// The table runs 32 entries past one period: counter 255 with 32 frames ends at index 286 of 288.
constexpr OffsetTable BuildOffsets(float fOffset)
{
    OffsetTable table{};
    for (uint32_t n = 0; n < table.size(); ++n)
        table[n] = ((n % DenormalGuard::kPeriod) & 128) != 0 ? -fOffset : fOffset;
    return table;
}

constexpr OffsetTable kEven = BuildOffsets(1e-10f);
constexpr OffsetTable kOdd = BuildOffsets(2e-10f);
} // namespace

const float* DenormalGuard::Offsets(uint32_t uBuffer)
{
    return (uBuffer & 1) != 0 ? kOdd.data() : kEven.data();
}

void DenormalGuard::Apply(float* pBuffer, uint32_t uBuffer, uint8_t uCounter, uint32_t uFrames)
{
    const float* pOffsets = Offsets(uBuffer) + uCounter;
    for (uint32_t k = 0; k < uFrames; ++k)
        pBuffer[k] += pOffsets[k];
}
} // namespace DSP::Drum
