/*
 * Pins the guarded logarithms, the gain and decibel conversions and a few small helpers to
 * expected values, including zero, negative, infinite and NaN input. Some expectations hold the
 * rounding of the constants used, so a mathematically finer constant can fail them.
 */
#include "dsp/Math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using namespace DSP::Math;

TEST(MathTest, GuardedLogarithmsFloorSilenceAndPassTheRest)
{
    struct Case
    {
        double x;
        double ln, log10, log2;
    };
    // Replaces the logarithm of inputs closer to zero than 1e-36, of either sign. At 1e-36 itself
    // the real logarithm is due, and -1e-36 already gives NaN.
    const double floor = -1e35;
    // Log2 is the natural logarithm times a factor slightly under 1/ln 2, so 8 gives
    // 2.9999999999999796. An exact 3 is outside the 4 units in the last place that
    // EXPECT_DOUBLE_EQ allows.
    const Case cases[] = {
        {0.0, floor, floor, floor},
        {1e-37, floor, floor, floor},
        {-1e-37, floor, floor, floor},
        {1e-36, std::log(1e-36), -36.0, std::log(1e-36) * 1.4426950408889536},
        {8.0, std::log(8.0), std::log10(8.0), 2.9999999999999796},
        {2.0, std::log(2.0), std::log10(2.0), 0.9999999999999932},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.x);
        EXPECT_DOUBLE_EQ(Log(c.x), c.ln);
        EXPECT_DOUBLE_EQ(Log10(c.x), c.log10);
        EXPECT_DOUBLE_EQ(Log2(c.x), c.log2);
    }
    EXPECT_NEAR(Log(1e-36), -82.893, 1e-3);
    EXPECT_TRUE(std::isnan(Log(-1.0)));
    EXPECT_TRUE(std::isnan(Log10(-1e-36)));
}

TEST(MathTest, GainToDecibelsHasAFloorOfMinus400)
{
    struct Case
    {
        float gain;
        float dB;
    };
    // The formula is 20 * log10(gain), so 9e-21 would give about -400.9 and is held at the floor,
    // as are zero and negative gains.
    const Case cases[] = {
        {1.0f, 0.0f},
        {10.0f, 20.0f},
        {0.1f, -20.0f},
        {0.5f, -6.020599842071533f},
        {1e-10f, -199.99998474121094f},
        {9e-21f, -400.0f},
        {0.0f, -400.0f},
        {-1.0f, -400.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(GainToDb(c.gain), c.dB) << "gain " << c.gain;
    EXPECT_TRUE(std::isnan(GainToDb(std::numeric_limits<float>::quiet_NaN())));
}

TEST(MathTest, DecibelsToGain)
{
    struct Case
    {
        float dB;
        float gain;
    };
    const Case cases[] = {
        {0.0f, 1.0f},
        {20.0f, 10.0f},
        {-6.0f, 0.501187264919281f},
        {-20.0f, 0.09999999403953552f},
        {-400.0f, 1.00000126e-20f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(DbToGain(c.dB), c.gain) << "dB " << c.dB;
    EXPECT_NEAR(GainToDb(DbToGain(-400.0f)), -400.0f, 1e-3f);
}

TEST(MathTest, FracAndFiniteness)
{
    // Frac measures up from the floor, not from zero: -0.25 - (-1) = 0.75.
    EXPECT_EQ(Frac(-0.25), 0.75);
    EXPECT_EQ(Frac(2.5), 0.5);
    EXPECT_FALSE(IsFinite(std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(IsFinite(-std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(IsFinite(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_TRUE(IsFinite(0.0));
    EXPECT_TRUE(IsFinite(std::numeric_limits<double>::max()));
    EXPECT_DOUBLE_EQ(ASinh(1.0), std::asinh(1.0));
}
} // namespace
