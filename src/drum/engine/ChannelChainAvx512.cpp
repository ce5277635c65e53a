// The channel chain for sixteen lanes at once on processors with AVX-512: each register holds
// four groups of four lanes, group g in its 128-bit part g, and every shuffle stays within the
// parts, so each lane computes exactly what the four-lane chain computes (no fused
// multiply-add, the same order). Bit depth and volume are applied while the lanes are still
// frames, sixteen channels per instruction, before the frames go back to the channels.
#include "drum/engine/ChannelChainLanes.h"

#include "Util/ProcessorFeatures.h"

#if defined(__x86_64__)
#include "Util/Avx512Target.h"

namespace DSP::Drum
{
namespace
{
inline __m512 Join(Float4 a, Float4 b, Float4 c, Float4 d)
{
    const __m512 ab = _mm512_insertf32x4(_mm512_castps128_ps512(a), b, 1);
    const __m512 abc = _mm512_insertf32x4(ab, c, 2);
    return _mm512_insertf32x4(abc, d, 3);
}

inline Float4 Part(__m512 v, int i)
{
    switch (i)
    {
    case 0:
        return _mm512_castps512_ps128(v);
    case 1:
        return _mm512_extractf32x4_ps(v, 1);
    case 2:
        return _mm512_extractf32x4_ps(v, 2);
    default:
        return _mm512_extractf32x4_ps(v, 3);
    }
}

// TransposeFloat4 in each 128-bit part at once.
inline void TransposeParts(__m512& a, __m512& b, __m512& c, __m512& d)
{
    const __m512d ab0 = _mm512_castps_pd(_mm512_unpacklo_ps(a, b));
    const __m512d ab1 = _mm512_castps_pd(_mm512_unpackhi_ps(a, b));
    const __m512d cd0 = _mm512_castps_pd(_mm512_unpacklo_ps(c, d));
    const __m512d cd1 = _mm512_castps_pd(_mm512_unpackhi_ps(c, d));
    a = _mm512_castpd_ps(_mm512_unpacklo_pd(ab0, cd0));
    b = _mm512_castpd_ps(_mm512_unpackhi_pd(ab0, cd0));
    c = _mm512_castpd_ps(_mm512_unpacklo_pd(ab1, cd1));
    d = _mm512_castpd_ps(_mm512_unpackhi_pd(ab1, cd1));
}

inline __m512 FlushTiny(__m512 v)
{
    const __m512 fLimit = _mm512_set1_ps(1e-10f);
    const __mmask16 tiny = _mm512_cmp_ps_mask(v, _mm512_sub_ps(_mm512_setzero_ps(), fLimit), _CMP_GT_OQ) &
                           _mm512_cmp_ps_mask(v, fLimit, _CMP_LT_OQ);
    return _mm512_mask_mov_ps(v, tiny, _mm512_setzero_ps());
}

// QuantiseToBitDepth in the lanes of bQuantised, with each lane's grid scale.
inline __m512 Quantise(__m512 x, __mmask16 bQuantised, __m512 scale)
{
    const __m512 y = _mm512_mul_ps(scale, x);
    const __mmask16 positive = _mm512_cmp_ps_mask(y, _mm512_setzero_ps(), _CMP_GE_OQ);
    const __m512 half = _mm512_set1_ps(0.5f);
    const __m512 rounded = _mm512_mask_add_ps(_mm512_sub_ps(y, half), positive, y, half);
    const __m512 q = _mm512_roundscale_ps(rounded, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    return _mm512_mask_div_ps(x, bQuantised, q, scale);
}

template <uint32_t Sides>
void ProcessLanes(const ChainLane* pLanes, const Float4 (*pCoefficients)[4], Float4 (*pHistory)[2][3], uint32_t uFrames)
{
    // Each lane's input is copied four frames at a time to where its block of a group's row
    // lies (one input stream at a time), then every block of four frames is four rows of
    // sixteen lanes to transpose. The guard is added in the lanes: its sign flips every 128
    // frames of each lane's own counter.
    alignas(64) Float4 staged[EngineChannel::kMaxFrames / 4][4][4];
    __m512 signal[Sides][EngineChannel::kMaxFrames];
    const uint32_t uBlocks = (uFrames + 3) / 4;
    alignas(64) uint32_t uCounters[16];
    for (uint32_t l = 0; l < 16; ++l)
        uCounters[l] = pLanes[l].uCounter;
    const __m512i counters = _mm512_load_si512(uCounters);
    for (uint32_t s = 0; s < Sides; ++s)
    {
        for (uint32_t l = 0; l < 16; ++l)
        {
            const float* pInput = pLanes[l].pBuffers[s];
            for (uint32_t b = 0; b < uBlocks; ++b)
                staged[b][l % 4][l / 4] = LoadFloat4(pInput + 4 * b);
        }
        const __m512 guard = _mm512_set1_ps(s == 0 ? 1e-10f : 2e-10f);
        const __m512 negativeGuard = _mm512_set1_ps(s == 0 ? -1e-10f : -2e-10f);
        for (uint32_t b = 0; b < uBlocks; ++b)
        {
            __m512 v[4];
            for (uint32_t i = 0; i < 4; ++i)
                v[i] = _mm512_load_ps(reinterpret_cast<const float*>(staged[b][i]));
            TransposeParts(v[0], v[1], v[2], v[3]);
            for (uint32_t j = 0; j < 4; ++j)
            {
                const __m512i at = _mm512_add_epi32(counters, _mm512_set1_epi32(static_cast<int>(4 * b + j)));
                const __mmask16 negative = _mm512_test_epi32_mask(at, _mm512_set1_epi32(128));
                signal[s][4 * b + j] = _mm512_add_ps(v[j], _mm512_mask_mov_ps(guard, negative, negativeGuard));
            }
        }
    }

    __m512 coefficient[4];
    for (uint32_t i = 0; i < 4; ++i)
        coefficient[i] = Join(pCoefficients[0][i], pCoefficients[1][i], pCoefficients[2][i], pCoefficients[3][i]);
    const __m512 hg = coefficient[0], hc = coefficient[1], lg = coefficient[2], lc = coefficient[3];
    __m512 x1[Sides], hp1[Sides], lp1[Sides];
    for (uint32_t s = 0; s < Sides; ++s)
    {
        x1[s] = Join(pHistory[0][s][0], pHistory[1][s][0], pHistory[2][s][0], pHistory[3][s][0]);
        hp1[s] = Join(pHistory[0][s][1], pHistory[1][s][1], pHistory[2][s][1], pHistory[3][s][1]);
        lp1[s] = Join(pHistory[0][s][2], pHistory[1][s][2], pHistory[2][s][2], pHistory[3][s][2]);
    }
    for (uint32_t k = 0; k < uFrames; ++k)
    {
        for (uint32_t s = 0; s < Sides; ++s)
        {
            const __m512 x = signal[s][k];
            const __m512 hp = _mm512_add_ps(_mm512_mul_ps(hg, _mm512_sub_ps(x, x1[s])), _mm512_mul_ps(hc, hp1[s]));
            const __m512 lp = _mm512_add_ps(_mm512_mul_ps(lg, _mm512_add_ps(hp, hp1[s])), _mm512_mul_ps(lc, lp1[s]));
            signal[s][k] = lp;
            x1[s] = x;
            hp1[s] = hp;
            lp1[s] = lp;
        }
    }
    for (uint32_t s = 0; s < Sides; ++s)
    {
        const __m512 state[3] = {FlushTiny(x1[s]), FlushTiny(hp1[s]), FlushTiny(lp1[s])};
        for (uint32_t h = 0; h < 3; ++h)
        {
            for (int g = 0; g < 4; ++g)
                pHistory[g][s][h] = Part(state[h], g);
        }
    }

    // Lane by lane: the grid scale where a bit depth is set, and the volume.
    alignas(64) float fVolume[16], fScale[16];
    __mmask16 quantised = 0;
    for (uint32_t l = 0; l < 16; ++l)
    {
        fVolume[l] = pLanes[l].volume[0];
        fScale[l] = EngineChannel::BitDepthScale(pLanes[l].iBitDepth);
        if (pLanes[l].iBitDepth != 0)
            quantised = static_cast<__mmask16>(quantised | (1u << l));
    }
    const __m512 volume = _mm512_load_ps(fVolume);
    const __m512 scale = _mm512_load_ps(fScale);

    for (uint32_t b = 0; b < uBlocks; ++b)
    {
        for (uint32_t s = 0; s < Sides; ++s)
        {
            __m512 v[4];
            for (uint32_t j = 0; j < 4; ++j)
            {
                const __m512 lp = signal[s][4 * b + j];
                v[j] = _mm512_mul_ps(quantised != 0 ? Quantise(lp, quantised, scale) : lp, volume);
            }
            TransposeParts(v[0], v[1], v[2], v[3]);
            for (uint32_t i = 0; i < 4; ++i)
            {
                for (int g = 0; g < 4; ++g)
                    StoreFloat4(pLanes[4 * g + i].pContributions[s] + 4 * b, Part(v[i], g));
            }
        }
    }
}

} // namespace

bool ProcessSixteenLanesAvx512(uint32_t uSides, const ChainLane* pLanes, const Float4 (*pCoefficients)[4],
                               Float4 (*pHistory)[2][3], uint32_t uFrames)
{
    if (!Util::HasAvx512())
        return false;
    if (uSides > 1)
        ProcessLanes<2>(pLanes, pCoefficients, pHistory, uFrames);
    else
        ProcessLanes<1>(pLanes, pCoefficients, pHistory, uFrames);
    return true;
}
} // namespace DSP::Drum
#if defined(__clang__)
#pragma clang attribute pop
#endif
#else
namespace DSP::Drum
{
bool ProcessSixteenLanesAvx512(uint32_t, const ChainLane*, const Float4 (*)[4], Float4 (*)[2][3], uint32_t)
{
    return false;
}
} // namespace DSP::Drum
#endif
