/*
 * Checks that BlockAdapter turns host calls of varying length into blocks of a fixed size, at the
 * price of a delay of one block less one frame. RunCall drives one host call through BeginProcess,
 * repeated NextBlock and EndProcess, negating the samples so that processed audio can be told from
 * input. Ramp supplies counting samples, so a value names the frame it came from and a lost or
 * repeated frame shows up. The adapter keeps leftover frames between calls, which is why several
 * tests make consecutive calls on one adapter.
 */
#include "dsp/element/BlockAdapter.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <vector>

using DSP::BlockAdapter;

namespace
{
// Runs one host call in place through the adapter; every block is "processed" by negating
// it, and the blocks' valid ranges are collected.
struct AdapterRun
{
    std::vector<uint32_t> blockSizes;
    // A pair holds the first valid frame and the frame after the last, counted from the start of
    // the block; {0, 0} means the block has no valid input.
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
};

AdapterRun RunCall(BlockAdapter& adapter, std::vector<std::vector<float>>& channels, uint32_t uFrames,
                   uint32_t uFirst = 0, bool bFirstSet = false, uint32_t uCount = 0, bool bCountSet = false,
                   bool bNullSecond = false)
{
    std::vector<float*> host;
    for (auto& channel : channels)
        host.push_back(channel.data());
    // Callers that set bNullSecond must pass at least two channels, because host[1] is overwritten
    // here.
    if (bNullSecond)
        host[1] = nullptr;
    AdapterRun run;
    adapter.BeginProcess(uFrames, host.data(), nullptr, uFirst, bFirstSet, uCount, bCountSet);
    std::vector<float*> block(channels.size());
    uint32_t uBlockFrames = 0, uFirstValid = 0, uValidEnd = 0;
    while (adapter.NextBlock(&uBlockFrames, block.data(), nullptr, &uFirstValid, &uValidEnd))
    {
        run.blockSizes.push_back(uBlockFrames);
        run.ranges.emplace_back(uFirstValid, uValidEnd);
        for (size_t c = 0; c < block.size(); ++c)
        {
            // A channel the host left null must be null in the block as well, so it is checked and
            // not negated.
            if (bNullSecond && c == 1)
                EXPECT_EQ(block[c], nullptr);
            else
                for (uint32_t i = 0; i < uBlockFrames; ++i)
                    block[c][i] = -block[c][i];
        }
    }
    adapter.EndProcess(false);
    return run;
}

std::vector<float> Ramp(uint32_t uFrames, float fStart)
{
    std::vector<float> v(uFrames);
    std::iota(v.begin(), v.end(), fStart);
    return v;
}
} // namespace

// Three frames cannot fill a block of 4, so call 1 yields zeros. Call 2 brings the total to six:
// one block runs and produces -1 to -4, of which three fit in the call. The -4 left over leads
// call 3.
TEST(BlockAdapter, SmallHostCallsAreDelayedByOneBlockLessOneFrame)
{
    BlockAdapter adapter;
    adapter.Configure(4, 1, 1);
    EXPECT_EQ(adapter.GetLatency(), 3u);
    std::vector<std::vector<float>> call1{Ramp(3, 1.0f)};
    EXPECT_TRUE(RunCall(adapter, call1, 3).blockSizes.empty());
    EXPECT_EQ(call1[0], std::vector<float>({0, 0, 0}));
    std::vector<std::vector<float>> call2{Ramp(3, 4.0f)};
    EXPECT_EQ(RunCall(adapter, call2, 3).blockSizes, std::vector<uint32_t>({4}));
    EXPECT_EQ(call2[0], std::vector<float>({-1, -2, -3}));
    std::vector<std::vector<float>> call3{Ramp(3, 7.0f)};
    RunCall(adapter, call3, 3);
    EXPECT_EQ(call3[0], std::vector<float>({-4, -5, -6}));
}

// Ten frames make two blocks and leave 9 and 10 waiting. The output is three zeros and seven
// processed frames, so -8 is held back; the next two frames complete a third block, which supplies
// -9.
TEST(BlockAdapter, ALargeHostCallIsCutIntoWholeBlocks)
{
    BlockAdapter adapter;
    adapter.Configure(4, 1, 1);
    std::vector<std::vector<float>> call{Ramp(10, 1.0f)};
    EXPECT_EQ(RunCall(adapter, call, 10).blockSizes, std::vector<uint32_t>({4, 4}));
    EXPECT_EQ(call[0], std::vector<float>({0, 0, 0, -1, -2, -3, -4, -5, -6, -7}));
    std::vector<std::vector<float>> next{Ramp(2, 11.0f)};
    EXPECT_EQ(RunCall(adapter, next, 2).blockSizes, std::vector<uint32_t>({4}));
    EXPECT_EQ(next[0], std::vector<float>({-8, -9}));
}

class BlockAdapterDelay : public ::testing::TestWithParam<uint32_t>
{
};

// Whatever the host block sizes, the output is the processed input delayed by exactly the
// latency, sample for sample, on every channel.
TEST_P(BlockAdapterDelay, OutputEqualsInputDelayedUnderRandomHostBlocks)
{
    const uint32_t uB = GetParam();
    BlockAdapter adapter;
    adapter.Configure(uB, 2, 2);
    // Seeding with the block size makes a failing run repeatable.
    std::mt19937 random(uB);
    // For a block size of 4 this draws 1 to 19 frames, so some calls fill no block and others fill
    // several.
    std::uniform_int_distribution<uint32_t> size(1, 3 * uB + 7);
    std::vector<float> input, output;
    float fNext = 1.0f;
    for (int iCall = 0; iCall < 300; ++iCall)
    {
        const uint32_t uFrames = size(random);
        std::vector<std::vector<float>> call{Ramp(uFrames, fNext), Ramp(uFrames, fNext + 0.5f)};
        // The ramp continues across calls, and its values stay small enough for a float to hold
        // them and their halves exactly, so ASSERT_EQ can compare without a tolerance.
        fNext += float(uFrames);
        input.insert(input.end(), call[0].begin(), call[0].end());
        RunCall(adapter, call, uFrames);
        // Channel 1 starts 0.5 higher, hence 0.5 lower once negated. The ramp starts at 1, so a
        // zero can only come from the initial delay, where both channels are silent.
        for (uint32_t i = 0; i < uFrames; ++i)
            ASSERT_EQ(call[1][i], call[0][i] == 0.0f ? 0.0f : call[0][i] - 0.5f) << "channels stay aligned";
        output.insert(output.end(), call[0].begin(), call[0].end());
    }
    const uint32_t uLatency = adapter.GetLatency();
    ASSERT_EQ(uLatency, uB - 1);
    for (size_t i = 0; i < output.size(); ++i)
        ASSERT_EQ(output[i], i < uLatency ? 0.0f : -input[i - uLatency]) << "frame " << i;
}

INSTANTIATE_TEST_SUITE_P(BlockSizes, BlockAdapterDelay, ::testing::Values(1u, 2u, 4u, 64u, 333u));

struct RangeCase
{
    uint32_t uBlockSize, uFrames, uFirst;
    bool bFirstSet;
    uint32_t uCount;
    bool bCountSet;
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
};

class BlockAdapterRange : public ::testing::TestWithParam<RangeCase>
{
};

TEST_P(BlockAdapterRange, EveryBlockReportsWhereValidInputLies)
{
    const RangeCase& c = GetParam();
    BlockAdapter adapter;
    adapter.Configure(c.uBlockSize, 1, 1);
    std::vector<std::vector<float>> call{Ramp(c.uFrames, 1.0f)};
    EXPECT_EQ(RunCall(adapter, call, c.uFrames, c.uFirst, c.bFirstSet, c.uCount, c.bCountSet).ranges, c.ranges);
}

// Block size 0 passes the call through as one block. With blocks of 8, a start of 10 and a count
// of 4 cover frames 10 to 13, which are {2, 6} in the second block. An unset start counts as 0,
// and with neither set all input is valid. The 17th frame fills no block and so reports no range.
INSTANTIATE_TEST_SUITE_P(Ranges, BlockAdapterRange,
                         ::testing::Values(RangeCase{0, 256, 0, true, 100, true, {{0, 100}}},
                                           RangeCase{0, 256, 0, false, 0, false, {{0, 256}}},
                                           RangeCase{8, 8, 0, true, 5, true, {{0, 5}}},
                                           RangeCase{8, 17, 3, true, 4, true, {{3, 7}, {0, 0}}},
                                           RangeCase{8, 17, 10, true, 4, true, {{0, 0}, {2, 6}}},
                                           RangeCase{8, 17, 0, false, 10, true, {{0, 8}, {0, 2}}},
                                           RangeCase{8, 17, 0, false, 0, false, {{0, 8}, {0, 8}}}));

// The first input frame, 1.0, comes out negated at index 0 without blocking and at index 3 with
// blocks of 4, where the latency is 3.
TEST(BlockAdapter, ANullSecondHostPointerRunsTheCallWithOneChannel)
{
    for (uint32_t uB : {0u, 4u})
    {
        BlockAdapter adapter;
        adapter.Configure(uB, 2, 2);
        std::vector<std::vector<float>> call{Ramp(8, 1.0f), Ramp(8, 1.0f)};
        RunCall(adapter, call, 8, 0, false, 0, false, true);
        EXPECT_EQ(call[0][uB == 0 ? 0 : 3], -1.0f);
    }
}

TEST(BlockAdapter, ReconfiguringWithTheSameValuesKeepsPendingAudioAndAChangeResetsIt)
{
    BlockAdapter adapter;
    adapter.Configure(4, 1, 1);
    std::vector<std::vector<float>> call{Ramp(5, 1.0f)};
    RunCall(adapter, call, 5); // frame 5 pending as input, frames 2..4 processed and pending
    adapter.Configure(4, 1, 1);
    std::vector<std::vector<float>> next{Ramp(3, 6.0f)};
    RunCall(adapter, next, 3);
    EXPECT_EQ(next[0], std::vector<float>({-3, -4, -5}));

    // The new size discards the processed frames -6 to -8 still waiting; had they survived, they
    // would appear here in place of the zeros.
    adapter.Configure(8, 1, 1);
    std::vector<std::vector<float>> after{Ramp(3, 9.0f)};
    RunCall(adapter, after, 3);
    EXPECT_EQ(after[0], std::vector<float>({0, 0, 0}));
}
