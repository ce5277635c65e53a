/*
 * Checks the design of the resampler's polyphase filter over its phase setting, from minimum phase
 * at 0 to linear phase at 1 with blends between. The tests design for 8 phases of 32 taps, 256
 * coefficients, and look at symmetry, energy position, magnitude, length and sum. DesignFilter
 * takes a vector of P * T coefficients and hands it back longer for the blends.
 */
#include "dsp/ResamplerFilterDesign.h"

#include "dsp/FFT.h"
#include "dsp/KvResampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

namespace
{
using KvResampler::ResamplerParams;

ResamplerParams WithPhase(float fPhase)
{
    ResamplerParams params = KvResampler::GetDefaultParams();
    params.fPhase = fPhase;
    return params;
}

std::vector<double> Design(float fPhase, uint32_t P, uint32_t T, uint32_t uMultiple)
{
    std::vector<double> h(size_t(P) * T, 0.0);
    KvResampler::DesignFilter(h, WithPhase(fPhase), P, float(P), uMultiple);
    return h;
}

// |H| on 2048 bins of the filter zero-padded to 4096.
std::vector<double> Magnitudes(const std::vector<double>& h)
{
    // This is 2^12, matching the order given to the FFT, and h must fit into it. X holds 2049
    // complex bins as pairs of real and imaginary part, hence K + 2 values.
    const uint32_t K = 4096;
    std::vector<double> x(K, 0.0), X(K + 2);
    std::copy(h.begin(), h.end(), x.begin());
    IPP::FFTState_Double* pState = nullptr;
    IPP::FFTInitAllocDouble(&pState, 12);
    IPP::FFTForwardDouble(x.data(), X.data(), pState);
    IPP::FFTFreeDouble(pState);
    std::vector<double> mag(K / 2 + 1);
    for (uint32_t k = 0; k <= K / 2; ++k)
        mag[k] = std::hypot(X[2 * k], X[2 * k + 1]);
    return mag;
}

TEST(ResamplerFilterDesign, LinearPhaseIsSymmetricAndSumsToThePhaseCount)
{
    const std::vector<double> h = Design(1.0f, 8, 32, 32);
    ASSERT_EQ(h.size(), 256u);
    for (size_t i = 0; i < 128; ++i)
        ASSERT_EQ(h[i], h[255 - i]) << i;
    // A sum of 8 over 8 phases is 1 per phase on average, which is unit gain at DC when an output
    // uses the taps of one phase.
    EXPECT_NEAR(std::accumulate(h.begin(), h.end(), 0.0), 8.0, 1e-12);
}

TEST(ResamplerFilterDesign, MinimumPhaseIsReversedWithTheSameMagnitude)
{
    const std::vector<double> linear = Design(1.0f, 8, 32, 32);
    const std::vector<double> minimum = Design(0.0f, 8, 32, 32);
    ASSERT_EQ(minimum.size(), 256u);
    EXPECT_NEAR(std::accumulate(minimum.begin(), minimum.end(), 0.0), 8.0, 1e-12);
    // Stored reversed: the energy sits at the end.
    double dEnd = 0.0, dAll = 0.0;
    for (size_t i = 0; i < minimum.size(); ++i)
    {
        dAll += minimum[i] * minimum[i];
        if (i >= 128)
            dEnd += minimum[i] * minimum[i];
    }
    EXPECT_GT(dEnd / dAll, 0.95);
    // Reversing a real filter changes its phase but not its magnitude, so the stored order need
    // not be undone here. The tolerance is a thousandth of the DC gain of 8.
    const std::vector<double> a = Magnitudes(linear), b = Magnitudes(minimum);
    for (size_t k = 0; k < a.size(); ++k)
        ASSERT_NEAR(b[k], a[k], 1e-3 * 8.0) << "bin " << k;
}

struct BlendCase
{
    float fPhase;
    // Blended lengths are multiples of this value: 872 = 4 * 218 fits a multiple of 4 but not one
    // of 32.
    uint32_t uMultiple;
    uint32_t uLength; // of a design of 8 x 32
};

class Blend : public ::testing::TestWithParam<BlendCase>
{
};

TEST_P(Blend, LengthensToTheBlendLengthAndKeepsTheGain)
{
    const BlendCase c = GetParam();
    // The length announced in advance has to be the one DesignFilter then delivers, which the size
    // check below confirms.
    EXPECT_EQ(KvResampler::GetBlendLength(256, WithPhase(c.fPhase), c.uMultiple), c.uLength);
    const std::vector<double> h = Design(c.fPhase, 8, 32, c.uMultiple);
    ASSERT_EQ(h.size(), c.uLength);
    // One case passes NaN as the phase, and it too has to give finite taps, at the unblended
    // length of 256.
    for (double v : h)
        ASSERT_TRUE(std::isfinite(v));
    EXPECT_NEAR(std::accumulate(h.begin(), h.end(), 0.0), 8.0, 1e-9);
}

// 0.25 triples the length on either granularity; a phase so small that its linear band
// rounds to no bin keeps the minimum phase (and stays finite).
INSTANTIATE_TEST_SUITE_P(Phases, Blend,
                         ::testing::Values(BlendCase{0.25f, 32, 768}, BlendCase{0.25f, 4, 768},
                                           BlendCase{1e-7f, 32, 512}, BlendCase{0.5f, 4, 872}, BlendCase{1.0f, 4, 256},
                                           BlendCase{0.0f, 4, 256}, BlendCase{NAN, 4, 256}));
} // namespace
