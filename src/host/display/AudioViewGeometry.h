#pragma once

#include "host/display/float_range.h"
#include "host/engine/SampleRange.h"

#include <cstdint>

namespace UI
{
// The view of an audio display as its four scales stand, copied whole: the display builds
// it, the updater job keeps a copy, and the calculator applies it to its own scales before
// a pass. A default record holds unset ranges.
struct AudioViewGeometry
{
    int32_t nChannels = 0;                 // the amplitude scale's channel count
    Travik::SampleCount nTotalSamples = 0; // the time scale's total
    Travik::SampleRange visibleSamples;    // the time scale's visible range
    float_range ampRange;                  // full amplitude range
    float_range visibleAmpRange;
    int32_t eFreqScaleMode = 0;   // 0 linear, 1 mel, 2 Bark, 3 logarithmic
    float_range freqRange;        // Hz
    float_range visibleFreqRange; // Hz
    float_range magRange;         // dB; carried along, not applied by the base calculator

    bool operator==(const AudioViewGeometry&) const = default;
};
} // namespace UI
