#include "dsp/RadixFourPasses.h"

#include "dsp/RadixFourPassKernels.h"

namespace IPP
{
template <>
RadixFourPasses<float> RadixFourPassesPlain<float>()
{
    return {&Radix2Pass<float>, &Radix4PassRows<float>, &Radix4PassLast<float>};
}

template <>
RadixFourPasses<double> RadixFourPassesPlain<double>()
{
    return {&Radix2Pass<double>, &Radix4PassRows<double>, &Radix4PassLast<double>};
}
} // namespace IPP
