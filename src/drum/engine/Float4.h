#pragma once

#include <cstring>

// Four floats in one SSE register, through the compiler's vector extension: each lane is
// computed exactly as the scalar code would compute it (no contraction, no reordering
// within a lane), so batched paths give the same bits as one-at-a-time ones.
namespace DSP::Drum
{
using Float4 = float __attribute__((vector_size(16)));

inline Float4 LoadFloat4(const float* p)
{
    Float4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void StoreFloat4(float* p, Float4 v)
{
    std::memcpy(p, &v, sizeof v);
}

inline Float4 SplatFloat4(float f)
{
    return Float4{f, f, f, f};
}

inline Float4 MaxFloat4(Float4 a, Float4 b)
{
    return a > b ? a : b;
}

// Rows a, b, c, d become columns, in place.
inline void TransposeFloat4(Float4& a, Float4& b, Float4& c, Float4& d)
{
    const Float4 ab0 = __builtin_shufflevector(a, b, 0, 4, 1, 5);
    const Float4 ab1 = __builtin_shufflevector(a, b, 2, 6, 3, 7);
    const Float4 cd0 = __builtin_shufflevector(c, d, 0, 4, 1, 5);
    const Float4 cd1 = __builtin_shufflevector(c, d, 2, 6, 3, 7);
    a = __builtin_shufflevector(ab0, cd0, 0, 1, 4, 5);
    b = __builtin_shufflevector(ab0, cd0, 2, 3, 6, 7);
    c = __builtin_shufflevector(ab1, cd1, 0, 1, 4, 5);
    d = __builtin_shufflevector(ab1, cd1, 2, 3, 6, 7);
}

// The sums of the lanes of a, b, c and d, in that order: (a0 + a2) + (a1 + a3), ...
inline Float4 SumLanesFloat4(Float4 a, Float4 b, Float4 c, Float4 d)
{
    const Float4 ab = __builtin_shufflevector(a, b, 0, 4, 1, 5) + __builtin_shufflevector(a, b, 2, 6, 3, 7);
    const Float4 cd = __builtin_shufflevector(c, d, 0, 4, 1, 5) + __builtin_shufflevector(c, d, 2, 6, 3, 7);
    return __builtin_shufflevector(ab, cd, 0, 1, 4, 5) + __builtin_shufflevector(ab, cd, 2, 3, 6, 7);
}
} // namespace DSP::Drum
