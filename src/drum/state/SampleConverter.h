#pragma once

#include <cstdint>

namespace DSP::Drum
{
class Sample;

// Converts a loaded sample to the rate at which the drum element plays, once, at load time,
// so that voices never convert. UI thread (or any thread that owns the sample).
class SampleConverter
{
public:
    // The longest input block of the conversion, in frames (a shorter sample converts in
    // blocks of its own length, rounded up to 64 frames).
    static constexpr uint32_t kBlockFrames = 8192;

    // Rounds fRate to whole Hz; when that differs from uFileRate, replaces the sample's data
    // by round(fRate x frames / uFileRate) frames converted with a linear-phase filter of
    // quality 0.5, aligned with the input (the converter's delay removed). Nothing changes
    // when the rates agree, when the rounded rate is 0 or when the new length would be 0.
    static void Convert(Sample& sample, uint32_t uFileRate, float fRate);

    // fValue + 0.5 (- 0.5 below zero), clamped at 0, truncated.
    static uint32_t RoundRate(float fValue);
};
} // namespace DSP::Drum
