#include "dsp/SpectralFrameState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

namespace
{
// Feeds a mono signal hop by hop and collects every row handed out.
std::vector<std::vector<float>> Feed(DSP::SpectralFrameState& state, const std::vector<double>& signal)
{
    const uint32_t uHop = state.GetHop();
    std::vector<std::vector<float>> rows;
    std::vector<float> row(state.GetBinCount());
    for (size_t uAt = 0; uAt + uHop <= signal.size(); uAt += uHop)
    {
        const double* pIn = signal.data() + uAt;
        float* pOut = row.data();
        state.AnalyzeDouble(&pIn, &pOut, 0, 0);
        rows.push_back(row);
    }
    return rows;
}

double Sum(const std::vector<float>& row)
{
    return std::accumulate(row.begin(), row.end(), 0.0);
}

TEST(SpectralFrameState, AWindowHasUnitEnergyPerSampleAndItsWidthWaitsForInit)
{
    DSP::SpectralFrameState state;
    state.SetGaussianWidth(0.2f);
    EXPECT_TRUE(state.GetWindow().empty());
    state.Init(1, 128, 256, 32, 4);
    double dSquares = 0.0;
    for (double w : state.GetWindow())
        dSquares += w * w;
    EXPECT_NEAR(dSquares, 128.0, 1e-9);
    const std::vector<double> before = state.GetWindow();
    state.SetGaussianWidth(0.12f);
    EXPECT_GT(state.GetWindow()[64], before[64]); // narrower, so taller at the centre
}

// A steady sinusoid exactly on a bin keeps its energy at that bin.
TEST(SpectralFrameState, AnOnBinSineStaysAtItsBinAndFrame)
{
    DSP::SpectralFrameState state;
    state.Init(1, 256, 256, 32, 5);
    std::vector<double> signal(256 * 20);
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = std::sin(2.0 * M_PI * 20.0 * double(i) / 256.0);
    const auto rows = Feed(state, signal);
    // Past the warm-up every row is the same, concentrated at bin 20.
    for (size_t r = 30; r < rows.size(); ++r)
    {
        const auto& row = rows[r];
        EXPECT_EQ(std::max_element(row.begin(), row.end()) - row.begin(), 20) << r;
        EXPECT_GT(row[20] / Sum(row), 0.9) << r;
        EXPECT_NEAR(row[20], rows[30][20], rows[30][20] * 1e-3) << r; // also after the ring wraps
    }
}

// An impulse d samples after a frame's centre moves its energy d / H hops later.
TEST(SpectralFrameState, AnImpulseLateByTwoHopsLandsTwoFramesLater)
{
    const uint32_t L = 256, H = 32, k = 6;
    DSP::SpectralFrameState state;
    state.Init(1, L, L, H, k);
    // Call c (from 0) sees samples up to (c + 1) H; its frame centre is (c + 1) H - L / 2.
    const uint32_t c0 = 20;
    const size_t uCentre = (c0 + 1) * H - L / 2;
    std::vector<double> signal(H * 60, 0.0);
    signal[uCentre + 2 * H] = 1.0;
    const auto rows = Feed(state, signal);
    std::vector<double> energy(rows.size());
    for (size_t r = 0; r < rows.size(); ++r)
        energy[r] = Sum(rows[r]);
    const size_t uPeak = std::max_element(energy.begin(), energy.end()) - energy.begin();
    EXPECT_EQ(uPeak, c0 + 2 + k); // frame c0 + 2, handed out k calls later
    EXPECT_GT(energy[uPeak] / std::accumulate(energy.begin(), energy.end(), 0.0), 0.8);
}

// Energy is moved, not made or lost: the rows handed out sum to the frames' energies.
TEST(SpectralFrameState, AddedEnergyIsConserved)
{
    const uint32_t L = 64, N = 128, H = 16, k = 3;
    DSP::SpectralFrameState state;
    state.Init(1, L, N, H, k);
    std::mt19937 random(3);
    std::normal_distribution<double> noise(0.0, 0.3);
    std::vector<double> signal(H * 40, 0.0);
    for (size_t i = 64; i < 400; ++i)
        signal[i] = noise(random) + 0.5 * std::sin(0.3 * double(i));
    signal.resize(signal.size() + H * 12, 0.0); // flush every row out
    const auto rows = Feed(state, signal);
    double dOut = 0.0;
    for (const auto& row : rows)
        dOut += Sum(row);

    // The energies of the same frames by a plain DFT.
    const std::vector<double>& w = state.GetWindow();
    double dIn = 0.0;
    for (size_t c = 0; c < rows.size(); ++c)
    {
        const int64_t iEnd = int64_t(c + 1) * H;
        for (uint32_t b = 0; b <= N / 2; ++b)
        {
            double re = 0.0, im = 0.0;
            for (uint32_t j = 0; j < L; ++j)
            {
                const int64_t s = iEnd - L + j;
                const double x = s >= 0 ? signal[size_t(s)] * w[j] : 0.0;
                re += x * std::cos(2.0 * M_PI * b * j / N);
                im -= x * std::sin(2.0 * M_PI * b * j / N);
            }
            dIn += re * re + im * im;
        }
    }
    ASSERT_GT(dIn, 1.0);
    EXPECT_NEAR(dOut / dIn, 1.0, 2e-3);
}

TEST(SpectralFrameState, NonFiniteSamplesGiveFiniteRowsInsideTheSpectrum)
{
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1e300})
    {
        DSP::SpectralFrameState state;
        state.Init(2, 64, 64, 16, 2);
        std::vector<double> signal(64 * 12);
        for (size_t i = 0; i < signal.size(); ++i)
            signal[i] = (i % 37 == 5) ? bad : std::sin(0.9 * double(i));
        const uint32_t uHop = state.GetHop();
        std::vector<float> left(state.GetBinCount()), right(state.GetBinCount());
        for (size_t at = 0; at + uHop <= signal.size(); at += uHop)
        {
            const double* in[2] = {signal.data() + at, signal.data() + at};
            float* out[2] = {left.data(), right.data()};
            state.AnalyzeDouble(in, out, 0, 0);
            for (float v : left)
                ASSERT_TRUE(std::isfinite(v) && v >= 0.0f) << bad;
        }
    }
}

TEST(SpectralFrameState, WithoutChannelsACallOnlyAdvancesTheRow)
{
    DSP::SpectralFrameState state;
    state.Init(0, 64, 64, 16, 2);
    EXPECT_EQ(state.GetCurrentRow(), 0u);
    state.AnalyzeDouble(nullptr, nullptr, 0, 0);
    EXPECT_EQ(state.GetCurrentRow(), 1u);
}

TEST(SpectralFrameState, TheSinglePrecisionFormAgreesWithTheDoubleOne)
{
    DSP::SpectralFrameState a;
    a.Init(1, 128, 128, 32, 4);
    DSP::SpectralFrameState b = a; // shares the transforms
    std::vector<double> signal(128 * 10);
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = std::sin(0.2 * double(i)) + 0.1 * std::sin(1.3 * double(i));
    std::vector<float> single(signal.begin(), signal.end());
    std::vector<float> rowA(a.GetBinCount()), rowB(b.GetBinCount());
    for (size_t at = 0; at + 32 <= signal.size(); at += 32)
    {
        const double* pd = signal.data() + at;
        const float* pf = single.data() + at;
        float* oa = rowA.data();
        float* ob = rowB.data();
        a.AnalyzeDouble(&pd, &oa, 0, 0);
        b.AnalyzeFloat(&pf, &ob, 0, 0);
        EXPECT_NEAR(Sum(rowA), Sum(rowB), 1e-3 * Sum(rowA) + 1e-3);
    }
}
} // namespace
