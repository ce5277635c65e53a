#pragma once

#include <cmath>
#include <cstdint>

// Roundings shared by the display scales. Pure functions; any thread.
namespace UI::ScaleMath
{
// Rounded half away from zero, saturated to the 64-bit range; NaN gives 0.
inline int64_t RoundToInt64(double x) noexcept
{
    if (std::isnan(x))
        return 0;
    if (x >= 9.2233720368547748e18)
        return INT64_MAX;
    if (x <= -9.2233720368547758e18)
        return INT64_MIN;
    return std::llround(x);
}

// Rounded to the nearest integer with ties to even (49.5 gives 50, -49.5 gives -50).
inline double RoundHalfEven(double x) noexcept
{
    return std::nearbyint(x);
}
} // namespace UI::ScaleMath
