#pragma once

// Two single-precision ends of a range of amplitudes, frequencies in Hz or levels in dB:
// lo shown at the bottom (or low-frequency) edge, hi at the top. {1, 0} is the unset
// value that scales and calculators start with. Equality is element by element, so a NaN
// on either side never compares equal.
struct float_range
{
    float lo = 1.0f;
    float hi = 0.0f;

    constexpr float_range() noexcept = default;
    constexpr float_range(float fLo, float fHi) noexcept : lo(fLo), hi(fHi) {}

    constexpr bool IsEmpty() const noexcept { return lo > hi; }
    // An ordered range (lo <= hi) less than fWidth wide; an inverted range never is.
    constexpr bool IsNarrowerThan(float fWidth) const noexcept { return lo <= hi && hi - lo < fWidth; }
    constexpr bool operator==(const float_range&) const noexcept = default;
};
