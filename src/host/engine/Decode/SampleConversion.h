#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Little-endian file samples to the engine's floating-point samples, shared by the WAV and
// AIFF decoders (AIFF swaps its samples to little-endian first). Unsigned 8-bit as
// (b - 128) x 2^-7, signed 16, 24 and 32-bit integers x 2^-15, 2^-23 and 2^-31, 32-bit
// float as it is, except that NaN and infinities read as 0. Any thread; no allocation.
namespace Travik::Decode
{
void ConvertSamples(uint32_t uBytes, bool bFloat, size_t nSamples, const uint8_t* pSrc, float* pDst);
void ConvertSamples(uint32_t uBytes, bool bFloat, size_t nSamples, const uint8_t* pSrc, double* pDst);

// Sizes a decoder's read buffer; false instead of an exception when the memory is not there,
// since the engine's reads throw nothing.
bool ResizeBuffer(std::vector<uint8_t>& buffer, uint64_t uBytes);
} // namespace Travik::Decode
