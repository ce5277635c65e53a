/*
 * Tests the crossover, which splits a signal into frequency bands whose sum is the input delayed
 * by a fixed latency. Make prepares a crossover by choosing the mode, then the stream format, then
 * the bands. Split drives it block by block and gathers the bands, so that the tests can add them
 * up, measure their level or compare two crossovers sample by sample. Further tests cover
 * whole-signal splitting, reconfiguration, a single band, very low edges and allocations while
 * processing.
 */
#include "dsp/Crossover.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
using DSP::Crossover;
using DSP::DataTail;
using Signal = std::vector<std::vector<float>>; // [channel][frame]

constexpr float kRate = 44100.0f;
// Two edges make three bands: below 200 Hz, 200 to 2000 Hz, and above.
const float kEdges[2] = {200.0f, 2000.0f};

// One generator runs on through the channels, so they carry different noise and a mix-up between
// them would show.
Signal Noise(int32_t nChannels, int32_t nFrames, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    Signal s(static_cast<size_t>(nChannels), std::vector<float>(static_cast<size_t>(nFrames)));
    for (auto& channel : s)
        for (float& x : channel)
            x = dist(rng);
    return s;
}

Signal Sine(int32_t nChannels, int32_t nFrames, double dHz)
{
    Signal s(static_cast<size_t>(nChannels), std::vector<float>(static_cast<size_t>(nFrames)));
    for (auto& channel : s)
        for (int32_t t = 0; t < nFrames; ++t)
            channel[size_t(t)] = float(std::sin(2.0 * M_PI * dHz * t / kRate));
    return s;
}

// Runs the whole signal block by block (out of place); returns [band][channel][frame].
std::vector<Signal> Split(Crossover& x, const Signal& in, int32_t nBlock)
{
    // Read after Configure, because the band count sets how large the output buffers must be.
    const int32_t N = x.GetBandCount();
    const size_t nFrames = in[0].size();
    std::vector<Signal> bands(size_t(N), Signal(in.size(), std::vector<float>(nFrames)));
    std::vector<std::vector<float>> out(in.size(), std::vector<float>(size_t(N * nBlock)));
    std::vector<float*> pIn(in.size()), pOut(in.size());
    // Whole blocks only: frames after the last full block are not processed and stay zero in the
    // result, so callers pass a length that is a multiple of nBlock.
    for (size_t t = 0; t + size_t(nBlock) <= nFrames; t += size_t(nBlock))
    {
        for (size_t c = 0; c < in.size(); ++c)
        {
            // The cast drops const for the signature's sake. The tests read the input again after
            // the split, so Process must leave it unchanged when it has a separate output.
            pIn[c] = const_cast<float*>(in[c].data()) + t;
            pOut[c] = out[c].data();
        }
        x.Process(pIn.data(), nBlock, pOut.data());
        // Process lays the bands end to end in each channel's buffer: with blocks of 256 frames,
        // band 2 starts at frame 512.
        for (int32_t i = 0; i < N; ++i)
            for (size_t c = 0; c < in.size(); ++c)
                std::copy_n(out[c].begin() + i * nBlock, nBlock, bands[size_t(i)][c].begin() + long(t));
    }
    return bands;
}

// Starts at nFrom so that the onset of the filters stays out of the level. nFrom must be less than
// the length, or the division is by zero.
double Rms(const std::vector<float>& v, size_t nFrom)
{
    double dSum = 0.0;
    for (size_t t = nFrom; t < v.size(); ++t)
        dSum += double(v[t]) * v[t];
    return std::sqrt(dSum / double(v.size() - nFrom));
}

// Sets up three bands with 2048-point filters, which gives the latency of 1023 frames that the
// tests rely on.
void Make(Crossover& x, bool bPartitioned, int32_t nChannels, int32_t nBlock, float fTransition = 0.5f)
{
    x.SetPartitioned(bPartitioned);
    x.Init(nChannels, int32_t(kRate), nBlock);
    x.Configure(3, 2048, kEdges, kRate, fTransition, 9.0f);
}

// The parameter is the mode handed to SetPartitioned, so both ways of convolving must meet the
// same expectations.
class CrossoverModes : public ::testing::TestWithParam<bool>
{
};

TEST_P(CrossoverModes, BandsSumToTheInputDelayedByTheLatency)
{
    Crossover x;
    Make(x, GetParam(), 2, 256);
    ASSERT_EQ(x.GetLatency(), 1023);
    const Signal in = Noise(2, 256 * 24, 5);
    const std::vector<Signal> bands = Split(x, in, 256);
    for (size_t c = 0; c < 2; ++c)
        for (size_t t = 0; t < in[0].size(); ++t)
        {
            const float fSum = bands[0][c][t] + bands[1][c][t] + bands[2][c][t];
            // Until the latency has passed, the bands must add up to silence, as nothing has come
            // out of the filters yet.
            const float fWant = t >= 1023 ? in[c][t - 1023] : 0.0f;
            ASSERT_NEAR(fSum, fWant, 1e-5f) << "channel " << c << " frame " << t;
        }
}

TEST_P(CrossoverModes, OneKilohertzLandsInTheMiddleBandAndTwoHundredHertzIsShared)
{
    Crossover x;
    Make(x, GetParam(), 1, 512);
    const int32_t nFrames = 512 * 40;
    std::vector<Signal> bands = Split(x, Sine(1, nFrames, 1000.0), 512);
    // The RMS of a sine with amplitude 1, about 0.707. At a gain of 0.5 it is about 0.354.
    const double dFull = std::sqrt(0.5);
    EXPECT_NEAR(Rms(bands[1][0], 4096), dFull, 0.01);
    EXPECT_LT(Rms(bands[0][0], 4096), 1e-3);
    EXPECT_LT(Rms(bands[2][0], 4096), 1e-3);

    // Drops what the 1000 Hz run left in the filters while keeping the configuration.
    x.Reset();
    bands = Split(x, Sine(1, nFrames, 200.0), 512);
    // Raised-cosine halves meet at 0.5 each at the edge.
    EXPECT_NEAR(Rms(bands[0][0], 4096), 0.5 * dFull, 0.03);
    EXPECT_NEAR(Rms(bands[1][0], 4096), 0.5 * dFull, 0.03);
    EXPECT_LT(Rms(bands[2][0], 4096), 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Partitioned, CrossoverModes, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& paramInfo) {
                             return paramInfo.param ? "Partitioned" : "Chunked";
                         });

TEST(Crossover, InPlaceProcessingGivesTheSameBandsAsSeparateBuffers)
{
    Crossover a, b;
    Make(a, true, 2, 128);
    Make(b, true, 2, 128);
    const Signal in = Noise(2, 128 * 20, 9);
    const std::vector<Signal> want = Split(a, in, 128);

    // With no output pointer the bands come back in the input buffers. They therefore need room
    // for three blocks, 384 frames, although the input fills just the first 128.
    std::vector<std::vector<float>> buffers(2, std::vector<float>(3 * 128));
    std::vector<float*> p = {buffers[0].data(), buffers[1].data()};
    for (size_t t = 0; t < in[0].size(); t += 128)
    {
        for (size_t c = 0; c < 2; ++c)
            std::copy_n(in[c].begin() + long(t), 128, buffers[c].begin());
        b.Process(p.data(), 128, nullptr);
        // Exact equality is asked for, as both crossovers have the same setup and input and differ
        // just in where the output goes.
        for (size_t i = 0; i < 3; ++i)
            for (size_t c = 0; c < 2; ++c)
                for (size_t j = 0; j < 128; ++j)
                    ASSERT_EQ(buffers[c][i * 128 + j], want[i][c][t + j]);
    }
}

TEST(Crossover, SplitSignalAlignsEveryBandWithTheInput)
{
    Crossover x;
    Make(x, true, 1, 512);
    const Signal in = Noise(1, 10000, 3);
    std::vector<DataTail> outs(3, DataTail(1, 10000));
    // The array of channel pointers is a temporary that lives until the end of this statement, so
    // it covers the call and no more.
    x.SplitSignal(const_cast<float* const*>(std::vector<float*>{const_cast<float*>(in[0].data())}.data()), 10000,
                  outs.data());
    for (size_t t = 0; t < 10000; ++t)
    {
        // Here the sum is compared with the frame of the same index, so SplitSignal has to take
        // out the latency itself and still fill the last frames.
        const float fSum = outs[0].GetChannel(0)[t] + outs[1].GetChannel(0)[t] + outs[2].GetChannel(0)[t];
        ASSERT_NEAR(fSum, in[0][t], 1e-5f) << t;
    }
    // The same band by plain processing, shifted by the latency.
    Crossover y;
    Make(y, true, 1, 512);
    Signal padded = in;
    // Frame 9999 of the band comes out at 9999 + 1023, so at least 11023 frames must go through.
    // 22 blocks of 512 make 11264, the smallest multiple that is enough.
    padded[0].resize(512 * 22, 0.0f);
    const std::vector<Signal> bands = Split(y, padded, 512);
    for (size_t t = 0; t < 10000; ++t)
        ASSERT_EQ(outs[1].GetChannel(0)[t], bands[1][0][t + 1023]) << t;
}

TEST(Crossover, ReconfiguringKeepsOrReplacesTheBandsByCount)
{
    Crossover x;
    Make(x, true, 1, 256);
    // With an unchanged band count the band objects must stay in place, so this reference remains
    // good after the next Configure. The pointer is not used once the count becomes 4.
    const DSP::PartConv* pFirst = &x.GetBand(0);
    x.Configure(3, 2048, kEdges, kRate, 1.0f, 9.0f);
    EXPECT_EQ(&x.GetBand(0), pFirst);

    // The mode is changed before Configure and without a new Init, and the rebuilt bands must take
    // it up.
    x.SetPartitioned(false);
    const float edges[3] = {100.0f, 1000.0f, 5000.0f};
    x.Configure(4, 1024, edges, kRate, 0.0f, 9.0f);
    EXPECT_EQ(x.GetBandCount(), 4);
    // The latency is half the filter size less one: 1024 / 2 - 1 = 511, as 2048 gives 1023.
    EXPECT_EQ(x.GetLatency(), 511);
    EXPECT_FALSE(x.GetBand(1).IsPartitionedMode());

    // The four bands still add up to the delayed input.
    const Signal in = Noise(1, 256 * 12, 4);
    const std::vector<Signal> bands = Split(x, in, 256);
    for (size_t t = 511; t < in[0].size(); ++t)
    {
        const float fSum = bands[0][0][t] + bands[1][0][t] + bands[2][0][t] + bands[3][0][t];
        ASSERT_NEAR(fSum, in[0][t - 511], 1e-5f) << t;
    }
}

TEST(Crossover, OneBandIsTheInputWithoutDelayEvenAfterMoreBands)
{
    Crossover x;
    Make(x, true, 1, 64);
    // A single band has no edges, hence the null pointer. The earlier three-band setup must leave
    // no delay behind.
    x.Configure(1, 2048, nullptr, kRate, 0.5f, 9.0f);
    EXPECT_EQ(x.GetLatency(), 0);
    const Signal in = Noise(1, 64 * 4, 8);
    const std::vector<Signal> bands = Split(x, in, 64);
    EXPECT_EQ(bands[0][0], in[0]);
}

TEST(Crossover, EdgesBelowAMillihertzActAsAMillihertz)
{
    Crossover a, b;
    const float low[2] = {0.0f, 2000.0f};
    const float floor[2] = {0.001f, 2000.0f};
    a.Init(1, 44100, 256);
    b.Init(1, 44100, 256);
    // An edge of 0 Hz must give exactly the same output as one of 0.001 Hz.
    a.Configure(3, 512, low, kRate, 0.5f, 9.0f);
    b.Configure(3, 512, floor, kRate, 0.5f, 9.0f);
    const Signal in = Noise(1, 256 * 6, 2);
    EXPECT_EQ(Split(a, in, 256), Split(b, in, 256));
}

TEST(Crossover, ProcessingAllocatesNothing)
{
    Crossover x;
    Make(x, false, 2, 256);
    Signal in = Noise(2, 256, 1);
    std::vector<DataTail> bands(3, DataTail(2, 256));
    std::vector<float*> p = {in[0].data(), in[1].data()};
    // One call goes ahead of the counter, so buffers that are set up on first use do not count.
    // The eight calls after it have the same size.
    x.ProcessBands(p.data(), 256, bands.data(), 0);
    TestSupport::AllocationCounter counter;
    for (int i = 0; i < 8; ++i)
        x.ProcessBands(p.data(), 256, bands.data(), 0);
    EXPECT_EQ(counter.Count(), 0u);
}
} // namespace
