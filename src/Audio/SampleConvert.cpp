/*
 * Converts audio samples between the packed forms files hold and the arrays the codecs work on.
 * The functions keep no state: each takes a count and caller-owned buffers, which must already be
 * large enough, since no length is checked. Conversions from floating point saturate and turn NaN
 * into 0 before the integer cast, because casting an out-of-range value or NaN is undefined.
 * 16-bit interleaving has a four-lane path for stereo and a scalar path for the rest, and both
 * must give identical samples.
 */
#include "Audio/SampleConvert.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Audio
{
void DoubleToInt32(size_t n, const double* pSrc, int32_t* pDst)
{
    for (size_t i = 0; i < n; ++i)
    {
        const double x = pSrc[i];
        // NaN is tested first because clamp would pass it on to the cast. The upper limit is exact
        // in double, so 1.0 scales to 2147483648 and becomes 2147483647.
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
        // Little-endian bytes 00 00 C0 give 0xC0000000, shifted down to -4194304, which scales to
        // -0.5.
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
            // Limiting before scaling also turns infinities into finite values.
            const float xl = std::clamp(x, -fLimit, fLimit);
            double y = double(xl) * dScale;
            // Adding half with the sign of the sample makes trunc round away from zero: 2.5
            // becomes 3 and -2.5 becomes -3.
            y = (xl >= 0.0f) ? y + 0.5 : y - 0.5;
            v = int32_t(std::clamp(std::trunc(y), -8388608.0, 8388607.0));
        }
        // The unsigned form keeps the two's-complement bits, so -2 is stored as FE FF FF in
        // little-endian order.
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

namespace
{
using Float4 = float __attribute__((vector_size(16)));
using Int4 = int32_t __attribute__((vector_size(16)));
using Short4 = int16_t __attribute__((vector_size(8)));
using Short8 = int16_t __attribute__((vector_size(16)));

// Saturating before the truncation gives the same result as truncating first and keeps the
// conversion defined; a NaN sample becomes silence.
inline int16_t FloatToInt16(float x)
{
    float p = 32768.0f * x;
    p = (p >= 32767.0f) ? 32767.0f : p;
    p = (p <= -32768.0f) ? -32768.0f : p;
    // NaN fails both comparisons above and arrives here unchanged; it is the one value that
    // differs from itself.
    p = (p != p) ? 0.0f : p;
    return static_cast<int16_t>(static_cast<int32_t>(p));
}

// FloatToInt16 on four lanes.
inline Short4 FloatToInt16(Float4 x)
{
    const Float4 fHigh = {32767.0f, 32767.0f, 32767.0f, 32767.0f};
    const Float4 fLow = {-32768.0f, -32768.0f, -32768.0f, -32768.0f};
    const Float4 zero = {};
    Float4 p = 32768.0f * x;
    p = (p >= fHigh) ? fHigh : p;
    p = (p <= fLow) ? fLow : p;
    p = (p != p) ? zero : p;
    // The limits above make every lane fit 16 bits, so narrowing through Int4 loses nothing.
    return __builtin_convertvector(__builtin_convertvector(p, Int4), Short4);
}
} // namespace

void InterleaveFloatToInt16(uint32_t uChannels, size_t nFrames, const float* const* ppSrc, int16_t* pDst)
{
    size_t i = 0;
    if (uChannels == 2)
    {
        // Four frames at a time: both sides converted, then paired frame by frame.
        const float* pLeft = ppSrc[0];
        const float* pRight = ppSrc[1];
        for (; i + 4 <= nFrames; i += 4)
        {
            Float4 left, right;
            // Copying with memcpy lets the channel arrays have any alignment.
            std::memcpy(&left, pLeft + i, sizeof left);
            std::memcpy(&right, pRight + i, sizeof right);
            // Indices 0 to 3 pick left lanes and 4 to 7 right ones, giving L0 R0 L1 R1 and so on.
            const Short8 frames =
                __builtin_shufflevector(FloatToInt16(left), FloatToInt16(right), 0, 4, 1, 5, 2, 6, 3, 7);
            std::memcpy(pDst + 2 * i, &frames, sizeof frames);
        }
    }
    // Continues where the stereo loop stopped: of 10 frames it converts the last two. Other
    // channel counts start at frame 0.
    for (; i < nFrames; ++i)
    {
        for (uint32_t c = 0; c < uChannels; ++c)
            pDst[i * uChannels + c] = FloatToInt16(ppSrc[c][i]);
    }
}

void DeinterleaveInt16(uint32_t uChannels, size_t nFrames, const int16_t* pSrc, int16_t* const* ppDst)
{
    // With two channels, frame 3 of channel 1 is read from index 7.
    for (uint32_t c = 0; c < uChannels; ++c)
        for (size_t i = 0; i < nFrames; ++i)
            ppDst[c][i] = pSrc[i * uChannels + c];
}

} // namespace Audio
