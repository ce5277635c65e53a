// The same kernels as ResamplerKernelsPlain.cpp, vectorised for AVX2; chosen at run time only
// on processors that have it.
#if defined(__x86_64__) || defined(__i386__)
// The library headers come first, compiled for the baseline: their inline functions are
// shared with the rest of the program.
#include "dsp/ResamplerKernelTable.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__clang__) // clang takes the target as an attribute of every function here
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
#define RESAMPLER_KERNEL_AVX2
#include "dsp/ResamplerKernels.h"
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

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

SpectrumProductsFunction SpectrumProductsAvx2()
{
    return &SpectrumProductsKernel;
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

SpectrumProductsFunction SpectrumProductsAvx2()
{
    return nullptr;
}
} // namespace KvResampler
#endif
