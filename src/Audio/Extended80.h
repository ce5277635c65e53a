#pragma once

#include <array>
#include <cstdint>

namespace Audio
{
// The 80-bit IEEE 754 extended-precision number that AIFF files use for their sample
// rate, as five 16-bit words: sign and 15-bit biased exponent, then the 64-bit mantissa
// (explicit integer bit), most significant word first.
using Extended80 = std::array<uint16_t, 5>;

// The rate an extended number stands for, rounded to the nearest integer (halves up) and
// limited to 0 ... 4294967295. Negative values, NaN and zero give 0; infinity gives the top.
uint32_t Extended80ToRate(const Extended80& words);

// The exact extended form of an integer rate, built with integer operations only.
// 0 gives the extended zero.
Extended80 RateToExtended80(uint32_t uRate);
} // namespace Audio
