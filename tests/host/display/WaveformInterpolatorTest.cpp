#include "host/display/WaveformInterpolator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numeric>
#include <random>
#include <stdexcept>
#include <vector>

namespace
{
using UI::WaveformInterpolator;

constexpr uint32_t P = 256;

WaveformInterpolator Built(uint32_t uOrder)
{
    WaveformInterpolator interpolator;
    interpolator.Init(P, uOrder);
    return interpolator;
}

std::vector<float> Noise(std::size_t n, uint32_t uSeed)
{
    std::mt19937 rng(uSeed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> v(n);
    for (float& x : v)
        x = dist(rng);
    return v;
}

TEST(WaveformInterpolator, NeedsHalfItsTapsAndOneMoreOnEachSide)
{
    const struct
    {
        uint32_t uOrder;
        uint32_t uHalf;
    } cases[] = {{0, 1}, {1, 2}, {2, 2}, {16, 9}, {30, 16}, {64, 33}};
    for (const auto& c : cases)
        EXPECT_EQ(Built(c.uOrder).GetHalfLength(), c.uHalf) << "order " << c.uOrder;
}

TEST(WaveformInterpolator, OrderZeroTakesTheNearestSampleWithTiesToEven)
{
    const WaveformInterpolator interpolator = Built(0);
    const std::vector<float> s {10, 11, 12, 13, 14, 15};
    EXPECT_EQ(interpolator.Interpolate(s.data(), 2.5f), 12.0f);
    EXPECT_EQ(interpolator.Interpolate(s.data(), 3.5f), 14.0f);
    EXPECT_EQ(interpolator.Interpolate(s.data(), 2.4f), 12.0f);
    EXPECT_EQ(interpolator.Interpolate(s.data(), 2.6f), 13.0f);
}

TEST(WaveformInterpolator, OrderOneInterpolatesLinearlyFromTheSampleBelow)
{
    const WaveformInterpolator interpolator = Built(1);
    const std::vector<float> s {0.0f, 1.0f, 2.0f, 7.0f, -5.0f};
    // 3.0 is taken as sample 2 at fraction 1: still exactly sample 3.
    EXPECT_EQ(interpolator.Interpolate(s.data(), 3.0f), 7.0f);
    EXPECT_EQ(interpolator.Interpolate(s.data(), 2.25f), 2.0f + 0.25f * 5.0f);
    EXPECT_EQ(interpolator.Interpolate(s.data(), 3.5f), 1.0f);
}

// Every phase has unit gain at zero frequency, so a constant comes back at every fraction.
class EveryOrder : public ::testing::TestWithParam<uint32_t>
{
};

TEST_P(EveryOrder, EveryPhaseSumsToOneAndAConstantComesBackAtEveryFraction)
{
    const WaveformInterpolator interpolator = Built(GetParam());
    const uint32_t T = GetParam() + 1;
    // Orders 0 and 1 take the nearest sample or interpolate linearly; their tables are
    // never consulted.
    for (uint32_t k = 0; T > 2 && k <= P; ++k)
    {
        const double* pTaps = interpolator.GetTaps(k);
        EXPECT_NEAR(std::accumulate(pTaps, pTaps + T, 0.0), 1.0, 1e-12) << "phase " << k;
    }
    const std::vector<float> constant(200, 0.375f);
    for (uint32_t j = 0; j <= 4 * P; ++j)
    {
        const float x = 80.0f + float(j) / float(4 * P);
        EXPECT_NEAR(interpolator.Interpolate(constant.data(), x), 0.375f, 1e-6f) << "x = " << x;
    }
}

TEST_P(EveryOrder, AtWholePositionsItReturnsTheSamplesThemselves)
{
    const WaveformInterpolator interpolator = Built(GetParam());
    const std::vector<float> s = Noise(200, 7);
    // Odd positions go through phase P of the sample below, even ones through phase 0.
    for (int n = 90; n < 110; ++n)
        EXPECT_NEAR(interpolator.Interpolate(s.data(), float(n)), s[std::size_t(n)], 1e-6f) << "n = " << n;
}

INSTANTIATE_TEST_SUITE_P(WaveformInterpolator, EveryOrder, ::testing::Values(0u, 1u, 2u, 3u, 16u, 30u, 31u, 64u));

TEST(WaveformInterpolator, AFractionThatRoundsToTheLastPhaseEqualsTheNextWholePosition)
{
    const WaveformInterpolator interpolator = Built(30);
    const std::vector<float> s = Noise(100, 3);
    for (int n = 40; n < 50; ++n)
    {
        const float x = float(n) + 255.6f / 256.0f;
        EXPECT_EQ(interpolator.Interpolate(s.data(), x), interpolator.Interpolate(s.data(), float(n + 1))) << n;
    }
}

TEST(WaveformInterpolator, TheDefaultOrderIsCutFromOneSincWhoseZerosFallOnWholeSamples)
{
    const WaveformInterpolator interpolator = Built(30);
    // Phase 0 weighs samples i - 15 .. i + 15 and is the identity: 1 at its centre tap,
    // the sinc's zeros everywhere else.
    EXPECT_EQ(interpolator.GetStartOffset(0), -15);
    const double* pZero = interpolator.GetTaps(0);
    for (uint32_t j = 0; j < 31; ++j)
        EXPECT_NEAR(pZero[j], j == 15 ? 1.0 : 0.0, 1e-15) << "tap " << j;
    // The half-sample phase starts one sample later; its taps are symmetric about the
    // middle of taps 14 and 15, and its last tap is the prototype's unfilled zero.
    EXPECT_EQ(interpolator.GetStartOffset(128), -14);
    const double* pHalf = interpolator.GetTaps(128);
    EXPECT_EQ(pHalf[30], 0.0);
    for (uint32_t j = 0; j < 15; ++j)
        EXPECT_NEAR(pHalf[j], pHalf[29 - j], 1e-15) << "tap " << j;
    // Phase P is phase 0 of the next sample.
    EXPECT_EQ(interpolator.GetStartOffset(P), -14);
    for (uint32_t j = 0; j < 31; ++j)
        EXPECT_EQ(interpolator.GetTaps(P)[j], pZero[j]);
}

TEST(WaveformInterpolator, ReconstructsSinesBelowNyquistBetweenTheirSamples)
{
    // Against the sine itself, between its samples.
    for (const double dCycles : {0.05, 0.2, 0.3})
    {
        std::vector<float> s(400);
        for (std::size_t i = 0; i < s.size(); ++i)
            s[i] = float(std::sin(2.0 * M_PI * dCycles * double(i) + 0.3));
        for (const uint32_t uOrder : {30u, 64u})
        {
            const WaveformInterpolator interpolator = Built(uOrder);
            // The phase is quantised to 1/256 of a sample: up to half a step of the sine's
            // slope; the filter itself adds next to nothing in this band.
            const double dTolerance = 2.0 * M_PI * dCycles / 512.0 + 2e-4;
            double dWorst = 0.0;
            for (int j = 0; j < 2000; ++j)
            {
                const double x = 150.0 + j * 0.0497;
                const double dExpected = std::sin(2.0 * M_PI * dCycles * x + 0.3);
                dWorst = std::max(dWorst, std::fabs(interpolator.Interpolate(s.data(), float(x)) - dExpected));
            }
            EXPECT_LT(dWorst, dTolerance) << dCycles << " cycles per sample, order " << uOrder;
        }
    }
}

TEST(WaveformInterpolator, RefusesOrdersOutsideZeroToSixtyFourAndKeepsItsTables)
{
    WaveformInterpolator interpolator = Built(30);
    const std::vector<float> s = Noise(100, 11);
    const float fBefore = interpolator.Interpolate(s.data(), 50.3f);
    // A negative order arrives as a huge unsigned one.
    for (const uint32_t uOrder : {65u, 1000u, uint32_t(-1)})
        EXPECT_THROW(interpolator.Init(P, uOrder), std::invalid_argument) << uOrder;
    EXPECT_THROW(interpolator.Init(0, 30), std::invalid_argument);
    EXPECT_EQ(interpolator.GetOrder(), 30u);
    EXPECT_EQ(interpolator.Interpolate(s.data(), 50.3f), fBefore);
    EXPECT_NO_THROW(interpolator.Init(P, 64));
}

TEST(WaveformInterpolator, ThePrototypeIsSymmetricAndSumsToThePhaseCount)
{
    std::vector<double> table(7935);
    WaveformInterpolator::MakeTable(table.data(), uint32_t(table.size()), P);
    EXPECT_NEAR(std::accumulate(table.begin(), table.end(), 0.0), double(P), 1e-9);
    for (std::size_t i = 0; i < table.size() / 2; ++i)
        ASSERT_EQ(table[i], table[table.size() - 1 - i]) << i;
    EXPECT_EQ(std::max_element(table.begin(), table.end()) - table.begin(), 3967);
}
} // namespace
