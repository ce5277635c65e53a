#include "host/display/WaveformPhaseKernels.h"

#include "host/display/WaveformPhaseKernel.h"

#include "Util/ProcessorFeatures.h"

namespace UI::WaveformKernels
{
void SlidingDotProductsPlain(const float* x, const double* pTaps, uint32_t uTaps, uint32_t n, float* out)
{
    SlidingDotProductsKernel(x, pTaps, uTaps, n, out);
}

void SlidingDotProductsPlain(const double* x, const double* pTaps, uint32_t uTaps, uint32_t n, float* out)
{
    SlidingDotProductsKernel(x, pTaps, uTaps, n, out);
}

void SlidingDotProducts(const float* x, const double* pTaps, uint32_t uTaps, uint32_t n, float* out)
{
    static const SlidingDotProductsFunction fnChosen = [] {
        const SlidingDotProductsFunction fnAvx2 = SlidingDotProductsAvx2();
        return fnAvx2 != nullptr && Util::HasAvx2() ? fnAvx2 : SlidingDotProductsFunction(&SlidingDotProductsPlain);
    }();
    fnChosen(x, pTaps, uTaps, n, out);
}

void SlidingDotProducts(const double* x, const double* pTaps, uint32_t uTaps, uint32_t n, float* out)
{
    static const SlidingDotProductsDoubleFunction fnChosen = [] {
        const SlidingDotProductsDoubleFunction fnAvx2 = SlidingDotProductsDoubleAvx2();
        return fnAvx2 != nullptr && Util::HasAvx2() ? fnAvx2
                                                    : SlidingDotProductsDoubleFunction(&SlidingDotProductsPlain);
    }();
    fnChosen(x, pTaps, uTaps, n, out);
}
} // namespace UI::WaveformKernels
