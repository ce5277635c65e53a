/*
 * Answers whether code for a wider instruction set may run by joining two facts: what the
 * processor reports and what TAMBORO_CPU_MASK hides. The first question gathers both into one
 * static Answers, and later ones only compare against it. An InstructionSet's value is the index
 * into the text table and the answers alike, so the enum, kText and kSets must agree in order and
 * length.
 */
#include "Util/ProcessorFeatures.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/ProcessReports.h"

namespace Util
{
namespace
{
constexpr uint32_t kSets = 3;

struct SetText
{
    std::string_view word; // in TAMBORO_CPU_MASK
    const char* pszName;
    const char* pszAbsent;
    const char* pszHidden;
};

// By InstructionSet, narrowest first: a set hidden hides every one after it.
constexpr SetText kText[kSets] = {
    {"avx", "AVX", "the processor has no AVX", "TAMBORO_CPU_MASK hides AVX"},
    {"avx2", "AVX2", "the processor has no AVX2", "TAMBORO_CPU_MASK hides AVX2"},
    {"avx512", "AVX-512", "the processor has no AVX-512", "TAMBORO_CPU_MASK hides AVX-512"},
};

bool ProcessorHas(InstructionSet set)
{
#if defined(__x86_64__) || defined(__i386__)
    // Needed before __builtin_cpu_supports in case a static constructor asks, ahead of the
    // runtime's own set-up.
    __builtin_cpu_init();
    switch (set)
    {
    case InstructionSet::Avx:
        return __builtin_cpu_supports("avx") != 0;
    case InstructionSet::Avx2:
        return __builtin_cpu_supports("avx2") != 0;
    case InstructionSet::Avx512:
        return __builtin_cpu_supports("avx512f") != 0;
    }
#endif
    (void)set;
    return false;
}

// The narrowest set the mask names (kSets when none): it and every wider set are hidden.
uint32_t FirstHidden(const char* pszMask)
{
    // kSets hides nothing, as every set's number is below it. With "avx512,avx2" the value goes 3,
    // 2, 1, which leaves AVX alone; the order of the words does not matter.
    uint32_t uFirst = kSets;
    std::string_view rest = pszMask != nullptr ? pszMask : "";
    while (!rest.empty())
    {
        const size_t uEnd = rest.find(',');
        const std::string_view word = rest.substr(0, uEnd);
        // The last word has no comma: npos + 1 would wrap to 0 and bring the same text back for
        // ever.
        rest = uEnd == std::string_view::npos ? std::string_view() : rest.substr(uEnd + 1);
        if (word.empty())
            continue;
        uint32_t s = 0;
        while (s < kSets && kText[s].word != word)
            ++s;
        if (s < uFirst)
            uFirst = s;
        // Every copy of this library (the standalone program's and the core's) reads the
        // variable; the process says it once.
        if (s == kSets)
            Platform::ReportOncePerProcess("TAMBORO_CPU_MASK: no instruction set is named \"" + std::string(word) +
                                           "\" (avx, avx2, avx512)");
    }
    return uFirst;
}

struct Answers
{
    bool bProcessorHas[kSets];
    uint32_t uFirstHidden;
};

const Answers& TheAnswers()
{
    // Initialised once even when several threads ask first together; later changes to the
    // environment have no effect.
    static const Answers answers = [] {
        Answers a{};
        for (uint32_t s = 0; s < kSets; ++s)
            a.bProcessorHas[s] = ProcessorHas(InstructionSet(s));
        a.uFirstHidden = FirstHidden(std::getenv("TAMBORO_CPU_MASK"));
        return a;
    }();
    return answers;
}
} // namespace

bool Has(InstructionSet set)
{
    const Answers& answers = TheAnswers();
    const auto s = uint32_t(set);
    return answers.bProcessorHas[s] && s < answers.uFirstHidden;
}

const char* WhyNot(InstructionSet set)
{
    const Answers& answers = TheAnswers();
    const auto s = uint32_t(set);
    // Absence is tested first, so a set that is both missing and masked is reported as missing.
    if (!answers.bProcessorHas[s])
        return kText[s].pszAbsent;
    return s < answers.uFirstHidden ? "" : kText[s].pszHidden;
}

bool HasAvx()
{
    return Has(InstructionSet::Avx);
}

bool HasAvx2()
{
    return Has(InstructionSet::Avx2);
}

bool HasAvx512()
{
    return Has(InstructionSet::Avx512);
}

const char* NameOf(InstructionSet set)
{
    return kText[uint32_t(set)].pszName;
}
} // namespace Util
