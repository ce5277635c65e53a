/*
 * Holds a width and a height, both zero by default, compared member by member; negative values are
 * stored as given.
 */
#pragma once

#include <cstdint>

// An extent in whole pixels.
struct Size
{
    int32_t width = 0;
    int32_t height = 0;

    constexpr Size() noexcept = default;
    constexpr Size(int32_t iWidth, int32_t iHeight) noexcept : width(iWidth), height(iHeight) {}

    constexpr bool operator==(const Size& other) const noexcept = default;
};
