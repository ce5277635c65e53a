#pragma once

#include <cstddef>
#include <cstdint>

// Sample conversions of the audio file codecs, between the stored forms of WAV and AIFF
// files and the float, double and 16-bit forms that callers read and write. Every scale
// is an exact power of two; the roundings are stated per routine. Float-to-integer
// conversions turn NaN into 0 and saturate out-of-range values.
namespace Audio
{
// (v - 128) x (1/128) for unsigned 8-bit samples.
void UInt8ToFloat(size_t n, const uint8_t* pSrc, float* pDst);
// v x 2^-15 in single or double precision.
void Int16ToFloat(size_t n, const int16_t* pSrc, float* pDst);
void Int16ToDouble(size_t n, const int16_t* pSrc, double* pDst);
// v rounded to single precision, then x 2^-31 (2147483647 gives exactly 1.0); in double
// precision the result is exact.
void Int32ToFloat(size_t n, const int32_t* pSrc, float* pDst);
void Int32ToDouble(size_t n, const int32_t* pSrc, double* pDst);
void FloatToDouble(size_t n, const float* pSrc, double* pDst);
void DoubleToFloat(size_t n, const double* pSrc, float* pDst);

// p = 32768 x x in single precision; with bRound p moves 0.5 away from zero; truncated
// toward zero and saturated to -32768 ... 32767.
void FloatToInt16(size_t n, const float* pSrc, int16_t* pDst, bool bRound);
// x >= 1.0 gives 2147483647, x <= -1.0 gives -2147483648; otherwise p = 2^31 x x in single
// precision, with bRound moved 0.5 away from zero, truncated toward zero.
void FloatToInt32(size_t n, const float* pSrc, int32_t* pDst, bool bRound);
// x x 2^31 in double precision, truncated toward zero and saturated.
void DoubleToInt32(size_t n, const double* pSrc, int32_t* pDst);

// n 24-bit two's-complement samples (3 bytes each, little- or big-endian) to floats,
// value x 2^-23 in single precision.
void Unpack24ToFloat(size_t n, const uint8_t* pSrc, float* pDst, bool bBigEndian);
// n floats to 24-bit samples: x limited to [-1.1, 1.1], times dScale in double precision,
// rounded half away from zero, saturated to -8388608 ... 8388607.
void Pack24FromFloat(size_t n, const float* pSrc, uint8_t* pDst, double dScale, bool bBigEndian);

// Reverses the bytes of each of n samples of uBytes bytes, in place (nothing for 1 byte).
void ReverseSampleBytes(size_t n, uint32_t uBytes, uint8_t* pData);

// Frame-interleaved <-> one array per channel, for 32-bit floats and 16-bit integers.
void InterleaveFloat(uint32_t uChannels, size_t nFrames, const float* const* ppSrc, float* pDst);
void DeinterleaveFloat(uint32_t uChannels, size_t nFrames, const float* pSrc, float* const* ppDst);
void DeinterleaveInt16(uint32_t uChannels, size_t nFrames, const int16_t* pSrc, int16_t* const* ppDst);
void InterleaveDouble(uint32_t uChannels, size_t nFrames, const double* const* ppSrc, double* pDst);
} // namespace Audio
