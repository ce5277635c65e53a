#pragma once

#include <array>
#include <cstdint>

namespace Audio
{
// The 80-bit IEEE 754 extended-precision number that AIFF files use for their sample
// rate, as five 16-bit words: sign and 15-bit biased exponent, then the 64-bit mantissa
// (explicit integer bit), most significant word first.
using Extended80 = std::array<uint16_t, 5>;

// The five words as a file holds them: 10 bytes, big-endian.
Extended80 LoadExtended80(const uint8_t* p);

// The value in double precision: high x 2^(e - 16383 - 31) + low x 2^(e - 16383 - 63), with e
// the biased exponent and high and low the mantissa's 32-bit halves (each term exact, their
// sum rounded), negated when the sign bit is set. A zero mantissa gives zero whatever the
// exponent. Every reader of an AIFF rate starts from this value.
double Extended80ToDouble(const Extended80& words);

// The rate an extended number stands for: Extended80ToDouble rounded to the nearest integer
// (halves up) and limited to 0 ... 4294967295. Negative values, NaN and zero give 0;
// infinity gives the top.
uint32_t Extended80ToRate(const Extended80& words);

// The exact extended form of an integer rate, built with integer operations only.
// 0 gives the extended zero.
Extended80 RateToExtended80(uint32_t uRate);
} // namespace Audio
