// The pitched stereo kernel for AVX against the interpolation written out frame by frame:
// the same bits for every step, start and end of the sample, envelope and gain.
#include "drum/engine/VoiceKernel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

using DSP::Drum::VoiceRun;

namespace
{
// What every frame adds: the four weights of its phase times x[i - 1] … x[i + 2] (the
// neighbours clamped into the sample), summed (w0 x[i-1] + w2 x[i+1]) + (w1 x[i] + w3 x[i+2]),
// times the envelope max(e - k d, 0) and the side's gain.
void RenderFrameByFrame(VoiceRun run)
{
    uint64_t uPos = run.uPosition;
    for (uint32_t k = 0; k < run.uCount; ++k, uPos += run.uStep)
    {
        const uint32_t i = static_cast<uint32_t>(uPos >> 32);
        const float* w = run.pWeights[static_cast<uint32_t>(uPos) >> 24].data();
        const uint32_t iBefore = i == 0 ? 0 : i - 1;
        const uint32_t iAfter = i + 1 <= run.uLast ? i + 1 : i;
        const uint32_t iAfter2 = i + 2 <= run.uLast ? i + 2 : i;
        const float fEnv = std::max(run.fEnvelope - static_cast<float>(k) * run.fDecayStep, 0.0f);
        for (uint32_t s = 0; s < 2; ++s)
        {
            const float* x = s == 0 ? run.pL : run.pR;
            const float f = (w[0] * x[iBefore] + w[2] * x[iAfter]) + (w[1] * x[i] + w[3] * x[iAfter2]);
            (s == 0 ? run.pLeft : run.pRight)[k] += f * fEnv * (s == 0 ? run.fGainL : run.fGainR);
        }
    }
}
} // namespace

TEST(VoiceKernel, TheStereoKernelForAvxGivesTheFrameByFrameBits)
{
    uint32_t uSeed = 5;
    auto next = [&uSeed] {
        uSeed = uSeed * 1664525u + 1013904223u;
        return static_cast<float>(uSeed >> 8) * (2.0f / 16777216.0f) - 1.0f;
    };
    std::array<std::array<float, 4>, 256> weights{};
    for (auto& row : weights)
        for (float& f : row)
            f = next();
    constexpr uint32_t kFrames = 300;
    std::vector<float> left(kFrames), right(kFrames);
    for (uint32_t n = 0; n < kFrames; ++n)
    {
        left[n] = next();
        right[n] = next();
    }

    const struct
    {
        uint64_t uPosition, uStep;
        uint32_t uCount;
        float fEnvelope, fDecayStep;
    } cases[] = {
        {0, 0x0000'0000'8000'0000ull, 32, 1.0f, 0.0f},                          // from the first frame, half speed
        {0x0000'0005'1234'5678ull, 0x0000'0001'0F00'0000ull, 32, 0.9f, 0.001f}, // a little faster, fading
        {0x0000'0100'0000'0000ull, 0x0000'0000'F000'0000ull, 31, 1.0f, 0.05f},  // to the end, faded out
        {0x0000'0118'8000'0000ull, 0x0000'0000'A000'0000ull, 29, 0.5f, 0.0f},   // onto the last frame
        {0x0000'0040'0000'0001ull, 0x0000'0000'0000'0100ull, 7, 1.0f, 0.0f},    // fewer than one group
    };
    for (const auto& c : cases)
    {
        std::vector<float> expectedL(32, 0.25f), expectedR(32, -0.5f), gotL = expectedL, gotR = expectedR;
        VoiceRun run{left.data(), right.data(), kFrames - 1, weights.data(), gotL.data(), gotR.data(), c.uCount,
                     c.uPosition, c.uStep,      c.fEnvelope, c.fDecayStep,   0.7f,        0.3f};
        VoiceRun expected = run;
        expected.pLeft = expectedL.data();
        expected.pRight = expectedR.data();
        if (!DSP::Drum::RenderStereoRunAvx(run))
            GTEST_SKIP() << "the processor has no AVX";
        RenderFrameByFrame(expected);
        EXPECT_EQ(run.uPosition, c.uPosition + c.uStep * c.uCount);
        for (uint32_t k = 0; k < 32; ++k)
        {
            EXPECT_EQ(gotL[k], expectedL[k]) << "step " << c.uStep << " frame " << k;
            EXPECT_EQ(gotR[k], expectedR[k]) << "step " << c.uStep << " frame " << k;
        }
    }
}
