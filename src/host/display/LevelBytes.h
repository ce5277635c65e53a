#pragma once

#include "host/display/SpectrogramCalculator.h"

#include <cstdint>

namespace UI
{
// The colour-table bytes of spectrogram levels, the same bytes as LevelMap::Index and the
// weighted level sums give, four bins at a time and mostly without std::log.
//
// A byte depends on the level v = float(log P) * scale + offset only through rounding v to
// the nearest integer within [0, 254]. The levels are first taken from an approximate
// logarithm (ApproxLog, within kApproxLogError of float(std::log(double(P))) for every
// positive normal float, as the tests check) together with a bound on how far that can move
// v, float roundings included. Where v is further than the bound from every point where the
// byte changes (the half-integers), that byte is the exact one; the other bins (a few in a
// thousand), and powers that are subnormal or infinite, are computed exactly with std::log.
//
// Processors with AVX2 or AVX-512 take eight or sixteen bins at a time with the same
// operations per value, so the bytes do not depend on the processor.
//
// Any thread.
class LevelBytes
{
public:
    using LevelMap = SpectrogramCalculator::LevelMap;

    // The widest loops a call may take where the processor has them (Widest, the default:
    // AVX-512, else AVX2, else the baseline). For the tests that compare them.
    enum class Kernels
    {
        Baseline,
        Avx2,
        Widest
    };
    static void LimitKernels(Kernels widest);

    // The most ApproxLog differs from float(std::log(double(x))), x a positive normal float.
    static constexpr float kApproxLogError = 6e-5f;
    // ln x of n positive normal floats, within kApproxLogError (other values: unspecified).
    static void ApproxLog(const float* pIn, float* pOut, uint32_t n);

    // pOut[j] = map.Index(pPowers[j]).
    static void Indices(const LevelMap& map, const float* pPowers, uint8_t* pOut, uint32_t n);

    // The bytes of the adaptively sparse analysis: per bin j, starting from +0 and in level
    // order, v += pWeights[4 j + m] * maps[m].Level(ppPowers[m][j]) for each level m whose
    // power is positive; then 0 when v is not >= 0, else v rounded within [0, 254].
    static void WeightedSums(const LevelMap* pMaps, const float* const* ppPowers, const float* pWeights, uint8_t* pOut,
                             uint32_t n);
};
} // namespace UI
