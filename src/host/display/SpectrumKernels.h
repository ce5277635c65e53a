#pragma once

// AVX2 copies of the spectrogram's per-bin loops (SpectrumKernelsAvx2.cpp): each value gets
// the operations of the baseline loop in SpectrogramAnalysis.cpp, in the same order and
// without fused multiply-add, so the results are the same bits. Each does the first n - n % 8
// values (the projection: every bin) and returns how many it did; the caller does the rest. The getters give null where
// the build has no AVX2 copy; callers ask Util::HasAvx2() before they take one.

#include <cstdint>

namespace UI::SpectrumKernels
{
// pOut[b] = float(re^2 + im^2) * fScale of interleaved bins (re, im).
using PowersFunction = uint32_t (*)(const double* pBins, float fScale, float* pOut, uint32_t n);
// pOut[j] = pA[j] * pB[j].
using ProductsFunction = uint32_t (*)(const double* pA, const double* pB, double* pOut, uint32_t n);

// Per bin j the four levels' weights: starting from +0, in term order l < pCount[j] (at most
// 4), v += pBands4[4 (pFirst[j] + l) ...] * pWeights[4 j + l]; v stored at pOut[4 j ...].
using ProjectFunction = uint32_t (*)(const float* pBands4, const uint32_t* pFirst, const uint32_t* pCount,
                                     const float* pWeights, float* pOut, uint32_t n);

PowersFunction PowersOfBinsAvx2();
ProjectFunction ProjectBandsAvx2();
ProductsFunction ProductsAvx2();
} // namespace UI::SpectrumKernels
