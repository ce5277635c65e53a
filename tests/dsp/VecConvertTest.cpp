/*
 * Checks conversions between integer and floating-point samples, where the exponent argument
 * scales by a power of two. Positive exponents divide on the way to floating point, and negative
 * ones multiply on the way back to integers. The parameterised suites then take the reverse
 * direction through truncation, rounding, saturation and NaN, and the last test converts within
 * one buffer.
 */
#include "dsp/VecConvert.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <limits>

namespace
{
using namespace DSP::Vec;

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();
constexpr int32_t kMin32 = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax32 = std::numeric_limits<int32_t>::max();

TEST(VecConvertTest, IntegersToFloatingPointScaleByPowersOfTwo)
{
    const int16_t i16[] = {-32768, 16384, 32767};
    float f[3];
    double d[3];
    ConvertInt16ToFloat(3, i16, f, 15);
    EXPECT_EQ(f[0], -1.0f);
    EXPECT_EQ(f[1], 0.5f);
    EXPECT_EQ(f[2], 0.999969482421875f);
    ConvertInt16ToDouble(3, i16, d, 15);
    EXPECT_EQ(d[2], 0.999969482421875);

    // kMax32 needs 31 significant bits, so as a float it rounds up to 2^31 and gives exactly 1.0.
    // A double holds it exactly and stays just below 1.
    const int32_t i32[] = {kMax32, kMin32, 1073741824};
    ConvertInt32ToFloat(3, i32, f, 31);
    EXPECT_EQ(f[0], 1.0f);
    EXPECT_EQ(f[1], -1.0f);
    EXPECT_EQ(f[2], 0.5f);
    ConvertInt32ToDouble(3, i32, d, 31);
    EXPECT_EQ(d[0], 0.9999999995343387);
    const int32_t three = 3;
    ConvertInt32ToFloat(1, &three, f, 0);
    EXPECT_EQ(f[0], 3.0f);

    const uint8_t u8[] = {0, 255};
    ConvertUInt8ToFloat(2, u8, f);
    EXPECT_EQ(f[0], 0.0f);
    EXPECT_EQ(f[1], 255.0f);

    const double tenth = 0.1;
    ConvertDoubleToFloat(1, &tenth, f);
    EXPECT_EQ(f[0], 0.1f);
}

struct ToInt16Case
{
    float x;
    bool bRound;
    int16_t expected;
};

class FloatToInt16 : public ::testing::TestWithParam<ToInt16Case>
{
};

TEST_P(FloatToInt16, ScalesRoundsAndSaturates)
{
    const ToInt16Case& c = GetParam();
    // The starting value matches no expected result, so a conversion that writes nothing fails.
    int16_t v = 12345;
    ConvertFloatToInt16(1, &c.x, &v, -15, c.bRound);
    EXPECT_EQ(v, c.expected);
}

// 1.5 / 32768 scales to 1.5, which truncates to 1 and rounds to 2. 2.5 rounds to 3, so halves go
// away from zero and not to even. 0.99999 scales to 32767.67 and rounds to 32768, so the limit has
// to hold after rounding too.
INSTANTIATE_TEST_SUITE_P(VecConvertTest, FloatToInt16,
                         ::testing::Values(ToInt16Case{1.0f, false, 32767}, ToInt16Case{-1.0f, false, -32768},
                                           ToInt16Case{1.5f, false, 32767}, ToInt16Case{-2.0f, false, -32768},
                                           ToInt16Case{0.5f, false, 16384}, ToInt16Case{1.5f / 32768, false, 1},
                                           ToInt16Case{-1.5f / 32768, false, -1}, ToInt16Case{1.5f / 32768, true, 2},
                                           ToInt16Case{-1.5f / 32768, true, -2}, ToInt16Case{2.5f / 32768, true, 3},
                                           ToInt16Case{0.99999f, true, 32767},
                                           // A NaN sample is silence, not a full-scale click.
                                           ToInt16Case{kNaN, false, 0}, ToInt16Case{kNaN, true, 0},
                                           ToInt16Case{kInf, false, 32767}, ToInt16Case{-kInf, true, -32768},
                                           ToInt16Case{FLT_MAX, false, 32767}));

struct ToInt32Case
{
    float x;
    int32_t iExponent;
    bool bRound;
    int32_t expected;
};

class FloatToInt32 : public ::testing::TestWithParam<ToInt32Case>
{
};

TEST_P(FloatToInt32, ScalesRoundsAndSaturates)
{
    const ToInt32Case& c = GetParam();
    int32_t v = 12345;
    ConvertFloatToInt32(1, &c.x, &v, c.iExponent, c.bRound);
    EXPECT_EQ(v, c.expected);
}

// 1.0 scales to 2^31, one above kMax32, so full scale itself must saturate. An exponent of -40
// takes 0.75 to about 8.2e11, also out of range. -2.5 truncates to -2 and rounds to -3.
INSTANTIATE_TEST_SUITE_P(
    VecConvertTest, FloatToInt32,
    ::testing::Values(ToInt32Case{1.0f, -31, false, kMax32}, ToInt32Case{2.0f, -31, true, kMax32},
                      ToInt32Case{-1.0f, -31, false, kMin32}, ToInt32Case{-3.0f, -31, true, kMin32},
                      ToInt32Case{0.5f, -31, false, 1073741824}, ToInt32Case{0.5f, -31, true, 1073741824},
                      ToInt32Case{2.7f, 0, false, 2}, ToInt32Case{2.7f, 0, true, 3}, ToInt32Case{-2.5f, 0, false, -2},
                      ToInt32Case{-2.5f, 0, true, -3}, ToInt32Case{kNaN, -31, false, 0}, ToInt32Case{kNaN, 0, true, 0},
                      // Out of range with no scaling saturates instead of being undefined.
                      ToInt32Case{3e9f, 0, false, kMax32}, ToInt32Case{-3e9f, 0, true, kMin32},
                      ToInt32Case{-kInf, 0, false, kMin32}, ToInt32Case{0.75f, -40, false, kMax32}));

TEST(VecConvertTest, Int32AndFloatConvertInPlace)
{
    // Both element types take four bytes, so slot i of the output covers slot i of the input. Each
    // sample must be read before its slot is written.
    union
    {
        float f[2];
        int32_t i[2];
    } buf;
    buf.f[0] = 0.5f;
    buf.f[1] = -1.0f;
    ConvertFloatToInt32(2, buf.f, buf.i, -31, false);
    EXPECT_EQ(buf.i[0], 1073741824);
    EXPECT_EQ(buf.i[1], kMin32);
    ConvertInt32ToFloat(2, buf.i, buf.f, 31);
    EXPECT_EQ(buf.f[0], 0.5f);
    EXPECT_EQ(buf.f[1], -1.0f);
}
} // namespace
