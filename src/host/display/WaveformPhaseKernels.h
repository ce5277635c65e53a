#pragma once

#include <cstdint>

namespace UI::WaveformKernels
{
// out[o] = float(sum over j < uTaps of double(x[o + j]) * pTaps[j]) for o < n, summed in tap
// order from 0.0 exactly as WaveformInterpolator::Interpolate sums one position; on AVX2
// processors four outputs per vector. Any thread.
void SlidingDotProducts(const float* x, const double* pTaps, uint32_t uTaps, uint32_t n, float* out);

// The same sums of samples already converted to double: the same outputs bit for bit, without
// a conversion per tap.
void SlidingDotProducts(const double* x, const double* pTaps, uint32_t uTaps, uint32_t n, float* out);

// The two builds, for the tests that compare them.
void SlidingDotProductsPlain(const float* x, const double* pTaps, uint32_t uTaps, uint32_t n, float* out);
// Null where the build has no AVX2 copy.
using SlidingDotProductsFunction = void (*)(const float*, const double*, uint32_t, uint32_t, float*);
SlidingDotProductsFunction SlidingDotProductsAvx2();
void SlidingDotProductsPlain(const double* x, const double* pTaps, uint32_t uTaps, uint32_t n, float* out);
using SlidingDotProductsDoubleFunction = void (*)(const double*, const double*, uint32_t, uint32_t, float*);
SlidingDotProductsDoubleFunction SlidingDotProductsDoubleAvx2();
} // namespace UI::WaveformKernels
