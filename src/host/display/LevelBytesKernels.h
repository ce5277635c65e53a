#pragma once

// What the loops of LevelBytes (LevelBytesLoops.h) share between its baseline (SSE2) build in
// LevelBytes.cpp and its AVX2 and AVX-512 builds (LevelBytesAvx2.cpp, LevelBytesAvx512.cpp):
// constants, the exact fallbacks and the wide entry points. Include it nowhere else.

#include "host/display/SpectrogramCalculator.h"

#include <cstdint>

namespace UI::LevelBytesKernels
{
using LevelMap = SpectrogramCalculator::LevelMap;

constexpr uint32_t kLevels = SpectrogramCalculator::kLevels;
constexpr float kTop = float(SpectrogramCalculator::kTableSize - 1);
// The most the approximate logarithm differs from float(std::log(double(x))).
constexpr float kApproxLogError = 6e-5f;
// The slack every bound carries: the float roundings of v -+ E + 0.5 near 255.
constexpr float kSlack = 1e-4f;

// ln(1 + t) = t + t^2 (-1/2 + t P(t)): the coefficients of P, highest first.
constexpr float kLogPoly[9] = {7.0376836292e-2f,  -1.1514610310e-1f, 1.1676998740e-1f,
                               -1.2420140846e-1f, 1.4249322787e-1f,  -1.6668057665e-1f,
                               2.0000714765e-1f,  -2.4999993993e-1f, 3.3333331174e-1f};
// ln 2 in two parts, the first exact in few bits.
constexpr float kLn2High = 0.693359375f;
constexpr float kLn2Low = -2.12194440e-4f;

// What a call needs besides its arrays, worked out once by the caller.
struct WeightedMaps
{
    float fScale[kLevels];
    float fOffset[kLevels];
    // Per level the part of the bound without the level: delta |s| + 2^-18 (|o| + 1).
    float fFixed[kLevels];
};

struct IndexMap
{
    float fScale;
    float fOffset;
    // delta |s| + 2^-18 (|o| + 1) + slack.
    float fFixed;
};

// The exact bytes, for the bins the fast loops cannot decide (baseline build).
uint8_t ExactIndex(const LevelMap& map, float fPower);
uint8_t ExactWeighted(const LevelMap* pMaps, const float* const* ppPowers, const float* pWeights, uint32_t j);

// The AVX2 loops over the first n - n % 8 values; they return how many they did (the caller
// does the rest). Null where the build has no AVX2 copy.
using ApproxLogFunction = uint32_t (*)(const float* pIn, float* pOut, uint32_t n);
using IndicesFunction = uint32_t (*)(const LevelMap& map, const IndexMap& fixed, const float* pPowers, uint8_t* pOut,
                                     uint32_t n);
using WeightedSumsFunction = uint32_t (*)(const LevelMap* pMaps, const WeightedMaps& fixed,
                                          const float* const* ppPowers, const float* pWeights, uint8_t* pOut,
                                          uint32_t n);
ApproxLogFunction ApproxLogAvx2();
IndicesFunction IndicesAvx2();
WeightedSumsFunction WeightedSumsAvx2();
// The same sixteen values at a time (n - n % 16) for AVX-512; null where the build has none.
ApproxLogFunction ApproxLogAvx512();
IndicesFunction IndicesAvx512();
WeightedSumsFunction WeightedSumsAvx512();
} // namespace UI::LevelBytesKernels
