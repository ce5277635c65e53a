#pragma once

// Eight-float vectors for the files compiled for AVX (include after their
// #pragma GCC target("avx")). In an unnamed namespace: each such file has its own copies, and
// that the vectors' calling convention differs without AVX does not matter.

#include "drum/engine/Float4.h"

namespace DSP::Drum
{
namespace
{
using Float8 = float __attribute__((vector_size(32)));

inline Float8 Join(Float4 low, Float4 high)
{
    return __builtin_shufflevector(low, high, 0, 1, 2, 3, 4, 5, 6, 7);
}

inline Float4 Low(Float8 v)
{
    return __builtin_shufflevector(v, v, 0, 1, 2, 3);
}

inline Float4 High(Float8 v)
{
    return __builtin_shufflevector(v, v, 4, 5, 6, 7);
}
} // namespace
} // namespace DSP::Drum
