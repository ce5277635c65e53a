#include "Audio/Extended80.h"

#include "Util/ByteLoad.h"

#include <cmath>

namespace Audio
{
Extended80 LoadExtended80(const uint8_t* p)
{
    return {Util::LoadBigEndian16(p), Util::LoadBigEndian16(p + 2), Util::LoadBigEndian16(p + 4),
            Util::LoadBigEndian16(p + 6), Util::LoadBigEndian16(p + 8)};
}

double Extended80ToDouble(const Extended80& w)
{
    const int iExponent = w[0] & 0x7FFF;
    const uint32_t uHi = (uint32_t(w[1]) << 16) | w[2];
    const uint32_t uLo = (uint32_t(w[3]) << 16) | w[4];

    // Powers of two are exact, so ldexp gives what the two products in double give.
    // A mantissa of zero is zero whatever the exponent (no 0 x infinity).
    double x = 0.0;
    if (uHi != 0)
        x += std::ldexp(double(uHi), iExponent - 16383 - 31);
    if (uLo != 0)
        x += std::ldexp(double(uLo), iExponent - 16383 - 31 - 32);
    return (w[0] & 0x8000) ? -x : x;
}

uint32_t Extended80ToRate(const Extended80& w)
{
    double x = Extended80ToDouble(w);
    x = (x >= 0.0) ? x + 0.5 : x - 0.5;
    if (!(x >= 0.0)) // negative rates and NaN
        return 0;
    if (x >= 4294967295.0)
        return 4294967295u;
    return uint32_t(x);
}

Extended80 RateToExtended80(uint32_t uRate)
{
    if (uRate == 0)
        return {0, 0, 0, 0, 0};

    int iTop = 31;
    while (!(uRate & (uint32_t(1) << iTop)))
        --iTop;

    // Mantissa = rate x 2^(63 - top): the rate's highest set bit becomes bit 63.
    const uint64_t uMantissa = uint64_t(uRate) << (63 - iTop);
    return {uint16_t(16383 + iTop), uint16_t(uMantissa >> 48), uint16_t(uMantissa >> 32), uint16_t(uMantissa >> 16),
            uint16_t(uMantissa)};
}
} // namespace Audio
