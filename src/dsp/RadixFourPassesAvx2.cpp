#include "dsp/RadixFourPasses.h"

#include <cstddef>
#include <cstdint>

// The same loops as RadixFourPassesPlain.cpp, vectorised for AVX2; chosen at run time only on
// processors that have it.
#if defined(__x86_64__) || defined(__i386__)
#pragma GCC target("avx2")
#include "dsp/RadixFourPassKernels.h"

namespace IPP
{
template <>
RadixFourPasses<float> RadixFourPassesAvx2<float>()
{
    return MakePasses<float>();
}

template <>
RadixFourPasses<double> RadixFourPassesAvx2<double>()
{
    return MakePasses<double>();
}
} // namespace IPP
#else
namespace IPP
{
template <>
RadixFourPasses<float> RadixFourPassesAvx2<float>()
{
    return {};
}

template <>
RadixFourPasses<double> RadixFourPassesAvx2<double>()
{
    return {};
}
} // namespace IPP
#endif
