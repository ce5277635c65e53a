/*
 * Creates, frees and runs a noise source whose running state is one integer, so successive
 * Generate calls continue one sequence however the samples are split into blocks.
 */
#include "dsp/NoiseGenerator.h"

#include "dsp/SignalUtil.h"

namespace DSP
{
void NoiseGenerator::Create(NoiseGenerator** ppOut, float fMinimum, float fMaximum, int32_t nSeed)
{
    auto* pGenerator = new NoiseGenerator;
    pGenerator->fMinimum = fMinimum;
    pGenerator->fMaximum = fMaximum;
    pGenerator->nState = nSeed;
    // A range of -1 to 1 gives 2 / 32767, so a draw of 32767 lands on 1.
    pGenerator->fScale = (fMaximum - fMinimum) / 32767.0f;
    *ppOut = pGenerator;
}

void NoiseGenerator::Destroy(NoiseGenerator* pGenerator)
{
    delete pGenerator;
}

void NoiseGenerator::Generate(NoiseGenerator* pGenerator, uint32_t n, float* pOut)
{
    for (uint32_t i = 0; i < n; ++i)
    {
        const float fDraw = static_cast<float>(NextRandom(pGenerator->nState));
        pOut[i] = fDraw * pGenerator->fScale + pGenerator->fMinimum;
    }
}
} // namespace DSP
