/*
 * Exercises the array routines on small buffers with exact expected values. It starts with the
 * shared edge rules, such as empty counts, signed zeros, null frees and NaN, and moves on to
 * reciprocals with a floor, elementwise arithmetic, complex products, reductions and channel
 * interleaving. Many routines overwrite one of their inputs, so several tests pass the same array
 * as source and destination. Comparisons are mostly exact, which makes the order and rounding of
 * each operation part of what is checked.
 */
#include "dsp/Vec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace
{
using namespace DSP::Vec;

const float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(VecTest, ACountOfZeroTouchesNothing)
{
    float a[4] = {1, 2, 3, 4}, b[4] = {5, 6, 7, 8};
    double d[4] = {1, 2, 3, 4};
    const float range[2] = {-1, 1};
    const float* chans[1] = {a};
    float* outs[1] = {b};
    // The lambdas hold references to the arrays above, so a stray write by one call shows up in
    // the check after it. MinMaxFloat gets b[0] and b[1] as its outputs, which must keep 5 and 6.
    // The interleaving pair covers both kinds of nothing: zero frames and zero channels.
    const std::vector<std::function<void()>> calls = {
        [&] { CopyFloat(0, a, b); },
        [&] { FillFloat(0, b, 0.0f); },
        [&] { FillFloat(0, b, 2.0f); },
        [&] { ZeroFloat(0, b); },
        [&] { ZeroDouble(0, d); },
        [&] { AddFloat(0, a, b); },
        [&] { ScaleFloat(0, b, 3.0f); },
        [&] { NormalizeFloat(0, a, b, 1, 2); },
        [&] { ClipFloat(0, b, range); },
        [&] { ReciprocalFloat(0, b, 0.5f); },
        [&] { ComplexReciprocalFloat(0, b, 0.5f); },
        [&] { MagnitudeFloat(0, a, b); },
        [&] { ReverseFloat(0, a, b); },
        [&] { InterleaveFloat(1, 0, chans, b); },
        [&] { DeinterleaveFloat(0, 4, a, outs); },
        [&] { MinMaxFloat(0, a, &b[0], &b[1]); },
        [&] { LogDouble(0, d, d); },
        [&] { MultiplyAddFloat(0, a, a, b); },
    };
    for (size_t i = 0; i < calls.size(); ++i)
    {
        calls[i]();
        EXPECT_EQ(b[0], 5.0f) << "call " << i;
        EXPECT_EQ(b[1], 6.0f) << "call " << i;
        EXPECT_EQ(d[0], 1.0) << "call " << i;
    }
    // Reductions have no output to leave alone, so an empty input yields 0, also for minimum and
    // maximum.
    EXPECT_EQ(SumFloat(0, a), 0.0f);
    EXPECT_EQ(NormFloat(0, a), 0.0f);
    EXPECT_EQ(MaxFloat(0, a), 0.0f);
    EXPECT_EQ(MinFloat(0, a), 0.0f);
    EXPECT_EQ(MaxDouble(0, d), 0.0);
    EXPECT_EQ(MinDouble(0, d), 0.0);
    EXPECT_TRUE(EqualBytes(0, a, b));
}

TEST(VecTest, FillWithNegativeZeroStoresPositiveZero)
{
    float buf[5];
    FillFloat(5, buf, -0.0f);
    // -0.0f compares equal to 0.0f, so an equality check could not tell them apart; the sign bit
    // can.
    for (float x : buf)
        EXPECT_FALSE(std::signbit(x));
    FillFloat(5, buf, 1.5f);
    for (float x : buf)
        EXPECT_EQ(x, 1.5f);
    double dbuf[3];
    FillDouble(3, dbuf, -0.0);
    for (double x : dbuf)
        EXPECT_FALSE(std::signbit(x));
}

TEST(VecTest, AllocOfZeroGivesAnArrayThatFrees)
{
    // A length of zero yields a real pointer, which the caller still has to free.
    float* p = AllocFloat(0);
    EXPECT_NE(p, nullptr);
    FreeFloat(p);
    FreeFloat(nullptr);
    FreeDouble(nullptr);
}

TEST(VecTest, ClipLimitsToTheRangeAndKeepsNaN)
{
    // Comparisons with NaN are false, so neither limit replaces it.
    float buf[] = {1.5f, -2.0f, 0.25f, kNaN};
    const float range[2] = {-1.0f, 1.0f};
    ClipFloat(4, buf, range);
    EXPECT_EQ(buf[0], 1.0f);
    EXPECT_EQ(buf[1], -1.0f);
    EXPECT_EQ(buf[2], 0.25f);
    EXPECT_TRUE(std::isnan(buf[3]));

    // low > high: below low gives low, everything else high.
    float crossed[] = {0.0f, 5.0f, 1.5f};
    // 1.5 is both below 2 and above 1, so the result depends on testing the lower limit first: it
    // becomes 2. 5.0 passes that test and is cut to 1.
    const float inverted[2] = {2.0f, 1.0f};
    ClipFloat(3, crossed, inverted);
    EXPECT_EQ(crossed[0], 2.0f);
    EXPECT_EQ(crossed[1], 1.0f);
    EXPECT_EQ(crossed[2], 2.0f);
}

TEST(VecTest, MinAndMaxFollowTheFirstElementRule)
{
    const float v[] = {3, 1, 4, 1, 5};
    float fMin = 0, fMax = 0;
    MinMaxFloat(5, v, &fMin, &fMax);
    EXPECT_EQ(fMin, 1.0f);
    EXPECT_EQ(fMax, 5.0f);
    MinMaxFloat(1, v, &fMin, &fMax);
    EXPECT_EQ(fMin, 3.0f);
    EXPECT_EQ(fMax, 3.0f);

    // The search starts from the first element and replaces it when a comparison holds. A later
    // NaN loses its comparison and is skipped, while a leading NaN cannot be beaten and remains
    // the result.
    const float nanLater[] = {2, kNaN, 7, -1};
    EXPECT_EQ(MaxFloat(4, nanLater), 7.0f);
    EXPECT_EQ(MinFloat(4, nanLater), -1.0f);
    const float nanFirst[] = {kNaN, 7};
    EXPECT_TRUE(std::isnan(MaxFloat(2, nanFirst)));
    const double dv[] = {-3, 8, 2};
    EXPECT_EQ(MaxDouble(3, dv), 8.0);
    EXPECT_EQ(MinDouble(3, dv), -3.0);
}

TEST(VecTest, ReciprocalHoldsTheMagnitudeBelowOneOverLimit)
{
    struct Case
    {
        float in, out;
    };
    // The limit 0.25 caps results at 1 / 0.25 = 4. 0.1 would give 10 and is held at 4, -0.125
    // keeps its sign as -4, and zero counts as positive.
    const Case cases[] = {{0.0f, 4.0f}, {-0.125f, -4.0f}, {0.5f, 2.0f}, {-4.0f, -0.25f}, {0.1f, 4.0f}};
    for (const Case& c : cases)
    {
        float f = c.in;
        ReciprocalFloat(1, &f, 0.25f);
        EXPECT_FLOAT_EQ(f, c.out) << c.in;
        double d = c.in;
        ReciprocalDouble(1, &d, 0.25);
        EXPECT_DOUBLE_EQ(d, c.out) << c.in;
    }
}

TEST(VecTest, ComplexReciprocalFloorsSmallValuesToAPositiveReal)
{
    // Values are (real, imaginary) pairs. 0.25 + 0.25i has magnitude 0.354, below the limit 0.5,
    // so it becomes 1 / 0.5 = 2 with no imaginary part. 2i is large enough and gives 1 / 2i =
    // -0.5i.
    float buf[] = {0.25f, 0.25f, 0.0f, 2.0f};
    ComplexReciprocalFloat(2, buf, 0.5f);
    EXPECT_EQ(buf[0], 2.0f);
    EXPECT_EQ(buf[1], 0.0f);
    EXPECT_EQ(buf[2], 0.0f);
    EXPECT_EQ(buf[3], -0.5f);

    // A limit that is not positive leaves the data as it was, without taking any reciprocal.
    for (float limit : {0.0f, -1.0f})
    {
        float same[] = {0.25f, 0.25f};
        ComplexReciprocalFloat(1, same, limit);
        EXPECT_EQ(same[0], 0.25f);
        EXPECT_EQ(same[1], 0.25f);
    }
    // A null array is accepted even with a count of one.
    ComplexReciprocalFloat(1, nullptr, 0.5f);
    double dbuf[] = {0.0, 4.0};
    ComplexReciprocalDouble(1, dbuf, 0.5);
    EXPECT_EQ(dbuf[0], 0.0);
    EXPECT_EQ(dbuf[1], -0.25);
}

TEST(VecTest, ElementwiseRoutinesWorkInPlaceAtOddLengths)
{
    struct Case
    {
        const char* name;
        std::function<void(uint32_t, const float*, float*)> routine; // in place on the second
        std::function<float(float, float)> expected;                 // (src, dst) -> new dst
    };
    // Each expected function restates the operand order: Subtract is dst - src, but DivideTo is
    // src / dst. Routines with a separate output receive dst as second input and as output, so
    // they also run in place.
    const std::vector<Case> cases = {
        {"Add", [](uint32_t n, const float* s, float* d) { AddFloat(n, s, d); },
         [](float s, float d) { return s + d; }},
        {"Subtract", [](uint32_t n, const float* s, float* d) { SubtractFloat(n, s, d); },
         [](float s, float d) { return d - s; }},
        {"Multiply", [](uint32_t n, const float* s, float* d) { MultiplyFloat(n, s, d); },
         [](float s, float d) { return s * d; }},
        {"AddTo", [](uint32_t n, const float* s, float* d) { AddFloatTo(n, s, d, d); },
         [](float s, float d) { return s + d; }},
        {"MultiplyTo", [](uint32_t n, const float* s, float* d) { MultiplyFloatTo(n, s, d, d); },
         [](float s, float d) { return s * d; }},
        {"DivideTo", [](uint32_t n, const float* s, float* d) { DivideFloatTo(n, s, d, d); },
         [](float s, float d) { return s / d; }},
        {"ElementMax", [](uint32_t n, const float* s, float* d) { ElementMaxFloat(n, s, d); },
         [](float s, float d) { return s > d ? s : d; }},
        {"MultiplyAdd", [](uint32_t n, const float* s, float* d) { MultiplyAddFloat(n, s, s, d); },
         [](float s, float d) {
             // The product is rounded to float on its own before the addition. A fused
             // multiply-add rounds once and could differ in the last bit, which the exact
             // comparison below would reject.
             const float p = s * s;
             return p + d;
         }},
        {"ScaleTo", [](uint32_t n, const float* s, float* d) { ScaleFloatTo(n, s, d, 0.3f); },
         [](float s, float) { return s * 0.3f; }},
        {"SubtractFromScalar", [](uint32_t n, const float*, float* d) { SubtractFromScalarFloat(n, d, 2.0f); },
         [](float, float d) { return 2.0f - d; }},
        {"UpperLimit", [](uint32_t n, const float*, float* d) { UpperLimitFloat(n, d, 0.5f); },
         [](float, float d) { return d > 0.5f ? 0.5f : d; }},
        {"LowerLimit", [](uint32_t n, const float*, float* d) { LowerLimitFloat(n, d, -0.5f); },
         [](float, float d) { return -0.5f > d ? -0.5f : d; }},
    };
    // 7 and 37 are not multiples of 2, 4 or 8, so elements left over after whole blocks are
    // covered too.
    for (uint32_t n : {1u, 7u, 37u})
    {
        std::vector<float> src(n), dst(n);
        for (uint32_t i = 0; i < n; ++i)
        {
            src[i] = std::sin(0.7f * i + 0.1f) * 3.0f;
            // The offset keeps dst at about 0.5 or more, so DivideTo does not divide by zero.
            dst[i] = std::cos(1.3f * i) + 1.5f;
        }
        for (const Case& c : cases)
        {
            // Routines overwrite their destination, so each case needs a fresh copy of dst.
            std::vector<float> out = dst;
            c.routine(n, src.data(), out.data());
            for (uint32_t i = 0; i < n; ++i)
                ASSERT_EQ(out[i], c.expected(src[i], dst[i])) << c.name << " n=" << n << " i=" << i;
        }
    }
    float one[] = {5.0f};
    const float src[] = {1.0f};
    SubtractFloat(1, src, one);
    EXPECT_EQ(one[0], 4.0f);
}

TEST(VecTest, ComplexProductRoundsEachProduct)
{
    // (1 + 2i)(3 - i) = 3 - i + 6i + 2 = 5 + 5i, and (0.5 - i)(2 + 4i) = 1 + 2i - 2i + 4 = 5.
    const float a[] = {1.0f, 2.0f, 0.5f, -1.0f};
    float b[] = {3.0f, -1.0f, 2.0f, 4.0f};
    ComplexMultiplyFloat(2, a, b);
    EXPECT_EQ(b[0], 5.0f);
    EXPECT_EQ(b[1], 5.0f);
    EXPECT_EQ(b[2], 5.0f);
    EXPECT_EQ(b[3], 0.0f);

    // Separate output, output on the first input, and a square in place.
    const float x[] = {1.0f, 2.0f, 0.5f, -1.0f}, y[] = {3.0f, -1.0f, 2.0f, 4.0f};
    float out[4];
    ComplexMultiplyFloatTo(2, x, y, out);
    EXPECT_EQ(out[0], 5.0f);
    EXPECT_EQ(out[3], 0.0f);
    // Both result parts need both parts of each input, so a real part stored too early would spoil
    // the imaginary one. The bytes must match the separate-output result.
    float onA[] = {1.0f, 2.0f, 0.5f, -1.0f};
    ComplexMultiplyFloatTo(2, onA, y, onA);
    EXPECT_EQ(0, std::memcmp(onA, out, sizeof out));
    // (1 + 2i) squared is 1 - 4 + 4i = -3 + 4i.
    double sq[] = {1.0, 2.0};
    ComplexMultiplyDouble(1, sq, sq);
    EXPECT_EQ(sq[0], -3.0);
    EXPECT_EQ(sq[1], 4.0);
}

TEST(VecTest, MagnitudeAndPolarFormRoundTrip)
{
    const float c[] = {3.0f, 4.0f, -1.0f, 0.0f};
    float mag[2], phase[2], back[4];
    MagnitudeFloat(2, c, mag);
    EXPECT_EQ(mag[0], 5.0f);
    EXPECT_EQ(mag[1], 1.0f);
    ComplexToPolarFloat(2, c, mag, phase);
    EXPECT_FLOAT_EQ(phase[1], static_cast<float>(M_PI));
    PolarToComplexFloat(2, mag, phase, back);
    // The float nearest to pi is slightly off, so the sine of the phase is about 1e-7 and not 0;
    // hence a tolerance.
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(back[i], c[i], 1e-6f);
    // The double form takes real and imaginary parts from separate arrays, unlike the paired float
    // form.
    const double re[] = {3.0}, im[] = {-4.0};
    double dmag = 0;
    MagnitudeDouble(1, re, im, &dmag);
    EXPECT_EQ(dmag, 5.0);
}

TEST(VecTest, ReductionsSumInIndexOrder)
{
    // Floats near 1e8 are 8 apart, so 1e8 + 1 stays 1e8 and the running sum is 0 before 3 and 4
    // are added. A wider accumulator would give 8.
    const float v[] = {1e8f, 1.0f, -1e8f, 3.0f, 4.0f};
    // Single-precision accumulation in order loses the 1.0 against 1e8.
    EXPECT_EQ(SumFloat(5, v), 7.0f);
    const float w[] = {3.0f, 4.0f};
    EXPECT_EQ(NormFloat(2, w), 5.0f);
}

TEST(VecTest, InterleavingRoundTrips)
{
    // The channel count comes before the frame count: two channels of three frames become l0 r0 l1
    // r1 l2 r2.
    const float l[] = {1, 2, 3}, r[] = {4, 5, 6};
    const float* chans[] = {l, r};
    float inter[6];
    InterleaveFloat(2, 3, chans, inter);
    const float expected[] = {1, 4, 2, 5, 3, 6};
    EXPECT_EQ(0, std::memcmp(inter, expected, sizeof inter));
    float l2[3], r2[3];
    float* outs[] = {l2, r2};
    DeinterleaveFloat(2, 3, inter, outs);
    EXPECT_EQ(0, std::memcmp(l, l2, sizeof l));
    EXPECT_EQ(0, std::memcmp(r, r2, sizeof r));

    float pairs[6];
    Interleave2(3, l, r, pairs);
    EXPECT_EQ(0, std::memcmp(pairs, expected, sizeof pairs));
    Deinterleave2(3, pairs, l2, r2);
    EXPECT_EQ(0, std::memcmp(r, r2, sizeof r));

    // The pairs come out as -1, 300, 7, -32768, so odd positions belong to the right channel.
    const int16_t il[] = {-1, 7}, ir[] = {300, -32768};
    int16_t ipairs[4], il2[2], ir2[2];
    Interleave2Int16(2, il, ir, ipairs);
    EXPECT_EQ(ipairs[1], 300);
    EXPECT_EQ(ipairs[3], -32768);
    Deinterleave2Int16(2, ipairs, il2, ir2);
    EXPECT_EQ(0, std::memcmp(ir, ir2, sizeof ir));
}

TEST(VecTest, ReverseNormalizeAndWrappingAdd)
{
    const float v[] = {1, 2, 3};
    float rv[3];
    ReverseFloat(3, v, rv);
    EXPECT_EQ(rv[0], 3.0f);
    EXPECT_EQ(rv[2], 1.0f);

    // 128 is both the offset and the divisor: (0 - 128) / 128 = -1 and (255 - 128) / 128 =
    // 0.9921875.
    const float bytes[] = {0.0f, 128.0f, 255.0f};
    float norm[3];
    NormalizeFloat(3, bytes, norm, 128.0f, 128.0f);
    EXPECT_EQ(norm[0], -1.0f);
    EXPECT_EQ(norm[1], 0.0f);
    EXPECT_EQ(norm[2], 0.9921875f);

    // Adding 1 to the largest value must wrap to the smallest. Plain signed addition would be
    // undefined here, so the routine's sum has to wrap by design.
    int32_t i32[] = {std::numeric_limits<int32_t>::max(), -5};
    AddScalarInt32(2, i32, 1);
    EXPECT_EQ(i32[0], std::numeric_limits<int32_t>::min());
    EXPECT_EQ(i32[1], -4);

    // The logarithm of 0 is replaced by the finite -1e35 instead of negative infinity.
    double logs[] = {0.0, 1.0};
    LogDouble(2, logs, logs);
    EXPECT_EQ(logs[0], -1e35);
    EXPECT_EQ(logs[1], 0.0);
}
} // namespace
