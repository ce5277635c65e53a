#pragma once

#include <cstdint>

// A pixel position; x grows to the right, y downwards. Whether it is window-local, in frame
// or in screen coordinates is said by each operation that takes one.
struct Point
{
    int32_t x = 0;
    int32_t y = 0;

    constexpr Point() noexcept = default;
    constexpr Point(int32_t iX, int32_t iY) noexcept : x(iX), y(iY) {}

    constexpr bool operator==(const Point& other) const noexcept = default;
    constexpr Point operator+(const Point& other) const noexcept { return {x + other.x, y + other.y}; }
    constexpr Point operator-(const Point& other) const noexcept { return {x - other.x, y - other.y}; }
};
