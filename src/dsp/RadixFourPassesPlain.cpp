/*
 * Supplies the float and double sets of radix-four passes, both built by the shared MakePasses
 * template.
 */
#include "dsp/RadixFourPasses.h"

#include "dsp/RadixFourPassKernels.h"

namespace IPP
{
template <>
RadixFourPasses<float> RadixFourPassesPlain<float>()
{
    return MakePasses<float>();
}

template <>
RadixFourPasses<double> RadixFourPassesPlain<double>()
{
    return MakePasses<double>();
}
} // namespace IPP
