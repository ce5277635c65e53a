#include "dsp/VecConvert.h"

#include "dsp/Math.h"

#include <cmath>
#include <limits>

namespace DSP::Vec
{
namespace
{
// Truncates toward zero, with NaN giving 0 and values beyond the 32-bit range saturating:
// a plain cast would be undefined for both.
int32_t TruncateToInt32(float p)
{
    if (std::isnan(p))
        return 0;
    if (p >= 2147483648.0f)
        return std::numeric_limits<int32_t>::max();
    if (p < -2147483648.0f)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(p);
}

int32_t TruncateToInt32(double p)
{
    if (std::isnan(p))
        return 0;
    if (p >= 2147483648.0)
        return std::numeric_limits<int32_t>::max();
    if (p <= -2147483649.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(p);
}
// Fixed-point to floating point: each value times 2^-nFracBits, the scale formed in T.
template <typename T>
void ScaleInt16(uint32_t n, const int16_t* pSrc, T* pDst, int32_t nFracBits)
{
    if (n == 0)
        return;
    const T s = T(1) / std::ldexp(T(1), nFracBits);
    for (uint32_t i = 0; i < n; ++i)
        pDst[i] = static_cast<T>(pSrc[i]) * s;
}

// The same for 32-bit values, whose scale comes from the double power of two; with no
// fraction bits the values are only converted.
template <typename T>
void ScaleInt32(uint32_t n, const int32_t* pSrc, T* pDst, int32_t nFracBits)
{
    if (n == 0)
        return;
    if (nFracBits == 0)
    {
        for (uint32_t i = 0; i < n; ++i)
            pDst[i] = static_cast<T>(pSrc[i]);
        return;
    }
    const T s = static_cast<T>(Math::Pow(2.0, -nFracBits));
    for (uint32_t i = 0; i < n; ++i)
        pDst[i] = static_cast<T>(pSrc[i]) * s;
}
} // namespace

void ConvertUInt8ToFloat(uint32_t n, const uint8_t* pSrc, float* pDst)
{
    for (uint32_t i = 0; i < n; ++i)
        pDst[i] = static_cast<float>(pSrc[i]);
}

void ConvertInt16ToFloat(uint32_t n, const int16_t* pSrc, float* pDst, int32_t nFracBits)
{
    ScaleInt16(n, pSrc, pDst, nFracBits);
}

void ConvertInt16ToDouble(uint32_t n, const int16_t* pSrc, double* pDst, int32_t nFracBits)
{
    ScaleInt16(n, pSrc, pDst, nFracBits);
}

void ConvertInt32ToFloat(uint32_t n, const int32_t* pSrc, float* pDst, int32_t nFracBits)
{
    ScaleInt32(n, pSrc, pDst, nFracBits);
}

void ConvertInt32ToDouble(uint32_t n, const int32_t* pSrc, double* pDst, int32_t nFracBits)
{
    ScaleInt32(n, pSrc, pDst, nFracBits);
}

void ConvertFloatToDouble(uint32_t n, const float* pSrc, double* pDst)
{
    for (uint32_t i = 0; i < n; ++i)
        pDst[i] = pSrc[i];
}

void ConvertDoubleToFloat(uint32_t n, const double* pSrc, float* pDst)
{
    for (uint32_t i = 0; i < n; ++i)
        pDst[i] = static_cast<float>(pSrc[i]);
}

void ConvertFloatToInt16(uint32_t n, const float* pSrc, int16_t* pDst, int8_t nExponent, bool bRound)
{
    if (n == 0)
        return;
    const float s = std::ldexp(1.0f, -nExponent);
    const float fHalf = bRound ? 0.5f : 0.0f;
    for (size_t i = 0; i < n; ++i)
    {
        const float x = pSrc[i];
        float p = s * x;
        if (bRound)
            p = (x < 0.0f) ? p - fHalf : p + fHalf;
        // Saturating before the truncation gives the same result as truncating first and
        // keeps the cast defined; a NaN sample becomes silence. Written as selects so that
        // the loop vectorises.
        p = (p >= 32767.0f) ? 32767.0f : p;
        p = (p <= -32768.0f) ? -32768.0f : p;
        p = (p != p) ? 0.0f : p;
        pDst[i] = static_cast<int16_t>(static_cast<int32_t>(p));
    }
}

void ConvertFloatToInt32(uint32_t n, const float* pSrc, int32_t* pDst, int32_t nExponent, bool bRound)
{
    if (n == 0)
        return;
    if (nExponent == 0)
    {
        for (uint32_t i = 0; i < n; ++i)
        {
            float p = pSrc[i];
            if (bRound)
                p = (p < 0.0f) ? p - 0.5f : p + 0.5f;
            pDst[i] = TruncateToInt32(p);
        }
        return;
    }

    const float s = static_cast<float>(Math::Pow(2.0, -nExponent));
    const double fHalf = bRound ? 0.5 : 0.0;
    const int32_t hi = TruncateToInt32(static_cast<double>(s) + fHalf);
    const int32_t lo = TruncateToInt32(-static_cast<double>(s) - fHalf);
    for (uint32_t i = 0; i < n; ++i)
    {
        const float x = pSrc[i];
        if (std::isnan(x))
        {
            pDst[i] = 0;
        }
        else if (x >= 1.0f)
        {
            pDst[i] = hi;
        }
        else if (x <= -1.0f)
        {
            pDst[i] = lo;
        }
        else
        {
            float p = s * x;
            if (bRound)
                p = (p < 0.0f) ? p - 0.5f : p + 0.5f;
            pDst[i] = TruncateToInt32(p);
        }
    }
}
} // namespace DSP::Vec
