// The pitched voice kernel on processors with AVX-512: up to sixteen frames per group, with
// no shuffle per frame. A group's frames read at most 32 consecutive sample values (sixteen
// frames up to a rate of 28 / 15, fewer above); those are loaded once into two registers, and
// each of the four taps of all the group's frames is picked from them by one two-register
// permute. The weights of the phases are computed from the phases in integers (exactly the
// table's values, see CatmullRomNumerators), so no table row is gathered either. Every lane
// computes what the four-lane kernel computes for its frame (no fused multiply-add, the same
// order). Groups whose frames touch the sample's ends go to the four-lane kernels.
#include "drum/engine/VoiceKernel.h"

#include "Util/ProcessorFeatures.h"

#if defined(__x86_64__)
#include "Util/Avx512Target.h"

#include <type_traits>

namespace DSP::Drum
{
namespace
{
constexpr uint32_t kGroup = 16;
constexpr uint32_t kWindow = 32; // sample values two registers hold
// With a hundred voices each reading a few cache lines per piece, the lines the controller
// prefetches for a voice's next piece leave the first-level cache before the voice comes
// back to them, and the kernel waits on its loads. Each group also asks for the values
// about four pieces ahead (a cache line per group), which keeps the voice's stream coming.
constexpr uint32_t kPrefetchAhead = 128;

// The four Catmull-Rom weights of sixteen 8-bit phases r: CatmullRomNumerators(r) / 2^25,
// rounded once to float as the table's values are.
inline void Weights(__m512i r, __m512& w0, __m512& w1, __m512& w2, __m512& w3)
{
    const __m512i r2 = _mm512_mullo_epi32(r, r);
    const __m512i a = _mm512_mullo_epi32(r2, r); // r³
    const __m512i b = _mm512_slli_epi32(r2, 8);  // 256 r²
    const __m512i c = _mm512_slli_epi32(r, 16);  // 65536 r
    const __m512i a3 = _mm512_add_epi32(a, _mm512_slli_epi32(a, 1));
    const __m512i n0 = _mm512_sub_epi32(_mm512_sub_epi32(_mm512_slli_epi32(b, 1), a), c);
    const __m512i n1 = _mm512_add_epi32(_mm512_sub_epi32(a3, _mm512_add_epi32(b, _mm512_slli_epi32(b, 2))),
                                        _mm512_set1_epi32(1 << 25));
    const __m512i n2 = _mm512_add_epi32(_mm512_sub_epi32(_mm512_slli_epi32(b, 2), a3), c);
    const __m512i n3 = _mm512_sub_epi32(a, b);
    const __m512 scale = _mm512_set1_ps(1.0f / 33554432.0f);
    w0 = _mm512_mul_ps(_mm512_cvtepi32_ps(n0), scale);
    w1 = _mm512_mul_ps(_mm512_cvtepi32_ps(n1), scale);
    w2 = _mm512_mul_ps(_mm512_cvtepi32_ps(n2), scale);
    w3 = _mm512_mul_ps(_mm512_cvtepi32_ps(n3), scale);
}

// (w0·x[i−1] + w2·x[i+1]) + (w1·x[i] + w3·x[i+2]) for the frames whose taps x[i − 1] …
// x[i + 2] lie at indexes t[0] … t[3] of the window lo:hi.
inline __m512 Interpolate(__m512 lo, __m512 hi, const __m512i (&t)[4], __m512 w0, __m512 w1, __m512 w2, __m512 w3)
{
    const __m512 p0 = _mm512_mul_ps(w0, _mm512_permutex2var_ps(lo, t[0], hi));
    const __m512 p1 = _mm512_mul_ps(w1, _mm512_permutex2var_ps(lo, t[1], hi));
    const __m512 p2 = _mm512_mul_ps(w2, _mm512_permutex2var_ps(lo, t[2], hi));
    const __m512 p3 = _mm512_mul_ps(w3, _mm512_permutex2var_ps(lo, t[3], hi));
    return _mm512_add_ps(_mm512_add_ps(p0, p2), _mm512_add_ps(p1, p3));
}

// out[n] += v[n] (out[n] = 0 + v[n] for Store) for the frames of the group; masked only for
// a partial group (a later load of part of a masked store waits until the store has reached
// the cache).
template <bool Partial, bool Store>
inline void WriteGroup(float* p, __mmask16 mask, __m512 v)
{
    __m512 held = _mm512_setzero_ps();
    if constexpr (!Store)
        held = Partial ? _mm512_maskz_loadu_ps(mask, p) : _mm512_loadu_ps(p);
    if constexpr (Partial)
        _mm512_mask_storeu_ps(p, mask, _mm512_add_ps(held, v));
    else
        _mm512_storeu_ps(p, _mm512_add_ps(held, v));
}

// Frames per group: as many as keep a group's reads within the window, 16 up to a rate of
// 28 / 15 (frames j = 0 … m − 1 read from x[i0 − 1] to x[i0 + ⌊frac + (m − 1)·rate⌋ + 2]).
inline uint32_t GroupFrames(uint64_t uStep)
{
    const uint64_t uReach = uint64_t{kWindow - 4} << 32; // (m − 1)·step may reach 28 frames
    if (uStep == 0 || uReach / uStep >= kGroup - 1)
        return kGroup;
    return static_cast<uint32_t>(uReach / uStep) + 1;
}

// The run's frames uFirst … uCount − 1 in each of uPieces pieces, piece p at frame
// p × uCount of the buffers, from envelope pEnvelopes[p], stored where bit p of uStore is
// set and added elsewhere; the read position runs on from piece to piece.
template <bool StereoSample, bool StereoOut>
void RenderGroups(VoiceRun& run, const float* pEnvelopes, uint32_t uPieces, uint32_t uStore)
{
    // j × step for the frames j of a group, split into its low and high words (computed in
    // registers: a table stored word by word and loaded whole would wait for its stores).
    const uint64_t uStep = run.uStep;
    const __m512i j = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m512i stepLow = _mm512_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(uStep)));
    const __m512i stepHigh = _mm512_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(uStep >> 32)));
    const __m512i evenProducts = _mm512_mul_epu32(j, stepLow);
    const __m512i oddProducts = _mm512_mul_epu32(_mm512_srli_epi64(j, 32), stepLow);
    const __m512i lowCarry = _mm512_mask_blend_epi32(0xAAAA, _mm512_srli_epi64(evenProducts, 32), oddProducts);
    const __m512i offsetLow = _mm512_mullo_epi32(j, stepLow);
    const __m512i offsetHigh = _mm512_add_epi32(_mm512_mullo_epi32(j, stepHigh), lowCarry);
    const __m512 lanes = _mm512_setr_ps(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m512 decay = _mm512_set1_ps(run.fDecayStep);
    const __m512 gainL = _mm512_set1_ps(run.fGainL), gainR = _mm512_set1_ps(run.fGainR);
    const uint32_t uGroup = GroupFrames(uStep);
    // In registers: the stores below may alias anything, and a field read from the run after
    // a store would wait for it.
    const float* const pSampleL = run.pL;
    const float* const pSampleR = run.pR;
    const uint32_t uLast = run.uLast, uFirst = run.uFirst, uCount = run.uCount;
    float* pLeft = run.pLeft;
    float* pRight = run.pRight;
    __m512 envelope;

    // The frames k … k + m − 1 of the piece, read from uPos on.
    // Both lambdas are inlined: called out of line they would read the captured values and
    // pointers through references, again after every store (which may alias anything).
    auto group = [&](uint32_t k, uint32_t m, uint64_t uPos, auto partial, auto store) __attribute__((always_inline))
    {
        constexpr bool Partial = decltype(partial)::value;
        constexpr bool Store = decltype(store)::value;
        const uint32_t i0 = static_cast<uint32_t>(uPos >> 32);
        // Frame n reads from x[i0 + d_n − 1]; its phase is the fraction's top 8 bits.
        const __m512i frac0 = _mm512_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(uPos)));
        const __m512i fraction = _mm512_add_epi32(offsetLow, frac0);
        const __mmask16 carry = _mm512_cmplt_epu32_mask(fraction, frac0);
        const __m512i d = _mm512_mask_add_epi32(offsetHigh, carry, offsetHigh, _mm512_set1_epi32(1));
        __m512 w0, w1, w2, w3;
        Weights(_mm512_srli_epi32(fraction, 24), w0, w1, w2, w3);

        // The window x[i0 − 1] … x[i0 + 30] in two registers, whatever the group reads of it
        // (the caller keeps it inside the sample): tap j of frame n is value d_n + j of the
        // window, which the two-register permutes index directly.
        __m512i t[4];
        for (uint32_t jTap = 0; jTap < 4; ++jTap)
            t[jTap] = _mm512_add_epi32(d, _mm512_set1_epi32(static_cast<int32_t>(jTap)));
        const __mmask16 frames = static_cast<__mmask16>((1u << m) - 1);
        const float* pL = pSampleL + i0 - 1;
        const uint32_t iAhead = i0 - 1 + kPrefetchAhead < uLast ? i0 - 1 + kPrefetchAhead : uLast;
        __builtin_prefetch(pSampleL + iAhead);
        if constexpr (StereoSample)
            __builtin_prefetch(pSampleR + iAhead);
        const __m512 sL = Interpolate(_mm512_loadu_ps(pL), _mm512_loadu_ps(pL + kGroup), t, w0, w1, w2, w3);
        const __m512 env = _mm512_max_ps(
            _mm512_sub_ps(envelope, _mm512_mul_ps(_mm512_add_ps(_mm512_set1_ps(static_cast<float>(k)), lanes), decay)),
            _mm512_setzero_ps());
        WriteGroup<Partial, Store>(pLeft + k, frames, _mm512_mul_ps(_mm512_mul_ps(sL, env), gainL));
        if constexpr (StereoOut)
        {
            __m512 sR = sL;
            if constexpr (StereoSample)
            {
                const float* pR = pSampleR + i0 - 1;
                sR = Interpolate(_mm512_loadu_ps(pR), _mm512_loadu_ps(pR + kGroup), t, w0, w1, w2, w3);
            }
            WriteGroup<Partial, Store>(pRight + k, frames, _mm512_mul_ps(_mm512_mul_ps(sR, env), gainR));
        }
    };

    // One piece's frames.
    auto piece = [&](uint64_t uPos, float fEnvelope, auto store) __attribute__((always_inline))
    {
        constexpr bool Store = decltype(store)::value;
        envelope = _mm512_set1_ps(fEnvelope);
        for (uint32_t k = uFirst; k < uCount;)
        {
            const uint32_t m = uCount - k < uGroup ? uCount - k : uGroup;
            const uint32_t i0 = static_cast<uint32_t>(uPos >> 32);
            const uint32_t iLast = static_cast<uint32_t>((uPos + uStep * (m - 1)) >> 32);
            const uint32_t uSpan = iLast - i0 + 4; // x[i0 − 1] … x[iLast + 2]
            if (i0 == 0 || i0 + kWindow > uLast + 2 || uSpan > kWindow)
            {
                // Neighbours before the sample, a window past its end (which also holds the
                // neighbours after it), or frames too far apart for the window.
                VoiceRun part = run;
                part.pLeft = pLeft;
                part.pRight = pRight;
                part.fEnvelope = fEnvelope;
                part.uFirst = k;
                part.uCount = k + m;
                part.uPosition = uPos;
                RenderRunLanes<StereoSample, StereoOut, Store>(part);
                uPos = part.uPosition;
                k += m;
                continue;
            }

            if (m == kGroup)
                group(k, m, uPos, std::false_type(), store);
            else
                group(k, m, uPos, std::true_type(), store);
            uPos += uStep * m;
            k += m;
        }
        return uPos;
    };

    uint64_t uPos = run.uPosition;
    for (uint32_t p = 0; p < uPieces; ++p)
    {
        if ((uStore >> p & 1) != 0)
            uPos = piece(uPos, pEnvelopes[p], std::true_type());
        else
            uPos = piece(uPos, pEnvelopes[p], std::false_type());
        pLeft += uCount;
        if constexpr (StereoOut)
            pRight += uCount;
    }
    run.uPosition = uPos;
}

} // namespace

template <bool StereoSample, bool StereoOut, bool Store>
bool RenderRunAvx512(VoiceRun& run)
{
    if (!Util::HasAvx512())
        return false;
    // Where fewer than four frames fit a group (rates from 7.5 on), four-frame groups of
    // single loads cost less than the window.
    if (GroupFrames(run.uStep) < 4)
        RenderRunLanes<StereoSample, StereoOut, Store>(run);
    else
        RenderGroups<StereoSample, StereoOut>(run, &run.fEnvelope, 1, Store ? 1 : 0);
    return true;
}

template <bool StereoSample, bool StereoOut>
bool RenderPiecesAvx512(VoiceRun& run, const float* pEnvelopes, uint32_t uPieces, uint32_t uStore)
{
    if (!Util::HasAvx512() || GroupFrames(run.uStep) < 4)
        return false;
    RenderGroups<StereoSample, StereoOut>(run, pEnvelopes, uPieces, uStore);
    return true;
}
} // namespace DSP::Drum
#if defined(__clang__)
#pragma clang attribute pop
#endif
#else
namespace DSP::Drum
{
template <bool StereoSample, bool StereoOut, bool Store>
bool RenderRunAvx512(VoiceRun&)
{
    return false;
}

template <bool StereoSample, bool StereoOut>
bool RenderPiecesAvx512(VoiceRun&, const float*, uint32_t, uint32_t)
{
    return false;
}
} // namespace DSP::Drum
#endif

namespace DSP::Drum
{
template bool RenderRunAvx512<true, true, false>(VoiceRun&);
template bool RenderRunAvx512<false, true, false>(VoiceRun&);
template bool RenderRunAvx512<false, false, false>(VoiceRun&);
template bool RenderRunAvx512<true, true, true>(VoiceRun&);
template bool RenderRunAvx512<false, true, true>(VoiceRun&);
template bool RenderRunAvx512<false, false, true>(VoiceRun&);
template bool RenderPiecesAvx512<true, true>(VoiceRun&, const float*, uint32_t, uint32_t);
template bool RenderPiecesAvx512<false, true>(VoiceRun&, const float*, uint32_t, uint32_t);
template bool RenderPiecesAvx512<false, false>(VoiceRun&, const float*, uint32_t, uint32_t);
} // namespace DSP::Drum
