// The same kernels as ResamplerKernelsPlain.cpp, vectorised for AVX2; chosen at run time only
// on processors that have it.
#if defined(__x86_64__) || defined(__i386__)
#pragma GCC target("avx2")
#define RESAMPLER_KERNEL_AVX2
#include "dsp/ResamplerKernels.h"

namespace KvResampler
{
DotProductsFunction DotProductsAvx2()
{
    return &DotProductsKernel;
}

LaneDotProductsFunction LaneDotProductsAvx2()
{
    return &LaneDotProductsKernel;
}
} // namespace KvResampler
#else
#include "dsp/ResamplerKernelTable.h"

namespace KvResampler
{
DotProductsFunction DotProductsAvx2()
{
    return nullptr;
}

LaneDotProductsFunction LaneDotProductsAvx2()
{
    return nullptr;
}
} // namespace KvResampler
#endif
