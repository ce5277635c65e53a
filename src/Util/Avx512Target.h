// Included, once and without a guard, inside an x86-64 source file whose every function
// after it may use AVX-512 (the file's callers check the processor at run time): GCC takes
// the target for the rest of the file, clang as an attribute of every function.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f"))), apply_to = function)
#else
#pragma GCC target("avx512f")
// The intrinsics start some results from an undefined register, which GCC takes for an
// uninitialised value once they are inlined.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
#include <immintrin.h>
