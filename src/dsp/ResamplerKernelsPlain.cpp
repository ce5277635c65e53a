#include "dsp/ResamplerKernels.h"

namespace KvResampler
{
DotProductsFunction DotProductsPlain()
{
    return &DotProductsKernel;
}

DotProductsFunction DotProductsBest()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f"))
    {
        const DotProductsFunction pAvx512 = DotProductsAvx512();
        if (pAvx512 != nullptr)
            return pAvx512;
    }
    if (__builtin_cpu_supports("avx2"))
    {
        const DotProductsFunction pAvx2 = DotProductsAvx2();
        if (pAvx2 != nullptr)
            return pAvx2;
    }
#endif
    return DotProductsPlain();
}
} // namespace KvResampler
