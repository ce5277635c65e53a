// The analog summary traces its blocks on every processor with vector kernels; its entries
// are pinned by checksums of what the block-by-block trace gave for the same clips (mono and
// stereo, orders 1, 30 and 64, more blocks than one read run holds, partial updates), and
// the kernel is compared with the interpolator itself, bit for bit, on every build of it.

#include "WaveformFixture.h"

#include "host/display/WaveformPhaseKernels.h"
#include "support/KernelSets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace
{
using DisplayTest::WaveformFixture;
using Travik::SampleRange;
using UI::WaveformCalculator;

constexpr uint32_t kBlock = WaveformCalculator::kBlockSize;

// Interleaved: tones near the Nyquist frequency (their peaks fall between samples), a sweep,
// noise, steps and silence, different in every channel. With bZeroSteps the steps are zeros of
// either sign, so that blocks have a zero extreme whose sign depends on the order of the fold.
std::vector<float> Clip(uint32_t uChannels, uint32_t uFrames, uint32_t uSeed, bool bZeroSteps = false)
{
    std::vector<float> out(size_t(uChannels) * uFrames);
    std::mt19937 random(uSeed);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    for (uint32_t i = 0; i < uFrames; ++i)
        for (uint32_t c = 0; c < uChannels; ++c)
        {
            const double t = double(i) / 44100.0;
            double v = 0.0;
            switch ((i / 5000 + c) % 4)
            {
            case 0:
                v = 0.8 * std::sin(2.0 * M_PI * (19000.0 + 300.0 * c) * t + 0.3);
                break;
            case 1:
                v = 0.6 * std::sin(2.0 * M_PI * (100.0 + 20000.0 * (i % 5000) / 5000.0) * t);
                break;
            case 2:
                v = 0.5 * noise(random);
                break;
            default:
                v = (i / 37) % 2 ? 0.7 : -0.2;
                break;
            }
            out[size_t(i) * uChannels + c] = float(v);
            if (bZeroSteps && (i / 5000 + c) % 4 == 3)
                out[size_t(i) * uChannels + c] = (i / 3) % 2 ? 0.0f : -0.0f;
        }
    return out;
}

uint64_t SummaryHash(const std::vector<std::vector<UI::WaveformMinMax>>& summary)
{
    uint64_t h = 14695981039346656037ull;
    for (const auto& channel : summary)
        for (const UI::WaveformMinMax& e : channel)
            for (const float f : {e.fMin, e.fMax})
            {
                uint32_t u = 0;
                std::memcpy(&u, &f, sizeof u);
                for (int k = 0; k < 4; ++k)
                    h = (h ^ ((u >> (8 * k)) & 0xFF)) * 1099511628211ull;
            }
    return h;
}

struct AnalogCase
{
    const char* pszName;
    uint32_t uChannels;
    uint32_t uFrames;
    int32_t iOrder;
    uint64_t uHash;        // after the first pass
    uint64_t uUpdatedHash; // after a second pass over a dirty part, the clip changed there
    bool bZeroSteps = false;
};

class WaveformAnalogSummaryThreads : public WaveformFixture, public ::testing::WithParamInterface<AnalogCase>
{
};

TEST_P(WaveformAnalogSummaryThreads, EntriesAreThoseOfTheBlockByBlockTrace)
{
    const AnalogCase& c = GetParam();
    Make(c.uChannels, Clip(c.uChannels, c.uFrames, 3, c.bZeroSteps), true, c.iOrder);
    ASSERT_EQ(FirstPass(200, 60, Everything()), WaveformCalculator::kDone);
    const uint64_t uHash = SummaryHash(pCalculator->GetBlockSummary());

    // A part in the middle changes; only its blocks (and the next) are traced again.
    std::vector<float> changed = Clip(c.uChannels, c.uFrames, 3, c.bZeroSteps);
    const uint64_t uFirst = c.uFrames / 3, uLast = std::min<uint64_t>(c.uFrames - 1, uFirst + 3000);
    for (uint64_t i = uFirst; i <= uLast; ++i)
        for (uint32_t ch = 0; ch < c.uChannels; ++ch)
            changed[i * c.uChannels + ch] *= -0.5f;
    pSource->SetFrames(changed);
    ASSERT_EQ(Pass(200, 60, Everything(), SampleRange{uFirst, uLast}), WaveformCalculator::kDone);
    const uint64_t uUpdated = SummaryHash(pCalculator->GetBlockSummary());
    std::printf("{\"%s\", %u, %u, %d, 0x%016" PRIx64 "ull, 0x%016" PRIx64 "ull},\n", c.pszName, c.uChannels, c.uFrames,
                c.iOrder, uHash, uUpdated);
    EXPECT_EQ(uHash, c.uHash);
    EXPECT_EQ(uUpdated, c.uUpdatedHash);
}

INSTANTIATE_TEST_SUITE_P(
    Display, WaveformAnalogSummaryThreads,
    ::testing::Values(AnalogCase{"MonoOrder30", 1, 70001, 30, 0xbabb21b052f266b8ull, 0x7d13fc73a6dbfb36ull},
                      AnalogCase{"StereoOrder30ManyRuns", 2, 300000, 30, 0x3102890469d72fa0ull, 0x56501c0cc26a6c35ull},
                      AnalogCase{"StereoOrder64", 2, 40 * kBlock, 64, 0x2a4f1390188b1c09ull, 0xf1f89f2e1f01b2aaull},
                      AnalogCase{"MonoOrder1", 1, 20000, 1, 0xd53502d5bf47e0b0ull, 0x863567196800b107ull},
                      AnalogCase{"ShorterThanABlock", 1, 200, 30, 0xefdecde08d6f89c6ull, 0x495a9ec89b3bc4e4ull},
                      AnalogCase{"SignedZeros", 2, 40000, 30, 0x520a2c0dd39e19dbull, 0xbde2ef51634dd3b4ull, true}),
    [](const auto& testCase) { return std::string(testCase.param.pszName); });

// The clip's last samples are part of its last block even when the clip ends within the
// interpolator's margin of a block's end: a peak there reaches the summary.
TEST_F(WaveformFixture, TheAnalogSummarySeesTheLastSamplesOfTheClip)
{
    for (const uint32_t uExtra : {0u, 5u, 20u})
    {
        std::vector<float> clip(8 * kBlock + uExtra, 0.1f);
        clip[8 * kBlock - 3] = 0.9f; // in the last whole block, three samples before its end
        Make(1, clip, true, 30);
        ASSERT_EQ(FirstPass(10, 10, Everything()), WaveformCalculator::kDone);
        const auto& summary = pCalculator->GetBlockSummary()[0];
        ASSERT_EQ(summary.size(), 8u);
        EXPECT_GE(summary[7].fMax, 0.9f) << uExtra << " samples after the last block";
        EXPECT_GT(summary[7].fMin, -0.2f) << "no silence inside the clip";
    }
}

class WaveformPhaseKernel : public ::testing::TestWithParam<TestSupport::KernelSet>
{
};

// The kernel's builds of one instruction set (the baseline's with the one the display
// chooses) against the interpolator, at odd lengths and misaligned starts.
TEST_P(WaveformPhaseKernel, EveryBuildSumsAsTheInterpolatorDoes)
{
    SKIP_UNLESS_KERNEL_SET_RUNS(GetParam());
    std::mt19937 random(9);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    std::vector<float> x(400);
    for (float& v : x)
        v = noise(random);
    using FloatBuild = UI::WaveformKernels::SlidingDotProductsFunction;
    using DoubleBuild = UI::WaveformKernels::SlidingDotProductsDoubleFunction;
    std::vector<FloatBuild> floatBuilds = {static_cast<FloatBuild>(&UI::WaveformKernels::SlidingDotProducts),
                                           static_cast<FloatBuild>(&UI::WaveformKernels::SlidingDotProductsPlain)};
    std::vector<DoubleBuild> doubleBuilds = {static_cast<DoubleBuild>(&UI::WaveformKernels::SlidingDotProducts),
                                             static_cast<DoubleBuild>(&UI::WaveformKernels::SlidingDotProductsPlain)};
    if (GetParam().set)
    {
        floatBuilds = {UI::WaveformKernels::SlidingDotProductsAvx2()};
        doubleBuilds = {UI::WaveformKernels::SlidingDotProductsDoubleAvx2()};
        ASSERT_NE(floatBuilds[0], nullptr);
        ASSERT_NE(doubleBuilds[0], nullptr);
    }
    // Every build called as the float ones are; the double ones read the same samples converted.
    const std::vector<double> xd(x.begin(), x.end());
    std::vector<std::function<void(const float*, const double*, uint32_t, uint32_t, float*)>> builds(
        floatBuilds.begin(), floatBuilds.end());
    for (const DoubleBuild fn : doubleBuilds)
        builds.push_back([&, fn](const float* p, const double* pTaps, uint32_t uTaps, uint32_t n, float* out) {
            fn(xd.data() + (p - x.data()), pTaps, uTaps, n, out);
        });
    for (const uint32_t uOrder : {2u, 30u, 64u})
    {
        UI::WaveformInterpolator interpolator;
        interpolator.Init(WaveformCalculator::kPhases, uOrder);
        const uint32_t M = interpolator.GetHalfLength();
        for (const uint32_t uPhase : {32u, 64u, 128u, 192u, 224u}) // the steps of the trace
            for (const uint32_t n : {1u, 15u, 16u, 17u, 33u, 256u})
                for (const uint32_t uStart : {0u, 1u, 3u})
                {
                    const float fFraction = float(uPhase) / float(WaveformCalculator::kPhases);
                    const float* pBase = x.data() + uStart;
                    for (const auto& fn : builds)
                    {
                        std::vector<float> out(n);
                        const auto i = ptrdiff_t(M);
                        fn(pBase + i + interpolator.GetStartOffset(uPhase), interpolator.GetTaps(uPhase),
                           interpolator.GetOrder() + 1, n, out.data());
                        for (uint32_t o = 0; o < n; ++o)
                        {
                            const float fExpected = interpolator.Interpolate(pBase + o, float(i) + fFraction);
                            uint32_t a = 0, b = 0;
                            std::memcpy(&a, &out[o], 4);
                            std::memcpy(&b, &fExpected, 4);
                            ASSERT_EQ(a, b)
                                << "order " << uOrder << " phase " << uPhase << " n " << n << " output " << o;
                        }
                    }
                }
    }
}

INSTANTIATE_TEST_SUITE_P(EverySet, WaveformPhaseKernel,
                         ::testing::Values(TestSupport::kPlainKernels, TestSupport::kAvx2Kernels),
                         TestSupport::KernelSetName);
} // namespace
