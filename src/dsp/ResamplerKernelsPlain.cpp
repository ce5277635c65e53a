#include "dsp/ResamplerKernels.h"

namespace KvResampler
{
DotProductsFunction DotProductsPlain()
{
    return &DotProductsKernel;
}

LaneDotProductsFunction LaneDotProductsPlain()
{
    return &LaneDotProductsKernel;
}

SpectrumProductsFunction SpectrumProductsPlain()
{
    return &SpectrumProductsKernel;
}

namespace
{
// The widest of the kernels this processor runs.
template <typename Function>
Function Best(Function pAvx512, Function pAvx2, Function pPlain)
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    if (pAvx512 != nullptr && __builtin_cpu_supports("avx512f"))
        return pAvx512;
    if (pAvx2 != nullptr && __builtin_cpu_supports("avx2"))
        return pAvx2;
#endif
    return pPlain;
}
} // namespace

DotProductsFunction DotProductsBest()
{
    return Best(DotProductsAvx512(), DotProductsAvx2(), DotProductsPlain());
}

LaneDotProductsFunction LaneDotProductsBest()
{
    return Best(LaneDotProductsAvx512(), LaneDotProductsAvx2(), LaneDotProductsPlain());
}

SpectrumProductsFunction SpectrumProductsBest()
{
    return Best(SpectrumProductsAvx512(), SpectrumProductsAvx2(), SpectrumProductsPlain());
}
} // namespace KvResampler
