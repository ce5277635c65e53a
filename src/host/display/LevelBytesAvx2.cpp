#include "host/display/LevelBytesKernels.h"

// The loops of LevelBytes.cpp eight values at a time, for AVX2: each lane does the float
// operations of the baseline loop in the same order, without fused multiply-add (the target
// has none and the file is built with -ffp-contract=off), so the bytes are the same. Chosen at
// run time only on processors that have AVX2; the bins the loops cannot decide go to the
// baseline build's exact functions.
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#pragma GCC target("avx2")

namespace UI::LevelBytesKernels
{
namespace
{
// As Log4 of LevelBytes.cpp.
inline __m256 Log8(__m256 x)
{
    const __m256i bits = _mm256_castps_si256(x);
    const __m256i mantissa = _mm256_and_si256(bits, _mm256_set1_epi32(0x007FFFFF));
    const __m256i high = _mm256_cmpgt_epi32(mantissa, _mm256_set1_epi32(0x003504F3));
    const __m256i e = _mm256_sub_epi32(_mm256_sub_epi32(_mm256_srli_epi32(bits, 23), _mm256_set1_epi32(127)), high);
    const __m256 m = _mm256_castsi256_ps(
        _mm256_or_si256(mantissa, _mm256_add_epi32(_mm256_set1_epi32(0x3F800000),
                                                   _mm256_and_si256(high, _mm256_set1_epi32(-0x00800000)))));
    const __m256 t = _mm256_sub_ps(m, _mm256_set1_ps(1.0f));
    const __m256 t2 = _mm256_mul_ps(t, t);
    __m256 p = _mm256_set1_ps(kLogPoly[0]);
    for (uint32_t k = 1; k < 9; ++k)
        p = _mm256_add_ps(_mm256_mul_ps(p, t), _mm256_set1_ps(kLogPoly[k]));
    const __m256 ef = _mm256_cvtepi32_ps(e);
    __m256 y = _mm256_mul_ps(_mm256_mul_ps(p, t), t2);
    y = _mm256_add_ps(y, _mm256_mul_ps(ef, _mm256_set1_ps(kLn2Low)));
    y = _mm256_sub_ps(y, _mm256_mul_ps(t2, _mm256_set1_ps(0.5f)));
    return _mm256_add_ps(_mm256_add_ps(t, y), _mm256_mul_ps(ef, _mm256_set1_ps(kLn2High)));
}

inline __m256 Abs(__m256 v)
{
    return _mm256_and_ps(v, _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF)));
}

inline __m256 Covered(__m256 P)
{
    return _mm256_and_ps(_mm256_cmp_ps(P, _mm256_set1_ps(0x1p-126f), _CMP_GE_OS),
                         _mm256_cmp_ps(P, _mm256_set1_ps(0x1.fffffep127f), _CMP_LE_OS));
}

inline __m256 Positive(__m256 P)
{
    return _mm256_cmp_ps(P, _mm256_setzero_ps(), _CMP_GT_OS);
}

// As Decide of LevelBytes.cpp.
inline __m256i Decide(__m256 v, __m256 E, __m256* pCertain)
{
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 lo = _mm256_add_ps(_mm256_sub_ps(v, E), _mm256_set1_ps(0.5f));
    const __m256 hi = _mm256_add_ps(_mm256_add_ps(v, E), _mm256_set1_ps(0.5f));
    const __m256 zero = _mm256_cmp_ps(hi, one, _CMP_LT_OS);
    const __m256 top = _mm256_cmp_ps(lo, _mm256_set1_ps(kTop), _CMP_GT_OS);
    const __m256 inside =
        _mm256_and_ps(_mm256_cmp_ps(lo, one, _CMP_GE_OS), _mm256_cmp_ps(hi, _mm256_set1_ps(kTop + 1.0f), _CMP_LT_OS));
    const __m256i k = _mm256_cvttps_epi32(_mm256_and_ps(hi, inside));
    const __m256 rounded = _mm256_and_ps(inside, _mm256_cmp_ps(lo, _mm256_cvtepi32_ps(k), _CMP_GT_OS));
    *pCertain = _mm256_or_ps(_mm256_or_ps(zero, top), rounded);
    return _mm256_or_si256(_mm256_and_si256(_mm256_castps_si256(rounded), k),
                           _mm256_and_si256(_mm256_castps_si256(top), _mm256_set1_epi32(int32_t(kTop))));
}

// Eight values in 0 ... 254 as bytes.
inline void Store8(__m256i values, uint8_t* pOut)
{
    const __m128i words = _mm_packus_epi32(_mm256_castsi256_si128(values), _mm256_extracti128_si256(values, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(pOut), _mm_packus_epi16(words, words));
}

uint32_t ApproxLogImpl(const float* pIn, float* pOut, uint32_t n)
{
    uint32_t j = 0;
    for (; j + 8 <= n; j += 8)
        _mm256_storeu_ps(pOut + j, Log8(_mm256_loadu_ps(pIn + j)));
    return j;
}

uint32_t IndicesImpl(const LevelMap& map, const IndexMap& fixed, const float* pPowers, uint8_t* pOut, uint32_t n)
{
    const __m256 scale = _mm256_set1_ps(fixed.fScale);
    const __m256 offset = _mm256_set1_ps(fixed.fOffset);
    uint32_t j = 0;
    for (; j + 8 <= n; j += 8)
    {
        const __m256 P = _mm256_loadu_ps(pPowers + j);
        const __m256 scaled = _mm256_mul_ps(Log8(P), scale);
        const __m256 v = _mm256_add_ps(scaled, offset);
        const __m256 E =
            _mm256_add_ps(_mm256_set1_ps(fixed.fFixed), _mm256_mul_ps(Abs(scaled), _mm256_set1_ps(0x1p-18f)));
        __m256 certain;
        const __m256i bytes = Decide(v, E, &certain);
        const __m256 positive = Positive(P);
        const __m256 known = _mm256_or_ps(_mm256_andnot_ps(positive, _mm256_castsi256_ps(_mm256_set1_epi32(-1))),
                                          _mm256_and_ps(Covered(P), certain));
        Store8(_mm256_and_si256(bytes, _mm256_castps_si256(positive)), pOut + j);
        const int iKnown = _mm256_movemask_ps(known);
        if (iKnown != 0xFF)
            for (uint32_t l = 0; l < 8; ++l)
                if (((iKnown >> l) & 1) == 0)
                    pOut[j + l] = ExactIndex(map, pPowers[j + l]);
    }
    return j;
}

uint32_t WeightedSumsImpl(const LevelMap* pMaps, const WeightedMaps& fixed, const float* const* ppPowers,
                          const float* pWeights, uint8_t* pOut, uint32_t n)
{
    const __m256 share = _mm256_set1_ps(0x1p-18f);
    uint32_t j = 0;
    for (; j + 8 <= n; j += 8)
    {
        // The weights of eight bins, one vector per level: rows k hold bins j + k and
        // j + 4 + k, transposed within each half.
        const float* pW = pWeights + 4 * size_t(j);
        __m256 r[4];
        for (uint32_t k = 0; k < 4; ++k)
            r[k] = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(pW + 4 * k)), _mm_loadu_ps(pW + 16 + 4 * k),
                                        1);
        const __m256 t0 = _mm256_unpacklo_ps(r[0], r[1]);
        const __m256 t1 = _mm256_unpacklo_ps(r[2], r[3]);
        const __m256 t2 = _mm256_unpackhi_ps(r[0], r[1]);
        const __m256 t3 = _mm256_unpackhi_ps(r[2], r[3]);
        const __m256 weights[kLevels] = {_mm256_shuffle_ps(t0, t1, 0x44), _mm256_shuffle_ps(t0, t1, 0xEE),
                                         _mm256_shuffle_ps(t2, t3, 0x44), _mm256_shuffle_ps(t2, t3, 0xEE)};
        __m256 sum = _mm256_setzero_ps();
        __m256 E = _mm256_set1_ps(kSlack);
        __m256 covered = _mm256_castsi256_ps(_mm256_set1_epi32(-1));
        for (uint32_t m = 0; m < kLevels; ++m)
        {
            const __m256 P = _mm256_loadu_ps(ppPowers[m] + j);
            const __m256 positive = Positive(P);
            covered = _mm256_and_ps(covered, _mm256_or_ps(_mm256_andnot_ps(positive, covered), Covered(P)));
            const __m256 scaled = _mm256_mul_ps(Log8(P), _mm256_set1_ps(fixed.fScale[m]));
            const __m256 level = _mm256_add_ps(scaled, _mm256_set1_ps(fixed.fOffset[m]));
            sum = _mm256_add_ps(sum, _mm256_and_ps(_mm256_mul_ps(weights[m], level), positive));
            const __m256 bound = _mm256_mul_ps(
                Abs(weights[m]), _mm256_add_ps(_mm256_set1_ps(fixed.fFixed[m]), _mm256_mul_ps(Abs(scaled), share)));
            E = _mm256_add_ps(E, _mm256_and_ps(bound, positive));
        }
        __m256 certain;
        const __m256i bytes = Decide(sum, E, &certain);
        Store8(bytes, pOut + j);
        const int iKnown = _mm256_movemask_ps(_mm256_and_ps(certain, covered));
        if (iKnown != 0xFF)
            for (uint32_t l = 0; l < 8; ++l)
                if (((iKnown >> l) & 1) == 0)
                    pOut[j + l] = ExactWeighted(pMaps, ppPowers, pWeights, j + l);
    }
    return j;
}
} // namespace

ApproxLogFunction ApproxLogAvx2()
{
    return &ApproxLogImpl;
}

IndicesFunction IndicesAvx2()
{
    return &IndicesImpl;
}

WeightedSumsFunction WeightedSumsAvx2()
{
    return &WeightedSumsImpl;
}
} // namespace UI::LevelBytesKernels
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
