#pragma once

#include <cstdint>

namespace UI::WaveformKernels
{
// out[o] = float(sum over j < uTaps of double(x[o + j]) * pTaps[j]) for o < n, summed in tap
// order from 0.0 exactly as WaveformInterpolator::Interpolate sums one position; on AVX2
// processors four outputs per vector. Any thread.
void SlidingDotProducts(const float* x, const double* pTaps, uint32_t uTaps, uint32_t n, float* out);

// The two builds, for the tests that compare them.
void SlidingDotProductsPlain(const float* x, const double* pTaps, uint32_t uTaps, uint32_t n, float* out);
// Null where the build has no AVX2 copy.
using SlidingDotProductsFunction = void (*)(const float*, const double*, uint32_t, uint32_t, float*);
SlidingDotProductsFunction SlidingDotProductsAvx2();
} // namespace UI::WaveformKernels
