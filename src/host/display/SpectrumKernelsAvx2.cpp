#include "host/display/SpectrumKernels.h"

// Eight values at a time for AVX2 (no FMA in the target; the file builds with
// -ffp-contract=off). Chosen at run time only on processors that have AVX2.
#if defined(__x86_64__) || defined(__i386__)
#include "Util/Avx2Target.h"

namespace UI::SpectrumKernels
{
namespace
{
// The powers of four bins: each part squared, the two squares of a bin added, rounded to
// float.
inline __m128 Powers4(const double* pBins)
{
    const __m256d a = _mm256_loadu_pd(pBins);     // re0 im0 re1 im1
    const __m256d b = _mm256_loadu_pd(pBins + 4); // re2 im2 re3 im3
    // (re0^2 + im0^2, re2^2 + im2^2, re1^2 + im1^2, re3^2 + im3^2), then in bin order.
    const __m256d sums = _mm256_hadd_pd(_mm256_mul_pd(a, a), _mm256_mul_pd(b, b));
    return _mm256_cvtpd_ps(_mm256_permute4x64_pd(sums, 0xD8));
}

uint32_t PowersOfBinsImpl(const double* pBins, float fScale, float* pOut, uint32_t n)
{
    const __m256 scale = _mm256_set1_ps(fScale);
    uint32_t b = 0;
    for (; b + 8 <= n; b += 8)
    {
        const __m256 p = _mm256_insertf128_ps(_mm256_castps128_ps256(Powers4(pBins + 2 * size_t(b))),
                                              Powers4(pBins + 2 * size_t(b) + 8), 1);
        _mm256_storeu_ps(pOut + b, _mm256_mul_ps(p, scale));
    }
    return b;
}

uint32_t ProductsImpl(const double* pA, const double* pB, double* pOut, uint32_t n)
{
    uint32_t j = 0;
    for (; j + 8 <= n; j += 8)
    {
        _mm256_storeu_pd(pOut + j, _mm256_mul_pd(_mm256_loadu_pd(pA + j), _mm256_loadu_pd(pB + j)));
        _mm256_storeu_pd(pOut + j + 4, _mm256_mul_pd(_mm256_loadu_pd(pA + j + 4), _mm256_loadu_pd(pB + j + 4)));
    }
    return j;
}
uint32_t ProjectBandsImpl(const float* pBands4, const uint32_t* pFirst, const uint32_t* pCount, const float* pWeights,
                          float* pOut, uint32_t n)
{
    uint32_t j = 0;
    while (j < n)
    {
        const uint32_t uCount = pCount[j];
        if (j + 1 < n && pCount[j + 1] == uCount)
        {
            // Two bins with as many terms: bin j in the low half, bin j + 1 in the high half.
            const float* pLow = pBands4 + 4 * size_t(pFirst[j]);
            const float* pHigh = pBands4 + 4 * size_t(pFirst[j + 1]);
            const __m256 weights = _mm256_loadu_ps(pWeights + 4 * size_t(j));
            // Mostly both bins start at the same band: its row then fills both halves at once.
            const bool bShared = pLow == pHigh;
            __m256 v = _mm256_setzero_ps();
            for (uint32_t l = 0; l < uCount; ++l)
            {
                const __m256 bands = bShared ? _mm256_broadcast_ps(reinterpret_cast<const __m128*>(pLow + 4 * l))
                                             : _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(pLow + 4 * l)),
                                                                    _mm_loadu_ps(pHigh + 4 * l), 1);
                // Term l's weight of each bin across its half.
                const __m256 w = _mm256_permutevar_ps(weights, _mm256_set1_epi32(int32_t(l)));
                v = _mm256_add_ps(v, _mm256_mul_ps(bands, w));
            }
            _mm256_storeu_ps(pOut + 4 * size_t(j), v);
            j += 2;
            continue;
        }
        const float* pBand = pBands4 + 4 * size_t(pFirst[j]);
        __m128 v = _mm_setzero_ps();
        for (uint32_t l = 0; l < uCount; ++l)
            v = _mm_add_ps(v, _mm_mul_ps(_mm_loadu_ps(pBand + 4 * l), _mm_set1_ps(pWeights[4 * size_t(j) + l])));
        _mm_storeu_ps(pOut + 4 * size_t(j), v);
        ++j;
    }
    return n;
}
} // namespace

PowersFunction PowersOfBinsAvx2()
{
    return &PowersOfBinsImpl;
}

ProjectFunction ProjectBandsAvx2()
{
    return &ProjectBandsImpl;
}

ProductsFunction ProductsAvx2()
{
    return &ProductsImpl;
}
} // namespace UI::SpectrumKernels
#if defined(__clang__)
#pragma clang attribute pop
#endif
#else
namespace UI::SpectrumKernels
{
PowersFunction PowersOfBinsAvx2()
{
    return nullptr;
}

ProjectFunction ProjectBandsAvx2()
{
    return nullptr;
}

ProductsFunction ProductsAvx2()
{
    return nullptr;
}
} // namespace UI::SpectrumKernels
#endif
