#include "host/display/LevelBytesKernels.h"

// The loops of LevelBytesLoops.h sixteen lanes wide, for AVX-512 (the foundation set): each
// lane does the float operations of the baseline loop in the same order, without fused
// multiply-add (the file is built with -ffp-contract=off), so the bytes are the same. Lane
// masks are kept as vectors of all-ones lanes, as in the narrower builds. Chosen at run time
// only on processors that have AVX-512; the bins the loops cannot decide go to the baseline
// build's exact functions.
#if defined(__x86_64__) || defined(__i386__)
#include "Util/Avx512Target.h"
#include "host/display/LevelBytesLoops.h"

namespace UI::LevelBytesKernels
{
namespace
{
struct Lanes16
{
    using F = __m512;
    using I = __m512i;
    static constexpr uint32_t kWidth = 16;
    static I FromMask(__mmask16 k) { return _mm512_maskz_mov_epi32(k, _mm512_set1_epi32(-1)); }
    static F Set(float x) { return _mm512_set1_ps(x); }
    static I SetI(int32_t x) { return _mm512_set1_epi32(x); }
    static F Zero() { return _mm512_setzero_ps(); }
    static F Load(const float* p) { return _mm512_loadu_ps(p); }
    static void Store(float* p, F v) { _mm512_storeu_ps(p, v); }
    static F Add(F a, F b) { return _mm512_add_ps(a, b); }
    static F Sub(F a, F b) { return _mm512_sub_ps(a, b); }
    static F Mul(F a, F b) { return _mm512_mul_ps(a, b); }
    static F And(F a, F b) { return AsF(_mm512_and_si512(AsI(a), AsI(b))); }
    static F Or(F a, F b) { return AsF(_mm512_or_si512(AsI(a), AsI(b))); }
    static F AndNot(F a, F b) { return AsF(_mm512_andnot_si512(AsI(a), AsI(b))); }
    // The predicates of _mm_cmpge_ps and the others: ordered, signalling.
    static F CmpGe(F a, F b) { return AsF(FromMask(_mm512_cmp_ps_mask(a, b, _CMP_GE_OS))); }
    static F CmpLe(F a, F b) { return AsF(FromMask(_mm512_cmp_ps_mask(a, b, _CMP_LE_OS))); }
    static F CmpLt(F a, F b) { return AsF(FromMask(_mm512_cmp_ps_mask(a, b, _CMP_LT_OS))); }
    static F CmpGt(F a, F b) { return AsF(FromMask(_mm512_cmp_ps_mask(a, b, _CMP_GT_OS))); }
    static I AndI(I a, I b) { return _mm512_and_si512(a, b); }
    static I OrI(I a, I b) { return _mm512_or_si512(a, b); }
    static I AddI(I a, I b) { return _mm512_add_epi32(a, b); }
    static I SubI(I a, I b) { return _mm512_sub_epi32(a, b); }
    static I ShiftRight23(I a) { return _mm512_srli_epi32(a, 23); }
    static I CmpGtI(I a, I b) { return FromMask(_mm512_cmpgt_epi32_mask(a, b)); }
    static F AsF(I a) { return _mm512_castsi512_ps(a); }
    static I AsI(F a) { return _mm512_castps_si512(a); }
    static F ToFloat(I a) { return _mm512_cvtepi32_ps(a); }
    static I Truncate(F a) { return _mm512_cvttps_epi32(a); }
    // Bit l: whether lane l is all ones (its sign bit set).
    static int MoveMask(F a) { return int(_mm512_cmplt_epi32_mask(AsI(a), _mm512_setzero_si512())); }
    static void StoreBytes(I values, uint8_t* pOut)
    {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pOut), _mm512_cvtepi32_epi8(values));
    }
    // Rows k hold bins k, 4 + k, 8 + k and 12 + k, transposed within each quarter: level m of
    // bins 0 ... 15.
    static void LoadWeights(const float* p, F* pLevels)
    {
        __m512 r[4];
        for (uint32_t k = 0; k < 4; ++k)
        {
            r[k] = _mm512_castps128_ps512(_mm_loadu_ps(p + 4 * k));
            r[k] = _mm512_insertf32x4(r[k], _mm_loadu_ps(p + 16 + 4 * k), 1);
            r[k] = _mm512_insertf32x4(r[k], _mm_loadu_ps(p + 32 + 4 * k), 2);
            r[k] = _mm512_insertf32x4(r[k], _mm_loadu_ps(p + 48 + 4 * k), 3);
        }
        const __m512 t0 = _mm512_unpacklo_ps(r[0], r[1]);
        const __m512 t1 = _mm512_unpacklo_ps(r[2], r[3]);
        const __m512 t2 = _mm512_unpackhi_ps(r[0], r[1]);
        const __m512 t3 = _mm512_unpackhi_ps(r[2], r[3]);
        pLevels[0] = _mm512_shuffle_ps(t0, t1, 0x44);
        pLevels[1] = _mm512_shuffle_ps(t0, t1, 0xEE);
        pLevels[2] = _mm512_shuffle_ps(t2, t3, 0x44);
        pLevels[3] = _mm512_shuffle_ps(t2, t3, 0xEE);
    }
};
} // namespace

ApproxLogFunction ApproxLogAvx512()
{
    return &Loops::ApproxLog<Lanes16>;
}

IndicesFunction IndicesAvx512()
{
    return &Loops::Indices<Lanes16>;
}

WeightedSumsFunction WeightedSumsAvx512()
{
    return &Loops::WeightedSumsFromStart<Lanes16>;
}
} // namespace UI::LevelBytesKernels
#if defined(__clang__)
#pragma clang attribute pop
#endif
#else
namespace UI::LevelBytesKernels
{
ApproxLogFunction ApproxLogAvx512()
{
    return nullptr;
}

IndicesFunction IndicesAvx512()
{
    return nullptr;
}

WeightedSumsFunction WeightedSumsAvx512()
{
    return nullptr;
}
} // namespace UI::LevelBytesKernels
#endif
