// The fast level bytes against their plain definitions (LevelMap::Index, and the weighted
// level sum of the adaptively sparse analysis, both through std::log): random powers over
// the whole float range, powers whose level lies within a hair of a half-integer (where the
// approximate logarithm cannot decide), and the edge values, for a wide and a narrow colour
// range. The approximate logarithm itself is checked against std::log over a sweep of every
// binade. Each check runs once for each set of loops: the baseline, AVX2 and AVX-512, each
// skipped where it may not run.

#include "host/display/LevelBytes.h"

#include "support/KernelSets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace
{
using UI::LevelBytes;
using LevelMap = UI::SpectrogramCalculator::LevelMap;

// A map as the calculator makes one: the table spans [fLow, fHigh] dB, the power's gain.
LevelMap Map(float fLow, float fHigh, float fGainDb)
{
    const float fScale = 254.0f / (fHigh - fLow);
    return {float(10.0 / M_LN10) * fScale, (fGainDb - fLow) * fScale};
}

// Powers for the map: random bit patterns of positive floats, powers spread over the table,
// powers right at the half-integer levels and their float neighbours, and edge values.
std::vector<float> Powers(const LevelMap& map, uint32_t uSeed)
{
    std::mt19937 random(uSeed);
    std::vector<float> out;
    for (uint32_t i = 0; i < 40000; ++i)
        out.push_back(std::bit_cast<float>(uint32_t(random() & 0x7FFFFFFFu)));
    std::uniform_real_distribution<double> level(-20.0, 280.0);
    for (uint32_t i = 0; i < 40000; ++i)
        out.push_back(float(std::exp((level(random) - map.fOffset) / map.fScale)));
    for (int32_t k = -2; k <= 256; ++k)
    {
        float P = float(std::exp((double(k) + 0.5 - map.fOffset) / map.fScale));
        for (int32_t step = 0; step < 40; ++step)
            P = std::nextafter(P, 0.0f);
        for (int32_t step = 0; step < 80; ++step, P = std::nextafter(P, 1e30f))
            out.push_back(P);
    }
    const float fInf = std::numeric_limits<float>::infinity();
    for (const float f :
         {0.0f, -0.0f, -1.0f, fInf, -fInf, std::numeric_limits<float>::quiet_NaN(),
          std::numeric_limits<float>::denorm_min(), 1e-40f, std::numeric_limits<float>::min(),
          std::numeric_limits<float>::max(), 1.0f, std::nextafter(1.0f, 0.0f), std::nextafter(1.0f, 2.0f)})
        out.push_back(f);
    while (out.size() % 4 != 3) // a tail past the groups of four
        out.push_back(0.25f);
    return out;
}

constexpr TestSupport::KernelSet kKernelSets[] = {TestSupport::kPlainKernels, TestSupport::kAvx2Kernels,
                                                  TestSupport::kAvx512Kernels};

// The loops of one set, while it lives (AVX-512's are the widest).
struct KernelChoice
{
    explicit KernelChoice(const TestSupport::KernelSet& kernels)
    {
        LevelBytes::LimitKernels(!kernels.set                                 ? LevelBytes::Kernels::Baseline
                                 : *kernels.set == Util::InstructionSet::Avx2 ? LevelBytes::Kernels::Avx2
                                                                              : LevelBytes::Kernels::Widest);
    }
    ~KernelChoice() { LevelBytes::LimitKernels(LevelBytes::Kernels::Widest); }
    KernelChoice(const KernelChoice&) = delete;
    KernelChoice& operator=(const KernelChoice&) = delete;
};

struct MapCase
{
    const char* pszName;
    float fLow, fHigh, fGainDb;
};

void PrintTo(const MapCase& c, std::ostream* pStream)
{
    *pStream << c.pszName;
}

class LevelBytesMapKernel : public ::testing::TestWithParam<std::tuple<MapCase, TestSupport::KernelSet>>
{
};

TEST_P(LevelBytesMapKernel, IndicesAreThoseOfTheLevelMap)
{
    const auto& [c, kernelSet] = GetParam();
    SKIP_UNLESS_KERNEL_SET_RUNS(kernelSet);
    const LevelMap map = Map(c.fLow, c.fHigh, c.fGainDb);
    const std::vector<float> powers = Powers(map, 1);
    const KernelChoice kernels(kernelSet);
    std::vector<uint8_t> bytes(powers.size(), 0xAA);
    LevelBytes::Indices(map, powers.data(), bytes.data(), uint32_t(powers.size()));
    for (size_t j = 0; j < powers.size(); ++j)
        ASSERT_EQ(int(bytes[j]), int(map.Index(powers[j]))) << "power " << std::hexfloat << powers[j];
}

TEST_P(LevelBytesMapKernel, WeightedSumsAreThoseOfThePlainSum)
{
    const auto& [c, kernelSet] = GetParam();
    SKIP_UNLESS_KERNEL_SET_RUNS(kernelSet);
    LevelMap maps[4];
    for (uint32_t m = 0; m < 4; ++m) // the levels' gains differ by 10 log10 2 each
        maps[m] = Map(c.fLow, c.fHigh, c.fGainDb + 3.0103f * float(m));
    std::vector<float> rows[4];
    for (uint32_t m = 0; m < 4; ++m)
        rows[m] = Powers(maps[m], 7 + m);
    const auto n = uint32_t(rows[0].size());
    // Weights like the projected band weights: mostly in [0, 1], some a little negative or
    // above 1 (cubic interpolation), some zero.
    std::mt19937 random(3);
    std::uniform_real_distribution<float> weight(-0.1f, 1.1f);
    std::vector<float> weights(size_t(n) * 4);
    for (size_t i = 0; i < weights.size(); ++i)
        weights[i] = i % 13 == 0 ? 0.0f : weight(random);
    // Every fourth bin: one level alone with weight 1, so its level's half-integers are hit.
    for (uint32_t j = 0; j < n; j += 4)
        for (uint32_t m = 0; m < 4; ++m)
            weights[4 * size_t(j) + m] = m == (j / 4) % 4 ? 1.0f : 0.0f;
    const float* pRows[4] = {rows[0].data(), rows[1].data(), rows[2].data(), rows[3].data()};
    const KernelChoice kernels(kernelSet);
    std::vector<uint8_t> bytes(n, 0xAA);
    LevelBytes::WeightedSums(maps, pRows, weights.data(), bytes.data(), n);
    for (uint32_t j = 0; j < n; ++j)
    {
        float fValue = 0.0f;
        for (uint32_t m = 0; m < 4; ++m)
            if (pRows[m][j] > 0.0f)
                fValue += weights[4 * size_t(j) + m] * maps[m].Level(pRows[m][j]);
        const int iExpected = !(fValue >= 0.0f) ? 0 : int(std::nearbyint(std::min(254.0f, fValue)));
        ASSERT_EQ(int(bytes[j]), iExpected) << "bin " << j;
    }
}

INSTANTIATE_TEST_SUITE_P(Spectrogram, LevelBytesMapKernel,
                         ::testing::Combine(::testing::Values(MapCase{"Default120dB", -120.0f, 0.0f, -62.2f},
                                                              MapCase{"Narrow10dB", -40.0f, -30.0f, -72.3f},
                                                              MapCase{"Wide200dB", -180.0f, 20.0f, 6.0f}),
                                            ::testing::ValuesIn(kKernelSets)),
                         [](const auto& testCase) {
                             return std::string(std::get<0>(testCase.param).pszName) + "_" +
                                    std::get<1>(testCase.param).pszName;
                         });

class LevelBytesKernel : public ::testing::TestWithParam<TestSupport::KernelSet>
{
};

TEST_P(LevelBytesKernel, TheApproximateLogIsWithinItsBoundOfStdLogInEveryBinade)
{
    SKIP_UNLESS_KERNEL_SET_RUNS(GetParam());
    std::vector<float> in;
    for (uint32_t uBits = 0x00800000u; uBits < 0x7F800000u; uBits += 4099u)
        in.push_back(std::bit_cast<float>(uBits));
    for (uint32_t uBits = 0x3F7F0000u; uBits < 0x3F810000u; ++uBits) // around 1
        in.push_back(std::bit_cast<float>(uBits));
    const KernelChoice kernels(GetParam());
    std::vector<float> out(in.size());
    LevelBytes::ApproxLog(in.data(), out.data(), uint32_t(in.size()));
    double dWorst = 0.0;
    for (size_t i = 0; i < in.size(); ++i)
        dWorst = std::max(dWorst, std::fabs(double(out[i]) - double(float(std::log(double(in[i]))))));
    EXPECT_LE(dWorst, double(LevelBytes::kApproxLogError) / 4.0);
}

INSTANTIATE_TEST_SUITE_P(EverySet, LevelBytesKernel, ::testing::ValuesIn(kKernelSets), TestSupport::KernelSetName);
} // namespace
