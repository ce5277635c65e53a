#pragma once

// What the processor offers beyond the baseline: the one answer that every choice of a kernel
// built for a wider instruction set, and every test of such a kernel, asks before it runs one.
// Compiled for the baseline, so that asking is safe on any x86-64 processor.
//
// The environment variable TAMBORO_CPU_MASK hides sets that the processor has, so that a run
// takes the paths of a smaller processor: a list of the names avx, avx2 and avx512, separated
// by commas, each hiding its set and every wider one built on it (TAMBORO_CPU_MASK=avx512
// leaves AVX2 and AVX; =avx2 leaves AVX alone; =avx leaves the baseline). It is read once, at
// the first question; a name it does not know hides nothing and is reported on standard error
// once per process, however many copies of this library read it (the standalone program and
// the core it loads each carry one).
namespace Util
{
enum class InstructionSet
{
    Avx,
    Avx2,
    Avx512, // the foundation set
};

// Whether code built for the set may run: the processor has it and TAMBORO_CPU_MASK leaves it.
bool Has(InstructionSet set);

// Why code built for the set may not run ("the processor has no AVX-512", "TAMBORO_CPU_MASK
// hides AVX-512"), or "" when it may.
const char* WhyNot(InstructionSet set);

// The set's name in text: "AVX", "AVX2", "AVX-512".
const char* NameOf(InstructionSet set);

// Has(InstructionSet::Avx), ...: defined out of line, so that no copy of them is ever compiled
// for a wider set in a kernel's file.
bool HasAvx();
bool HasAvx2();
bool HasAvx512();
} // namespace Util
