#include "host/display/LevelBytes.h"

#include "Util/ProcessorFeatures.h"
#include "host/display/LevelBytesKernels.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <emmintrin.h>

namespace UI
{
namespace
{
using namespace LevelBytesKernels;
static_assert(LevelBytes::kApproxLogError == LevelBytesKernels::kApproxLogError);

// ln x = e ln 2 + ln(1 + t), t = m - 1 (exact) with m in [sqrt(1/2), sqrt(2)): the classic
// single-precision series, a polynomial of degree 9 in t (t + t^2 (-1/2 + t P(t))), and ln 2
// split in two so that e ln 2 adds no rounding of its own; within a few float ulps.
inline __m128 Log4(__m128 x)
{
    const __m128i bits = _mm_castps_si128(x);
    const __m128i mantissa = _mm_and_si128(bits, _mm_set1_epi32(0x007FFFFF));
    const __m128i high = _mm_cmpgt_epi32(mantissa, _mm_set1_epi32(0x003504F3)); // m >= sqrt(2): halve it
    const __m128i e = _mm_sub_epi32(_mm_sub_epi32(_mm_srli_epi32(bits, 23), _mm_set1_epi32(127)), high);
    const __m128 m = _mm_castsi128_ps(_mm_or_si128(
        mantissa, _mm_add_epi32(_mm_set1_epi32(0x3F800000), _mm_and_si128(high, _mm_set1_epi32(-0x00800000)))));
    const __m128 t = _mm_sub_ps(m, _mm_set1_ps(1.0f));
    const __m128 t2 = _mm_mul_ps(t, t);
    __m128 p = _mm_set1_ps(kLogPoly[0]);
    for (uint32_t k = 1; k < 9; ++k)
        p = _mm_add_ps(_mm_mul_ps(p, t), _mm_set1_ps(kLogPoly[k]));
    const __m128 ef = _mm_cvtepi32_ps(e);
    __m128 y = _mm_mul_ps(_mm_mul_ps(p, t), t2);
    y = _mm_add_ps(y, _mm_mul_ps(ef, _mm_set1_ps(kLn2Low)));
    y = _mm_sub_ps(y, _mm_mul_ps(t2, _mm_set1_ps(0.5f)));
    return _mm_add_ps(_mm_add_ps(t, y), _mm_mul_ps(ef, _mm_set1_ps(kLn2High)));
}

inline __m128 Abs(__m128 v)
{
    return _mm_and_ps(v, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)));
}

// Lanes whose power the approximation covers: positive normal finite floats.
inline __m128 Covered(__m128 P)
{
    return _mm_and_ps(_mm_cmpge_ps(P, _mm_set1_ps(0x1p-126f)), _mm_cmple_ps(P, _mm_set1_ps(0x1.fffffep127f)));
}

// Lanes whose power counts (P > 0; false for NaN).
inline __m128 Positive(__m128 P)
{
    return _mm_cmpgt_ps(P, _mm_setzero_ps());
}

// The bytes of levels v known within E, and the lanes where that byte is certain: v + E
// below 0.5 (byte 0, as for every smaller or negative level), v - E above 253.5 (byte 254),
// or no half-integer within [v - E, v + E] and the byte k in 1 ... 254 (v rounded).
inline __m128i Decide(__m128 v, __m128 E, __m128* pCertain)
{
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 lo = _mm_add_ps(_mm_sub_ps(v, E), _mm_set1_ps(0.5f));
    const __m128 hi = _mm_add_ps(_mm_add_ps(v, E), _mm_set1_ps(0.5f));
    const __m128 zero = _mm_cmplt_ps(hi, one);
    const __m128 top = _mm_cmpgt_ps(lo, _mm_set1_ps(kTop));
    const __m128 inside = _mm_and_ps(_mm_cmpge_ps(lo, one), _mm_cmplt_ps(hi, _mm_set1_ps(kTop + 1.0f)));
    const __m128i k = _mm_cvttps_epi32(_mm_and_ps(hi, inside)); // floor: hi >= 1 where it counts
    const __m128 rounded = _mm_and_ps(inside, _mm_cmpgt_ps(lo, _mm_cvtepi32_ps(k)));
    *pCertain = _mm_or_ps(_mm_or_ps(zero, top), rounded);
    return _mm_or_si128(_mm_and_si128(_mm_castps_si128(rounded), k),
                        _mm_and_si128(_mm_castps_si128(top), _mm_set1_epi32(int32_t(kTop))));
}

inline void Store4(__m128i bytes, uint8_t* pOut)
{
    alignas(16) int32_t values[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(values), bytes);
    for (uint32_t k = 0; k < 4; ++k)
        pOut[k] = uint8_t(values[k]);
}

// The wide loops run where the processor has them, unless a test asks for the baseline.
std::atomic<bool> g_bWideAllowed{true};

bool UseWide()
{
    return Util::HasAvx2() && g_bWideAllowed.load(std::memory_order_relaxed);
}

void ApproxLogBaseline(const float* pIn, float* pOut, uint32_t n)
{
    uint32_t j = 0;
    for (; j + 4 <= n; j += 4)
        _mm_storeu_ps(pOut + j, Log4(_mm_loadu_ps(pIn + j)));
    for (; j < n; ++j)
    {
        alignas(16) float values[4] = {pIn[j], 1.0f, 1.0f, 1.0f};
        _mm_store_ps(values, Log4(_mm_load_ps(values)));
        pOut[j] = values[0];
    }
}

void IndicesBaseline(const LevelMap& map, const IndexMap& fixed, const float* pPowers, uint8_t* pOut, uint32_t n)
{
    const __m128 scale = _mm_set1_ps(fixed.fScale);
    const __m128 offset = _mm_set1_ps(fixed.fOffset);
    uint32_t j = 0;
    for (; j + 4 <= n; j += 4)
    {
        const __m128 P = _mm_loadu_ps(pPowers + j);
        const __m128 scaled = _mm_mul_ps(Log4(P), scale);
        const __m128 v = _mm_add_ps(scaled, offset);
        const __m128 E = _mm_add_ps(_mm_set1_ps(fixed.fFixed), _mm_mul_ps(Abs(scaled), _mm_set1_ps(0x1p-18f)));
        __m128 certain;
        const __m128i bytes = Decide(v, E, &certain);
        const __m128 positive = Positive(P);
        // Not positive: byte 0 for certain; positive: certain only where the log is covered.
        const __m128 known =
            _mm_or_ps(_mm_andnot_ps(positive, _mm_castsi128_ps(_mm_set1_epi32(-1))), _mm_and_ps(Covered(P), certain));
        Store4(_mm_and_si128(bytes, _mm_castps_si128(positive)), pOut + j);
        const int iKnown = _mm_movemask_ps(known);
        if (iKnown != 0xF)
            for (uint32_t l = 0; l < 4; ++l)
                if (((iKnown >> l) & 1) == 0)
                    pOut[j + l] = ExactIndex(map, pPowers[j + l]);
    }
    for (; j < n; ++j)
        pOut[j] = ExactIndex(map, pPowers[j]);
}

// Bins [j0, n) (the weights and powers indexed from bin 0).
void WeightedSumsBaseline(const LevelMap* pMaps, const WeightedMaps& fixed, const float* const* ppPowers,
                          const float* pWeights, uint8_t* pOut, uint32_t j0, uint32_t n)
{
    const __m128 share = _mm_set1_ps(0x1p-18f);
    uint32_t j = j0;
    for (; j + 4 <= n; j += 4)
    {
        // The weights of four bins, one vector per level.
        __m128 w0 = _mm_loadu_ps(pWeights + 4 * size_t(j));
        __m128 w1 = _mm_loadu_ps(pWeights + 4 * size_t(j) + 4);
        __m128 w2 = _mm_loadu_ps(pWeights + 4 * size_t(j) + 8);
        __m128 w3 = _mm_loadu_ps(pWeights + 4 * size_t(j) + 12);
        _MM_TRANSPOSE4_PS(w0, w1, w2, w3);
        const __m128 weights[kLevels] = {w0, w1, w2, w3};
        __m128 sum = _mm_setzero_ps();
        __m128 E = _mm_set1_ps(kSlack);
        __m128 covered = _mm_castsi128_ps(_mm_set1_epi32(-1));
        for (uint32_t m = 0; m < kLevels; ++m)
        {
            const __m128 P = _mm_loadu_ps(ppPowers[m] + j);
            const __m128 positive = Positive(P);
            covered = _mm_and_ps(covered, _mm_or_ps(_mm_andnot_ps(positive, covered), Covered(P)));
            const __m128 scaled = _mm_mul_ps(Log4(P), _mm_set1_ps(fixed.fScale[m]));
            const __m128 level = _mm_add_ps(scaled, _mm_set1_ps(fixed.fOffset[m]));
            sum = _mm_add_ps(sum, _mm_and_ps(_mm_mul_ps(weights[m], level), positive));
            // |w| (delta |s| + 2^-18 (|o| + 1) + 2^-18 |L s|), for the levels that count.
            const __m128 bound =
                _mm_mul_ps(Abs(weights[m]), _mm_add_ps(_mm_set1_ps(fixed.fFixed[m]), _mm_mul_ps(Abs(scaled), share)));
            E = _mm_add_ps(E, _mm_and_ps(bound, positive));
        }
        __m128 certain;
        const __m128i bytes = Decide(sum, E, &certain);
        Store4(bytes, pOut + j);
        const int iKnown = _mm_movemask_ps(_mm_and_ps(certain, covered));
        if (iKnown != 0xF)
            for (uint32_t l = 0; l < 4; ++l)
                if (((iKnown >> l) & 1) == 0)
                    pOut[j + l] = ExactWeighted(pMaps, ppPowers, pWeights, j + l);
    }
    for (; j < n; ++j)
        pOut[j] = ExactWeighted(pMaps, ppPowers, pWeights, j);
}
} // namespace

uint8_t LevelBytesKernels::ExactIndex(const LevelMap& map, float fPower)
{
    return map.Index(fPower);
}

uint8_t LevelBytesKernels::ExactWeighted(const LevelMap* pMaps, const float* const* ppPowers, const float* pWeights,
                                         uint32_t j)
{
    float fValue = 0.0f;
    for (uint32_t m = 0; m < kLevels; ++m)
    {
        const float P = ppPowers[m][j];
        if (P > 0.0f)
            fValue += pWeights[4 * size_t(j) + m] * pMaps[m].Level(P);
    }
    if (!(fValue >= 0.0f))
        return 0;
    return uint8_t(std::nearbyint(std::min(kTop, fValue)));
}

void LevelBytes::AllowWideKernels(bool bAllow)
{
    g_bWideAllowed.store(bAllow, std::memory_order_relaxed);
}

void LevelBytes::ApproxLog(const float* pIn, float* pOut, uint32_t n)
{
    static const ApproxLogFunction fnAvx2 = ApproxLogAvx2();
    const uint32_t uDone = fnAvx2 != nullptr && UseWide() ? fnAvx2(pIn, pOut, n) : 0;
    ApproxLogBaseline(pIn + uDone, pOut + uDone, n - uDone);
}

void LevelBytes::Indices(const LevelMap& map, const float* pPowers, uint8_t* pOut, uint32_t n)
{
    // The bound without the level: delta |s| + 2^-18 (|o| + 1) + slack; with it 2^-18 |L s|.
    const IndexMap fixed{map.fScale, map.fOffset,
                         1.01f * kApproxLogError * std::fabs(map.fScale) + 0x1p-18f * (std::fabs(map.fOffset) + 1.0f) +
                             kSlack};
    static const IndicesFunction fnAvx2 = IndicesAvx2();
    const uint32_t uDone = fnAvx2 != nullptr && UseWide() ? fnAvx2(map, fixed, pPowers, pOut, n) : 0;
    IndicesBaseline(map, fixed, pPowers + uDone, pOut + uDone, n - uDone);
}

void LevelBytes::WeightedSums(const LevelMap* pMaps, const float* const* ppPowers, const float* pWeights, uint8_t* pOut,
                              uint32_t n)
{
    WeightedMaps fixed{};
    for (uint32_t m = 0; m < kLevels; ++m)
    {
        fixed.fScale[m] = pMaps[m].fScale;
        fixed.fOffset[m] = pMaps[m].fOffset;
        fixed.fFixed[m] =
            1.01f * kApproxLogError * std::fabs(pMaps[m].fScale) + 0x1p-18f * (std::fabs(pMaps[m].fOffset) + 1.0f);
    }
    static const WeightedSumsFunction fnAvx2 = WeightedSumsAvx2();
    const uint32_t uDone = fnAvx2 != nullptr && UseWide() ? fnAvx2(pMaps, fixed, ppPowers, pWeights, pOut, n) : 0;
    WeightedSumsBaseline(pMaps, fixed, ppPowers, pWeights, pOut, uDone, n);
}
} // namespace UI
