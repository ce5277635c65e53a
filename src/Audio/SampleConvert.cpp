#include "Audio/SampleConvert.h"

#include <algorithm>
#include <cmath>

namespace Audio
{
void UInt8ToFloat(size_t n, const uint8_t* pSrc, float* pDst)
{
    const float fScale = 1.0f / 128.0f;
    for (size_t i = 0; i < n; ++i)
        pDst[i] = (float(pSrc[i]) - 128.0f) * fScale;
}

void Int16ToFloat(size_t n, const int16_t* pSrc, float* pDst)
{
    const float fScale = 1.0f / float(1 << 15);
    for (size_t i = 0; i < n; ++i)
        pDst[i] = float(pSrc[i]) * fScale;
}

void Int16ToDouble(size_t n, const int16_t* pSrc, double* pDst)
{
    const double dScale = 1.0 / double(1 << 15);
    for (size_t i = 0; i < n; ++i)
        pDst[i] = double(pSrc[i]) * dScale;
}

void Int32ToFloat(size_t n, const int32_t* pSrc, float* pDst)
{
    const float fScale = float(std::ldexp(1.0, -31));
    for (size_t i = 0; i < n; ++i)
        pDst[i] = float(pSrc[i]) * fScale;
}

void Int32ToDouble(size_t n, const int32_t* pSrc, double* pDst)
{
    const double dScale = std::ldexp(1.0, -31);
    for (size_t i = 0; i < n; ++i)
        pDst[i] = double(pSrc[i]) * dScale;
}

void FloatToDouble(size_t n, const float* pSrc, double* pDst)
{
    for (size_t i = 0; i < n; ++i)
        pDst[i] = double(pSrc[i]);
}

void DoubleToFloat(size_t n, const double* pSrc, float* pDst)
{
    for (size_t i = 0; i < n; ++i)
        pDst[i] = float(pSrc[i]);
}

void FloatToInt16(size_t n, const float* pSrc, int16_t* pDst, bool bRound)
{
    const float fScale = 32768.0f;
    for (size_t i = 0; i < n; ++i)
    {
        const float x = pSrc[i];
        if (std::isnan(x))
        {
            pDst[i] = 0;
            continue;
        }
        float p = fScale * x;
        if (bRound)
            p = (x >= 0.0f) ? p + 0.5f : p - 0.5f;
        // Limit before truncating: a float beyond the int range has no defined conversion.
        pDst[i] = int16_t(std::clamp(std::trunc(p), -32768.0f, 32767.0f));
    }
}

void FloatToInt32(size_t n, const float* pSrc, int32_t* pDst, bool bRound)
{
    const float fScale = 2147483648.0f;
    for (size_t i = 0; i < n; ++i)
    {
        const float x = pSrc[i];
        if (std::isnan(x))
            pDst[i] = 0;
        else if (x >= 1.0f)
            pDst[i] = 2147483647;
        else if (x <= -1.0f)
            pDst[i] = -2147483647 - 1;
        else
        {
            float p = fScale * x;
            if (bRound)
                p = (p >= 0.0f) ? p + 0.5f : p - 0.5f;
            // |p| < 2^31 here, and adding 0.5 cannot reach 2^31 in single precision
            // except by rounding up to it; limit in double to stay defined.
            pDst[i] = int32_t(std::clamp(double(std::trunc(p)), -2147483648.0, 2147483647.0));
        }
    }
}

void DoubleToInt32(size_t n, const double* pSrc, int32_t* pDst)
{
    for (size_t i = 0; i < n; ++i)
    {
        const double x = pSrc[i];
        pDst[i] = std::isnan(x) ? 0
                                : int32_t(std::clamp(std::trunc(x * 2147483648.0), -2147483648.0,
                                                     2147483647.0));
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
        const int32_t v = int32_t(uint32_t(pSrc[iHi]) << 24 | uint32_t(pSrc[1]) << 16 |
                                  uint32_t(pSrc[iLo]) << 8) >> 8;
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

void InterleaveFloat(uint32_t uChannels, size_t nFrames, const float* const* ppSrc, float* pDst)
{
    for (uint32_t c = 0; c < uChannels; ++c)
        for (size_t i = 0; i < nFrames; ++i)
            pDst[i * uChannels + c] = ppSrc[c][i];
}

void DeinterleaveFloat(uint32_t uChannels, size_t nFrames, const float* pSrc, float* const* ppDst)
{
    for (uint32_t c = 0; c < uChannels; ++c)
        for (size_t i = 0; i < nFrames; ++i)
            ppDst[c][i] = pSrc[i * uChannels + c];
}

void DeinterleaveInt16(uint32_t uChannels, size_t nFrames, const int16_t* pSrc, int16_t* const* ppDst)
{
    for (uint32_t c = 0; c < uChannels; ++c)
        for (size_t i = 0; i < nFrames; ++i)
            ppDst[c][i] = pSrc[i * uChannels + c];
}

void InterleaveDouble(uint32_t uChannels, size_t nFrames, const double* const* ppSrc, double* pDst)
{
    for (uint32_t c = 0; c < uChannels; ++c)
        for (size_t i = 0; i < nFrames; ++i)
            pDst[i * uChannels + c] = ppSrc[c][i];
}
} // namespace Audio
