/*
 * Checks the filter design functions against answers that can be worked out by hand: unit
 * impulses, pure delays, an ideal low-pass and filter sections probed at one frequency. Magnitude
 * and phase arrays hold nFFT / 2 + 1 bins, from zero up to the Nyquist frequency. The low-pass
 * test closes the loop: it designs taps from a magnitude curve and measures them again with the
 * spectrum function. Each test builds its own arrays, so no state passes from one to the next.
 */
#include "dsp/FilterDesign.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using DSP::ResponseSection;

struct ImpulseCase
{
    int32_t nFFT;
    int32_t nLength;    // 0: full design
    // A full design centres on nFFT / 2 - 1, such as 7 for 16; an explicit length centres on
    // nLength / 2, such as 3 for 6.
    int32_t nImpulseAt; // index of the unit tap
};

class FlatDesign : public ::testing::TestWithParam<ImpulseCase>
{
};

TEST_P(FlatDesign, FlatMagnitudeGivesAUnitImpulseAtTheCentre)
{
    const ImpulseCase c = GetParam();
    const std::vector<float> flat(size_t(c.nFFT / 2 + 1), 1.0f);
    const int32_t nTaps = c.nLength == 0 ? c.nFFT : c.nLength;
    // The 99 fill makes a tap that the design leaves unwritten fail the comparison below.
    std::vector<float> out(size_t(nTaps), 99.0f);
    DSP::DesignFIRFromMagnitude(flat.data(), c.nFFT, 0.0f, out.data(), nullptr, c.nLength);
    for (int32_t i = 0; i < nTaps; ++i)
        EXPECT_NEAR(out[size_t(i)], i == c.nImpulseAt ? 1.0f : 0.0f, 1e-6f) << "tap " << i;
    if (c.nLength == 0)
    {
        // A full design is symmetric over its first nFFT - 1 taps, which leaves the last one over;
        // it must be exactly zero.
        EXPECT_EQ(out.back(), 0.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, FlatDesign,
                         ::testing::Values(ImpulseCase{2, 0, 0}, ImpulseCase{16, 0, 7}, ImpulseCase{1024, 0, 511},
                                           ImpulseCase{64, 5, 2}, ImpulseCase{64, 6, 3}, ImpulseCase{8, 8, 4},
                                           ImpulseCase{8, 12, 6}));

TEST(FilterDesign, LowPassIsSymmetricWithTheCutoffWhereTheResponseSaysAndALastZeroTap)
{
    const int32_t n = 2048;
    std::vector<float> magnitudes(n / 2 + 1, 0.0f);
    for (int32_t k = 0; k < 200; ++k)
        magnitudes[size_t(k)] = 1.0f;
    std::vector<float> fir(n);
    DSP::DesignFIRFromMagnitude(magnitudes.data(), n, 9.0f, fir.data(), nullptr, 0);
    EXPECT_EQ(fir[n - 1], 0.0f);
    // The centre is tap 1023 and mirrored indices add up to 2046, so tap 2047 lies outside the
    // symmetry.
    for (int32_t i = 0; i < 1023; ++i)
        ASSERT_NEAR(fir[size_t(i)], fir[size_t(2046 - i)], 1e-7f) << i;
    EXPECT_GT(fir[1023], fir[1022]);

    // Pass band about unity, stop band far down (measured at 4x the resolution).
    std::vector<float> measured(4 * n / 2 + 1);
    DSP::AnalyzeSpectrum(fir.data(), n, 4 * n, measured.data(), nullptr, false);
    EXPECT_NEAR(measured[0], 1.0f, 1e-3f);
    // Design bin k is bin 4k here, so this probes design bin 100, in the middle of the pass band.
    EXPECT_NEAR(measured[4 * 100], 1.0f, 1e-3f);
    // The pass band ends at design bin 199, but checking starts at 215 because a filter of finite
    // length needs room to fall.
    for (size_t k = 4 * 215; k < measured.size(); ++k)
        ASSERT_LT(measured[k], 1e-3f) << "bin " << k / 4.0;
}

TEST(FilterDesign, PhaseResponseOfADelayMovesTheImpulse)
{
    const int32_t n = 64;
    const int32_t nDelay = 5;
    std::vector<float> magnitudes(n / 2 + 1, 1.0f), phases(n / 2 + 1);
    // A delay of d samples turns the phase by -2 pi k d / n at bin k. The 21 taps centre on index
    // 10, so the impulse has to land on 15.
    for (int32_t k = 0; k <= n / 2; ++k)
        phases[size_t(k)] = float(-2.0 * M_PI * k * nDelay / n);
    std::vector<float> out(21);
    DSP::DesignFIRFromMagnitude(magnitudes.data(), n, 0.0f, out.data(), phases.data(), 21);
    for (int32_t i = 0; i < 21; ++i)
        EXPECT_NEAR(out[size_t(i)], i == 10 + nDelay ? 1.0f : 0.0f, 1e-5f) << i;
}

TEST(FilterDesign, SpectrumOfImpulsesHasUnitMagnitudeAndLinearPhase)
{
    const int32_t n = 256;
    std::vector<float> signal(3, 0.0f);
    signal[0] = 1.0f;
    std::vector<float> mag(n / 2 + 1), phase(n / 2 + 1);
    DSP::AnalyzeSpectrum(signal.data(), 3, n, mag.data(), phase.data(), true);
    for (int32_t k = 0; k <= n / 2; ++k)
    {
        EXPECT_NEAR(mag[size_t(k)], 1.0f, 1e-6f);
        EXPECT_NEAR(phase[size_t(k)], 0.0f, 1e-6f);
    }

    signal[0] = 0.0f;
    signal[1] = 1.0f;
    // A null magnitude pointer asks for the phase alone. One sample of delay reaches -pi at bin
    // 128, where +pi would be the same angle, so the sign is part of what is checked.
    DSP::AnalyzeSpectrum(signal.data(), 3, n, nullptr, phase.data(), true);
    for (int32_t k = 0; k <= n / 2; ++k)
        ASSERT_NEAR(phase[size_t(k)], -2.0 * M_PI * k / n, 1e-4) << k;

    // Two samples of delay wrapped: within [-pi, pi] with one jump of 2 pi.
    signal[1] = 0.0f;
    signal[2] = 1.0f;
    DSP::AnalyzeSpectrum(signal.data(), 3, n, nullptr, phase.data(), false);
    int32_t nJumps = 0;
    for (int32_t k = 0; k <= n / 2; ++k)
    {
        ASSERT_LE(std::abs(phase[size_t(k)]), float(M_PI) + 1e-5f);
        // The phase falls by 4 pi / 256 per bin, reaches -pi at bin 64 and comes back near +pi.
        // That upward step is the jump counted here.
        if (k > 0 && phase[size_t(k)] - phase[size_t(k - 1)] > float(M_PI))
            ++nJumps;
    }
    EXPECT_EQ(nJumps, 1);
}

struct SectionCase
{
    const char* pName;
    // The values are frequency in Hz, gain in dB, width and kind: 0 bell, 1 low-pass, 2 high-pass,
    // 3 low shelf, 4 high shelf. An empty list must give unity.
    std::vector<ResponseSection> sections;
    float fProbeHz;
    // Linear gain: 6 dB is 10^(6 / 20) = 1.995 and -12 dB is 0.251.
    float fExpected;
    // Zero demands exactly the expected value, used where a section must leave the bin at 1.
    float fTolerance;
};

class SectionResponse : public ::testing::TestWithParam<SectionCase>
{
};

TEST_P(SectionResponse, GainAtProbeFrequency)
{
    const SectionCase& c = GetParam();
    const int32_t n = 4096;
    const float fs = 44100.0f;
    // No expected gain is negative, so a bin left unwritten shows up as -1.
    std::vector<float> out(n / 2 + 1, -1.0f);
    DSP::BuildSectionResponse(c.sections.data(), int32_t(c.sections.size()), out.data(), n, fs);
    // Rounds to the nearest bin: 1000 Hz gives 92.88, hence bin 93 at about 1001 Hz.
    const size_t k = size_t(std::lround(c.fProbeHz * n / fs));
    EXPECT_NEAR(out[k], c.fExpected, c.fTolerance) << "at " << k * fs / n << " Hz";
}

// A bell of 1 kHz and width 2 spans exp(ln 1000 -+ 0.5); its log-middle is 1 kHz.
INSTANTIATE_TEST_SUITE_P(
    Sections, SectionResponse,
    ::testing::Values(SectionCase{"None", {}, 1000.0f, 1.0f, 0.0f},
                      SectionCase{"BellPeak", {{1000.0f, 6.0f, 2.0f, 0}}, 1000.0f, 1.995f, 0.01f},
                      SectionCase{"BellBelow", {{1000.0f, 6.0f, 2.0f, 0}}, 500.0f, 1.0f, 0.0f},
                      SectionCase{"BellAbove", {{1000.0f, 6.0f, 2.0f, 0}}, 2000.0f, 1.0f, 0.0f},
                      SectionCase{"LowPassCorner", {{2000.0f, 0.0f, 1.0f, 1}}, 2002.0f, 0.708f, 0.01f},
                      SectionCase{"LowPassBelow", {{2000.0f, 0.0f, 1.0f, 1}}, 500.0f, 1.0f, 0.0f},
                      SectionCase{"LowPassFarAbove", {{2000.0f, 0.0f, 1.0f, 1}}, 20000.0f, 0.1037f, 0.002f},
                      SectionCase{"HighPassCorner", {{2000.0f, 0.0f, 1.0f, 2}}, 2002.0f, 0.708f, 0.01f},
                      SectionCase{"HighPassAbove", {{2000.0f, 0.0f, 1.0f, 2}}, 10000.0f, 1.0f, 0.0f},
                      SectionCase{"HighShelfFarAbove", {{1000.0f, -12.0f, 1.0f, 4}}, 15000.0f, 0.251f, 0.001f},
                      SectionCase{"HighShelfFarBelow", {{1000.0f, -12.0f, 1.0f, 4}}, 100.0f, 1.0f, 0.0f},
                      SectionCase{"LowShelfFarBelow", {{1000.0f, 6.0f, 1.0f, 3}}, 100.0f, 1.995f, 0.001f},
                      SectionCase{"UnknownKind", {{1000.0f, 6.0f, 1.0f, 9}}, 1000.0f, 1.0f, 0.0f},
                      SectionCase{"ZeroWidthIgnored", {{1000.0f, 6.0f, 0.0f, 0}}, 1000.0f, 1.0f, 0.0f},
                      SectionCase{"ZeroFrequencyIgnored", {{0.0f, 6.0f, 1.0f, 3}}, 1000.0f, 1.0f, 0.0f}),
    [](const ::testing::TestParamInfo<SectionCase>& paramInfo) { return std::string(paramInfo.param.pName); });
} // namespace
