#pragma once

#include "dsp/ResamplerParams.h"

#include <cstdint>
#include <vector>

// The prototype low-pass filter of the sample-rate converter.
namespace KvResampler
{
// Overwrites the filter (its size on entry, even, is the design length) with a
// Kaiser-windowed sinc whose cutoff is bandwidth / (2 max(P, D)) of the design rate, made
// minimum-phase (and returned reversed, as the converter applies filters time-reversed) when
// the phase is below 1, blended back toward linear phase in the pass band when it lies
// strictly between 0 and 1 (which lengthens it to GetBlendLength), and scaled so that the
// coefficients sum to P. uMultiple is the granularity of a blended length.
void DesignFilter(std::vector<double>& filter, const ResamplerParams& params, uint32_t uPhases, float fDown,
                  uint32_t uMultiple);

// The length of a blended design: n unless 0 < phase < 1, else a multiple of uMultiple near
// n (2 sqrt(phase) + 2).
uint32_t GetBlendLength(uint32_t n, const ResamplerParams& params, uint32_t uMultiple);
} // namespace KvResampler
