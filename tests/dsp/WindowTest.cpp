/*
 * Checks window functions and the Bessel function I0 that Kaiser shapes are built on. The windows
 * that take the count first multiply a buffer in place, so they run over ones; they are compared
 * with stored samples and then with long double formulas. The windows that take the buffer first
 * are checked through their properties: symmetry, unit mean or power, and squares that add up to
 * one. BesselI0 comes first because the Kaiser end values below are computed from it.
 */
#include "dsp/Window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

namespace
{
using DSP::BesselI0;
using DSP::BesselI0Rational;

template <typename T>
std::vector<T> Ones(size_t n)
{
    return std::vector<T>(n, T(1));
}

// The mean of the squared values, summed in double.
double MeanSquare(const std::vector<float>& values)
{
    // The input must not be empty, since the sum is divided by its size.
    double dSquares = 0;
    for (float v : values)
        dSquares += double(v) * v;
    return dSquares / values.size();
}

TEST(BesselI0, SeriesMatchesKnownValuesAndTermLimit)
{
    struct Case
    {
        double x;
        double expected;
    };
    // Expected values reach about 1e20, so the tolerance is scaled by each of them to make it
    // relative.
    const Case cases[] = {
        {0.0, 1.0},
        {1.0, 1.2660658777519989},
        {10.0, 2815.716628464627},
        {50.0, 2.9325537829670185e20}, // stops at the 49-term limit
    };
    for (const Case& c : cases)
        EXPECT_NEAR(BesselI0(c.x), c.expected, std::abs(c.expected) * 1e-15) << c.x;
}

TEST(BesselI0, RationalFormAgreesWithSeriesUpTo15)
{
    EXPECT_EQ(BesselI0Rational(0.0), 1.0);
    // This differs from the series value in the fourteenth decimal. The tight tolerance pins the
    // rational form's own result.
    EXPECT_NEAR(BesselI0Rational(1.0), 1.2660658777520082, 1e-15);
    for (double x = 0.25; x <= 15.0; x += 0.25)
        EXPECT_NEAR(BesselI0Rational(x) / BesselI0(x), 1.0, 1e-9) << x;
    // Beyond 15 the approximation drifts: I0(20) is about 43558282.56, some 20 lower. The figure
    // pins what the rational form returns there.
    EXPECT_NEAR(BesselI0Rational(20.0), 43558303.04, 0.01);
}

// Applying a window to ones gives the window; these are the exact values the steps in
// single precision produce.
struct WindowCase
{
    // make delays the computation until the test runs. A tolerance of 0 asks for exact equality.
    const char* name;
    std::function<std::vector<double>()> make;
    std::vector<double> expected;
    double tolerance;
};

template <typename T, typename F>
std::function<std::vector<double>()> Apply(size_t n, F window)
{
    // n and window are captured by value because the closure runs after Apply has returned.
    return [n, window] {
        std::vector<T> v = Ones<T>(n);
        window(static_cast<uint32_t>(n), v.data());
        return std::vector<double>(v.begin(), v.end());
    };
}

class CountFirstWindow : public ::testing::TestWithParam<WindowCase>
{
};

TEST_P(CountFirstWindow, ProducesTheStatedSamples)
{
    const WindowCase& c = GetParam();
    const std::vector<double> got = c.make();
    ASSERT_EQ(got.size(), c.expected.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], c.expected[i], c.tolerance) << "sample " << i;
}

// BartlettEven spans 3 intervals, so its middle samples are 2/3 from either side; single precision
// leaves them one step apart. HannDouble is 0.5 plus 2e-8 at a quarter of the span because the
// angle carries a single-precision pi. BlackmanClassic there is 0.42 - 0 - 0.08 = 0.34.
INSTANTIATE_TEST_SUITE_P(
    Windows, CountFirstWindow,
    ::testing::Values(
        WindowCase{"BartlettOdd", Apply<float>(5, DSP::Window::BartlettFloat), {0, 0.5, 1, 0.5, 0}, 0},
        WindowCase{"BartlettEven", Apply<float>(4, DSP::Window::BartlettFloat), {0, 0.6666667f, 0.6666666f, 0}, 0},
        WindowCase{
            "BartlettEvenDouble", Apply<double>(4, DSP::Window::BartlettDouble), {0, 0.6666667f, 0.6666666f, 0}, 1e-7},
        WindowCase{"HannFloat", Apply<float>(5, DSP::Window::HannFloat), {0, 0.5, 1, 0.5, 0}, 0},
        WindowCase{"HannDouble",
                   Apply<double>(5, DSP::Window::HannDouble),
                   {0, 0.500000021855695, 0.9999999999999981, 0.499999934432915, 7.66053886991358e-15},
                   1e-15},
        WindowCase{"HammingDoubleEndsAndMiddle",
                   [] {
                       std::vector<double> v = Ones<double>(5);
                       DSP::Window::HammingDouble(5, v.data());
                       return std::vector<double>{v[0], v[2]};
                   },
                   {0.07999999821186066, 0.9999999999999982},
                   1e-16},
        WindowCase{"BlackmanClassic",
                   Apply<float>(5, [](uint32_t n, float* p) { DSP::Window::BlackmanFloat(n, p, -0.16f); }),
                   {0, 0.34, 1, 0.34, 0},
                   1e-6},
        WindowCase{"KaiserLengthOne",
                   Apply<float>(1, [](uint32_t n, float* p) { DSP::Window::KaiserFloat(n, p, 3.0f); }),
                   {1},
                   0},
        WindowCase{"HannLengthZeroLeavesNothing", Apply<float>(0, DSP::Window::HannFloat), {}, 0}),
    [](const ::testing::TestParamInfo<WindowCase>& paramInfo) { return std::string(paramInfo.param.name); });

// Independent oracle: every window against its textbook formula in long double, at sizes
// from 2 up, in both precisions.
TEST(CountFirstWindow, FollowsTheTextbookFormulasAtOddAndEvenSizes)
{
    const long double pi = 3.141592653589793238462643383279L;
    // t holds (x/2)^k / k!, built up from the previous term, and the series adds its square.
    const auto i0 = [](long double x) {
        long double t = 1, s = 1;
        for (int k = 1; k < 200; ++k)
        {
            t *= x / 2 / k;
            s += t * t;
        }
        return s;
    };
    struct Formula
    {
        const char* name;
        void (*floatForm)(uint32_t, float*);
        void (*doubleForm)(uint32_t, double*);
        // m is the length minus one, so i = m falls on the last sample and the window includes
        // both ends.
        std::function<long double(long double, long double)> w; // (i, m)
    };
    const Formula formulas[] = {
        {"Bartlett", DSP::Window::BartlettFloat, DSP::Window::BartlettDouble,
         [](long double i, long double m) { return 1 - std::fabs(2 * i / m - 1); }},
        {"Hann", DSP::Window::HannFloat, DSP::Window::HannDouble,
         [&](long double i, long double m) { return 0.5L - 0.5L * std::cos(2 * pi * i / m); }},
        {"Hamming", DSP::Window::HammingFloat, DSP::Window::HammingDouble,
         [&](long double i, long double m) { return 0.54L - 0.46L * std::cos(2 * pi * i / m); }},
        {"Blackman", [](uint32_t n, float* p) { DSP::Window::BlackmanFloat(n, p, -0.16f); },
         [](uint32_t n, double* p) { DSP::Window::BlackmanDouble(n, p, -0.16f); },
         [&](long double i, long double m) {
             return 0.42L - 0.5L * std::cos(2 * pi * i / m) + 0.08L * std::cos(4 * pi * i / m);
         }},
        {"Kaiser", [](uint32_t n, float* p) { DSP::Window::KaiserFloat(n, p, 0.04f); },
         [](uint32_t n, double* p) { DSP::Window::KaiserDouble(n, p, 0.04f); },
         [&](long double i, long double m) {
             // beta multiplies a distance in samples, so the shape sharpens with length: for n =
             // 1000, h is 499.5 and the centre argument is about 20. 0.04f stays a float so the
             // formula uses the same rounded value as the window.
             const long double h = m / 2, beta = 0.04f;
             return i0(beta * std::sqrt(h * h - (i - h) * (i - h))) / i0(beta * h);
         }},
    };
    for (const Formula& f : formulas)
    {
        // Lengths start at 2 because m = 0 would divide by zero in the formulas.
        for (uint32_t n : {2u, 3u, 8u, 33u, 1000u})
        {
            std::vector<float> vf = Ones<float>(n);
            std::vector<double> vd = Ones<double>(n);
            f.floatForm(n, vf.data());
            f.doubleForm(n, vd.data());
            for (uint32_t i = 0; i < n; ++i)
            {
                const long double ideal = f.w(i, n - 1);
                EXPECT_NEAR(vf[i], ideal, 2e-6) << f.name << " n=" << n << " i=" << i;
                EXPECT_NEAR(vd[i], ideal, 2e-6) << f.name << " n=" << n << " i=" << i;
            }
        }
    }
}

TEST(KaiserWindow, UnscaledHasTheKaiserEndsAndNormalisedModesHitTheirTarget)
{
    for (int32_t n : {5, 8, 127})
    {
        std::vector<double> w = Ones<double>(n);
        DSP::KaiserWindowDouble(w.data(), n, 10.0, DSP::kWindowUnscaled);
        // Here 10.0 is the whole argument at the centre, not a factor per sample. At the ends the
        // argument is 0 and I0(0) = 1, which leaves 1 / 2815.7.
        EXPECT_NEAR(w.front(), 1.0 / BesselI0(10.0), 1e-18);
        EXPECT_NEAR(w.back(), 1.0 / BesselI0(10.0), 1e-18);
        // An odd length has a sample exactly on the centre; an even one straddles it and stays
        // below 1.
        if (n % 2 != 0)
        {
            EXPECT_DOUBLE_EQ(w[n / 2], 1.0);
        }
        for (int32_t i = 0; i < n; ++i)
            EXPECT_EQ(w[i], w[n - 1 - i]);

        std::vector<double> mean = Ones<double>(n);
        DSP::KaiserWindowDouble(mean.data(), n, 10.0, DSP::kWindowUnitMean);
        EXPECT_NEAR(std::accumulate(mean.begin(), mean.end(), 0.0) / n, 1.0, 1e-12);

        std::vector<float> power = Ones<float>(n);
        DSP::KaiserWindowFloat(power.data(), n, 10.0, DSP::kWindowUnitPower);
        EXPECT_NEAR(MeanSquare(power), 1.0, 1e-6);
    }
}

TEST(PowerHannWindow, IsOffsetByHalfASampleSymmetricAndNormalised)
{
    // The buffer starts as zeros, so this window is written and not multiplied in. Both samples
    // sit at a quarter of the cycle from an end: 0.5 - 0.5 * cos(pi / 2) = 0.5.
    std::vector<float> two(2);
    DSP::PowerHannWindow(two.data(), 2, DSP::kWindowUnscaled, 1.0f);
    EXPECT_EQ(two, (std::vector<float>{0.5f, 0.5f}));

    for (int32_t n : {7, 64})
    {
        std::vector<float> w(n);
        DSP::PowerHannWindow(w.data(), n, DSP::kWindowUnscaled, 2.0f);
        for (int32_t i = 0; i < n; ++i)
        {
            EXPECT_EQ(w[i], w[n - 1 - i]);
            EXPECT_GT(w[i], 0.0f);
            // Sampling at i + 0.5 keeps clear of the zeros at both ends, which is why each value
            // is above 0.
            const double ideal = std::pow(0.5 - 0.5 * std::cos(2 * M_PI * (i + 0.5) / n), 2.0);
            EXPECT_NEAR(w[i], ideal, 1e-6);
        }
        DSP::PowerHannWindow(w.data(), n, DSP::kWindowUnitPower, 1.0f);
        EXPECT_NEAR(MeanSquare(w), 1.0, 1e-6);
    }
}

TEST(KaiserBesselDerivedWindow, IsPowerComplementaryAndSymmetric)
{
    std::vector<float> four(4);
    DSP::KaiserBesselDerivedWindowFloat(four.data(), 4, 4.0f);
    const float expected[] = {0.0055376724f, 0.99998468f, 0.99998468f, 0.0055376724f};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(four[i], expected[i], 1e-7) << i;

    for (int32_t n : {4, 16, 256})
    {
        std::vector<float> w(n);
        DSP::KaiserBesselDerivedWindowFloat(w.data(), n, 4.0f);
        for (int32_t j = 0; j < n / 2; ++j)
        {
            // Squares half a window apart must add up to 1, so that overlapped blocks windowed
            // twice sum back to the input. For length 4: 0.00554^2 + 0.99998^2 = 1.
            EXPECT_NEAR(double(w[j]) * w[j] + double(w[j + n / 2]) * w[j + n / 2], 1.0, 1e-6);
            EXPECT_EQ(w[j], w[n - 1 - j]);
        }
    }
}

TEST(KaiserBesselDerivedWindow, OddLengthWritesEverySampleWithOneInTheMiddle)
{
    // Starting from NaN exposes a sample that was left unwritten, such as the middle one that
    // belongs to neither half.
    std::vector<float> w(5, std::nanf(""));
    DSP::KaiserBesselDerivedWindowFloat(w.data(), 5, 4.0f);
    EXPECT_EQ(w[2], 1.0f);
    for (float v : w)
        EXPECT_TRUE(std::isfinite(v));
    EXPECT_EQ(w[0], w[4]);
    EXPECT_EQ(w[1], w[3]);
}
} // namespace
