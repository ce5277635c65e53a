#include "Audio/Extended80.h"
#include "Audio/SampleConvert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
const float kNaN = std::numeric_limits<float>::quiet_NaN();

struct Int16Case
{
    float x;
    bool bRound;
    int16_t expected;
};

class FloatToInt16Conversion : public ::testing::TestWithParam<Int16Case>
{
};

TEST_P(FloatToInt16Conversion, TruncatesOrRoundsAndSaturates)
{
    const Int16Case c = GetParam();
    int16_t v = 12345;
    Audio::FloatToInt16(1, &c.x, &v, c.bRound);
    EXPECT_EQ(v, c.expected) << "x=" << c.x << " round=" << c.bRound;
}

INSTANTIATE_TEST_SUITE_P(Table, FloatToInt16Conversion,
    ::testing::Values(Int16Case{1.0f, false, 32767}, Int16Case{-1.0f, false, -32768},
                      Int16Case{0.5f, false, 16384}, Int16Case{-0.00001f, false, 0},
                      Int16Case{0.99999f, false, 32767}, Int16Case{1.5f, false, 32767},
                      Int16Case{-2.0f, false, -32768}, Int16Case{1.5f / 32768, false, 1},
                      Int16Case{-1.5f / 32768, false, -1}, Int16Case{1.5f / 32768, true, 2},
                      Int16Case{-1.5f / 32768, true, -2}, Int16Case{2.5f / 32768, true, 3},
                      Int16Case{0.99999f, true, 32767}, Int16Case{1e30f, true, 32767},
                      Int16Case{-INFINITY, false, -32768}, Int16Case{kNaN, false, 0},
                      Int16Case{kNaN, true, 0}));

struct Int32Case
{
    float x;
    bool bRound;
    int32_t expected;
};

class FloatToInt32Conversion : public ::testing::TestWithParam<Int32Case>
{
};

TEST_P(FloatToInt32Conversion, SaturatesAtFullScale)
{
    const Int32Case c = GetParam();
    int32_t v = 12345;
    Audio::FloatToInt32(1, &c.x, &v, c.bRound);
    EXPECT_EQ(v, c.expected) << "x=" << c.x << " round=" << c.bRound;
}

INSTANTIATE_TEST_SUITE_P(Table, FloatToInt32Conversion,
    ::testing::Values(Int32Case{1.0f, false, 2147483647}, Int32Case{5.0f, false, 2147483647},
                      Int32Case{-1.0f, false, -2147483647 - 1}, Int32Case{0.5f, false, 1073741824},
                      Int32Case{1.0f, true, 2147483647}, Int32Case{-1.0f, true, -2147483647 - 1},
                      Int32Case{0.99999994f, true, 2147483520}, Int32Case{kNaN, false, 0},
                      Int32Case{1.5f / 2147483648.0f, false, 1},
                      Int32Case{1.5f / 2147483648.0f, true, 2}));

struct Pack24Case
{
    float x;
    double dScale;
    int32_t expected;
};

class Pack24Conversion : public ::testing::TestWithParam<Pack24Case>
{
};

TEST_P(Pack24Conversion, RoundsHalfAwayFromZeroInBothByteOrders)
{
    const Pack24Case c = GetParam();
    uint8_t le[3], be[3];
    Audio::Pack24FromFloat(1, &c.x, le, c.dScale, false);
    Audio::Pack24FromFloat(1, &c.x, be, c.dScale, true);
    const int32_t vLE = int32_t(uint32_t(le[2]) << 24 | uint32_t(le[1]) << 16 | uint32_t(le[0]) << 8) >> 8;
    const int32_t vBE = int32_t(uint32_t(be[0]) << 24 | uint32_t(be[1]) << 16 | uint32_t(be[2]) << 8) >> 8;
    EXPECT_EQ(vLE, c.expected) << "x=" << c.x;
    EXPECT_EQ(vBE, c.expected) << "x=" << c.x;
}

// The little-endian writer scales by 8388608, the big-endian one by 8388607.
INSTANTIATE_TEST_SUITE_P(Table, Pack24Conversion,
    ::testing::Values(Pack24Case{1.0f, 8388608.0, 8388607}, Pack24Case{-1.0f, 8388608.0, -8388608},
                      Pack24Case{0.5f, 8388608.0, 4194304}, Pack24Case{2.0f, 8388608.0, 8388607},
                      Pack24Case{-2.0f, 8388608.0, -8388608},
                      Pack24Case{2.5f / 8388608.0f, 8388608.0, 3},
                      Pack24Case{-2.5f / 8388608.0f, 8388608.0, -3},
                      Pack24Case{1.0f, 8388607.0, 8388607}, Pack24Case{-1.0f, 8388607.0, -8388607},
                      Pack24Case{0.5f, 8388607.0, 4194304}, Pack24Case{kNaN, 8388608.0, 0}));

TEST(SampleConvert, Unpacks24BitSamplesInBothByteOrders)
{
    const uint8_t le[] = {0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF,
                          0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x80};
    const uint8_t be[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFE, 0xFF,
                          0x7F, 0xFF, 0xFF, 0x80, 0x00, 0x00};
    const int32_t expected[] = {-1, -256, -257, 8388607, -8388608};
    float fLE[5], fBE[5];
    Audio::Unpack24ToFloat(5, le, fLE, false);
    Audio::Unpack24ToFloat(5, be, fBE, true);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(fLE[i], float(expected[i]) / 8388608.0f);
        EXPECT_EQ(fBE[i], fLE[i]);
    }
    // Read as 16-bit, a 24-bit value is divided by 256 and truncated toward zero.
    int16_t v[5];
    Audio::FloatToInt16(5, fLE, v, false);
    EXPECT_EQ(std::vector<int16_t>(v, v + 5), (std::vector<int16_t>{0, -1, -1, 32767, -32768}));
}

TEST(SampleConvert, IntegerReadsScaleByExactPowersOfTwo)
{
    const uint8_t u8[] = {0, 128, 255};
    float f8[3];
    Audio::UInt8ToFloat(3, u8, f8);
    EXPECT_EQ(f8[0], -1.0f);
    EXPECT_EQ(f8[1], 0.0f);
    EXPECT_EQ(f8[2], 0.9921875f);

    const int16_t i16[] = {-32768, 16384, 32767};
    float f16[3];
    double d16[3];
    Audio::Int16ToFloat(3, i16, f16);
    Audio::Int16ToDouble(3, i16, d16);
    EXPECT_EQ(f16[0], -1.0f);
    EXPECT_EQ(f16[1], 0.5f);
    EXPECT_EQ(f16[2], 32767.0f / 32768.0f);
    EXPECT_EQ(d16[2], 32767.0 / 32768.0);

    const int32_t i32[] = {2147483647, -2147483647 - 1, 1073741824};
    float f32[3];
    double d32[3];
    Audio::Int32ToFloat(3, i32, f32);
    Audio::Int32ToDouble(3, i32, d32);
    EXPECT_EQ(f32[0], 1.0f); // the largest value rounds up in single precision
    EXPECT_EQ(f32[1], -1.0f);
    EXPECT_EQ(f32[2], 0.5f);
    EXPECT_EQ(d32[0], 2147483647.0 / 2147483648.0);
}

TEST(SampleConvert, ReversesEverySampleAndLeavesBytesAlone)
{
    uint8_t data[] = {1, 2, 3, 4, 5, 6};
    Audio::ReverseSampleBytes(2, 3, data);
    EXPECT_EQ(std::vector<uint8_t>(data, data + 6), (std::vector<uint8_t>{3, 2, 1, 6, 5, 4}));
    Audio::ReverseSampleBytes(6, 1, data);
    EXPECT_EQ(data[0], 3);
}

TEST(Extended80, KnownRatesHaveTheirExactBytes)
{
    EXPECT_EQ(Audio::RateToExtended80(44100), (Audio::Extended80{0x400E, 0xAC44, 0, 0, 0}));
    EXPECT_EQ(Audio::RateToExtended80(48000), (Audio::Extended80{0x400E, 0xBB80, 0, 0, 0}));
    EXPECT_EQ(Audio::RateToExtended80(32768), (Audio::Extended80{0x400E, 0x8000, 0, 0, 0}));
    EXPECT_EQ(Audio::RateToExtended80(1), (Audio::Extended80{0x3FFF, 0x8000, 0, 0, 0}));
    EXPECT_EQ(Audio::RateToExtended80(0), (Audio::Extended80{0, 0, 0, 0, 0}));
}

TEST(Extended80, EveryIntegerRateRoundTrips)
{
    for (uint32_t r : {1u, 2u, 3u, 999u, 1000u, 8000u, 11025u, 22050u, 44100u, 88200u, 96000u,
                       192000u, 1000000u, 0x7FFFFFFFu, 0x80000001u, 0xFFFFFFFFu})
        EXPECT_EQ(Audio::Extended80ToRate(Audio::RateToExtended80(r)), r);
}

TEST(Extended80, FractionsRoundAndOutOfRangeValuesAreLimited)
{
    // 22050.5 = 0x5622.8 -> rounds up; 22050.25 rounds down.
    EXPECT_EQ(Audio::Extended80ToRate({0x400D, 0xAC45, 0x0000, 0, 0}), 22051u);
    EXPECT_EQ(Audio::Extended80ToRate({0x400D, 0xAC44, 0x8000, 0, 0}), 22050u);
    EXPECT_EQ(Audio::Extended80ToRate({0xC00E, 0xAC44, 0, 0, 0}), 0u);            // -44100
    EXPECT_EQ(Audio::Extended80ToRate({0x7FFF, 0x8000, 0, 0, 0}), 4294967295u);  // huge
    EXPECT_EQ(Audio::Extended80ToRate({0x7FFF, 0, 0, 0, 0}), 0u);                 // zero mantissa
    EXPECT_EQ(Audio::Extended80ToRate({0x7FFF, 0xC000, 0, 0, 1}), 4294967295u);
    EXPECT_EQ(Audio::Extended80ToRate({0xFFFF, 0xC000, 0, 0, 0}), 0u);
    EXPECT_EQ(Audio::Extended80ToRate({0x0001, 0x8000, 0, 0, 0}), 0u);            // tiny
}
} // namespace
