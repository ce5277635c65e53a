/*
 * Turns raw little-endian sample bytes into float or double samples. Both ConvertSamples overloads
 * enter the Convert template, which picks a routine by sample width, and overloads on the output
 * pointer select the float or double version. Integer samples are scaled by a power of two, so
 * full negative scale becomes -1 and positive values stay below 1.
 */
#include "host/engine/Decode/SampleConversion.h"

#include "Audio/SampleConvert.h"
#include "dsp/Vec.h"
#include "dsp/VecConvert.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace Travik::Decode
{
namespace
{
// The vector routines count in 32 bits; longer runs go in pieces.
constexpr size_t kPiece = size_t(1) << 28;

// The 16-bit, 32-bit and float routines of the vector library for each output type.
void Int16(uint32_t n, const int16_t* p, float* q)
{
    // 15 is the power of two divided out: 16384 becomes 0.5 and -32768 becomes -1.
    DSP::Vec::ConvertInt16ToFloat(n, p, q, 15);
}
void Int16(uint32_t n, const int16_t* p, double* q)
{
    DSP::Vec::ConvertInt16ToDouble(n, p, q, 15);
}
void Int32(uint32_t n, const int32_t* p, float* q)
{
    DSP::Vec::ConvertInt32ToFloat(n, p, q, 31);
}
void Int32(uint32_t n, const int32_t* p, double* q)
{
    DSP::Vec::ConvertInt32ToDouble(n, p, q, 31);
}
void Float32(uint32_t n, const float* p, float* q)
{
    DSP::Vec::CopyFloat(n, p, q);
}
void Float32(uint32_t n, const float* p, double* q)
{
    DSP::Vec::ConvertFloatToDouble(n, p, q);
}

void Int24(size_t n, const uint8_t* p, float* q)
{
    Audio::Unpack24ToFloat(n, p, q, false);
}
void Int24(size_t n, const uint8_t* p, double* q)
{
    for (size_t i = 0; i < n; ++i, p += 3)
    {
        // The bytes fill the top of the word so that the shift back down extends the sign: 00 00
        // 80 gives -8388608, which scales to -1.
        const int32_t v = int32_t(uint32_t(p[2]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[0]) << 8) >> 8;
        q[i] = double(v) * (1.0 / 8388608.0);
    }
}

template <typename T>
void Convert(uint32_t uBytes, bool bFloat, size_t nSamples, const uint8_t* pSrc, T* pDst)
{
    if (uBytes == 1)
    {
        // Byte 0 gives -1, 128 gives 0 and 255 gives 0.9921875.
        for (size_t i = 0; i < nSamples; ++i)
            pDst[i] = T(int(pSrc[i]) - 128) * T(1.0 / 128.0);
        return;
    }
    if (uBytes == 3)
    {
        Int24(nSamples, pSrc, pDst);
        return;
    }
    // Any width other than 1, 2 or 3 is read as 4 bytes, and bFloat counts only there.
    for (size_t uDone = 0; uDone < nSamples;)
    {
        // The minimum is taken before the narrowing to 32 bits: 300,000,000 samples go as
        // 268,435,456 and then 31,564,544.
        const uint32_t n = uint32_t(std::min(kPiece, nSamples - uDone));
        const uint8_t* p = pSrc + uDone * uBytes;
        if (uBytes == 2)
            Int16(n, reinterpret_cast<const int16_t*>(p), pDst + uDone);
        else if (bFloat)
        {
            Float32(n, reinterpret_cast<const float*>(p), pDst + uDone);
            // A file's NaN or infinity would poison every sum it enters (mixing, filters,
            // meters): such a sample reads as silence.
            std::replace_if(
                pDst + uDone, pDst + uDone + n, [](T value) { return !std::isfinite(value); }, T(0));
        }
        else
            Int32(n, reinterpret_cast<const int32_t*>(p), pDst + uDone);
        uDone += n;
    }
}
} // namespace

bool ResizeBuffer(std::vector<uint8_t>& buffer, uint64_t uBytes)
{
    try
    {
        // A vector keeps its capacity when it shrinks, so a later read that is no longer than an
        // earlier one needs no new memory.
        buffer.resize(size_t(uBytes));
        return true;
    }
    catch (const std::exception&)
    {
        return false;
    }
}

void ConvertSamples(uint32_t uBytes, bool bFloat, size_t nSamples, const uint8_t* pSrc, float* pDst)
{
    Convert(uBytes, bFloat, nSamples, pSrc, pDst);
}

void ConvertSamples(uint32_t uBytes, bool bFloat, size_t nSamples, const uint8_t* pSrc, double* pDst)
{
    Convert(uBytes, bFloat, nSamples, pSrc, pDst);
}
} // namespace Travik::Decode
