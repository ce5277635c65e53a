/*
 * Checks the partitioned FFT convolver against a direct double-precision convolution, and against
 * itself when it is run in other ways. Signals go through it block by block, and the comparison
 * starts at the very first frame, so added latency would show up as error. Other tests follow the
 * chain of nested levels that block size and response length produce, or demand bit-equal output
 * after a reset, in place and with shared input spectra. Each test that sets a response calls Init
 * before it.
 */
#include "dsp/PartConv.h"

#include "support/AllocationCounter.h"
#include "Noise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace
{
using DSP::PartConv;
using Signal = std::vector<std::vector<float>>; // [channel][frame]
constexpr auto Noise = &TestSupport::Noise<float>;

// Dense noise at the start, then single impulses scattered over the whole run: every
// position of the response and every phase of the block schedule gets exercised while the
// direct convolution stays cheap.
std::vector<float> TestInput(size_t n, uint32_t seed)
{
    std::vector<float> v(n, 0.0f);
    const std::vector<float> noise = Noise(n, seed);
    std::copy_n(noise.begin(), std::min<size_t>(n, 700), v.begin());
    std::mt19937 rng(seed + 1);
    // Gaps run from 97 to 396 frames. Inputs of 700 frames or fewer never enter this loop and are
    // noise throughout.
    for (size_t t = 700; t < n; t += 97 + rng() % 300)
        v[t] = noise[t];
    return v;
}

// Direct time-domain convolution in double, the reference.
std::vector<double> Direct(const std::vector<float>& x, const std::vector<float>& h)
{
    std::vector<double> y(x.size(), 0.0);
    for (size_t t = 0; t < x.size(); ++t)
    {
        if (x[t] == 0.0f)
            continue;
        // The result is only as long as the input, so the tail past its end is cut: an impulse in
        // the last frame contributes a single tap.
        const size_t nTaps = std::min(h.size(), x.size() - t);
        for (size_t k = 0; k < nTaps; ++k)
            y[t + k] += double(x[t]) * h[k];
    }
    return y;
}

double RelativeError(const std::vector<float>& got, const std::vector<double>& want)
{
    double dPeak = 0.0, dError = 0.0;
    for (size_t t = 0; t < want.size(); ++t)
    {
        dPeak = std::max(dPeak, std::abs(want[t]));
        dError = std::max(dError, std::abs(got[t] - want[t]));
    }
    // Measured against the loudest expected sample, because dividing sample by sample would blow
    // up the error near zero crossings. An all-zero reference has no peak, so the absolute error
    // is returned instead.
    return dPeak > 0.0 ? dError / dPeak : dError;
}

// Runs the input through the convolver in blocks of nBlock frames (out of place).
Signal RunBlocks(PartConv& conv, const Signal& input, int32_t nBlock)
{
    Signal output(input.size(), std::vector<float>(input[0].size()));
    std::vector<float*> in(input.size()), out(input.size());
    // Only whole blocks run, and frames left over at the end would stay zero in the output.
    // Callers therefore pass lengths that are multiples of nBlock, with all channels as long as
    // the first.
    for (size_t t = 0; t + nBlock <= input[0].size(); t += nBlock)
    {
        for (size_t c = 0; c < input.size(); ++c)
        {
            // Process takes pointers to mutable samples because it can also work in place. With a
            // separate output the input has to stay as it was, since the tests use it again for
            // the reference or for another run.
            in[c] = const_cast<float*>(input[c].data()) + t;
            out[c] = output[c].data() + t;
        }
        conv.Process(in.data(), nBlock, out.data());
    }
    return output;
}

// The pointers are borrowed: they hold only while s lives and its channels keep their storage.
std::vector<const float*> Pointers(const Signal& s)
{
    std::vector<const float*> p;
    for (const auto& c : s)
        p.push_back(c.data());
    return p;
}

// One plan shape with its signal sizes. nResponseChannels may be below nChannels, and the last
// response then serves the remaining channels.
struct ConvCase
{
    const char* name;
    int32_t nTaps;
    int32_t nBlock;
    bool bPartitioned;
    bool bNesting;
    int32_t nChannels;
    int32_t nResponseChannels;
    int32_t nFrames;
};

// GoogleTest finds this overload by argument-dependent lookup and shows the case name on failure
// instead of the bytes of the struct.
void PrintTo(const ConvCase& c, std::ostream* os)
{
    *os << c.name;
}

class PartConvMatchesDirect : public ::testing::TestWithParam<ConvCase>
{
};

TEST_P(PartConvMatchesDirect, FromTheFirstFrameWithoutLatency)
{
    const ConvCase& c = GetParam();
    Signal responses;
    for (int32_t r = 0; r < c.nResponseChannels; ++r)
    {
        std::vector<float> h = Noise(size_t(c.nTaps), 100 + r);
        // A decaying response, as real ones are, so the whole length matters in the error.
        for (int32_t k = 0; k < c.nTaps; ++k)
            h[k] *= float(std::exp(-3.0 * k / c.nTaps));
        responses.push_back(h);
    }
    Signal input;
    for (int32_t ch = 0; ch < c.nChannels; ++ch)
        input.push_back(TestInput(size_t(c.nFrames), 7 + ch));

    PartConv conv;
    conv.SetPartitioned(c.bPartitioned);
    conv.SetNesting(c.bNesting);
    conv.Init(c.nChannels, c.nChannels, c.nBlock);
    // The pointer array is a temporary that is gone after this statement, while the responses
    // themselves live to the end of the test.
    conv.SetImpulseResponse(Pointers(responses).data(), c.nTaps, c.nResponseChannels);
    const Signal output = RunBlocks(conv, input, c.nBlock);

    for (int32_t ch = 0; ch < c.nChannels; ++ch)
    {
        // With one response for two channels the index stays at 0, so both references use the same
        // taps.
        const auto& h = responses[std::min(ch, c.nResponseChannels - 1)];
        EXPECT_LE(RelativeError(output[ch], Direct(input[ch], h)), 1e-5) << "channel " << ch;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Plans, PartConvMatchesDirect,
    ::testing::Values(ConvCase{"UnitLengthResponse", 1, 4096, true, true, 1, 1, 3 * 4096},
                      ConvCase{"NestedAndStaged", 2048, 256, true, true, 1, 1, 40 * 256},
                      ConvCase{"PartitionedWithoutNesting", 2048, 256, true, false, 1, 1, 40 * 256},
                      ConvCase{"ChunkedOnly", 2048, 512, false, false, 1, 1, 20 * 512},
                      ConvCase{"ChunkedHeadNestedTail", 2048, 128, false, true, 1, 1, 60 * 128},
                      ConvCase{"TwoChannelsShareOneResponse", 2048, 256, true, true, 2, 1, 24 * 256},
                      ConvCase{"TwoChannelsTwoResponses", 3000, 64, true, true, 2, 2, 200 * 64},
                      ConvCase{"LongResponseSmallBlocks", 48000, 64, true, true, 1, 1, 1000 * 64}),
    [](const ::testing::TestParamInfo<ConvCase>& paramInfo) { return std::string(paramInfo.param.name); });

TEST(PartConv, PlansFollowTheBlockSizeAndResponseLength)
{
    // What one convolver in the nested chain must report, listed from the outermost inwards.
    struct Level
    {
        int32_t nFFTSize, nPartitions;
        bool bPartitioned;
    };
    struct Case
    {
        int32_t nBlock, nTaps, nCycle;
        std::vector<Level> levels;
        bool bFlags = true; // partitioned and nesting
    };
    // Counting half an FFT of taps per partition, 100000 taps in blocks of 4096 need 25
    // partitions, and 2048 taps split into 2 * 256 + 3 * 512. For 48000 taps the first six levels
    // cover 64 + 128 + 256 + 512 + 1024 + 2 * 2048 = 6080, and the other 41920 need 11 partitions
    // of 4096. The cycle is the largest partition in blocks, 512 / 256 = 2 or 4096 / 64 = 64, and
    // 0 where there is a single level.
    const Case cases[] = {
        {4096, 100000, 0, {{8192, 25, true}}},
        {256, 2048, 2, {{512, 2, true}, {1024, 3, true}}},
        {512, 2048, 0, {{4096, 1, false}}, false},
        {64,
         48000,
         64,
         {{128, 1, false},
          {256, 1, false},
          {512, 1, false},
          {1024, 1, false},
          {2048, 1, false},
          {4096, 2, true},
          {8192, 11, true}}},
    };
    for (const Case& c : cases)
    {
        const std::vector<float> h(size_t(c.nTaps), 0.5f);
        const float* ph = h.data();
        PartConv conv;
        conv.SetPartitioned(c.bFlags);
        conv.SetNesting(c.bFlags);
        conv.Init(1, 1, c.nBlock);
        conv.SetImpulseResponse(&ph, c.nTaps, 1);
        EXPECT_EQ(conv.GetCycleLength(), c.nCycle) << c.nTaps;
        // Walks down the nested convolvers in step with the table. The chain has to end exactly
        // where the table does, so a surplus level fails just as a missing one does.
        const PartConv* pLevel = &conv;
        for (const Level& level : c.levels)
        {
            ASSERT_NE(pLevel, nullptr);
            EXPECT_EQ(pLevel->GetFFTSize(), level.nFFTSize) << c.nTaps;
            EXPECT_EQ(pLevel->GetPartitionCount(), level.nPartitions) << c.nTaps;
            EXPECT_EQ(pLevel->IsPartitionedMode(), level.bPartitioned) << c.nTaps;
            pLevel = pLevel->GetNested();
        }
        EXPECT_EQ(pLevel, nullptr);
    }
}

TEST(PartConv, OutputIsSilentBeforeAnyResponse)
{
    PartConv conv;
    conv.Init(2, 2, 256);
    Signal input = {Noise(256, 1), Noise(256, 2)};
    const Signal output = RunBlocks(conv, input, 256);
    // Ordering by magnitude finds the loudest sample, so one check per channel covers negative
    // values too.
    for (const auto& ch : output)
        EXPECT_EQ(*std::max_element(ch.begin(), ch.end(), [](float a, float b) { return std::abs(a) < std::abs(b); }),
                  0.0f);
}

TEST(PartConv, ResetAndInitWithTheSameShapeStartFromSilence)
{
    const std::vector<float> h = Noise(2048, 3);
    const float* ph = h.data();
    const Signal input = {TestInput(30 * 256, 4)};
    PartConv conv;
    conv.Init(1, 1, 256);
    conv.SetImpulseResponse(&ph, 2048, 1);
    const Signal first = RunBlocks(conv, input, 256);
    // The arguments are the same as before, so the response has to survive while the input history
    // is dropped. A tail kept from the run before would spill into the first 2047 frames.
    conv.Init(1, 1, 256);
    EXPECT_EQ(RunBlocks(conv, input, 256), first);
    conv.Reset();
    EXPECT_EQ(RunBlocks(conv, input, 256), first);
}

TEST(PartConv, ABlockOfAnotherSizeReplansAndStaysExact)
{
    const std::vector<float> h = Noise(2048, 5);
    const float* ph = h.data();
    const Signal input = {TestInput(40 * 128, 6)};
    PartConv conv;
    conv.Init(1, 1, 256);
    conv.SetImpulseResponse(&ph, 2048, 1);
    // The convolver was set up for 256 frames, so the first call with 128 makes it plan again from
    // the response it already holds. The output must be right from that call on.
    const Signal output = RunBlocks(conv, input, 128);
    EXPECT_EQ(conv.GetBlockSize(), 128);
    EXPECT_LE(RelativeError(output[0], Direct(input[0], h)), 1e-5);
}

TEST(PartConv, ReplacingTheResponseWithTheSameShapeKeepsTheRunningState)
{
    const std::vector<float> h = Noise(2048, 8);
    const float* ph = h.data();
    const Signal input = {TestInput(40 * 256, 9)};
    // Computed as one uninterrupted run, so history lost at the exchange would show: the tail of
    // earlier input, up to 2047 frames long, would be missing after frame 5120.
    const std::vector<double> want = Direct(input[0], h);
    PartConv conv;
    conv.Init(1, 1, 256);
    conv.SetImpulseResponse(&ph, 2048, 1);

    Signal output = {std::vector<float>(input[0].size())};
    for (size_t t = 0; t < input[0].size(); t += 256)
    {
        if (t == 20 * 256)
            conv.SetImpulseResponse(&ph, 2048, 1); // no reset: the convolution carries on
        float* in = const_cast<float*>(input[0].data()) + t;
        float* out = output[0].data() + t;
        conv.Process(&in, 256, &out);
    }
    EXPECT_LE(RelativeError(output[0], want), 1e-5);
}

TEST(PartConv, InPlaceProcessingEqualsSeparateOutput)
{
    const std::vector<float> h = Noise(2048, 10);
    const float* ph = h.data();
    const Signal input = {TestInput(20 * 256, 11)};
    PartConv separate, inPlace;
    for (PartConv* p : {&separate, &inPlace})
    {
        p->Init(1, 1, 256);
        p->SetImpulseResponse(&ph, 2048, 1);
    }
    const Signal want = RunBlocks(separate, input, 256);
    // A null output pointer means that each block is overwritten by its result, so the run works
    // on a copy.
    std::vector<float> buffer = input[0];
    for (size_t t = 0; t < buffer.size(); t += 256)
    {
        float* p = buffer.data() + t;
        inPlace.Process(&p, 256, nullptr);
    }
    EXPECT_EQ(buffer, want[0]);
}

TEST(PartConv, SharedInputSpectraGiveTheSameOutputAsIndependentConvolvers)
{
    const Signal input = {TestInput(20 * 512, 12), TestInput(20 * 512, 13)};
    const std::vector<float> h1 = Noise(1500, 14), h2 = Noise(1500, 15);
    const float* p1 = h1.data();
    const float* p2 = h2.data();

    auto makeChunked = [](PartConv& conv, const float* const* pp) {
        conv.SetPartitioned(false);
        conv.SetNesting(false);
        conv.Init(2, 2, 512);
        conv.SetImpulseResponse(pp, 1500, 1);
    };
    // All four agree in channels, block size, response length and plan and differ only in their
    // taps, which is why the input spectra of one fit another. Declared after storing, sharing is
    // destroyed before the source it was given.
    PartConv alone1, alone2, storing, sharing;
    makeChunked(alone1, &p1);
    makeChunked(alone2, &p2);
    makeChunked(storing, &p1);
    makeChunked(sharing, &p2);
    storing.SetStoreInputSpectra(true);
    sharing.SetSharedSpectraSource(&storing);

    const Signal want1 = RunBlocks(alone1, input, 512);
    const Signal want2 = RunBlocks(alone2, input, 512);
    // Copying the input only sets the size; the comparison at the end passes once the results have
    // replaced these samples.
    Signal got1 = input, got2 = input;
    for (size_t t = 0; t < input[0].size(); t += 512)
    {
        std::vector<float*> in = {const_cast<float*>(input[0].data()) + t, const_cast<float*>(input[1].data()) + t};
        std::vector<float*> out1 = {got1[0].data() + t, got1[1].data() + t};
        std::vector<float*> out2 = {got2[0].data() + t, got2[1].data() + t};
        storing.Process(in.data(), 512, out1.data()); // the source runs first in every block
        sharing.Process(in.data(), 512, out2.data());
    }
    EXPECT_EQ(got1, want1);
    EXPECT_EQ(got2, want2);
}

TEST(PartConv, ProcessingAtTheBlockSizeAllocatesNothing)
{
    for (int32_t nBlock : {64, 256})
    {
        const std::vector<float> h = Noise(48000, 16);
        const float* ph = h.data();
        PartConv conv;
        conv.Init(2, 2, nBlock);
        conv.SetImpulseResponse(&ph, 48000, 1);
        std::vector<float> left = Noise(size_t(nBlock), 17), right = Noise(size_t(nBlock), 18);
        float* pp[] = {left.data(), right.data()};
        // Starts after Init, the response and the buffers have taken their memory, so only the
        // calls to Process are measured.
        TestSupport::AllocationCounter counter;
        // In the plan table above, 48000 taps in blocks of 64 repeat every 64 blocks, so 200 calls
        // pass three full cycles.
        for (int i = 0; i < 200; ++i) // covers whole cycles of the deepest level
            conv.Process(pp, nBlock, nullptr);
        EXPECT_EQ(counter.Count(), 0u) << "block " << nBlock;
    }
}
} // namespace
