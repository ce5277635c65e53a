#pragma once

#include <cstdint>

// Sample-format conversion between the integer formats of files and devices and the floating
// formats of processing. Same conventions as dsp/Vec.h: (n, src, dst[, parameters]),
// ascending order, nothing done for n = 0. Input and output may be the very same array only
// when both element types have the same size (int32 and float). Any thread may call them.
namespace DSP::Vec
{
// 0..255 as 0.0..255.0, unscaled.
void ConvertUInt8ToFloat(uint32_t n, const uint8_t* pSrc, float* pDst);
// v * 2^-b with b fractional bits (0 to 30): b = 15 maps -32768..32767 to -1.0..0.99997.
void ConvertInt16ToFloat(uint32_t n, const int16_t* pSrc, float* pDst, int32_t nFracBits);
void ConvertInt16ToDouble(uint32_t n, const int16_t* pSrc, double* pDst, int32_t nFracBits);
void ConvertInt32ToFloat(uint32_t n, const int32_t* pSrc, float* pDst, int32_t nFracBits);
void ConvertInt32ToDouble(uint32_t n, const int32_t* pSrc, double* pDst, int32_t nFracBits);
void ConvertFloatToDouble(uint32_t n, const float* pSrc, double* pDst);
void ConvertDoubleToFloat(uint32_t n, const double* pSrc, float* pDst);

// x * 2^-e (e = -15 gives 32768), with bRound rounded half away from zero (+-0.5 added in
// single precision), else truncated toward zero; saturated to -32768..32767. NaN gives 0.
void ConvertFloatToInt16(uint32_t n, const float* pSrc, int16_t* pDst, int8_t nExponent, bool bRound);
// e != 0: full scale at +-1.0 (x >= 1 gives the largest value, x <= -1 the smallest),
// otherwise x * 2^-e, rounded or truncated as above. e = 0: x itself rounded or truncated,
// saturated to the 32-bit range. NaN gives 0.
void ConvertFloatToInt32(uint32_t n, const float* pSrc, int32_t* pDst, int32_t nExponent, bool bRound);
} // namespace DSP::Vec
