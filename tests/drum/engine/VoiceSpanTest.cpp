// Whole blocks reuse the span buffers of the block before without clearing them: the first
// voice in a channel's piece writes it whole. These scenes put voices that start and end
// inside pieces onto channels that were loud in the span before, and compare every output
// bit for bit with the same blocks rendered piece by piece (whose render buffers start
// from zeros every piece).

#include "drum/engine/Controller.h"
#include "drum/engine/Sample.h"

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

using DSP::Drum::Controller;
using DSP::Drum::Sample;

namespace
{
struct Trigger
{
    uint32_t uBlock;
    uint32_t uChannel;
    uint32_t uOffset;
};

// Block sizes 512, then 500 (a short last piece), then 512 again.
uint32_t BlockFrames(uint32_t uBlock)
{
    return uBlock % 3 == 1 ? 500 : 512;
}

// Renders eight blocks, whole or piece by piece; returns every output, block after block.
std::vector<float> RenderOverStaleSpans(uint32_t uConfiguration, bool bWholeBlocks)
{
    std::vector<std::unique_ptr<Sample>> samples;
    // Loud and constant, ending 40 frames into the second block when started at frame 0.
    samples.push_back(DrumTest::MakeSample(1, 552, [](uint32_t, uint32_t) { return 0.9f; }));
    // Loud stereo noise, played pitched.
    uint32_t uState = 3;
    samples.push_back(DrumTest::MakeSample(2, 700, [&](uint32_t, uint32_t) {
        uState = uState * 1664525u + 1013904223u;
        return static_cast<float>(uState >> 8) * (1.6f / 16777216.0f) - 0.8f;
    }));
    // Negative zeros and small negative values (whose products with a silent envelope are −0).
    samples.push_back(
        DrumTest::MakeSample(2, 300, [](uint32_t c, uint32_t n) { return n % 2 == 0 ? -0.0f : -1e-3f * (c + 1); }));

    // Long stereo noise: two voices of it overlap, the older one ending inside a span that
    // the younger one plays through (which then adds to some of the span's pieces and
    // stores the others).
    samples.push_back(DrumTest::MakeSample(2, 2000, [&](uint32_t, uint32_t) {
        uState = uState * 1664525u + 1013904223u;
        return static_cast<float>(uState >> 8) * (1.0f / 16777216.0f) - 0.5f;
    }));

    Controller controller(44100.0f, uConfiguration);
    const int32_t pitches[] = {0, 700, -300, 200};
    for (uint32_t c = 0; c < 4; ++c)
    {
        controller.SetChannelSample(c, true, samples[c].get());
        controller.SetChannelPitch(c, pitches[c]);
        controller.SetChannelDecay(c, c == 2 ? 0.001f : 1.0f);
    }

    // Block 0 makes channels 0 and 1 loud in every piece. In block 1 their voices end inside
    // pieces (frames 40 and 55), a voice starts inside a piece (frame 75) and a second one
    // adds to it in the same piece, channel 1 starts again inside a piece, and channel 2's
    // silent voice starts inside one too; and so on with other offsets.
    const Trigger triggers[] = {
        {0, 3, 0},   {0, 3, 300}, {0, 0, 0}, {0, 1, 100}, {1, 0, 75},  {1, 0, 80},  {1, 1, 90},  {1, 2, 33},
        {3, 0, 470}, {3, 1, 17},  {4, 0, 5}, {4, 2, 250}, {5, 1, 480}, {6, 0, 131}, {6, 1, 131}, {7, 2, 0},
    };

    const uint32_t uOutputs = controller.GetOutputCount();
    std::vector<std::vector<float>> outputs(uOutputs, std::vector<float>(512));
    std::vector<float> written;
    for (uint32_t b = 0; b < 8; ++b)
    {
        for (const Trigger& t : triggers)
        {
            if (t.uBlock == b)
                controller.TriggerChannel(t.uChannel, 127, t.uOffset);
        }
        const uint32_t uFrames = BlockFrames(b);
        for (auto& output : outputs)
            std::fill(output.begin(), output.end(), 0.0f);
        std::vector<float*> pointers(uOutputs);
        for (uint32_t uOffset = 0; uOffset < uFrames;)
        {
            const uint32_t n = bWholeBlocks ? uFrames : std::min(32u, uFrames - uOffset);
            for (uint32_t i = 0; i < uOutputs; ++i)
                pointers[i] = outputs[i].data() + uOffset;
            if (bWholeBlocks)
                controller.ProcessBlock(n, pointers.data());
            else
                controller.Process(n, pointers.data(), uOffset);
            uOffset += n;
        }
        for (const auto& output : outputs)
            written.insert(written.end(), output.begin(), output.begin() + uFrames);
    }
    return written;
}
} // namespace

TEST(VoiceSpan, VoicesStartingAndEndingInsidePiecesOverLoudStaleSpansGiveThePiecesBits)
{
    // Configuration 0 has one output (no right side), 1 two, 2 sixteen.
    for (const uint32_t uConfiguration : {0u, 1u, 2u})
    {
        SCOPED_TRACE(testing::Message() << "configuration " << uConfiguration);
        const std::vector<float> pieces = RenderOverStaleSpans(uConfiguration, false);
        const std::vector<float> whole = RenderOverStaleSpans(uConfiguration, true);
        ASSERT_EQ(whole.size(), pieces.size());
        size_t uFirstDifference = 0;
        while (uFirstDifference < whole.size() &&
               std::memcmp(&whole[uFirstDifference], &pieces[uFirstDifference], sizeof(float)) == 0)
            ++uFirstDifference;
        EXPECT_EQ(uFirstDifference, whole.size()) << "first difference at " << uFirstDifference;
        // The scene is loud where it should be.
        EXPECT_GT(*std::max_element(pieces.begin(), pieces.end()), 0.3f);
    }
}
