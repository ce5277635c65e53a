#pragma once

namespace DSP::Drum
{
// A closed range of a setting, both ends included.
template <class T>
struct ValueRange
{
    T min;
    T max;

    // The minimum for a smaller value, the maximum for a larger one, else the value itself
    // (a NaN comes back unchanged).
    constexpr T Clamp(T value) const
    {
        if (value < min)
            return min;
        if (value > max)
            return max;
        return value;
    }

    constexpr bool Contains(T value) const { return !(value < min) && !(value > max); }
};
} // namespace DSP::Drum
