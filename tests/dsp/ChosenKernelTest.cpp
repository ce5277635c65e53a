// The product's choice of kernels and the kernel tests ask one answer (Util/ProcessorFeatures.h):
// the widest instruction set that the processor has and TAMBORO_CPU_MASK leaves.
#include "dsp/RadixFourPasses.h"
#include "dsp/ResamplerKernelTable.h"

#include "support/KernelSets.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

namespace
{
using Util::InstructionSet;

// "AVX-512" when the choice is the AVX-512 kernel, and so on.
template <typename Function>
std::string SetOf(Function pChosen, Function pPlain, Function pAvx2, Function pAvx512)
{
    // The functions are compared by address, so a choice that matches none of the three is
    // reported as "unknown".
    if (pChosen == pAvx512)
        return "AVX-512";
    if (pChosen == pAvx2)
        return "AVX2";
    return pChosen == pPlain ? "baseline" : "unknown";
}

template <typename Function>
void ExpectTheWidestThatMayRun(const char* pszChoice, Function pChosen, Function pPlain, Function pAvx2,
                               Function pAvx512)
{
    // AVX-512 is asked first because a processor that may run it usually has AVX2 too. With AVX2
    // alone, the expected kernel is pAvx2; with neither, it is pPlain.
    const Function pWidest = Util::HasAvx512() ? pAvx512 : Util::HasAvx2() ? pAvx2 : pPlain;
    EXPECT_TRUE(pChosen == pWidest) << pszChoice << " takes the " << SetOf(pChosen, pPlain, pAvx2, pAvx512)
                                    << " kernel; AVX-512: " << Util::WhyNot(InstructionSet::Avx512)
                                    << "; AVX2: " << Util::WhyNot(InstructionSet::Avx2);
}

// What a test program printed for one of its tests: its verdict ("OK", "SKIPPED", "FAILED",
// or "not run") and the lines between its start and its verdict.
struct Verdict
{
    std::string strVerdict;
    std::string strLog;
};

Verdict VerdictOf(const std::string& strOutput, const std::string& strTest)
{
    // The newline ends the name, so a test whose name merely begins with strTest is not taken for
    // it.
    const size_t uStart = strOutput.find("[ RUN      ] " + strTest + "\n");
    if (uStart == std::string::npos)
        return {"not run", ""};
    const std::pair<const char*, const char*> verdicts[] = {
        {"OK", "[       OK ] "}, {"SKIPPED", "[  SKIPPED ] "}, {"FAILED", "[  FAILED  ] "}};
    for (const auto& [pszVerdict, pszLine] : verdicts)
    {
        // The search begins at the test's own start line. The " (" opens the elapsed time that
        // follows the name on a verdict line, which also rules out longer names and the name lists
        // of the closing summary.
        const size_t uEnd = strOutput.find(pszLine + strTest + " (", uStart);
        if (uEnd != std::string::npos)
            return {pszVerdict, strOutput.substr(uStart, uEnd - uStart)};
    }
    // A start without a verdict, as after a crash in the test, gives "not ended" and all the
    // remaining output as the log.
    return {"not ended", strOutput.substr(uStart)};
}
} // namespace

TEST(ChosenKernel, TheConverterAndTheFFTTakeTheWidestSetThatMayRun)
{
    ExpectTheWidestThatMayRun("the dot products", KvResampler::DotProductsBest(), KvResampler::DotProductsPlain(),
                              KvResampler::DotProductsAvx2(), KvResampler::DotProductsAvx512());
    ExpectTheWidestThatMayRun("the lane dot products", KvResampler::LaneDotProductsBest(),
                              KvResampler::LaneDotProductsPlain(), KvResampler::LaneDotProductsAvx2(),
                              KvResampler::LaneDotProductsAvx512());
    ExpectTheWidestThatMayRun("the spectrum products", KvResampler::SpectrumProductsBest(),
                              KvResampler::SpectrumProductsPlain(), KvResampler::SpectrumProductsAvx2(),
                              KvResampler::SpectrumProductsAvx512());
    // One pass, pRadix4Rows, stands for the whole table of passes in each precision.
    ExpectTheWidestThatMayRun(
        "the float FFT", IPP::RadixFourPassesBest<float>().pRadix4Rows, IPP::RadixFourPassesPlain<float>().pRadix4Rows,
        IPP::RadixFourPassesAvx2<float>().pRadix4Rows, IPP::RadixFourPassesAvx512<float>().pRadix4Rows);
    ExpectTheWidestThatMayRun("the double FFT", IPP::RadixFourPassesBest<double>().pRadix4Rows,
                              IPP::RadixFourPassesPlain<double>().pRadix4Rows,
                              IPP::RadixFourPassesAvx2<double>().pRadix4Rows,
                              IPP::RadixFourPassesAvx512<double>().pRadix4Rows);
}

TEST(ProcessorMask, AHiddenSetIsSkippedByItsKernelTestsAndLeftByTheChoice)
{
    // This program runs again with TAMBORO_CPU_MASK set: a kernel test of each set, and the
    // choice above. A set the mask hides must be skipped, saying so, as one the processor
    // lacks is; every other set runs, and the choice takes none that is hidden.
    if (std::getenv("TAMBORO_CPU_MASK") != nullptr)
        GTEST_SKIP() << "compares masked runs with this one, which must be unmasked";
    // The link is resolved here, in this process: inside the command line, /proc/self would mean
    // the process that reads it there, not this program.
    const std::string strProgram = std::filesystem::read_symlink("/proc/self/exe").string();
    // The kernel test is parameterised, so this is only a prefix: "Plain", "Avx2" or "Avx512"
    // completes a name, and "*" in the filter selects all of them.
    const std::string strKernelTest =
        "EverySet/ResamplerKernel.TheSpectrumProductKernelGivesTheScalarProductsBitForBit/";
    const std::string strChoice = "ChosenKernel.TheConverterAndTheFFTTakeTheWidestSetThatMayRun";
    struct Case
    {
        const char* pszMask;
        std::optional<InstructionSet> firstHidden; // it and every wider set
        const char* pszReported;                   // on standard error, or null
    };
    // Hiding "avx" must hide AVX2 and AVX-512 too, as they are wider. The last case shows that an
    // unknown name is reported without stopping the known name after it from taking effect.
    const Case cases[] = {
        {"", std::nullopt, nullptr},
        {"avx512", InstructionSet::Avx512, nullptr},
        {"avx2", InstructionSet::Avx2, nullptr},
        {"avx", InstructionSet::Avx, nullptr},
        {"sse9,avx512", InstructionSet::Avx512, "TAMBORO_CPU_MASK: no instruction set is named \"sse9\""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string("TAMBORO_CPU_MASK=") + c.pszMask);
        // The quotes keep the shell from expanding the "*" in the filter, and 2>&1 brings standard
        // error into the searched text. The filter leaves this test out, so the second run does
        // not start a third.
        const std::string strOutput =
            TestSupport::CommandOutput("TAMBORO_CPU_MASK='" + std::string(c.pszMask) + "' '" + strProgram +
                                       "' '--gtest_filter=" + strKernelTest + "*:" + strChoice + "' 2>&1");
        // In the masked run this test works out its expectation under the mask, so "OK" means that
        // the choice obeyed it.
        EXPECT_EQ(VerdictOf(strOutput, strChoice).strVerdict, "OK") << strOutput;
        EXPECT_EQ(VerdictOf(strOutput, strKernelTest + "Plain").strVerdict, "OK") << strOutput;
        for (const auto& [pszTest, set] :
             {std::pair{"Avx2", InstructionSet::Avx2}, std::pair{"Avx512", InstructionSet::Avx512}})
        {
            const Verdict verdict = VerdictOf(strOutput, strKernelTest + pszTest);
            // The comparison relies on InstructionSet's values rising with width. With "avx2"
            // hidden, both sets in this loop count as hidden; with "avx512", only the second does.
            const bool bHidden = c.firstHidden && int(set) >= int(*c.firstHidden);
            // This process is unmasked, so Has answers for the processor itself. A missing set
            // comes before a hidden one: under "avx2", a processor with AVX2 but no AVX-512 must
            // give "hides" for the first and "has no" for the second.
            const std::string strWhy = !Util::Has(set) ? std::string("the processor has no ") + Util::NameOf(set)
                                       : bHidden       ? std::string("TAMBORO_CPU_MASK hides ") + Util::NameOf(set)
                                                       : std::string();
            // With no reason to skip, the kernel test must have run and passed; a skip here would
            // mean that the mask hid too much.
            if (strWhy.empty())
            {
                EXPECT_EQ(verdict.strVerdict, "OK") << pszTest << "\n" << strOutput;
                continue;
            }
            EXPECT_EQ(verdict.strVerdict, "SKIPPED") << pszTest << "\n" << strOutput;
            // The verdict alone would not tell a masked set from a missing one, so the log must
            // give the exact reason.
            EXPECT_NE(
                verdict.strLog.find(std::string("the ") + Util::NameOf(set) + " kernels are not tested: " + strWhy),
                std::string::npos)
                << verdict.strLog;
        }
        // Only the case with an unknown name expects a report; for the others its absence is not
        // checked.
        if (c.pszReported != nullptr)
        {
            EXPECT_NE(strOutput.find(c.pszReported), std::string::npos) << strOutput;
        }
    }
}
