// The pitched voice kernels for AVX and AVX-512 against the interpolation written out frame
// by frame: the same bits for every step, start and end of the sample, envelope and gain,
// adding into buffers or storing over stale ones.
#include "drum/engine/VoiceKernel.h"

#include "support/KernelSets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

using DSP::Drum::VoiceRun;

namespace
{
// What every frame adds: the four weights of its phase times x[i - 1] … x[i + 2] (the
// neighbours clamped into the sample), summed (w0 x[i-1] + w2 x[i+1]) + (w1 x[i] + w3 x[i+2]),
// times the envelope max(e - k d, 0) and the side's gain. A mono sample reads pL for both
// sides; a mono output has no right side. Storing writes 0 + that value over the buffer.
void RenderFrameByFrame(VoiceRun run, bool bStereoSample, bool bStereoOut, bool bStore)
{
    uint64_t uPos = run.uPosition;
    for (uint32_t k = run.uFirst; k < run.uCount; ++k, uPos += run.uStep)
    {
        const uint32_t i = static_cast<uint32_t>(uPos >> 32);
        const float* w = run.pWeights[static_cast<uint32_t>(uPos) >> 24].data();
        const uint32_t iBefore = i == 0 ? 0 : i - 1;
        const uint32_t iAfter = i + 1 <= run.uLast ? i + 1 : i;
        const uint32_t iAfter2 = i + 2 <= run.uLast ? i + 2 : i;
        const float fEnv = std::max(run.fEnvelope - static_cast<float>(k) * run.fDecayStep, 0.0f);
        for (uint32_t s = 0; s < (bStereoOut ? 2u : 1u); ++s)
        {
            const float* x = s == 0 || !bStereoSample ? run.pL : run.pR;
            const float f = (w[0] * x[iBefore] + w[2] * x[iAfter]) + (w[1] * x[i] + w[3] * x[iAfter2]);
            float& fOut = (s == 0 ? run.pLeft : run.pRight)[k];
            fOut = (bStore ? 0.0f : fOut) + f * fEnv * (s == 0 ? run.fGainL : run.fGainR);
        }
    }
}

struct Lcg
{
    uint32_t uSeed;
    float Next()
    {
        uSeed = uSeed * 1664525u + 1013904223u;
        return static_cast<float>(uSeed >> 8) * (2.0f / 16777216.0f) - 1.0f;
    }
};

std::vector<float> Noise(uint32_t uFrames, uint32_t uSeed)
{
    Lcg random{uSeed};
    std::vector<float> noise(uFrames);
    for (float& f : noise)
        f = random.Next();
    return noise;
}

// The controller's table: Catmull-Rom in double, each weight rounded once to float.
std::array<std::array<float, 4>, 256> CatmullRomTable()
{
    std::array<std::array<float, 4>, 256> table{};
    for (uint32_t r = 0; r < table.size(); ++r)
    {
        const double t = r / 256.0, t2 = t * t, t3 = t2 * t;
        table[r] = {static_cast<float>(-0.5 * t3 + t2 - 0.5 * t), static_cast<float>(1.5 * t3 - 2.5 * t2 + 1.0),
                    static_cast<float>(-1.5 * t3 + 2.0 * t2 + 0.5 * t), static_cast<float>(0.5 * t3 - 0.5 * t2)};
    }
    return table;
}

struct KernelCase
{
    uint64_t uPosition, uStep;
    uint32_t uFirst, uCount;
    float fEnvelope, fDecayStep;
};

// Steps from slow to past the sixteen-frame window, runs from the first frame, onto the last
// one, partial groups and runs that start inside the piece.
// clang-format off
const KernelCase kCases[] = {
    {0, 0x0000'0000'8000'0000ull, 0, 32, 1.0f, 0.0f},                           // from the first frame, half speed
    {0x0000'0005'1234'5678ull, 0x0000'0001'0F00'0000ull, 0, 32, 0.9f, 0.001f},  // a little faster, fading
    {0x0000'0100'0000'0000ull, 0x0000'0000'F000'0000ull, 0, 31, 1.0f, 0.05f},   // to the end, faded out
    {0x0000'0118'8000'0000ull, 0x0000'0000'A000'0000ull, 0, 29, 0.5f, 0.0f},    // onto the last frame
    {0x0000'0040'0000'0001ull, 0x0000'0000'0000'0100ull, 0, 7, 1.0f, 0.0f},     // fewer than one group
    {0x0000'0020'FFFF'FFFFull, 0x0000'0001'E3FF'FFFFull, 0, 32, 1.0f, 0.002f},  // the window just holds a group
    {0x0000'0020'8000'0000ull, 0x0000'0001'F100'0000ull, 0, 32, 1.0f, 0.0f},    // a group outgrows the window
    {0x0000'0003'4000'0000ull, 0x0000'0002'4000'0000ull, 5, 32, 0.7f, 0.01f},   // two octaves up, from frame 5
    {0x0000'0030'0123'4567ull, 0x0000'0000'1234'5678ull, 13, 30, 1.0f, 0.0f},   // very slow, a partial group
    {0x0000'00F0'0000'0000ull, 0x0000'0001'8000'0000ull, 3, 32, 1.0f, 0.0f},    // a group crosses the end
    {0x0000'000A'0000'0000ull, 0x0000'0009'8000'0000ull, 0, 20, 1.0f, 0.01f},  // far faster than any window
    {0x0000'0010'4000'0000ull, 0x0000'0001'0000'0000ull, 2, 30, 1.0f, 0.0f},    // a whole-frame step off the frame
    {0x0000'0007'2000'0000ull, 0x0000'0000'C000'0000ull, 0, 32, 0.0f, 0.0f},    // silent: −0 wherever x·w < 0
};
// clang-format on

using Kernel = bool (*)(VoiceRun&);

bool SameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Every case through the kernel and frame by frame into buffers with something in them
// already (a storing kernel must neither read it nor touch the frames outside its run:
// they hold a NaN); false when the processor lacks the kernel's instructions.
bool MatchesFrameByFrame(Kernel kernel, bool bStereoSample, bool bStereoOut,
                         const std::array<std::array<float, 4>, 256>& weights, bool bStore = false)
{
    constexpr uint32_t kFrames = 300;
    const std::vector<float> left = Noise(kFrames, 5), right = Noise(kFrames, 6);
    for (const KernelCase& c : kCases)
    {
        const float fHeld = bStore ? std::numeric_limits<float>::quiet_NaN() : 0.25f;
        std::vector<float> expectedL(32, fHeld), expectedR(32, -fHeld), gotL = expectedL, gotR = expectedR;
        VoiceRun run{left.data(), right.data(), kFrames - 1, weights.data(), gotL.data(), gotR.data(), c.uCount,
                     c.uPosition, c.uStep,      c.fEnvelope, c.fDecayStep,   0.7f,        0.3f,        c.uFirst};
        if (!bStereoSample)
            run.pR = run.pL;
        if (!bStereoOut)
            run.pRight = nullptr;
        VoiceRun expected = run;
        expected.pLeft = expectedL.data();
        expected.pRight = bStereoOut ? expectedR.data() : nullptr;
        if (!kernel(run))
            return false;
        RenderFrameByFrame(expected, bStereoSample, bStereoOut, bStore);
        EXPECT_EQ(run.uPosition, c.uPosition + c.uStep * (c.uCount - c.uFirst)) << "step " << c.uStep;
        for (uint32_t k = 0; k < 32; ++k)
        {
            EXPECT_TRUE(SameBits(gotL[k], expectedL[k]))
                << "step " << c.uStep << " frame " << k << ": " << gotL[k] << " for " << expectedL[k];
            EXPECT_TRUE(SameBits(gotR[k], expectedR[k]))
                << "step " << c.uStep << " frame " << k << ": " << gotR[k] << " for " << expectedR[k];
        }
    }
    return true;
}
} // namespace

template <bool StereoSample, bool StereoOut, bool Store>
bool FourLanes(VoiceRun& run)
{
    DSP::Drum::RenderRunLanes<StereoSample, StereoOut, Store>(run);
    return true;
}

TEST(VoiceKernel, TheStereoKernelForAvxGivesTheFrameByFrameBitsAddingOrStoring)
{
    // Any weights: this kernel reads them from the table it is given.
    Lcg random{9};
    std::array<std::array<float, 4>, 256> weights{};
    for (auto& row : weights)
        for (float& f : row)
            f = random.Next();
    // Where AVX may not run the kernel refuses, and the test skips.
    const bool bRuns = TestSupport::Runs(TestSupport::kAvxKernels);
    ASSERT_EQ(MatchesFrameByFrame(&DSP::Drum::RenderStereoRunAvx<false>, true, true, weights), bRuns);
    if (!bRuns)
        GTEST_SKIP() << TestSupport::WhyNotTested(TestSupport::kAvxKernels);
    EXPECT_TRUE(MatchesFrameByFrame(&DSP::Drum::RenderStereoRunAvx<true>, true, true, weights, true));
}

TEST(VoiceKernel, TheFourLaneKernelGivesTheFrameByFrameBitsAddingOrStoring)
{
    // The kernel every other one hands its edge groups to (a stereo sample into stereo
    // buffers is the AVX kernel's, above).
    const auto weights = CatmullRomTable();
    EXPECT_TRUE(MatchesFrameByFrame(&FourLanes<false, true, false>, false, true, weights));
    EXPECT_TRUE(MatchesFrameByFrame(&FourLanes<false, false, false>, false, false, weights));
    EXPECT_TRUE(MatchesFrameByFrame(&FourLanes<false, true, true>, false, true, weights, true));
    EXPECT_TRUE(MatchesFrameByFrame(&FourLanes<false, false, true>, false, false, weights, true));
}

TEST(VoiceKernel, TheKernelForAvx512GivesTheFrameByFrameBitsForStereoAndMonoSamplesAndOutputs)
{
    struct Variant
    {
        Kernel kernel;
        bool bStereoSample, bStereoOut, bStore;
    };
    const Variant variants[] = {
        {&DSP::Drum::RenderRunAvx512<true, true, false>, true, true, false},
        {&DSP::Drum::RenderRunAvx512<false, true, false>, false, true, false},
        {&DSP::Drum::RenderRunAvx512<false, false, false>, false, false, false},
        {&DSP::Drum::RenderRunAvx512<true, true, true>, true, true, true},
        {&DSP::Drum::RenderRunAvx512<false, true, true>, false, true, true},
        {&DSP::Drum::RenderRunAvx512<false, false, true>, false, false, true},
    };
    // Where AVX-512 may not run every variant refuses, and the test skips.
    const bool bRuns = TestSupport::Runs(TestSupport::kAvx512Kernels);
    const auto weights = CatmullRomTable();
    for (const Variant& v : variants)
    {
        SCOPED_TRACE(testing::Message() << "stereo sample " << v.bStereoSample << ", stereo out " << v.bStereoOut
                                        << ", store " << v.bStore);
        EXPECT_EQ(MatchesFrameByFrame(v.kernel, v.bStereoSample, v.bStereoOut, weights, v.bStore), bRuns);
    }
    if (!bRuns)
        GTEST_SKIP() << TestSupport::WhyNotTested(TestSupport::kAvx512Kernels);
}

TEST(VoiceKernel, PiecesRenderedInOneCallOfTheKernelForAvx512GiveEachPiecesOwnBits)
{
    // Three pieces of 32 frames, each a run of its own from its own envelope, the first and
    // last stored over stale data, the middle one added; the read position runs on (within
    // the sample: a run never reads past its end).
    constexpr uint32_t kFrames = 1200;
    const std::vector<float> left = Noise(kFrames, 13), right = Noise(kFrames, 14);
    const auto weights = CatmullRomTable();
    const float envelopes[] = {1.0f, 0.6f, 0.0f};
    constexpr uint32_t kStore = 0b101;
    for (const KernelCase& c : kCases)
    {
        SCOPED_TRACE(testing::Message() << "step " << c.uStep);
        std::vector<float> gotL(96), gotR(96);
        for (uint32_t k = 0; k < 96; ++k)
        {
            const bool bStored = (kStore >> (k / 32) & 1) != 0;
            gotL[k] = bStored ? std::numeric_limits<float>::quiet_NaN() : 0.25f;
            gotR[k] = bStored ? std::numeric_limits<float>::quiet_NaN() : -0.25f;
        }
        std::vector<float> expectedL = gotL, expectedR = gotR;
        VoiceRun run{left.data(), right.data(), kFrames - 1,  weights.data(), gotL.data(), gotR.data(), 32,
                     c.uPosition, c.uStep,      envelopes[0], c.fDecayStep,   0.7f,        0.3f};
        if (!DSP::Drum::RenderPiecesAvx512<true, true>(run, envelopes, 3, kStore))
        {
            // Refused where AVX-512 may not run, or a step too large for the groups (the
            // caller renders piece by piece).
            const bool bRuns = TestSupport::Runs(TestSupport::kAvx512Kernels);
            ASSERT_EQ((DSP::Drum::RenderRunAvx512<true, true>(run)), bRuns);
            if (!bRuns)
                GTEST_SKIP() << TestSupport::WhyNotTested(TestSupport::kAvx512Kernels);
            continue;
        }
        EXPECT_EQ(run.uPosition, c.uPosition + c.uStep * 96);
        VoiceRun expected = run;
        for (uint32_t p = 0; p < 3; ++p)
        {
            expected.pLeft = expectedL.data() + 32 * p;
            expected.pRight = expectedR.data() + 32 * p;
            expected.uPosition = c.uPosition + c.uStep * 32 * p;
            expected.fEnvelope = envelopes[p];
            RenderFrameByFrame(expected, true, true, (kStore >> p & 1) != 0);
        }
        for (uint32_t k = 0; k < 96; ++k)
        {
            EXPECT_TRUE(SameBits(gotL[k], expectedL[k])) << "frame " << k << ": " << gotL[k] << " for " << expectedL[k];
            EXPECT_TRUE(SameBits(gotR[k], expectedR[k])) << "frame " << k << ": " << gotR[k] << " for " << expectedR[k];
        }
    }
}

TEST(VoiceKernel, TheIntegerCatmullRomWeightsAreTheTablesWeights)
{
    const auto table = CatmullRomTable();
    for (int32_t r = 0; r < 256; ++r)
    {
        const auto n = DSP::Drum::CatmullRomNumerators(r);
        for (uint32_t j = 0; j < 4; ++j)
        {
            const float f = static_cast<float>(n[j]) * (1.0f / 33554432.0f);
            EXPECT_EQ(std::memcmp(&f, &table[r][j], sizeof f), 0) << "phase " << r << " weight " << j;
        }
    }
}
