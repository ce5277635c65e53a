#pragma once

#include <cstdint>

namespace KvResampler
{
// One call's dot products: output j of channel c is the dot product of the uTaps taps of
// row pPhase[j] of pTable with ppHistory[c] from frame pRead[j].
struct DotProductJob
{
    const double* const* ppHistory;
    uint32_t uChannels;
    const double* pTable;
    uint32_t uTaps;
    const uint32_t* pRead;
    const uint32_t* pPhase;
    uint32_t uOutputs;
    double* const* ppOut;
};

using DotProductsFunction = void (*)(const DotProductJob& job);

// The kernels for the baseline instruction set, AVX2 and AVX-512 (null where not built), and
// the fastest one this processor runs; all give the same results.
DotProductsFunction DotProductsPlain();
DotProductsFunction DotProductsAvx2();
DotProductsFunction DotProductsAvx512();
DotProductsFunction DotProductsBest();
} // namespace KvResampler
