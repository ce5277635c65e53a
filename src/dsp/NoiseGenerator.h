#pragma once

#include <cstdint>

namespace DSP
{
// Uniform noise in [minimum, maximum] from the linear congruential sequence of NextRandom;
// the values depend only on the seed. Belongs to one owner and is used on its thread.
struct NoiseGenerator
{
    float fMinimum = 0.0f;
    float fMaximum = 0.0f;
    int32_t nState = 0;
    float fScale = 0.0f; // (maximum - minimum) / 32767

    // Allocates a generator and stores its address in *ppOut.
    static void Create(NoiseGenerator** ppOut, float fMinimum, float fMaximum, int32_t nSeed);
    // Frees a generator from Create; null is ignored.
    static void Destroy(NoiseGenerator* pGenerator);
    // Writes the next n values of the sequence.
    static void Generate(NoiseGenerator* pGenerator, uint32_t n, float* pOut);
};
} // namespace DSP
