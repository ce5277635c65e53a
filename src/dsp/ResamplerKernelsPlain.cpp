/*
 * Compiles the kernels for the baseline instruction set and picks, for each kind of kernel, the
 * widest version that is both built and supported by the processor. The plain kernels are the
 * fallback, so the selection does not end in null.
 */
#include "dsp/ResamplerKernels.h"

#include "Util/ProcessorFeatures.h"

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
// The widest of the kernels that may run here (Util/ProcessorFeatures.h).
template <typename Function>
Function Best(Function pAvx512, Function pAvx2, Function pPlain)
{
    // Off x86 the AVX getters return null, and the null test then skips the processor query.
    if (pAvx512 != nullptr && Util::HasAvx512())
        return pAvx512;
    if (pAvx2 != nullptr && Util::HasAvx2())
        return pAvx2;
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
