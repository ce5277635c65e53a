/*
 * Plays one test kit through a Controller driven by a Clock and compares the mix with the separate
 * output of each channel. Kit owns the samples and sets up the channels; Bounce does all its
 * rendering in its constructor and keeps the collected mix and stems for the tests to read. One
 * test rebuilds the mix from the stems, the other compares a stem with a second bounce of that
 * channel alone. The controller gets raw sample pointers, so a kit must outlive the rendering.
 */
#include "drum/engine/Clock.h"
#include "drum/engine/Controller.h"
#include "drum/engine/DenormalGuard.h"

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

using DrumTest::StepOn;
using DSP::Drum::Controller;
using DSP::Drum::Sample;

namespace
{
constexpr uint32_t kKitChannels = 8;
constexpr uint32_t kBlock = 1024;

// A kit on the main bus and on auxiliary pairs, pitched and not, with decay, filters and
// bit depth, channels 2 and 3 in one choke group, channel 6 without a sample.
struct Kit
{
    Kit()
    {
        for (uint32_t c = 0; c < kKitChannels; ++c)
        {
            // Lengths run from 3000 frames for channel 0 to 13500 for channel 7. The side shifts
            // the phase of the sine, so the two sides of a stereo sample differ and a swap would
            // show.
            samples.push_back(DrumTest::MakeSample(1 + c % 2, 3000 + 1500 * c, [c](uint32_t uSide, uint32_t n) {
                return 0.7f * std::sin(0.013f * static_cast<float>((c + 1) * n) + static_cast<float>(uSide)) *
                       std::exp(-static_cast<float>(n) / (900.0f + 300.0f * static_cast<float>(c)));
            }));
        }
    }

    void Load(Controller& controller) const
    {
        for (uint32_t c = 0; c < kKitChannels; ++c)
        {
            if (c == 6)
                continue;
            controller.SetChannelSample(c, true, samples[c].get());
            controller.SetChannelPitch(c, c == 4 ? 700 : (c == 5 ? -1200 : 0));
            controller.SetChannelDecay(c, c == 1 ? 0.1f : 1.0f);
            controller.SetChannelMixer(c, false, false, -0.8f + 0.2f * static_cast<float>(c), 0.9f);
            controller.SetChannelFilters(c, 20.0f + 900.0f * static_cast<float>(c % 3),
                                         19000.0f - 3000.0f * static_cast<float>(c % 4));
            controller.SetChannelBitDepth(c, c == 7 ? 2 : 0);
            controller.SetChannelChokeGroup(c, c == 2 || c == 3 ? 1 : 0);
            controller.SetChannelBus(c, static_cast<int32_t>(c % 3));
            // Each channel starts at its own step with its own stride, so hits coincide on some
            // steps and stand apart on others: channel 0 plays 0, 6, 12 and so on, channel 7 plays
            // 7, 20, 33, 46 and 59.
            for (uint32_t uStep = c; uStep < 64; uStep += 6 + c)
                controller.SetStep(c, controller.GetCurrentPattern(), StepOn(uStep, 60 + 8 * c));
        }
    }

    std::vector<std::unique_ptr<Sample>> samples;
};

// Plays the kit as the bounce does (every auxiliary pair mixed into the main pair) for
// uFrames; with stems, every channel's own output as well. Optionally with one channel alone.
struct Bounce
{
    explicit Bounce(const Kit& kit, bool bStems, int32_t iIsolated = -1)
        : clock(44100.0f, 120.0)
        , controller(44100.0f, 1)
    {
        clock.SetSyncEnable(false);
        clock.AddListener(&controller);
        kit.Load(controller);
        if (iIsolated >= 0)
            controller.IsolateChannel(static_cast<uint32_t>(iIsolated));
        std::vector<float> left(kBlock), right(kBlock);
        std::array<std::array<std::vector<float>, 2>, kKitChannels> stemBlocks;
        std::array<std::array<float*, 2>, kKitChannels> stemPairs{};
        std::array<float* const*, kKitChannels> stemPointers{};
        for (uint32_t c = 0; c < kKitChannels; ++c)
        {
            for (uint32_t j = 0; j < 2; ++j)
            {
                stemBlocks[c][j].assign(kBlock, 7.0f); // anything: every frame is written
                stemPairs[c][j] = stemBlocks[c][j].data();
            }
            stemPointers[c] = stemPairs[c].data();
        }
        // The stem buffers are handed over once and refilled in every block, so their vectors must
        // not be resized while the loop runs.
        if (bStems)
            controller.SetStemBuffers(kKitChannels, stemPointers.data());
        float* pair[2] = {left.data(), right.data()};
        // All seven pairs are the main pair, so channels on buses 1 and 2 add into the same left
        // and right as those on bus 0.
        float* const* pairs[7] = {pair, pair, pair, pair, pair, pair, pair};
        clock.Start();
        controller.SetShuttleState(1);
        const uint32_t uTotal = 3 * 88200;
        // The total of 264600 frames is six seconds, or twelve beats at 120. It is not a multiple
        // of 1024, so the loop runs 259 whole blocks and collects 265216 frames.
        for (uint32_t uDone = 0; uDone < uTotal; uDone += kBlock)
        {
            controller.SetAuxOutputBuffers(7, pairs);
            // Channels add into these buffers, so without clearing them the previous block would
            // stay in the sum.
            std::fill(left.begin(), left.end(), 0.0f);
            std::fill(right.begin(), right.end(), 0.0f);
            clock.Advance(kBlock);
            for (uint32_t uOffset = 0; uOffset < kBlock; uOffset += 32)
            {
                // These pointers already stand at the piece, while the auxiliary and stem buffers
                // were given from the start of the block; uOffset places the piece in those.
                float* outputs[2] = {left.data() + uOffset, right.data() + uOffset};
                controller.Process(32, outputs, uOffset);
            }
            mix[0].insert(mix[0].end(), left.begin(), left.end());
            mix[1].insert(mix[1].end(), right.begin(), right.end());
            for (uint32_t c = 0; c < kKitChannels && bStems; ++c)
            {
                for (uint32_t j = 0; j < 2; ++j)
                    stems[c][j].insert(stems[c][j].end(), stemBlocks[c][j].begin(), stemBlocks[c][j].end());
            }
        }
    }

    DSP::Drum::Clock clock;
    Controller controller;
    std::array<std::vector<float>, 2> mix;
    std::array<std::array<std::vector<float>, 2>, kKitChannels> stems;
};

int32_t SixteenBits(float f)
{
    // Clamping first keeps values beyond full scale in range: 1.3 gives 32767 and -1.3 gives
    // -32767. Halves round away from zero, so 0.5, scaled to 16383.5, gives 16384.
    return static_cast<int32_t>(std::lround(std::clamp(f, -1.0f, 1.0f) * 32767.0f));
}
} // namespace

TEST(Stems, TheMixIsTheGuardPlusEveryStemInChannelOrderBitForBit)
{
    const Kit kit;
    const Bounce bounce(kit, true);
    for (uint32_t j = 0; j < 2; ++j)
    {
        const float* pGuard = DSP::Drum::DenormalGuard::Offsets(j);
        for (size_t n = 0; n < bounce.mix[j].size(); ++n)
        {
            // Float addition depends on its order, so the sum must start from the guard and take
            // the channels from 0 to 7 to give the same bits. The guard repeats every 256 frames,
            // which divides the block size, so n can run on across blocks.
            float f = 0.0f + pGuard[n % 256];
            for (uint32_t c = 0; c < kKitChannels; ++c)
                f += bounce.stems[c][j][n];
            ASSERT_EQ(bounce.mix[j][n], f) << "side " << j << " frame " << n;
        }
    }
    // The channel without a sample has a silent stem; the others sound.
    for (uint32_t j = 0; j < 2; ++j)
    {
        EXPECT_TRUE(
            std::all_of(bounce.stems[6][j].begin(), bounce.stems[6][j].end(), [](float f) { return f == 0.0f; }));
        for (uint32_t c : {0u, 1u, 4u, 5u, 7u})
            EXPECT_GT(DrumTest::Peaks(bounce.stems[c][j], 0.01f).size(), 100u) << "channel " << c;
    }
}

TEST(Stems, AStemOutsideAChokeGroupIsTheChannelRenderedAloneInSixteenBits)
{
    const Kit kit;
    const Bounce bounce(kit, true);
    // Channels 2 and 3 are left out because they can cut each other off in the full kit but not
    // when alone; channel 6 has no sample.
    for (uint32_t c : {0u, 1u, 4u, 5u, 7u})
    {
        const Bounce alone(kit, false, static_cast<int32_t>(c));
        for (uint32_t j = 0; j < 2; ++j)
        {
            // The lone mix still contains the guard offsets, which the stem does not, so the two
            // are compared after rounding to sixteen bits and not as floats.
            for (size_t n = 0; n < alone.mix[j].size(); ++n)
                ASSERT_EQ(SixteenBits(bounce.stems[c][j][n]), SixteenBits(alone.mix[j][n]))
                    << "channel " << c << " side " << j << " frame " << n;
        }
    }
}
