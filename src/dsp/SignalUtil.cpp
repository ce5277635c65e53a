/*
 * Implements independent numeric helpers that work on the caller's arrays and values and keep
 * nothing between calls; even the random generator's state is held by the caller.
 */
#include "dsp/SignalUtil.h"

#include <cmath>

namespace DSP
{
float OnePoleCoefficient(float fSeconds, float fRate)
{
    // Tested first because the division below would otherwise be by zero.
    if (fSeconds == 0.0f)
        return 1.0f;
    // 0.1 s updated 100 times a second gives an exponent of -0.1 and a coefficient of about 0.095.
    const float fExponent = -1.0f / (fSeconds * fRate);
    return 1.0f - static_cast<float>(std::exp(static_cast<double>(fExponent)));
}

int32_t FindPeakIndex(const float* pValues, int32_t nFirst, int32_t nLast)
{
    int32_t nBest = nFirst;
    for (int32_t i = nFirst + 1; i <= nLast; ++i)
    {
        if (pValues[i] > pValues[nBest])
            nBest = i;
    }
    return nBest;
}

float DotProduct(uint32_t n, const float* pA, const float* pB)
{
    float fSum = 0.0f;
    for (uint32_t i = 0; i < n; ++i)
        fSum = pA[i] * pB[i] + fSum;
    return fSum;
}

void Ramp(uint32_t n, float* pOut, float fStart, float fEnd)
{
    if (n == 0)
        return;
    // A single value would divide 0 by 0 below, so it takes the start value.
    if (n == 1)
    {
        pOut[0] = fStart;
        return;
    }
    const float fLast = static_cast<float>(n) - 1.0f;
    const float fSpan = fEnd - fStart;
    for (uint32_t i = 0; i < n; ++i)
        pOut[i] = (static_cast<float>(i) / fLast) * fSpan + fStart;
}

void Sine(uint32_t n, float* pOut, float fAmplitude, uint32_t nPeriod)
{
    if (n == 0 || nPeriod == 0)
        return;
    const float fPeriod = static_cast<float>(nPeriod);
    for (uint32_t i = 0; i < n; ++i)
    {
        const float fi = static_cast<float>(i);
        const float fAngle = (fi + fi) * 3.1415927f / fPeriod;
        pOut[i] = static_cast<float>(std::sin(static_cast<double>(fAngle))) * fAmplitude;
    }
}

uint32_t WrapIndex(int32_t nIndex, uint32_t nPeriod)
{
    if (nPeriod == 0)
        return 0;
    // The same result as adding the period until the index is non-negative, without a
    // loop whose length depends on the index.
    const int64_t nRemainder = static_cast<int64_t>(nIndex) % static_cast<int64_t>(nPeriod);
    // C++ gives the remainder the sign of the index: -1 with period 5 leaves -1, which becomes 4.
    return static_cast<uint32_t>(nRemainder < 0 ? nRemainder + nPeriod : nRemainder);
}

int32_t NextRandom(int32_t& nState)
{
    // Unsigned arithmetic wraps modulo 2^32, where signed overflow would be undefined; from state
    // 1 the result is 41.
    const uint32_t uState = static_cast<uint32_t>(nState) * 214013u + 2531011u;
    nState = static_cast<int32_t>(uState);
    return static_cast<int32_t>((uState >> 16) & 0x7FFFu);
}
} // namespace DSP
