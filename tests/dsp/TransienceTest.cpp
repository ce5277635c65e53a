/*
 * Drives the transient detector from band layout through to per-hop output. Setup fixes the rate,
 * FFT size and hold, grouping then reshapes the bands, and Analyze turns each full hop of input
 * into one row of band values plus an optional overall value. The layout tests compare edges,
 * centres and projection weights with worked figures. The signal tests feed steps whose rise and
 * fall can be predicted frame by frame, and the last ones cover short input, regrouping between
 * calls and allocation.
 */
#include "dsp/Transience.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

namespace
{
using DSP::Transience;

TEST(Transience, BarkLayoutAtFortyFourKilohertz)
{
    Transience t;
    t.Setup(1, 44100.0f, 128, 1024, 0.01f);
    ASSERT_EQ(t.GetBandCount(), 25u);
    // Edges are frequencies rounded to the nearest bin of 44100 / 1024 = 43.07 Hz: 200 Hz is 4.64,
    // so bin 5. The last edge, at 1000000 Hz, is held to 513, the number of bins from DC to
    // Nyquist.
    const std::vector<uint32_t> want = {0,  2,  5,  7,  9,  12,  15,  18,  21,  25,  29,  34,  40,
                                        46, 54, 63, 73, 86, 102, 123, 149, 179, 221, 279, 360, 513};
    EXPECT_EQ(t.GetEdgeBins(), want);
    EXPECT_EQ(t.GetBandFirstBin(0), 0u);
    EXPECT_EQ(t.GetBandEndBin(0), 2u);
    EXPECT_EQ(t.GetBandFirstBin(1), 2u);
    EXPECT_EQ(t.GetBandEndBin(1), 5u);
    EXPECT_EQ(t.GetBandFirstBin(24), 360u);
    // Ends are exclusive, and the top band stops at 512 although its edge entry is 513.
    EXPECT_EQ(t.GetBandEndBin(24), 512u);
    // Low bands use the arithmetic mean of their edges, (400 + 510) / 2 = 455. From the next band
    // the geometric mean applies: sqrt(510 * 630) = 566.83.
    EXPECT_FLOAT_EQ(t.GetBandCentres()[4], 455.0f);
    EXPECT_NEAR(t.GetBandCentres()[5], 566.83f, 0.01f);
    EXPECT_NEAR(t.GetBandCentres()[23], 13638.18f, 0.01f);
    EXPECT_NEAR(t.GetBandCentres()[24], 124499.0f, 0.5f);
}

TEST(Transience, GroupingMergesBarkBands)
{
    Transience t;
    t.Setup(1, 44100.0f, 128, 1024, 0.01f);
    // Grouping by 2 keeps each second edge. The 24 bands below 15500 Hz make 12 pairs and the open
    // top band stays alone, which gives 13.
    t.SetBandGrouping(2);
    EXPECT_EQ(t.GetBandEdges(),
              (std::vector<float>{0, 200, 400, 630, 920, 1270, 1720, 2320, 3150, 4400, 6400, 9500, 15500, 1000000}));
    t.SetBandGrouping(3);
    EXPECT_EQ(t.GetBandEdges(), (std::vector<float>{0, 300, 630, 1080, 1720, 2700, 4400, 7700, 15500, 1000000}));
    // (k + 24) / k is 25 / k rounded up, so an uneven group size leaves a smaller last group, and
    // from 25 on one band covers everything.
    for (uint32_t k : {4u, 5u, 6u, 7u, 12u, 13u, 24u, 25u, 40u})
    {
        t.SetBandGrouping(k);
        EXPECT_EQ(t.GetBandCount(), (k + 24) / k) << k;
    }
}

TEST(Transience, ProjectionWeightsInterpolateBetweenBandCentres)
{
    Transience t;
    t.Setup(1, 44100.0f, 128, 1024, 0.01f);
    t.Prepare(1024);
    // Bins 0 and 1 lie at 0 and 43 Hz, below the first centre at 50 Hz, so they take band 0 alone.
    for (uint32_t j : {0u, 1u})
    {
        EXPECT_EQ(t.GetBinFirstBand(j), 0u);
        EXPECT_EQ(t.GetBinWeights(j), std::vector<float>{1.0f});
    }
    EXPECT_EQ(t.GetBinFirstBand(2), 0u);
    ASSERT_EQ(t.GetBinWeights(2).size(), 2u);
    // Bin 2 is at 86.13 Hz, between centres 50 and 150, with no band further left for a cubic. The
    // weights are linear: (150 - 86.13) / 100 = 0.6387.
    EXPECT_NEAR(t.GetBinWeights(2)[0], 0.6387f, 1e-4f);
    EXPECT_NEAR(t.GetBinWeights(2)[1], 0.3613f, 1e-4f);
    // Bin 4 is at 172.27 Hz, 0.2227 of the way from centre 150 to 250. These are the four-point
    // Lagrange weights over centres 50, 150, 250 and 350, so the outer two are negative.
    const std::vector<float> cubic = {-0.0513f, 0.8446f, 0.2419f, -0.0353f};
    EXPECT_EQ(t.GetBinFirstBand(4), 0u);
    ASSERT_EQ(t.GetBinWeights(4).size(), 4u);
    for (size_t l = 0; l < 4; ++l)
        EXPECT_NEAR(t.GetBinWeights(4)[l], cubic[l], 1e-4f);
    // Bin 512 is at 22050 Hz, between the last two centres, where there is no right neighbour and
    // two weights are used.
    EXPECT_EQ(t.GetBinFirstBand(512), 23u);
    EXPECT_EQ(t.GetBinWeights(512).size(), 2u);
    for (uint32_t j = 0; j <= 512; ++j)
    {
        const std::vector<float>& w = t.GetBinWeights(j);
        ASSERT_NEAR(std::accumulate(w.begin(), w.end(), 0.0f), 1.0f, 1e-5f) << j;
    }

    // Above the top centre (reachable at a high rate) a bin follows the top band alone.
    t.Setup(1, 384000.0f, 128, 1024, 0.01f);
    t.Prepare(1024);
    EXPECT_EQ(t.GetBinFirstBand(512), 24u);
    EXPECT_EQ(t.GetBinWeights(512), std::vector<float>{1.0f});

    // Projecting constant band values gives the constant on every bin.
    std::vector<float> bands(25, 3.0f), bins(513);
    const float* pBands = bands.data();
    float* pBins = bins.data();
    t.ProjectBands(&pBands, &pBins, 1);
    for (float v : bins)
        ASSERT_NEAR(v, 3.0f, 1e-4f);
}

TEST(Transience, DurationChoosesTheFFTSize)
{
    Transience t;
    // 0.05 s is 2205 samples, which becomes the power of two 2048. A duration of zero still gets a
    // transform of 8 points.
    t.SetupForDuration(1, 44100.0f, 128, 0.05f, 0.01f);
    EXPECT_EQ(t.GetFFTSize(), 2048u);
    t.SetupForDuration(1, 44100.0f, 128, 0.0f, 0.0f);
    EXPECT_EQ(t.GetFFTSize(), 8u);
    EXPECT_EQ(t.GetCoefficient(), 1.0f);
}

// Runs hop-sized pieces of a two-channel signal; returns [hop][band].
std::vector<std::vector<float>> AnalyzeAll(Transience& t, const std::vector<float>& mono, std::vector<float>* pOverall)
{
    // The hop and band count size the buffers, so Setup for two channels must come first. Samples
    // after the last whole hop are dropped.
    const uint32_t uHop = t.GetHop();
    const size_t nHops = mono.size() / uHop;
    std::vector<std::vector<float>> perBand(nHops, std::vector<float>(t.GetBandCount()));
    std::vector<float*> rows(nHops);
    for (size_t f = 0; f < nHops; ++f)
        rows[f] = perBand[f].data();
    // Each channel carries half of the signal, so the two add up to the mono input.
    std::vector<float> half(mono.size());
    for (size_t i = 0; i < mono.size(); ++i)
        half[i] = mono[i] * 0.5f;
    const float* channels[2] = {half.data(), half.data()};
    if (pOverall != nullptr)
        pOverall->assign(nHops, -1.0f);
    t.Analyze(channels, uint32_t(nHops * uHop), 0, pOverall != nullptr ? pOverall->data() : nullptr, rows.data());
    return perBand;
}

TEST(Transience, OnsetsOfAStepRiseThenFadeWithTheRing)
{
    Transience t;
    t.Setup(2, 44100.0f, 128, 1024, 0.0f);
    const uint32_t uHop = t.GetHop();
    // DC (band 0 only) on from hop 10 to hop 29, then silence.
    std::vector<float> signal(size_t(50) * uHop, 0.0f);
    std::fill(signal.begin() + 10 * uHop, signal.begin() + 30 * uHop, 1.0f);
    std::vector<float> overall;
    const auto out = AnalyzeAll(t, signal, &overall);
    for (size_t f = 0; f < 10; ++f)
        EXPECT_EQ(out[f][0], 0.0f);

    // Frame 10 sees half a window of the step (a), later frames all of it (A).
    const float a = out[10][0];
    // Frame 11 adds one full-window level to what frame 10 reported, so the difference isolates A.
    const float A = out[11][0] - out[10][0];
    ASSERT_GT(a, 0.0f);
    ASSERT_GT(A, a);
    const float tol = 1e-4f * A;
    // These figures equal a sum over the newest three frames, each less the frame four hops
    // earlier. At frame 14 that is A + A + (A - a) = 3A - a, and by frame 17 both sides of each
    // difference are A.
    const std::vector<float> rise = {a, a + A, a + 2 * A, 3 * A, 3 * A - a, 2 * A - a, A - a, 0, 0};
    for (size_t i = 0; i < rise.size(); ++i)
        EXPECT_NEAR(out[10 + i][0], rise[i], tol) << "frame " << 10 + i;
    // A fall counts a tenth.
    const std::vector<float> fall = {0.1f * (A - a),     0.1f * (2 * A - a), 0.1f * (3 * A - a), 0.3f * A,
                                     0.1f * (2 * A + a), 0.1f * (A + a),     0.1f * a,           0};
    for (size_t i = 0; i < fall.size(); ++i)
        EXPECT_NEAR(out[30 + i][0], fall[i], tol) << "frame " << 30 + i;
    // Bands from 10 up saw nothing steady: the overall value stays near 0 outside the edges.
    EXPECT_NEAR(overall[20], 0.0f, 1e-3f);
}

TEST(Transience, HoldDecaysByTheCoefficientPerHop)
{
    Transience t;
    t.Setup(2, 44100.0f, 128, 1024, 0.05f);
    const float c = t.GetCoefficient();
    ASSERT_GT(c, 0.0f);
    ASSERT_LT(c, 1.0f);
    std::vector<float> signal(size_t(40) * t.GetHop(), 0.0f);
    std::fill(signal.begin() + 10 * t.GetHop(), signal.end(), 1.0f);
    const auto out = AnalyzeAll(t, signal, nullptr);
    // Past the peak at frame 13 the raw onsets fall; the output decays towards them.
    for (size_t f = 17; f < 30; ++f)
        EXPECT_NEAR(out[f][0], out[f - 1][0] * (1.0f - c), 1e-4f * out[13][0]) << f;
}

TEST(Transience, FewerFramesThanAHopChangeNothing)
{
    Transience t;
    t.Setup(1, 44100.0f, 128, 1024, 0.01f);
    // The hop is 512 here, so 511 samples complete no frame and the -1 markers must survive.
    std::vector<float> in(511, 1.0f);
    const float* p = in.data();
    float overall = -1.0f;
    std::vector<float> row(25, -1.0f);
    float* pRow = row.data();
    t.Analyze(&p, 511, 0, &overall, &pRow);
    EXPECT_EQ(overall, -1.0f);
    EXPECT_EQ(row[0], -1.0f);
}

TEST(Transience, RegroupingWithoutSetupStaysInBoundsAndResizesTheOutput)
{
    Transience t;
    t.Setup(1, 44100.0f, 128, 1024, 0.01f);
    std::vector<float> in(2048, 0.0f);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = float(std::sin(0.3 * double(i)));
    const float* p = in.data();
    // Rows are 25 wide, the band count without grouping, because the last call returns to that
    // layout.
    std::vector<std::vector<float>> rows(4, std::vector<float>(25, -1.0f));
    std::vector<float*> pRows = {rows[0].data(), rows[1].data(), rows[2].data(), rows[3].data()};
    t.Analyze(&p, 2048, 0, nullptr, pRows.data());
    t.SetBandGrouping(3);
    ASSERT_EQ(t.GetBandCount(), 9u);
    for (auto& row : rows)
        std::fill(row.begin(), row.end(), -1.0f);
    t.Analyze(&p, 2048, 0, nullptr, pRows.data());
    EXPECT_GE(rows[3][8], 0.0f);
    // Nine bands fill indices 0 to 8; the marker at 9 shows that the row is not written past the
    // current count.
    EXPECT_EQ(rows[3][9], -1.0f);
    t.SetBandGrouping(1);
    t.Analyze(&p, 2048, 0, nullptr, pRows.data());
    // Index 24 was reset to -1 and skipped by the nine-band call, so a value of 0 or more must
    // come from this last call.
    EXPECT_GE(rows[3][24], 0.0f);
}

TEST(Transience, AnalysisAllocatesNothing)
{
    Transience t;
    t.Setup(2, 48000.0f, 128, 512, 0.01f);
    std::vector<float> in(1024, 0.25f);
    const float* channels[2] = {in.data(), in.data()};
    std::vector<float> overall(4);
    // The first call runs before the counter exists, so that any first-use allocation stays out of
    // the count.
    t.Analyze(channels, 1024, 0, overall.data(), nullptr);
    TestSupport::AllocationCounter counter;
    t.Analyze(channels, 1024, 0, overall.data(), nullptr);
    EXPECT_EQ(counter.Count(), 0u);
}
} // namespace
