#pragma once

#include <cstdint>

namespace UI
{
// Pixel rows (or columns) first to last, both included; empty when first > last, written
// {1, 0}.
struct PixelRange
{
    int32_t first = 1;
    int32_t last = 0;

    constexpr bool IsEmpty() const noexcept { return first > last; }
    constexpr bool operator==(const PixelRange&) const noexcept = default;
};

// The channel lanes of a vertical axis of iPixels rows: with n channels every lane is
// (iPixels - n + 1) / n rows high (integer division toward zero) and lanes are separated
// by one empty row, so lane k covers rows k * (h + 1) to k * (h + 1) + h - 1; rows that the
// division leaves over at the bottom belong to no lane. A lane >= n (every lane when n is
// 0) is the empty range {1, 0}.
constexpr PixelRange GetChannelLaneRows(uint32_t uLane, uint32_t uChannels, int32_t iPixels) noexcept
{
    if (uLane >= uChannels)
        return PixelRange{};
    const int64_t n = uChannels;
    const int64_t h = (int64_t(iPixels) - n + 1) / n;
    const int64_t first = int64_t(uLane) * (h + 1);
    return PixelRange{int32_t(first), int32_t(first + h - 1)};
}
} // namespace UI
