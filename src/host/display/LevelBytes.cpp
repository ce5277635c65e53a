/*
 * Turns arrays of powers into logarithms or colour-table bytes in up to three stages: an AVX-512
 * or AVX2 loop, the four-lane SSE2 loop, then a scalar tail. A stage reports how far it got and
 * the next one resumes there. The vector loops call back into ExactIndex and ExactWeighted below
 * for the bins their error bound leaves open, so a byte does not depend on the stage that wrote
 * it. The kernel limit is the only state that changes between calls.
 */
#include "host/display/LevelBytes.h"

#include "Util/ProcessorFeatures.h"
#include "host/display/LevelBytesKernels.h"
#include "host/display/LevelBytesLoops.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <emmintrin.h>

namespace UI
{
namespace
{
using namespace LevelBytesKernels;
// The bounds are built from the kernels' constant while callers see the class's one, so the two
// must not drift apart.
static_assert(LevelBytes::kApproxLogError == LevelBytesKernels::kApproxLogError);

// Four lanes of SSE2 for the shared loops.
struct Lanes4
{
    using F = __m128;
    using I = __m128i;
    static constexpr uint32_t kWidth = 4;
    static F Set(float x) { return _mm_set1_ps(x); }
    static I SetI(int32_t x) { return _mm_set1_epi32(x); }
    static F Zero() { return _mm_setzero_ps(); }
    static F Load(const float* p) { return _mm_loadu_ps(p); }
    static void Store(float* p, F v) { _mm_storeu_ps(p, v); }
    static F Add(F a, F b) { return _mm_add_ps(a, b); }
    static F Sub(F a, F b) { return _mm_sub_ps(a, b); }
    static F Mul(F a, F b) { return _mm_mul_ps(a, b); }
    static F And(F a, F b) { return _mm_and_ps(a, b); }
    static F Or(F a, F b) { return _mm_or_ps(a, b); }
    static F AndNot(F a, F b) { return _mm_andnot_ps(a, b); }
    static F CmpGe(F a, F b) { return _mm_cmpge_ps(a, b); }
    static F CmpLe(F a, F b) { return _mm_cmple_ps(a, b); }
    static F CmpLt(F a, F b) { return _mm_cmplt_ps(a, b); }
    static F CmpGt(F a, F b) { return _mm_cmpgt_ps(a, b); }
    static I AndI(I a, I b) { return _mm_and_si128(a, b); }
    static I OrI(I a, I b) { return _mm_or_si128(a, b); }
    static I AddI(I a, I b) { return _mm_add_epi32(a, b); }
    static I SubI(I a, I b) { return _mm_sub_epi32(a, b); }
    // A logical shift: for a positive float it leaves just the biased exponent, 127 for 1.0.
    static I ShiftRight23(I a) { return _mm_srli_epi32(a, 23); }
    static I CmpGtI(I a, I b) { return _mm_cmpgt_epi32(a, b); }
    static F AsF(I a) { return _mm_castsi128_ps(a); }
    static I AsI(F a) { return _mm_castps_si128(a); }
    static F ToFloat(I a) { return _mm_cvtepi32_ps(a); }
    static I Truncate(F a) { return _mm_cvttps_epi32(a); }
    static int MoveMask(F a) { return _mm_movemask_ps(a); }
    // Goes through memory because SSE2 has no unsigned pack from 32 to 16 bits. The lanes hold 0
    // ... 254, so the narrowing loses nothing.
    static void StoreBytes(I bytes, uint8_t* pOut)
    {
        alignas(16) int32_t values[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(values), bytes);
        for (uint32_t k = 0; k < 4; ++k)
            pOut[k] = uint8_t(values[k]);
    }
    // Reads 16 floats, four per bin, and transposes them so that pLevels[m] holds level m of four
    // bins: p[9], level 1 of bin 2, lands in lane 2 of pLevels[1].
    static void LoadWeights(const float* p, F* pLevels)
    {
        __m128 w0 = _mm_loadu_ps(p);
        __m128 w1 = _mm_loadu_ps(p + 4);
        __m128 w2 = _mm_loadu_ps(p + 8);
        __m128 w3 = _mm_loadu_ps(p + 12);
        _MM_TRANSPOSE4_PS(w0, w1, w2, w3);
        pLevels[0] = w0;
        pLevels[1] = w1;
        pLevels[2] = w2;
        pLevels[3] = w3;
    }
};

// The widest loops a call may take (a LevelBytes::Kernels); tests lower it.
std::atomic<int> g_iKernels{int(LevelBytes::Kernels::Widest)};

// The widest of the two builds that the processor has and the limit allows, or null.
template <typename Function>
Function Widest(Function fnAvx512, Function fnAvx2)
{
    // Relaxed order is enough, as the limit publishes no other data.
    const auto eLimit = LevelBytes::Kernels(g_iKernels.load(std::memory_order_relaxed));
    if (eLimit == LevelBytes::Kernels::Widest && fnAvx512 != nullptr && Util::HasAvx512())
        return fnAvx512;
    if (eLimit != LevelBytes::Kernels::Baseline && fnAvx2 != nullptr && Util::HasAvx2())
        return fnAvx2;
    // Null makes the callers start the SSE2 loop at element 0.
    return nullptr;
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
        // Also false for NaN, so such a level adds nothing to the sum.
        if (P > 0.0f)
            fValue += pWeights[4 * size_t(j) + m] * pMaps[m].Level(P);
    }
    // Written as a negation so that a NaN sum gives 0 too, instead of reaching the cast.
    if (!(fValue >= 0.0f))
        return 0;
    // Capped before rounding so that the cast fits a byte: 300 gives 254. In the default rounding
    // mode ties go to even, 2.5 to 2.
    return uint8_t(std::nearbyint(std::min(kTop, fValue)));
}

void LevelBytes::LimitKernels(Kernels widest)
{
    g_iKernels.store(int(widest), std::memory_order_relaxed);
}

// With AVX-512 and n = 29, the wide loop does 16 values, the SSE2 loop 12 and the padded tail the
// last one.
void LevelBytes::ApproxLog(const float* pIn, float* pOut, uint32_t n)
{
    // Looked up once, whereas Widest runs on each call so that a changed limit takes effect.
    static const ApproxLogFunction fnAvx512 = ApproxLogAvx512();
    static const ApproxLogFunction fnAvx2 = ApproxLogAvx2();
    const ApproxLogFunction fnWide = Widest(fnAvx512, fnAvx2);
    uint32_t j = fnWide != nullptr ? fnWide(pIn, pOut, n) : 0;
    j += Loops::ApproxLog<Lanes4>(pIn + j, pOut + j, n - j);
    for (; j < n; ++j)
    {
        // The tail uses the same vector logarithm, so a value's result does not depend on its
        // place in the array. The padding ones are valid inputs whose results are dropped.
        alignas(16) float values[4] = {pIn[j], 1.0f, 1.0f, 1.0f};
        _mm_store_ps(values, Loops::Log<Lanes4>(_mm_load_ps(values)));
        pOut[j] = values[0];
    }
}

void LevelBytes::Indices(const LevelMap& map, const float* pPowers, uint8_t* pOut, uint32_t n)
{
    // The bound without the level: delta |s| + 2^-18 (|o| + 1) + slack; with it 2^-18 |L s|.
    const IndexMap fixed{map.fScale, map.fOffset,
                         1.01f * kApproxLogError * std::fabs(map.fScale) + 0x1p-18f * (std::fabs(map.fOffset) + 1.0f) +
                             kSlack};
    static const IndicesFunction fnAvx512 = IndicesAvx512();
    static const IndicesFunction fnAvx2 = IndicesAvx2();
    const IndicesFunction fnWide = Widest(fnAvx512, fnAvx2);
    uint32_t j = fnWide != nullptr ? fnWide(map, fixed, pPowers, pOut, n) : 0;
    j += Loops::Indices<Lanes4>(map, fixed, pPowers + j, pOut + j, n - j);
    // Fewer than four bins remain, and the exact function gives the same bytes as the loops.
    for (; j < n; ++j)
        pOut[j] = ExactIndex(map, pPowers[j]);
}

void LevelBytes::WeightedSums(const LevelMap* pMaps, const float* const* ppPowers, const float* pWeights, uint8_t* pOut,
                              uint32_t n)
{
    WeightedMaps fixed{};
    for (uint32_t m = 0; m < kLevels; ++m)
    {
        fixed.fScale[m] = pMaps[m].fScale;
        fixed.fOffset[m] = pMaps[m].fOffset;
        // No slack here, unlike in Indices: these terms get multiplied by the weights, and the
        // loop adds the slack once per bin.
        fixed.fFixed[m] =
            1.01f * kApproxLogError * std::fabs(pMaps[m].fScale) + 0x1p-18f * (std::fabs(pMaps[m].fOffset) + 1.0f);
    }
    static const WeightedSumsFunction fnAvx512 = WeightedSumsAvx512();
    static const WeightedSumsFunction fnAvx2 = WeightedSumsAvx2();
    const WeightedSumsFunction fnWide = Widest(fnAvx512, fnAvx2);
    uint32_t j = fnWide != nullptr ? fnWide(pMaps, fixed, ppPowers, pWeights, pOut, n) : 0;
    // Assigned, not added: this loop takes a start index and returns an absolute position, since
    // the level pointers in ppPowers cannot be advanced together. With AVX2 and n = 14, j goes 8,
    // 12, and two bins are left.
    j = Loops::WeightedSums<Lanes4>(pMaps, fixed, ppPowers, pWeights, pOut, j, n);
    for (; j < n; ++j)
        pOut[j] = ExactWeighted(pMaps, ppPowers, pWeights, j);
}
} // namespace UI
