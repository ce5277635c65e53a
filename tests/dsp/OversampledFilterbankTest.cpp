/*
 * Checks a multichannel short-time Fourier filterbank: its window scaling, band edges and latency,
 * the place of its frames in the spectrum buffer, and the return of the input after analysis and
 * synthesis. Analyze turns each hop of input into one spectrum of nFFT + 2 floats, and Synthesize
 * overlap-adds those spectra into output delayed by the window length less the hop. Init and
 * Configure both come before processing, in either order.
 */
#include "dsp/OversampledFilterbank.h"

#include "dsp/KaiserBesselDerivedWindow.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
using DSP::OversampledFilterbank;

TEST(OversampledFilterbank, HannWindowsAtHalfOverlapAreNormalisedTogether)
{
    OversampledFilterbank bank;
    bank.Init(1, 44100, 512);
    // The negative window parameter selects Hann windows, and a length of -1 takes the FFT size,
    // 1024.
    bank.Configure(1024, 512, -1.0f, -1);
    EXPECT_EQ(bank.GetWindowLength(), 1024);
    EXPECT_EQ(bank.GetLatency(), 512);
    for (int32_t i = 0; i < 1024; i += 37)
    {
        const double dHann = 0.5 - 0.5 * std::cos(2.0 * M_PI * (i + 0.5) / 1024);
        EXPECT_NEAR(bank.GetSynthesisWindow()[size_t(i)], dHann, 1e-6);
        // The product of two Hann windows has a mean of 3/8, and at half overlap two frames cover
        // each sample, which makes 3/4 on average. The analysis window carries the inverse, 4/3.
        EXPECT_NEAR(bank.GetAnalysisWindow()[size_t(i)], dHann * 4.0 / 3.0, 2e-6);
    }
    // Bins lie 44100 / 1024 = 43.07 Hz apart and bands meet halfway, at 21.53 Hz for bins 0 and 1.
    // The outermost edges stop at 0 and at half the sample rate.
    EXPECT_EQ(bank.GetLowerEdges()[0], 0.0f);
    EXPECT_NEAR(bank.GetUpperEdges()[0], 21.53f, 0.01f);
    EXPECT_NEAR(bank.GetLowerEdges()[1], 21.53f, 0.01f);
    EXPECT_EQ(bank.GetUpperEdges()[512], 22050.0f);
}

TEST(OversampledFilterbank, KaiserBesselDerivedWindowIsPowerComplementary)
{
    double w[8];
    DSP::KaiserBesselDerivedWindow(w, 8, 4.0);
    const double want[4] = {0.004681, 0.377915, 0.925840, 0.999989};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(w[i], want[i], 1e-6);
        EXPECT_EQ(w[7 - i], w[i]);
        // Squares half a window apart sum to 1, for i = 0 as 0.004681^2 + 0.999989^2. That lets
        // one window serve both analysis and synthesis at half overlap.
        EXPECT_NEAR(w[i] * w[i] + w[i + 4] * w[i + 4], 1.0, 1e-15);
    }
}

// The window product must overlap to a constant, hence a hop of a quarter window for Hann and of
// half a window for Kaiser-Bessel-derived. nLength may be below nFFT, as in the last case.
struct BankCase
{
    float fWindow;
    int32_t nFFT;
    int32_t nLength;
    int32_t nHop;
    int32_t nBlockHops; // hops per call
};

class Reconstruction : public ::testing::TestWithParam<BankCase>
{
};

// Windows whose overlap-added product is constant give the input back, delayed.
TEST_P(Reconstruction, AnalysisThenSynthesisReturnsTheDelayedInput)
{
    const BankCase c = GetParam();
    const int32_t nBlock = c.nHop * c.nBlockHops;
    OversampledFilterbank bank;
    bank.Configure(c.nFFT, c.nHop, c.fWindow, c.nLength);
    bank.Init(2, 48000, nBlock);
    const int32_t nLatency = bank.GetLatency();
    // An output sample is complete only when the last frame covering it has been added, 512 - 128
    // = 384 frames later in the first case.
    ASSERT_EQ(nLatency, c.nLength - c.nHop);

    std::mt19937 rng(7);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    const int32_t nTotal = nBlock * 12;
    std::vector<std::vector<float>> in(2, std::vector<float>(size_t(nTotal))), out = in;
    for (auto& channel : in)
        for (float& x : channel)
            x = dist(rng);
    std::vector<std::vector<float>> spectra(2, std::vector<float>(size_t(c.nBlockHops * (c.nFFT + 2))));
    std::vector<float*> pSpectra = {spectra[0].data(), spectra[1].data()};
    for (int32_t t = 0; t < nTotal; t += nBlock)
    {
        std::vector<const float*> pIn = {in[0].data() + t, in[1].data() + t};
        std::vector<float*> pOut = {out[0].data() + t, out[1].data() + t};
        bank.Analyze(pIn.data(), nBlock, pSpectra.data(), 0, 0);
        bank.Synthesize(pOut.data(), nBlock, pSpectra.data(), 0, 0);
    }
    for (size_t ch = 0; ch < 2; ++ch)
        for (int32_t t = 0; t < nTotal; ++t)
        {
            const float fWant = t >= nLatency ? in[ch][size_t(t - nLatency)] : 0.0f;
            ASSERT_NEAR(out[ch][size_t(t)], fWant, 2e-5f) << "channel " << ch << " frame " << t;
        }
}

INSTANTIATE_TEST_SUITE_P(Windows, Reconstruction,
                         ::testing::Values(BankCase{-1.0f, 512, 512, 128, 1}, BankCase{-1.0f, 512, 512, 128, 3},
                                           BankCase{4.0f, 256, 256, 128, 1}, BankCase{4.0f, 256, 256, 128, 4},
                                           BankCase{-1.0f, 512, 256, 64, 2}));

TEST(OversampledFilterbank, AnalysisWritesOneFramePerHopAtItsOffset)
{
    OversampledFilterbank bank;
    bank.Init(1, 44100, 96);
    bank.Configure(64, 32, -1.0f, -1);
    std::vector<float> in(96, 0.25f);
    std::vector<float> spectra(4 * 66, -7.0f);
    const float* pIn = in.data();
    float* pSpectra = spectra.data();
    // The offset of 66 floats skips one spectrum, so frames 0, 1 and 2 land at 66, 132 and 198 and
    // the first 66 floats keep their marker.
    bank.Analyze(&pIn, 96, &pSpectra, 0, 66);
    for (size_t i = 0; i < 66; ++i)
        ASSERT_EQ(spectra[i], -7.0f);
    // Frames 1 and 2 see the constant over the whole window: DC only, imaginary parts 0.
    const float fDc = spectra[2 * 66];
    EXPECT_NEAR(fDc, 0.25f * 32.0f * 4.0f / 3.0f, 1e-4f); // the analysis window sums to L/2 * 4/3
    EXPECT_EQ(spectra[3 * 66], fDc);
    EXPECT_LT(spectra[66], fDc); // frame 0 still holds half a window of silence
}

TEST(OversampledFilterbank, AnalysisAndSynthesisAllocateNothing)
{
    OversampledFilterbank bank;
    bank.Init(1, 44100, 512);
    bank.Configure(1024, 512, -1.0f, -1);
    std::vector<float> in(512, 0.1f), out(512), spectrum(1026);
    const float* pIn = in.data();
    float* pOut = out.data();
    float* pSpectrum = spectrum.data();
    // Created after the setup, so that memory taken by Init, Configure and the vectors is not
    // counted.
    TestSupport::AllocationCounter counter;
    bank.Analyze(&pIn, 512, &pSpectrum, 0, 0);
    bank.Synthesize(&pOut, 512, &pSpectrum, 0, 0);
    EXPECT_EQ(counter.Count(), 0u);
}
} // namespace
