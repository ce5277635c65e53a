#pragma once

namespace DSP::Drum
{
// A closed range of a setting, both ends included, and the value that stands for one that
// is not a number (by default the minimum).
template <class T>
struct ValueRange
{
    T min;
    T max;
    T fallback = min;

    // The minimum for a smaller value, the maximum for a larger one, the fallback for a NaN
    // (which outside input may carry and which would spread through every later sample),
    // else the value itself.
    constexpr T Clamp(T value) const
    {
        if (value != value)
            return fallback;
        if (value < min)
            return min;
        if (value > max)
            return max;
        return value;
    }

    constexpr bool Contains(T value) const { return !(value < min) && !(value > max); }
};
} // namespace DSP::Drum
