// The converter's kernels, one test per instruction set: each set's kernel against the plain
// one, bit for bit, and against the sums it computes. A set that may not run here is skipped,
// by name (Util/ProcessorFeatures.h).
#include "dsp/ResamplerKernelTable.h"

#include "support/KernelSets.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace
{
using Signal = std::vector<std::vector<double>>; // [channel][frame]

// A kernel test's inputs: channels of random history and random rows of taps.
struct KernelFixture
{
    KernelFixture(uint32_t uChannels, uint32_t uLength, uint32_t uRows, uint32_t T, std::mt19937& random)
        : history(uChannels, std::vector<double>(uLength))
        , table(size_t(uRows) * T)
        , uTaps(T)
    {
        std::uniform_real_distribution<double> value(-1.0, 1.0);
        for (double& f : table)
            f = value(random);
        for (auto& channel : history)
        {
            for (double& f : channel)
                f = value(random);
            pHistory.push_back(channel.data());
        }
    }

    // Runs each kernel (the plain one first) through run(kernel, ppOut) for uOutputs outputs;
    // expects them all to give the same bits, and output j of channel c to be the dot product
    // of row rows[j] with the history from read[j] (to the rounding of another order).
    template <typename Function, typename Run>
    void ExpectEveryKernelGivesTheDotProducts(const std::vector<Function>& kernels, const std::vector<uint32_t>& read,
                                              const std::vector<uint32_t>& rows, Run run) const
    {
        const size_t uOutputs = read.size();
        std::vector<Signal> results;
        for (const Function pKernel : kernels)
        {
            Signal out(history.size(), std::vector<double>(uOutputs));
            std::vector<double*> pOut;
            for (auto& channel : out)
                pOut.push_back(channel.data());
            run(pKernel, pOut.data());
            results.push_back(out);
        }
        ASSERT_FALSE(results.empty());
        for (size_t c = 0; c < history.size(); ++c)
        {
            for (size_t j = 0; j < uOutputs; ++j)
            {
                long double fExact = 0.0L;
                for (uint32_t k = 0; k < uTaps; ++k)
                    fExact += static_cast<long double>(history[c][read[j] + k]) * table[size_t(rows[j]) * uTaps + k];
                EXPECT_NEAR(results[0][c][j], static_cast<double>(fExact), 1e-13)
                    << uTaps << " taps, channel " << c << ", output " << j;
            }
        }
        for (size_t r = 1; r < results.size(); ++r)
            EXPECT_EQ(results[r], results[0])
                << "kernel " << r << ", " << uTaps << " taps, " << history.size() << " channels";
    }

    Signal history;
    std::vector<const double*> pHistory;
    std::vector<double> table;
    uint32_t uTaps;
};

// The plain kernel, and the kernel of the test's set beside it (the plain one alone for the
// baseline).
template <typename Function>
std::vector<Function> PlainAnd(const TestSupport::KernelSet& kernels, Function pPlain, Function pAvx2, Function pAvx512)
{
    if (!kernels.set)
        return {pPlain};
    return {pPlain, *kernels.set == Util::InstructionSet::Avx2 ? pAvx2 : pAvx512};
}

class ResamplerKernel : public ::testing::TestWithParam<TestSupport::KernelSet>
{
};
} // namespace

TEST_P(ResamplerKernel, TheDotProductKernelGivesThePlainBitsAndTheDotProducts)
{
    SKIP_UNLESS_KERNEL_SET_RUNS(GetParam());
    // Tap counts around the blocks of 16 and 4, one to three channels, odd output counts.
    std::mt19937 random(5);
    const auto kernels = PlainAnd(GetParam(), KvResampler::DotProductsPlain(), KvResampler::DotProductsAvx2(),
                                  KvResampler::DotProductsAvx512());
    ASSERT_NE(kernels.back(), nullptr);
    for (uint32_t T : {4u, 7u, 16u, 20u, 36u, 132u, 135u})
    {
        for (uint32_t uChannels : {1u, 2u, 3u})
        {
            const uint32_t uPhases = 5, uOutputs = 11;
            const KernelFixture f(uChannels, 64 + T, uPhases, T, random);
            std::vector<uint32_t> read(uOutputs), phase(uOutputs);
            for (uint32_t j = 0; j < uOutputs; ++j)
            {
                read[j] = (j * 37) % 64;
                phase[j] = (j * 3) % uPhases;
            }
            f.ExpectEveryKernelGivesTheDotProducts(kernels, read, phase,
                                                   [&](KvResampler::DotProductsFunction pKernel, double* const* ppOut) {
                                                       pKernel({f.pHistory.data(), uChannels, f.table.data(), T,
                                                                read.data(), phase.data(), uOutputs, ppOut});
                                                   });
        }
    }
}

TEST_P(ResamplerKernel, TheLaneKernelGivesThePlainBitsAndTheDotProducts)
{
    SKIP_UNLESS_KERNEL_SET_RUNS(GetParam());
    // Cycles shorter and longer than a group and not a multiple of it, read advances of 0 to
    // 3 frames per output, one to three channels; calls start and end inside groups.
    std::mt19937 random(11);
    const auto kernels = PlainAnd(GetParam(), KvResampler::LaneDotProductsPlain(), KvResampler::LaneDotProductsAvx2(),
                                  KvResampler::LaneDotProductsAvx512());
    ASSERT_NE(kernels.back(), nullptr);
    struct Shape
    {
        uint32_t L, T, uMaxAdvance;
    };
    for (const Shape shape : {Shape{5, 7, 3}, Shape{8, 4, 1}, Shape{13, 64, 2}, Shape{160, 132, 1}, Shape{21, 135, 3}})
    {
        const uint32_t L = shape.L, T = shape.T;
        std::vector<uint32_t> advance(L);
        for (uint32_t& a : advance)
            a = uint32_t(random() % (shape.uMaxAdvance + 1));
        for (uint32_t uChannels : {1u, 2u, 3u})
        {
            // 2 L outputs from cycle position s0.
            const uint32_t uOutputs = 2 * L, s0 = uint32_t(random() % L);
            std::vector<uint32_t> read(uOutputs), cycle(uOutputs);
            for (uint32_t j = 0, r = 1, s = s0; j < uOutputs; ++j, s = (s + 1) % L)
            {
                read[j] = r;
                cycle[j] = s;
                r += advance[s];
            }
            const KernelFixture f(uChannels, read.back() + T + 1, L, T, random);
            KvResampler::LaneTable lanes;
            lanes.Build(f.table.data(), L, T, advance.data());
            ASSERT_EQ(reinterpret_cast<uintptr_t>(lanes.pRows) % 64, 0u);
            f.ExpectEveryKernelGivesTheDotProducts(
                kernels, read, cycle, [&](KvResampler::LaneDotProductsFunction pKernel, double* const* ppOut) {
                    pKernel(lanes.Job(f.pHistory.data(), uChannels, read[0], cycle[0], uOutputs, ppOut));
                });
        }
    }
}

TEST_P(ResamplerKernel, TheSpectrumProductKernelGivesTheScalarProductsBitForBit)
{
    SKIP_UNLESS_KERNEL_SET_RUNS(GetParam());
    // Counts below, at and past a vector's complex values (the tail is scalar), the odd
    // product written over the input spectrum as the one-channel path does.
    std::mt19937 random(17);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    const auto kernels = PlainAnd(GetParam(), KvResampler::SpectrumProductsPlain(), KvResampler::SpectrumProductsAvx2(),
                                  KvResampler::SpectrumProductsAvx512());
    ASSERT_NE(kernels.back(), nullptr);
    for (uint32_t n : {1u, 3u, 4u, 7u, 257u, 512u})
    {
        std::vector<double> even(2 * n), odd(2 * n), x(2 * n);
        for (std::vector<double>* pBuffer : {&even, &odd, &x})
            for (double& f : *pBuffer)
                f = value(random);
        std::vector<double> evenExpected(2 * n), oddExpected(2 * n);
        for (uint32_t i = 0; i < n; ++i)
        {
            const double xr = x[2 * i], xi = x[2 * i + 1];
            evenExpected[2 * i] = even[2 * i] * xr - even[2 * i + 1] * xi;
            evenExpected[2 * i + 1] = even[2 * i] * xi + even[2 * i + 1] * xr;
            oddExpected[2 * i] = odd[2 * i] * xr - odd[2 * i + 1] * xi;
            oddExpected[2 * i + 1] = odd[2 * i] * xi + odd[2 * i + 1] * xr;
        }
        for (size_t k = 0; k < kernels.size(); ++k)
        {
            std::vector<double> evenOut(2 * n), inPlace = x;
            kernels[k](n, even.data(), odd.data(), inPlace.data(), evenOut.data(), inPlace.data());
            EXPECT_EQ(evenOut, evenExpected) << "kernel " << k << ", " << n << " values";
            EXPECT_EQ(inPlace, oddExpected) << "kernel " << k << ", " << n << " values";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EverySet, ResamplerKernel,
                         ::testing::Values(TestSupport::kPlainKernels, TestSupport::kAvx2Kernels,
                                           TestSupport::kAvx512Kernels),
                         TestSupport::KernelSetName);
