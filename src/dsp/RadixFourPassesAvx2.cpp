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
    return {&Radix2Pass<float>, &Radix4PassRows<float>, &Radix4PassLast<float>};
}

template <>
RadixFourPasses<double> RadixFourPassesAvx2<double>()
{
    return {&Radix2Pass<double>, &Radix4PassRows<double>, &Radix4PassLast<double>};
}
} // namespace IPP
#else
namespace IPP
{
template <>
RadixFourPasses<float> RadixFourPassesAvx2<float>()
{
    return {nullptr, nullptr, nullptr};
}

template <>
RadixFourPasses<double> RadixFourPassesAvx2<double>()
{
    return {nullptr, nullptr, nullptr};
}
} // namespace IPP
#endif
