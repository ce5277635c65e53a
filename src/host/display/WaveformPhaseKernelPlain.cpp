#include "host/display/WaveformPhaseKernels.h"

#include "host/display/WaveformPhaseKernel.h"

namespace UI::WaveformKernels
{
void SlidingDotProductsPlain(const float* x, const double* pTaps, uint32_t uTaps, uint32_t n, float* out)
{
    SlidingDotProductsKernel(x, pTaps, uTaps, n, out);
}

void SlidingDotProducts(const float* x, const double* pTaps, uint32_t uTaps, uint32_t n, float* out)
{
    static const SlidingDotProductsFunction fnChosen = [] {
        const SlidingDotProductsFunction fnAvx2 = SlidingDotProductsAvx2();
#if defined(__x86_64__) || defined(__i386__)
        if (fnAvx2 != nullptr && __builtin_cpu_supports("avx2"))
            return fnAvx2;
#endif
        return &SlidingDotProductsPlain;
    }();
    fnChosen(x, pTaps, uTaps, n, out);
}
} // namespace UI::WaveformKernels
