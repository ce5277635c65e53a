// Included, once and without a guard, inside an x86-64 source file whose every function
// after it may use AVX2 (the file's callers check the processor at run time): GCC takes the
// target for the rest of the file, clang as an attribute of every function, until the file's
// "#pragma clang attribute pop".
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC target("avx2")
#endif
#include <immintrin.h>
