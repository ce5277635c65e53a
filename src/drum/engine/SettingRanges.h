#pragma once

#include "drum/engine/DrumLimits.h"

#include <cstdint>

// The value ranges of the drum's settings, written once: the engine limits what it is sent to
// them, and the drum state, the drum editor and the plug-in glue read them from here (through
// drum/state/DrumConstants.h).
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

// Beats per minute.
inline constexpr ValueRange<double> TempoRange{20.0, 240.0, 120.0};
// Channel pan, left to right.
inline constexpr ValueRange<float> PanRange{-1.0f, 1.0f, 0.0f};
// Channel volume (gain).
inline constexpr ValueRange<float> VolumeRange{0.0f, 1.0f, 0.0f};
// The document's current pattern.
inline constexpr ValueRange<uint32_t> PatternRange{0, Limits::kLastPattern};
// Index of the swing clock map.
inline constexpr ValueRange<int32_t> SwingRange{0, 26};
// Channel high-pass and low-pass cut-offs in Hz.
inline constexpr ValueRange<float> HighpassRange{20.0f, 13000.0f};
inline constexpr ValueRange<float> LowpassRange{30.0f, 19000.0f, 19000.0f};
// Channel decay; the maximum means no decay.
inline constexpr ValueRange<float> DecayRange{0.0f, 1.0f, 1.0f};
// Channel pitch in cents.
inline constexpr ValueRange<int32_t> PitchRange{-2400, 2400};
} // namespace DSP::Drum
