#pragma once

#include <cstdint>

// The window system's rectangle record as the native layer exchanges it: four signed 16-bit
// values in this order, right and bottom exclusive (the first column and row outside).
struct CarbonRect
{
    int16_t top = 0;
    int16_t left = 0;
    int16_t bottom = 0;
    int16_t right = 0;

    constexpr bool operator==(const CarbonRect& other) const noexcept = default;
};
