#include "host/display/LevelBytesKernels.h"

// The loops of LevelBytesLoops.h eight lanes wide, for AVX2: each lane does the float
// operations of the baseline loop in the same order, without fused multiply-add (the target
// has none and the file is built with -ffp-contract=off), so the bytes are the same. Chosen
// at run time only on processors that have AVX2; the bins the loops cannot decide go to the
// baseline build's exact functions.
#if defined(__x86_64__) || defined(__i386__)
#include "Util/Avx2Target.h"
#include "host/display/LevelBytesLoops.h"

namespace UI::LevelBytesKernels
{
namespace
{
struct Lanes8
{
    using F = __m256;
    using I = __m256i;
    static constexpr uint32_t kWidth = 8;
    static F Set(float x) { return _mm256_set1_ps(x); }
    static I SetI(int32_t x) { return _mm256_set1_epi32(x); }
    static F Zero() { return _mm256_setzero_ps(); }
    static F Load(const float* p) { return _mm256_loadu_ps(p); }
    static void Store(float* p, F v) { _mm256_storeu_ps(p, v); }
    static F Add(F a, F b) { return _mm256_add_ps(a, b); }
    static F Sub(F a, F b) { return _mm256_sub_ps(a, b); }
    static F Mul(F a, F b) { return _mm256_mul_ps(a, b); }
    static F And(F a, F b) { return _mm256_and_ps(a, b); }
    static F Or(F a, F b) { return _mm256_or_ps(a, b); }
    static F AndNot(F a, F b) { return _mm256_andnot_ps(a, b); }
    // The predicates of _mm_cmpge_ps and the others: ordered, signalling.
    static F CmpGe(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_GE_OS); }
    static F CmpLe(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_LE_OS); }
    static F CmpLt(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_LT_OS); }
    static F CmpGt(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_GT_OS); }
    static I AndI(I a, I b) { return _mm256_and_si256(a, b); }
    static I OrI(I a, I b) { return _mm256_or_si256(a, b); }
    static I AddI(I a, I b) { return _mm256_add_epi32(a, b); }
    static I SubI(I a, I b) { return _mm256_sub_epi32(a, b); }
    static I ShiftRight23(I a) { return _mm256_srli_epi32(a, 23); }
    static I CmpGtI(I a, I b) { return _mm256_cmpgt_epi32(a, b); }
    static F AsF(I a) { return _mm256_castsi256_ps(a); }
    static I AsI(F a) { return _mm256_castps_si256(a); }
    static F ToFloat(I a) { return _mm256_cvtepi32_ps(a); }
    static I Truncate(F a) { return _mm256_cvttps_epi32(a); }
    static int MoveMask(F a) { return _mm256_movemask_ps(a); }
    static void StoreBytes(I values, uint8_t* pOut)
    {
        const __m128i words = _mm_packus_epi32(_mm256_castsi256_si128(values), _mm256_extracti128_si256(values, 1));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(pOut), _mm_packus_epi16(words, words));
    }
    // Rows k hold bins k and 4 + k, transposed within each half: level m of bins 0 ... 7.
    static void LoadWeights(const float* p, F* pLevels)
    {
        __m256 r[4];
        for (uint32_t k = 0; k < 4; ++k)
            r[k] =
                _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(p + 4 * k)), _mm_loadu_ps(p + 16 + 4 * k), 1);
        const __m256 t0 = _mm256_unpacklo_ps(r[0], r[1]);
        const __m256 t1 = _mm256_unpacklo_ps(r[2], r[3]);
        const __m256 t2 = _mm256_unpackhi_ps(r[0], r[1]);
        const __m256 t3 = _mm256_unpackhi_ps(r[2], r[3]);
        pLevels[0] = _mm256_shuffle_ps(t0, t1, 0x44);
        pLevels[1] = _mm256_shuffle_ps(t0, t1, 0xEE);
        pLevels[2] = _mm256_shuffle_ps(t2, t3, 0x44);
        pLevels[3] = _mm256_shuffle_ps(t2, t3, 0xEE);
    }
};
} // namespace

ApproxLogFunction ApproxLogAvx2()
{
    return &Loops::ApproxLog<Lanes8>;
}

IndicesFunction IndicesAvx2()
{
    return &Loops::Indices<Lanes8>;
}

WeightedSumsFunction WeightedSumsAvx2()
{
    return &Loops::WeightedSumsFromStart<Lanes8>;
}
} // namespace UI::LevelBytesKernels
#if defined(__clang__)
#pragma clang attribute pop
#endif
#else
namespace UI::LevelBytesKernels
{
ApproxLogFunction ApproxLogAvx2()
{
    return nullptr;
}

IndicesFunction IndicesAvx2()
{
    return nullptr;
}

WeightedSumsFunction WeightedSumsAvx2()
{
    return nullptr;
}
} // namespace UI::LevelBytesKernels
#endif
