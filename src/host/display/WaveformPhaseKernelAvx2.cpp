#include "host/display/WaveformPhaseKernels.h"

// The same loop as WaveformPhaseKernelPlain.cpp, for AVX2 (no fused multiply-add); chosen at
// run time only on processors that have it.
#if defined(__x86_64__) || defined(__i386__)
#pragma GCC target("avx2")
#include "host/display/WaveformPhaseKernel.h"

namespace UI::WaveformKernels
{
namespace
{
void SlidingDotProductsAvx2Impl(const float* x, const double* pTaps, uint32_t uTaps, uint32_t n, float* out)
{
    SlidingDotProductsKernel(x, pTaps, uTaps, n, out);
}

void SlidingDotProductsDoubleAvx2Impl(const double* x, const double* pTaps, uint32_t uTaps, uint32_t n, float* out)
{
    SlidingDotProductsKernel(x, pTaps, uTaps, n, out);
}
} // namespace

SlidingDotProductsFunction SlidingDotProductsAvx2()
{
    return &SlidingDotProductsAvx2Impl;
}

SlidingDotProductsDoubleFunction SlidingDotProductsDoubleAvx2()
{
    return &SlidingDotProductsDoubleAvx2Impl;
}
} // namespace UI::WaveformKernels
#else
namespace UI::WaveformKernels
{
SlidingDotProductsFunction SlidingDotProductsAvx2()
{
    return nullptr;
}

SlidingDotProductsDoubleFunction SlidingDotProductsDoubleAvx2()
{
    return nullptr;
}
} // namespace UI::WaveformKernels
#endif
