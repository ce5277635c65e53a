/*
 * Checks the forward and inverse MDCT against directly summed long double cosine formulas, then
 * through a sine-windowed overlap-add chain, at lengths from 8 to 512. Both transforms work in
 * place on one buffer of n floats: the forward leaves n/2 coefficients in the first half, which
 * the inverse expands to n aliased samples. Refused lengths and null arguments come last.
 */
#include "dsp/MDCT.h"

#include "Noise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
const long double kPi = 3.141592653589793238462643383279502884L;

long double Basis(int n, int t, int k)
{
    return std::cos(2.0L * kPi / n * (t + 0.5L + n / 4.0L) * (k + 0.5L));
}

std::vector<float> Noise(int n, unsigned uSeed)
{
    return TestSupport::Noise<float>(static_cast<size_t>(n), uSeed);
}

// Owns one state per direction, so the destructor frees both even when a failed ASSERT returns
// from the test early.
struct Transforms
{
    explicit Transforms(int n)
    {
        IPP::MDCTInitAllocForward(&pForward, n);
        IPP::MDCTInitAllocInverse(&pInverse, n);
    }
    ~Transforms()
    {
        IPP::MDCTFreeForward(pForward);
        IPP::MDCTFreeInverse(pInverse);
    }
    IPP::MDCTForwardState* pForward = nullptr;
    IPP::MDCTInverseState* pInverse = nullptr;
};

class MDCTLengths : public ::testing::TestWithParam<int>
{
};

TEST_P(MDCTLengths, ForwardAndInverseMatchTheirFormulas)
{
    const int n = GetParam();
    Transforms mdct(n);
    ASSERT_NE(mdct.pForward, nullptr);
    ASSERT_NE(mdct.pInverse, nullptr);

    const std::vector<float> x = Noise(n, static_cast<unsigned>(n));
    std::vector<float> buf = x;
    IPP::MDCTForward(buf.data(), mdct.pForward);
    const long double rootN = std::sqrt(static_cast<long double>(n));
    for (int k = 0; k < n / 2; ++k)
    {
        long double want = 0;
        for (int t = 0; t < n; ++t)
            want += x[t] * Basis(n, t, k);
        want /= rootN;
        ASSERT_NEAR(buf[k], static_cast<double>(want), 2e-6 * std::sqrt(n)) << "k " << k;
    }
    for (int t = n / 2; t < n; ++t)
        ASSERT_EQ(buf[t], x[t]) << "the second half is left as it was";

    // Copied out first, since the inverse overwrites the coefficients in buf with its samples.
    const std::vector<float> coeffs(buf.begin(), buf.begin() + n / 2);
    IPP::MDCTInverse(buf.data(), mdct.pInverse);
    for (int t = 0; t < n; ++t)
    {
        long double want = 0;
        for (int k = 0; k < n / 2; ++k)
            want += coeffs[k] * Basis(n, t, k);
        // Together with the forward's 1/sqrt(n) the round trip scales by 4/n, which brings the
        // input and its alias out at unit gain. For n = 8, sample 0 becomes x[0] - x[3] and sample
        // 4 becomes x[4] + x[7].
        want *= 4.0L / rootN;
        ASSERT_NEAR(buf[t], static_cast<double>(want), 1e-5 * std::sqrt(n)) << "t " << t;
        // ... which is the input plus its time-domain alias.
        const float alias = t < n / 2 ? x[t] - x[n / 2 - 1 - t] : x[t] + x[3 * n / 2 - 1 - t];
        ASSERT_NEAR(buf[t], alias, 1e-5) << "t " << t;
    }
}

TEST_P(MDCTLengths, WindowedOverlapAddReconstructsTheInput)
{
    const int n = GetParam();
    const int hop = n / 2;
    Transforms mdct(n);
    std::vector<float> window(static_cast<size_t>(n));
    // Applied before the forward and after the inverse, the window counts squared: sin^2 at t and
    // cos^2 at t + n/2 add up to 1, while the aliases of the two frames cancel.
    for (int t = 0; t < n; ++t)
        window[t] = static_cast<float>(std::sin(kPi * (t + 0.5L) / n));

    const int frames = 6;
    const std::vector<float> x = Noise(hop * (frames + 1), 77);
    std::vector<float> out(x.size(), 0.0f), buf(static_cast<size_t>(n));
    for (int f = 0; f < frames; ++f)
    {
        for (int t = 0; t < n; ++t)
            buf[t] = x[f * hop + t] * window[t];
        IPP::MDCTForward(buf.data(), mdct.pForward);
        IPP::MDCTInverse(buf.data(), mdct.pInverse);
        for (int t = 0; t < n; ++t)
            out[f * hop + t] += buf[t] * window[t];
    }
    // Every sample covered by two frames comes back.
    for (int i = hop; i < hop * frames; ++i)
        ASSERT_NEAR(out[i], x[i], 1e-5) << "sample " << i;
}

INSTANTIATE_TEST_SUITE_P(MDCTTest, MDCTLengths, ::testing::Values(8, 16, 64, 512));

TEST(MDCTTest, RefusesLengthsItCannotServe)
{
    for (int n : {0, 4, 12, 100, -8})
    {
        IPP::MDCTForwardState* p = nullptr;
        IPP::MDCTInitAllocForward(&p, n);
        EXPECT_EQ(p, nullptr) << n;
    }
    // These two calls have no expectation of their own; they pass by returning normally on null.
    IPP::MDCTInitAllocInverse(nullptr, 16);
    IPP::MDCTFreeForward(nullptr);
    Transforms mdct(8);
    int32_t iSize = 0;
    IPP::MDCTGetBufSizeForward(mdct.pForward, &iSize);
    EXPECT_EQ(iSize, 1);
    iSize = 0;
    IPP::MDCTGetBufSizeInverse(mdct.pInverse, &iSize);
    EXPECT_EQ(iSize, 1);
}
} // namespace
