/*
 * Pins small signal helpers to values that can be worked out by hand: smoothing coefficient, peak
 * search, dot product, ramp, sine and index wrapping. The last test follows a random sequence from
 * its bare step function into the generator object, which lives from Create through Generate to
 * Destroy.
 */
#include "dsp/NoiseGenerator.h"
#include "dsp/SignalUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
TEST(OnePoleCoefficient, IsOneWithoutTimeConstantAndOneMinusInverseEAtOneTimeConstant)
{
    EXPECT_EQ(DSP::OnePoleCoefficient(0.0f, 44100.0f), 1.0f);
    EXPECT_NEAR(DSP::OnePoleCoefficient(0.01f, 100.0f), 1.0 - std::exp(-1.0), 1e-6);
}

TEST(FindPeakIndex, KeepsTheEarliestOfEqualPeaksAndIgnoresNaN)
{
    const float values[] = {1, 3, 3, 2};
    // Indices 1 and 2 both hold 3 and the earlier wins; a search that starts at 2 still reports an
    // index into the whole array.
    EXPECT_EQ(DSP::FindPeakIndex(values, 0, 3), 1);
    EXPECT_EQ(DSP::FindPeakIndex(values, 2, 2), 2);
    EXPECT_EQ(DSP::FindPeakIndex(values, 3, 1), 3);
    const float withNaN[] = {1, NAN, 5, 2};
    EXPECT_EQ(DSP::FindPeakIndex(withNaN, 0, 3), 2);
}

TEST(DotProduct, SumsProductsAndIsZeroForNoValues)
{
    const float a[] = {1, 2, 3};
    const float b[] = {4, -5, 6};
    EXPECT_EQ(DSP::DotProduct(3, a, b), 12.0f);
    EXPECT_EQ(DSP::DotProduct(0, a, b), 0.0f);
}

TEST(Ramp, RunsFromStartToEndInclusive)
{
    std::vector<float> out(5);
    DSP::Ramp(5, out.data(), 0.0f, 1.0f);
    EXPECT_EQ(out, (std::vector<float>{0, 0.25f, 0.5f, 0.75f, 1}));
    // With five values the step is 1 / (5 - 1) = 0.25; a single value has no step and takes the
    // start.
    DSP::Ramp(1, out.data(), 7.0f, 9.0f);
    EXPECT_EQ(out[0], 7.0f);
}

TEST(Sine, CompletesOneCycleEveryPeriod)
{
    std::vector<float> out(16, -9.0f);
    DSP::Sine(16, out.data(), 0.5f, 8);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(out[i], 0.5 * std::sin(2 * M_PI * i / 8), 5e-7) << i; // angle in float
    DSP::Sine(16, out.data(), 1.0f, 0);                                   // no period: untouched
    EXPECT_NEAR(out[2], 0.5f, 1e-7);
}

TEST(WrapIndex, FoldsNegativeAndLargeIndicesIntoThePeriod)
{
    struct Case
    {
        int32_t index;
        uint32_t period;
        uint32_t expected;
    };
    // -17 + 3 * 8 = 7. INT32_MIN leaves remainder -2 by 3, which folds to 1, and a period of 0
    // gives 0.
    const Case cases[] = {{-1, 8, 7}, {-17, 8, 7}, {8, 8, 0}, {13, 8, 5}, {INT32_MIN, 3, 1}, {5, 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(DSP::WrapIndex(c.index, c.period), c.expected) << c.index << " mod " << c.period;
}

TEST(NoiseGenerator, FollowsTheLinearCongruentialSequenceWithinItsRange)
{
    int32_t nState = 0;
    // The state is advanced in place to 2531011, and its bits from 16 up give 2531011 / 65536 =
    // 38.
    EXPECT_EQ(DSP::NextRandom(nState), 38);
    EXPECT_EQ(nState, 2531011);
    EXPECT_EQ(DSP::NextRandom(nState), 7719);

    DSP::NoiseGenerator* pGenerator = nullptr;
    DSP::NoiseGenerator::Create(&pGenerator, -1.0f, 1.0f, 0);
    ASSERT_NE(pGenerator, nullptr);
    EXPECT_EQ(pGenerator->fScale, 2.0f / 32767.0f);
    std::vector<float> out(1000);
    DSP::NoiseGenerator::Generate(pGenerator, 1000, out.data());
    // The first draw, 38, is scaled by the range width over 32767 and shifted by the minimum,
    // about -0.9977.
    EXPECT_EQ(out[0], 38 * (2.0f / 32767.0f) - 1.0f);
    for (float v : out)
    {
        EXPECT_GE(v, -1.0f);
        EXPECT_LE(v, 1.0f);
    }

    // The sequence depends only on the seed.
    DSP::NoiseGenerator* pSame = nullptr;
    DSP::NoiseGenerator::Create(&pSame, -1.0f, 1.0f, 0);
    std::vector<float> again(1000);
    DSP::NoiseGenerator::Generate(pSame, 1000, again.data());
    EXPECT_EQ(out, again);
    DSP::NoiseGenerator::Destroy(pGenerator);
    DSP::NoiseGenerator::Destroy(pSame);
    DSP::NoiseGenerator::Destroy(nullptr);
}
} // namespace
