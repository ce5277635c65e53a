/*
 * Renders test signals block by block and compares the result with values computed here from
 * formulas or from the sample data. The tests choose a signal, render into planar buffers
 * prefilled with a marker, and read the buffers back, so that silence written by the generator can
 * be told from frames it left alone. Phase and level carry over from one Render call to the next,
 * so the order of SetSignal, Reset and Render shapes the expected values.
 */
#include "host/engine/TestToneGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using Travik::TestToneGenerator;

namespace
{
constexpr long double kPi = 3.141592653589793238462643383279L;
const float kGainMinus12 = std::pow(10.0f, -12.0f / 20.0f);
// Lies far outside the -1 to 1 range of the signals, so a frame still holding it was not written.
constexpr float kUnwritten = 99.0f;

// Planar buffers of a few channels, filled with a value the generator never writes.
struct Block
{
    // The pointers refer to the heap storage of the vectors in data. Resizing a channel afterwards
    // would leave them dangling, and a copied Block would still point into the original's samples.
    Block(uint32_t uChannels, uint32_t uFrames) : data(uChannels, std::vector<float>(uFrames, kUnwritten))
    {
        for (auto& channel : data)
            pointers.push_back(channel.data());
    }
    float* const* Get() { return pointers.data(); }

    std::vector<std::vector<float>> data;
    std::vector<float*> pointers;
};

// Sum of products of neighbouring samples over the sum of squares, with no mean removed, so it
// suits signals centred on zero. A constant signal gives 1 and one alternating between 1 and -1
// gives -1. An all-zero signal gives 0/0, a NaN that fails either comparison made with it below.
double Lag1Correlation(const std::vector<float>& x)
{
    double dSum = 0, dSquares = 0;
    for (size_t i = 1; i < x.size(); ++i)
    {
        dSum += double(x[i]) * x[i - 1];
        dSquares += double(x[i]) * x[i];
    }
    return dSum / dSquares;
}
} // namespace

TEST(TestToneGenerator, SineStartsAtPhaseZeroWithTheLevelsAmplitudeOnEveryChannel)
{
    TestToneGenerator generator;
    generator.SetSignal(TestToneGenerator::kSine440, -12.0f, 400.0f);
    generator.Reset();
    Block block(3, 1000);
    // Two blocks of odd sizes: the phase carries over.
    generator.Render(44100.0f, 3, 300, block.Get());
    // The second call writes behind the first one's 300 frames, so the 1000 frames can be checked
    // as one continuous sine.
    std::vector<float*> rest = {block.data[0].data() + 300, block.data[1].data() + 300, block.data[2].data() + 300};
    generator.Render(44100.0f, 3, 700, rest.data());

    EXPECT_EQ(block.data[0][0], 0.0f);
    for (uint32_t i = 0; i < 1000; ++i)
    {
        // At i = 300 the sine has run 2.9932 cycles and is about -0.0107. A phase restarted at the
        // block boundary would give 0 there, far beyond the tolerance.
        const long double expected = kGainMinus12 * std::sin(2 * kPi * 440 * i / 44100);
        ASSERT_NEAR(block.data[0][i], double(expected), 2e-6) << i;
        ASSERT_EQ(block.data[1][i], block.data[0][i]);
        ASSERT_EQ(block.data[2][i], block.data[0][i]);
    }
}

TEST(TestToneGenerator, FrequencyChangeGlidesLinearlyAcrossTheNextBlock)
{
    TestToneGenerator generator;
    generator.SetSignal(TestToneGenerator::kSine440, -12.0f, 400.0f);
    const uint32_t n = 512;
    Block first(1, n), second(1, n);
    generator.Render(44100.0f, 1, n, first.Get());
    generator.SetSignal(TestToneGenerator::kSine1000, -12.0f, 400.0f);
    generator.Render(44100.0f, 1, n, second.Get());

    // The phase is the integral of an increment rising linearly from 440 Hz to 1000 Hz:
    // phase(i) = phase0 + i inc0 + (inc1 - inc0) i^2 / (2n), in long double.
    const long double inc0 = 2 * kPi * 440 / 44100, inc1 = 2 * kPi * 1000 / 44100;
    // The generator is fresh and the first block ran entirely at 440 Hz, so the second block
    // begins exactly n increments on.
    const long double phase0 = n * inc0;
    for (uint32_t i = 0; i < n; ++i)
    {
        // Halfway, at i = 256 of 512, the quadratic factor is 65536 / 1024 = 64, so the phase has
        // advanced by 256 inc0 + 64 (inc1 - inc0). The cast keeps the product i * i / (2n) in
        // floating point.
        const long double phase = phase0 + i * inc0 + (inc1 - inc0) * i * (long double)i / (2 * n);
        ASSERT_NEAR(second.data[0][i], double(kGainMinus12 * std::sin(phase)), 1e-5) << i;
    }
}

TEST(TestToneGenerator, TonesAtOrAboveHalfTheRateAreSilent)
{
    // 22050 Hz is exactly half of 44100 Hz and pins the boundary as silent; 30000 Hz lies above
    // it. The level is 0 dB, so the zeros cannot come from a low gain.
    for (float fFrequency : {30000.0f, 22050.0f})
    {
        TestToneGenerator generator;
        generator.SetSignal(TestToneGenerator::kSineCustom, 0.0f, fFrequency);
        Block block(2, 64);
        generator.Render(44100.0f, 2, 64, block.Get());
        for (const auto& channel : block.data)
            for (float f : channel)
                ASSERT_EQ(f, 0.0f) << fFrequency;
    }
}

TEST(TestToneGenerator, UnknownModeIsSilentAndSampleModeWithoutASampleToo)
{
    // The generator must write zeros in these cases and not merely return early, since the buffers
    // start out holding the marker.
    for (int iMode : {int(TestToneGenerator::kSample), 8, -1})
    {
        TestToneGenerator generator;
        generator.SetSignal(iMode, 0.0f, 400.0f);
        Block block(2, 32);
        generator.Render(48000.0f, 2, 32, block.Get());
        for (const auto& channel : block.data)
            for (float f : channel)
                ASSERT_EQ(f, 0.0f) << iMode;
    }
}

// One cycle is twice the longer side, here 2 * 100 = 200 frames. The left sample plays on channel
// 0, then the right one on channel 1, padded with zeros to the same length. The channel whose turn
// it is not stays untouched.
TEST(TestToneGenerator, SamplePlaysLeftThenRightThenRepeats)
{
    std::vector<int16_t> left(100), right(50);
    for (int i = 0; i < 100; ++i)
        left[size_t(i)] = int16_t(100 * i + 1);
    // No value on either side is zero, so sample data cannot be mistaken for the padding that
    // follows the shorter right side.
    for (int i = 0; i < 50; ++i)
        right[size_t(i)] = int16_t(-200 * i - 1);
    TestToneGenerator generator;
    generator.SetSample(100, left.data(), 50, right.data());
    generator.SetSignal(TestToneGenerator::kSample, 0.0f, 400.0f);
    // 450 frames cover two full cycles and the first 50 frames of a third.
    Block block(2, 450);
    generator.Render(44100.0f, 2, 450, block.Get());

    const float g = 1.0f; // 0 dB
    for (uint32_t p = 0; p < 450; ++p)
    {
        // Frame 250 gives k = 50, so left[50] = 5001 is due; frame 330 gives k = 130 and right[30]
        // = -6001; frame 370 gives k = 170, past the 50 right frames, so zero.
        const uint32_t k = p % 200;
        if (k < 100)
        {
            ASSERT_FLOAT_EQ(block.data[0][p], g * left[k] / 32768.0f) << p;
            ASSERT_EQ(block.data[1][p], kUnwritten) << p;
        }
        else
        {
            ASSERT_EQ(block.data[0][p], kUnwritten) << p;
            ASSERT_FLOAT_EQ(block.data[1][p], k < 150 ? g * right[k - 100] / 32768.0f : 0.0f) << p;
        }
    }
}

TEST(TestToneGenerator, SampleOnOneChannelPlaysBothHalvesThere)
{
    std::vector<int16_t> left(4, 16384), right(4, -16384);
    TestToneGenerator generator;
    generator.SetSample(4, left.data(), 4, right.data());
    generator.SetSignal(TestToneGenerator::kSample, 0.0f, 400.0f);
    Block block(1, 8);
    generator.Render(44100.0f, 1, 8, block.Get());
    EXPECT_EQ(block.data[0], (std::vector<float>{0.5f, 0.5f, 0.5f, 0.5f, -0.5f, -0.5f, -0.5f, -0.5f}));
}

// The sample is a constant 0.5, so the output is half the gain and shows the ramp directly. It is
// 10000 frames long so that channel 0 stays in its left half throughout.
TEST(TestToneGenerator, LevelChangeRampsTheGainAcrossOneBlockEvenAfterAnEmptyBlock)
{
    std::vector<int16_t> dc(10000, 16384); // 0.5
    TestToneGenerator generator;
    generator.SetSample(10000, dc.data(), 10000, dc.data());
    generator.Reset();
    Block block(2, 256);
    // No SetSignal came before this, so the level taken is the generator's default, which the
    // expected start of the ramp shows to be -12 dB.
    generator.Render(44100.0f, 2, 0, block.Get()); // takes the level, writes nothing
    EXPECT_EQ(block.data[0][0], kUnwritten);

    generator.SetSignal(TestToneGenerator::kSample, -6.0f, 400.0f);
    generator.Render(44100.0f, 2, 256, block.Get());
    const float g0 = kGainMinus12, g1 = std::pow(10.0f, -6.0f / 20.0f);
    // The gain is taken at the middle of each frame: frame 0 is 0.5/256 of the way from g0 to g1
    // and frame 255 is 255.5/256 of it.
    for (uint32_t i = 0; i < 256; ++i)
        ASSERT_NEAR(block.data[0][i], 0.5f * (g0 + (i + 0.5f) * (g1 - g0) / 256), 1e-6) << i;

    // The ramp ended with the previous block, so this one holds the new gain from its first frame.
    generator.Render(44100.0f, 2, 16, block.Get());
    for (uint32_t i = 0; i < 16; ++i)
        ASSERT_NEAR(block.data[0][i], 0.5f * g1, 1e-6);
}

TEST(TestToneGenerator, SampleIsConvertedToTheRenderRate)
{
    std::vector<int16_t> left(441, 16384), right(441, -16384);
    TestToneGenerator generator;
    generator.SetSample(441, left.data(), 441, right.data());
    // The side lengths must be counted in converted frames: 441 * 48000 / 44100 = 480, plus one.
    // With any other length the switch between channels would fall elsewhere and the marker check
    // would fail.
    generator.SetSignal(TestToneGenerator::kSample, 0.0f, 400.0f);
    // 441 frames at 44100 Hz are 480 at 48000 Hz; the prepared sample holds one more.
    const uint32_t M = 481;
    Block block(2, 2 * M);
    generator.Render(48000.0f, 2, 2 * M, block.Get());
    for (uint32_t p = 0; p < 2 * M; ++p)
    {
        const bool bLeft = p < M;
        ASSERT_EQ(block.data[bLeft ? 1 : 0][p], kUnwritten) << p;
    }
    // Away from the edges the converted sample keeps its level.
    EXPECT_NEAR(block.data[0][M / 2], 0.5f, 0.01f);
    EXPECT_NEAR(block.data[1][M + M / 2], -0.5f, 0.01f);
}

TEST(TestToneGenerator, NewSampleIsTakenUpAtAnUnchangedRate)
{
    std::vector<int16_t> first(8, 16384), second(8, -8192);
    TestToneGenerator generator;
    generator.SetSignal(TestToneGenerator::kSample, 0.0f, 400.0f);
    generator.SetSample(8, first.data(), 8, first.data());
    Block block(2, 4);
    generator.Render(44100.0f, 2, 4, block.Get());
    EXPECT_EQ(block.data[0][0], 0.5f);
    generator.SetSample(8, second.data(), 8, second.data());
    // Only 4 of the 16 frames of the first cycle have played; the reset makes the next block begin
    // at the left half of the new sample, -8192 / 32768 = -0.25.
    generator.Reset();
    generator.Render(44100.0f, 2, 4, block.Get());
    EXPECT_EQ(block.data[0][0], -0.25f);
}

TEST(TestToneGenerator, NoisesStayInRangeWithTheirCharacter)
{
    // Over 44100 samples the lag-1 correlation of white noise scatters by roughly 1 / sqrt(44100)
    // = 0.005, so the bound of 0.05 leaves a wide margin.
    const uint32_t n = 44100;
    TestToneGenerator generator;
    generator.SetSignal(TestToneGenerator::kWhiteNoise, 0.0f, 400.0f);
    Block white(2, n);
    generator.Render(44100.0f, 2, n, white.Get());
    generator.SetSignal(TestToneGenerator::kPinkNoise, 0.0f, 400.0f);
    generator.Reset();
    Block pink(2, n);
    generator.Render(44100.0f, 2, n, pink.Get());

    for (uint32_t i = 0; i < n; ++i)
    {
        ASSERT_LE(std::fabs(white.data[0][i]), 1.0f);
        ASSERT_LE(std::fabs(pink.data[0][i]), 1.0f);
        ASSERT_EQ(pink.data[1][i], pink.data[0][i]); // pink: one value for all channels
    }
    EXPECT_NE(white.data[0], white.data[1]); // white: independent channels
    // White noise is uncorrelated from sample to sample; pink noise strongly correlated.
    EXPECT_LT(std::fabs(Lag1Correlation(white.data[0])), 0.05);
    EXPECT_GT(Lag1Correlation(pink.data[0]), 0.5);
}
