// The same kernels as ResamplerKernelsPlain.cpp, vectorised for AVX-512; chosen at run time only
// on processors that have it.
#if defined(__x86_64__) || defined(__i386__)
#pragma GCC target("avx512f")
#define RESAMPLER_KERNEL_WIDE
#include "dsp/ResamplerKernels.h"

namespace KvResampler
{
DotProductsFunction DotProductsAvx512()
{
    return &DotProductsKernel;
}

LaneDotProductsFunction LaneDotProductsAvx512()
{
    return &LaneDotProductsKernel;
}
} // namespace KvResampler
#else
#include "dsp/ResamplerKernelTable.h"

namespace KvResampler
{
DotProductsFunction DotProductsAvx512()
{
    return nullptr;
}

LaneDotProductsFunction LaneDotProductsAvx512()
{
    return nullptr;
}
} // namespace KvResampler
#endif
