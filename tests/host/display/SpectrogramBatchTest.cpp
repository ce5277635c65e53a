// The multi-level analyses run their frames in batches over worker threads; what they store
// and draw is pinned here by checksums of the column store and of the image that the plain
// one-frame-at-a-time analysis gave for the same input (after the level correction), over
// mono and stereo clips, several transform sizes, the reassigned variant and a store small
// enough to slide during the pass.

#include "SpectrogramRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace
{
using DisplayTest::FixedSettings;
using DisplayTest::SpectrogramRig;

// Interleaved: a sweep, a steady tone that stops, clicks and a little noise, the channels
// different.
std::vector<float> Clip(uint32_t uChannels, uint32_t uFrames)
{
    std::vector<float> out(size_t(uChannels) * uFrames);
    std::mt19937 random(5);
    std::uniform_real_distribution<float> noise(-0.01f, 0.01f);
    double dPhase = 0.0;
    for (uint32_t i = 0; i < uFrames; ++i)
    {
        dPhase += 2.0 * M_PI * (300.0 + 9000.0 * double(i) / uFrames) / 44100.0;
        const double dTone = i < uFrames / 2 ? 0.2 * std::sin(2.0 * M_PI * 2500.0 * i / 44100.0) : 0.0;
        const double dClick = i % 11025 < 8 ? 0.9 : 0.0;
        for (uint32_t c = 0; c < uChannels; ++c)
            out[size_t(i) * uChannels + c] =
                float(0.4 * std::sin(dPhase * (1.0 + 0.25 * c)) + (c == 0 ? dTone : dClick)) + noise(random);
    }
    return out;
}

uint64_t Fnv(uint64_t h, const uint8_t* p, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

struct BatchCase
{
    const char* pszName;
    int32_t iType;
    int32_t iFFTSize;
    uint32_t uChannels;
    bool bReassignment;
    float fBudget; // 0: the default
    uint64_t uStore;
    uint64_t uImage;
};

class SpectrogramBatchThreads : public ::testing::TestWithParam<BatchCase>
{
};

TEST_P(SpectrogramBatchThreads, StoreAndImageAreThoseOfTheFrameByFrameAnalysis)
{
    const BatchCase& c = GetParam();
    UI::SpectrogramSettings s = FixedSettings(c.iType, c.iFFTSize);
    s.bReassignment = c.bReassignment;
    if (c.fBudget > 0.0f)
        s.fBudget = c.fBudget;
    SpectrogramRig rig(c.uChannels, Clip(c.uChannels, 3 * 44100), s, 240, 100);
    ASSERT_EQ(rig.PassAll(), UI::AudioCalculator::kDone);
    uint64_t uStore = 14695981039346656037ull;
    const Travik::SampleRange held = rig.calculator.GetComputedFrames();
    ASSERT_LE(held.first, held.last);
    for (uint32_t ch = 0; ch < c.uChannels; ++ch)
        for (uint64_t f = held.first; f <= held.last; ++f)
            uStore = Fnv(uStore, rig.Column(ch, f), rig.calculator.GetBinCount());
    const std::vector<uint32_t> pixels = rig.Pixels();
    const uint64_t uImage =
        Fnv(14695981039346656037ull, reinterpret_cast<const uint8_t*>(pixels.data()), pixels.size() * sizeof(uint32_t));
    std::printf("{\"%s\", %d, %d, %u, %s, %.2ff, 0x%016" PRIx64 "ull, 0x%016" PRIx64 "ull},\n", c.pszName, c.iType,
                c.iFFTSize, c.uChannels, c.bReassignment ? "true" : "false", double(c.fBudget), uStore, uImage);
    EXPECT_EQ(uStore, c.uStore) << "frames " << held.first << " .. " << held.last;
    EXPECT_EQ(uImage, c.uImage);
}

INSTANTIATE_TEST_SUITE_P(
    Spectrogram, SpectrogramBatchThreads,
    ::testing::Values(
        BatchCase{"MultiResolutionMono256", 1, 3, 1, false, 0.0f, 0x9f8c9bcaff5d913dull, 0x65df0d61dae1e198ull},
        BatchCase{"MultiResolutionStereo1024", 1, 5, 2, false, 0.0f, 0x2f6a2f74033251f1ull, 0x450b8fa3b98baa1aull},
        BatchCase{"MultiResolutionReassigned", 1, 3, 1, true, 0.0f, 0x98dde5cfbe9b08e4ull, 0xf5cb6724bc747b5eull},
        BatchCase{"SparseMono256", 2, 3, 1, false, 0.0f, 0x8bcb1e80ea0ea956ull, 0x456324b367068584ull},
        BatchCase{"SparseStereo1024", 2, 5, 2, false, 0.0f, 0x3e09d79ac5f1deb0ull, 0x85567666a98b22bcull},
        BatchCase{"SparseReassigned", 2, 3, 1, true, 0.0f, 0x0507011a6ea9d51dull, 0x3cd133094eecf455ull},
        BatchCase{"SparseSlidingStore", 2, 3, 1, false, 0.5f, 0xfadd64717aaa7a1aull, 0x456324b367068584ull}),
    [](const auto& testCase) { return std::string(testCase.param.pszName); });
} // namespace
