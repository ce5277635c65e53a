#pragma once

#include <cstddef>
#include <cstdint>

// Sample packing of the audio file codecs that the vector helpers (dsp/VecConvert.h) do not
// cover: 24-bit samples, byte reversal between a file's order and the host's, doubles to
// 32-bit integers, and 16-bit interleaving and deinterleaving.
namespace Audio
{
// n 24-bit two's-complement samples (3 bytes each, little- or big-endian) to floats,
// value x 2^-23 in single precision. dst may not overlap src.
void Unpack24ToFloat(size_t n, const uint8_t* pSrc, float* pDst, bool bBigEndian);
// n floats to 24-bit samples: x limited to [-1.1, 1.1], times dScale in double precision,
// rounded half away from zero, saturated to -8388608 ... 8388607. NaN gives 0.
void Pack24FromFloat(size_t n, const float* pSrc, uint8_t* pDst, double dScale, bool bBigEndian);

// x x 2^31 in double precision, truncated toward zero and saturated. NaN gives 0.
void DoubleToInt32(size_t n, const double* pSrc, int32_t* pDst);

// Reverses the bytes of each of n samples of uBytes bytes, in place (nothing for 1 byte).
void ReverseSampleBytes(size_t n, uint32_t uBytes, uint8_t* pData);

// One float array per channel to frame-interleaved 16-bit samples in one pass: x × 2^15
// truncated toward zero and saturated, NaN 0 (what DSP::Vec::ConvertFloatToInt16 gives
// with exponent -15 and no rounding, sample for sample).
void InterleaveFloatToInt16(uint32_t uChannels, size_t nFrames, const float* const* ppSrc, int16_t* pDst);

// Frame-interleaved 16-bit samples to one array per channel.
void DeinterleaveInt16(uint32_t uChannels, size_t nFrames, const int16_t* pSrc, int16_t* const* ppDst);
} // namespace Audio
