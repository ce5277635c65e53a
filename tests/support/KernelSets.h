#pragma once

// The instruction sets that a test of processor-specific kernels runs once each, as the
// parameter of a TEST_P whose suite name ends in "Kernel" (such suites carry the label
// `kernels`, which CI runs again with wider sets hidden by TAMBORO_CPU_MASK). A test of a set
// that may not run here asks Util::Has before it runs anything built for it and skips, saying
// which set and why (SKIP_UNLESS_KERNEL_SET_RUNS), so that CTest lists the skipped test by a
// name that ends in the set's (".../Avx512").
#include "Util/ProcessorFeatures.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace TestSupport
{
struct KernelSet
{
    const char* pszName;                     // the last part of the test's name
    std::optional<Util::InstructionSet> set; // none for the baseline, which always runs
};

inline constexpr KernelSet kPlainKernels{"Plain", std::nullopt};
inline constexpr KernelSet kAvxKernels{"Avx", Util::InstructionSet::Avx};
inline constexpr KernelSet kAvx2Kernels{"Avx2", Util::InstructionSet::Avx2};
inline constexpr KernelSet kAvx512Kernels{"Avx512", Util::InstructionSet::Avx512};

inline bool Runs(const KernelSet& kernels)
{
    return !kernels.set || Util::Has(*kernels.set);
}

// "the AVX-512 kernels are not tested: the processor has no AVX-512".
inline std::string WhyNotTested(const KernelSet& kernels)
{
    return std::string("the ") + Util::NameOf(*kernels.set) + " kernels are not tested: " + Util::WhyNot(*kernels.set);
}

// How GoogleTest prints the parameter (in CTest's list of tests too).
inline void PrintTo(const KernelSet& kernels, std::ostream* pStream)
{
    *pStream << kernels.pszName;
}

// For INSTANTIATE_TEST_SUITE_P: the set's name ends the test's.
inline std::string KernelSetName(const ::testing::TestParamInfo<KernelSet>& param)
{
    return param.param.pszName;
}
} // namespace TestSupport

// Skips the running test, saying why, when the kernels of the set may not run here.
#define SKIP_UNLESS_KERNEL_SET_RUNS(kernels)                                                                           \
    do                                                                                                                 \
    {                                                                                                                  \
        if (!TestSupport::Runs(kernels))                                                                               \
            GTEST_SKIP() << TestSupport::WhyNotTested(kernels);                                                        \
    } while (false)
