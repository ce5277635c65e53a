#include "Audio/SampleConvert.h"

#include <algorithm>
#include <cmath>

namespace Audio
{
void DoubleToInt32(size_t n, const double* pSrc, int32_t* pDst)
{
    for (size_t i = 0; i < n; ++i)
    {
        const double x = pSrc[i];
        pDst[i] = std::isnan(x) ? 0 : int32_t(std::clamp(std::trunc(x * 2147483648.0), -2147483648.0, 2147483647.0));
    }
}

void Unpack24ToFloat(size_t n, const uint8_t* pSrc, float* pDst, bool bBigEndian)
{
    const float fScale = 1.0f / 8388608.0f; // 2^-23, exact
    const int iHi = bBigEndian ? 0 : 2;
    const int iLo = bBigEndian ? 2 : 0;
    for (size_t i = 0; i < n; ++i, pSrc += 3)
    {
        // Sign-extend through the top byte; at most 24 bits, exact in single precision.
        const int32_t v = int32_t(uint32_t(pSrc[iHi]) << 24 | uint32_t(pSrc[1]) << 16 | uint32_t(pSrc[iLo]) << 8) >> 8;
        pDst[i] = float(v) * fScale;
    }
}

void Pack24FromFloat(size_t n, const float* pSrc, uint8_t* pDst, double dScale, bool bBigEndian)
{
    const float fLimit = 1.1f;
    for (size_t i = 0; i < n; ++i, pDst += 3)
    {
        const float x = pSrc[i];
        int32_t v = 0;
        if (!std::isnan(x))
        {
            const float xl = std::clamp(x, -fLimit, fLimit);
            double y = double(xl) * dScale;
            y = (xl >= 0.0f) ? y + 0.5 : y - 0.5;
            v = int32_t(std::clamp(std::trunc(y), -8388608.0, 8388607.0));
        }
        const uint32_t u = uint32_t(v);
        pDst[bBigEndian ? 2 : 0] = uint8_t(u);
        pDst[1] = uint8_t(u >> 8);
        pDst[bBigEndian ? 0 : 2] = uint8_t(u >> 16);
    }
}

void ReverseSampleBytes(size_t n, uint32_t uBytes, uint8_t* pData)
{
    if (uBytes < 2)
        return;
    for (size_t i = 0; i < n; ++i, pData += uBytes)
        std::reverse(pData, pData + uBytes);
}

void DeinterleaveInt16(uint32_t uChannels, size_t nFrames, const int16_t* pSrc, int16_t* const* ppDst)
{
    for (uint32_t c = 0; c < uChannels; ++c)
        for (size_t i = 0; i < nFrames; ++i)
            ppDst[c][i] = pSrc[i * uChannels + c];
}

} // namespace Audio
