/*
 * Checks the conversions between audio sample formats, and the 80-bit extended numbers that hold a
 * sample rate, against tables and independent calculations. The 24-bit tests rebuild each integer
 * from its bytes in both byte orders. The 16-bit test takes two routes over the same samples and
 * compares them exactly. The extended tests go from a rate to five 16-bit words and back, then set
 * the result beside the processor's own long double. The tests share no changing state, so their
 * order does not matter.
 */
#include "Audio/Extended80.h"
#include "Audio/SampleConvert.h"
#include "dsp/VecConvert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
const float kNaN = std::numeric_limits<float>::quiet_NaN();

struct Pack24Case
{
    float x;
    double dScale;
    int32_t expected;
};

class Pack24Conversion : public ::testing::TestWithParam<Pack24Case>
{
};

// Inputs of 2.5 steps tell the rounding rules apart: half away from zero gives 3 and -3, half to
// even would give 2 and -2. With the scale 8388607, 0.5 becomes 4194303.5 and goes up to 4194304.
TEST_P(Pack24Conversion, RoundsHalfAwayFromZeroInBothByteOrders)
{
    const Pack24Case c = GetParam();
    uint8_t le[3], be[3];
    Audio::Pack24FromFloat(1, &c.x, le, c.dScale, false);
    Audio::Pack24FromFloat(1, &c.x, be, c.dScale, true);
    // The three bytes go to the top of a 32-bit word, so that the shift back by 8 copies the sign
    // bit down. Bytes 00 00 80 become 0x80000000 and then -8388608; placed in the low bits they
    // would read as +8388608.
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
    const uint8_t le[] = {0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x80};
    const uint8_t be[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFE, 0xFF, 0x7F, 0xFF, 0xFF, 0x80, 0x00, 0x00};
    const int32_t expected[] = {-1, -256, -257, 8388607, -8388608};
    float fLE[5], fBE[5];
    Audio::Unpack24ToFloat(5, le, fLE, false);
    Audio::Unpack24ToFloat(5, be, fBE, true);
    for (int i = 0; i < 5; ++i)
    {
        // Exact comparison works because a 24-bit sample fits a float's significand and dividing
        // by a power of two only changes the exponent.
        EXPECT_EQ(fLE[i], float(expected[i]) / 8388608.0f);
        EXPECT_EQ(fBE[i], fLE[i]);
    }
}

TEST(SampleConvert, DoublesBecome32BitIntegersTruncatedAndSaturated)
{
    // One and a half steps of 2^-31 become 1 and -1, so the fraction is cut on both sides of zero.
    // 1.0 would be 2147483648, one past the largest int32_t, and ends at 2147483647.
    const double in[] = {0.5, -0.5, 1.0, -1.0, 7.0, -7.0, 1.5 / 2147483648.0, -1.5 / 2147483648.0, NAN};
    int32_t out[9];
    Audio::DoubleToInt32(9, in, out);
    EXPECT_EQ(std::vector<int32_t>(out, out + 9),
              (std::vector<int32_t>{1073741824, -1073741824, 2147483647, -2147483647 - 1, 2147483647, -2147483647 - 1,
                                    1, -1, 0}));
}

// The one-pass interleaving conversion gives, sample for sample, what interleaving the floats
// and converting them afterwards gives: saturation at both ends, truncation toward zero on
// both sides of it, NaN and infinities; for one to three channels and frame counts around
// the four-frame groups.
TEST(SampleConvert, InterleavingTo16BitsEqualsInterleavingThenConverting)
{
    const float kInf = std::numeric_limits<float>::infinity();
    const float kValues[] = {0.0f,
                             -0.0f,
                             1.0f,
                             -1.0f,
                             0.99999f,
                             -0.99999f,
                             1.5f,
                             -1.5f,
                             kNaN,
                             kInf,
                             -kInf,
                             1e-10f,
                             -1e-10f,
                             0.5f / 32768,
                             -1.5f / 32768,
                             32767.5f / 32768,
                             -32768.5f / 32768,
                             0.123456f,
                             -0.654321f};
    constexpr size_t kValueCount = sizeof(kValues) / sizeof(kValues[0]);
    for (uint32_t uChannels = 1; uChannels <= 3; ++uChannels)
    {
        for (size_t nFrames = 0; nFrames <= 2 * kValueCount; ++nFrames)
        {
            std::vector<std::vector<float>> planes(uChannels, std::vector<float>(nFrames));
            std::vector<const float*> pointers;
            std::vector<float> interleaved;
            for (size_t i = 0; i < nFrames; ++i)
            {
                for (uint32_t c = 0; c < uChannels; ++c)
                {
                    // The offset of 7 gives the channels of a frame different values: with three
                    // channels, frame 0 takes entries 0, 7 and 14, so mixed-up channels show. The
                    // 19 values repeat with an odd period, so over 38 frames each one meets two
                    // different places in the four-frame groups.
                    planes[c][i] = kValues[(i * uChannels + c * 7) % kValueCount];
                    interleaved.push_back(planes[c][i]);
                }
            }
            // An empty plane may give a null pointer, so the pass with zero frames also requires
            // that nothing is read through it.
            for (const auto& plane : planes)
                pointers.push_back(plane.data());
            std::vector<int16_t> expected(interleaved.size()), actual(interleaved.size());
            DSP::Vec::ConvertFloatToInt16(uint32_t(interleaved.size()), interleaved.data(), expected.data(), -15,
                                          false);
            Audio::InterleaveFloatToInt16(uChannels, nFrames, pointers.data(), actual.data());
            EXPECT_EQ(actual, expected) << uChannels << " channels, " << nFrames << " frames";
        }
    }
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
    // The first word is the sign and an exponent biased by 0x3FFF, the other four are the mantissa
    // with its leading 1 stored in the top bit. 44100 is 0xAC44, whose top bit weighs 2^15, so the
    // exponent is 0x3FFF + 15 = 0x400E. 0 has no leading 1 and is stored as five zero words.
    EXPECT_EQ(Audio::RateToExtended80(44100), (Audio::Extended80{0x400E, 0xAC44, 0, 0, 0}));
    EXPECT_EQ(Audio::RateToExtended80(48000), (Audio::Extended80{0x400E, 0xBB80, 0, 0, 0}));
    EXPECT_EQ(Audio::RateToExtended80(32768), (Audio::Extended80{0x400E, 0x8000, 0, 0, 0}));
    EXPECT_EQ(Audio::RateToExtended80(1), (Audio::Extended80{0x3FFF, 0x8000, 0, 0, 0}));
    EXPECT_EQ(Audio::RateToExtended80(0), (Audio::Extended80{0, 0, 0, 0, 0}));
}

TEST(Extended80, EveryIntegerRateRoundTrips)
{
    // The last three rates have more than 16 significant bits and reach into the second mantissa
    // word; without it 0x80000001 would lose its final 1.
    for (uint32_t r : {1u, 2u, 3u, 999u, 1000u, 8000u, 11025u, 22050u, 44100u, 88200u, 96000u, 192000u, 1000000u,
                       0x7FFFFFFFu, 0x80000001u, 0xFFFFFFFFu})
        EXPECT_EQ(Audio::Extended80ToRate(Audio::RateToExtended80(r)), r);
}

TEST(Extended80, FractionsRoundAndOutOfRangeValuesAreLimited)
{
    // 22050.5 = 0x5622.8 -> rounds up; 22050.25 rounds down.
    EXPECT_EQ(Audio::Extended80ToRate({0x400D, 0xAC45, 0x0000, 0, 0}), 22051u);
    // Exponent 0x400D means 2^14, so the first mantissa word counts in halves: 44100.5 halves are
    // 22050.25.
    EXPECT_EQ(Audio::Extended80ToRate({0x400D, 0xAC44, 0x8000, 0, 0}), 22050u);
    EXPECT_EQ(Audio::Extended80ToRate({0xC00E, 0xAC44, 0, 0, 0}), 0u);          // -44100
    EXPECT_EQ(Audio::Extended80ToRate({0x7FFF, 0x8000, 0, 0, 0}), 4294967295u); // huge
    EXPECT_EQ(Audio::Extended80ToRate({0x7FFF, 0, 0, 0, 0}), 0u);               // zero mantissa
    // With the highest exponent, a mantissa starting 0xC000 is a NaN pattern in this format. The
    // sign alone decides the result: the upper limit here, 0 in the next line.
    EXPECT_EQ(Audio::Extended80ToRate({0x7FFF, 0xC000, 0, 0, 1}), 4294967295u);
    EXPECT_EQ(Audio::Extended80ToRate({0xFFFF, 0xC000, 0, 0, 0}), 0u);
    EXPECT_EQ(Audio::Extended80ToRate({0x0001, 0x8000, 0, 0, 0}), 0u); // tiny
}

// The processor's own 80-bit format is the oracle: the ten bytes of a file, loaded and read
// as a long double (little-endian mantissa, then sign and exponent), rounded once to double.
TEST(Extended80, ValuesMatchTheProcessorsExtendedFormat)
{
    // Copying file bytes into a long double only makes sense where that type has a 64-bit
    // significand; elsewhere the build stops here.
    static_assert(std::numeric_limits<long double>::digits == 64, "x87 extended long double");
    const uint8_t files[][10] = {
        {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0},                   // 44100
        {0x40, 0x0D, 0xAC, 0x44, 0x80, 0, 0, 0, 0, 0},                // 22050.5
        {0xC0, 0x0E, 0xBB, 0x80, 0, 0, 0, 0, 0, 0},                   // -48000
        {0x40, 0x0E, 0xAC, 0x44, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}, // low bits beyond a double
        {0x3F, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, // just below 1, rounds up
        {0x40, 0x1E, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}, // 2^31 and a trace
    };
    for (const auto& file : files)
    {
        const Audio::Extended80 words = Audio::LoadExtended80(file);
        uint8_t native[sizeof(long double)] = {};
        // File byte 9 holds the lowest mantissa bits and goes to native byte 0; file byte 2 goes
        // to native byte 7.
        for (int i = 0; i < 8; ++i)
            native[i] = file[9 - i];
        native[8] = file[1];
        native[9] = file[0];
        long double ld = 0;
        std::memcpy(&ld, native, sizeof ld);
        SCOPED_TRACE(testing::Message() << double(ld));
        EXPECT_EQ(Audio::Extended80ToDouble(words), double(ld));
    }
}
} // namespace
