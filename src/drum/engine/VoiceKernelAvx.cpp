// The pitched voice kernel for a stereo sample on processors with AVX: each eight-float
// register holds the left side's four frames in its low half and the right side's in its
// high half, and every shuffle stays within the halves, so each half computes exactly what
// the four-lane kernel computes for its side; the shuffles that sum the four taps of four
// frames serve both sides at once.
#include "drum/engine/VoiceKernel.h"

#include "drum/engine/Float4.h"

#include <algorithm>

#include "Util/ProcessorFeatures.h"

#if defined(__x86_64__) || defined(__i386__)
#pragma GCC target("avx")
// Eight-float vectors stay inside this file's unnamed namespace: that their calling
// convention differs without AVX does not matter.
#pragma GCC diagnostic ignored "-Wpsabi"
#include "drum/engine/Float8.h"

namespace DSP::Drum
{
namespace
{
// SumLanesFloat4 in each half: (a0 + a2) + (a1 + a3), ...
inline Float8 SumLanes(Float8 a, Float8 b, Float8 c, Float8 d)
{
    const Float8 ab = __builtin_shufflevector(a, b, 0, 8, 1, 9, 4, 12, 5, 13) +
                      __builtin_shufflevector(a, b, 2, 10, 3, 11, 6, 14, 7, 15);
    const Float8 cd = __builtin_shufflevector(c, d, 0, 8, 1, 9, 4, 12, 5, 13) +
                      __builtin_shufflevector(c, d, 2, 10, 3, 11, 6, 14, 7, 15);
    return __builtin_shufflevector(ab, cd, 0, 1, 8, 9, 4, 5, 12, 13) +
           __builtin_shufflevector(ab, cd, 2, 3, 10, 11, 6, 7, 14, 15);
}

// The four taps from x[i - 1] of both sides, each multiplied by the same four weights.
inline Float8 Taps(const VoiceRun& run, const float* pWeights, uint32_t i)
{
    const Float4 w = LoadFloat4(pWeights);
    return Join(w, w) * Join(LoadFloat4(run.pL + i - 1), LoadFloat4(run.pR + i - 1));
}
} // namespace

template <bool Store>
bool RenderStereoRunAvx(VoiceRun& run)
{
    if (!Util::HasAvx())
        return false;

    const uint32_t uLast = run.uLast;
    const uint64_t uStep = run.uStep;
    uint64_t uPos = run.uPosition;
    auto renderFrame = [&](uint32_t k) {
        RenderClampedFrame<true, true, Store>(run, uPos, k);
        uPos += uStep;
    };

    const Float4 envelope = SplatFloat4(run.fEnvelope), decay = SplatFloat4(run.fDecayStep), zero = SplatFloat4(0.0f);
    const Float8 gains = Join(SplatFloat4(run.fGainL), SplatFloat4(run.fGainR));
    uint32_t k = run.uFirst;
    Float4 frames = SplatFloat4(static_cast<float>(k)) + Float4{0.0f, 1.0f, 2.0f, 3.0f}; // k to k + 3, kept as floats
    for (; k + 4 <= run.uCount; k += 4, frames += SplatFloat4(4.0f))
    {
        const uint64_t p0 = uPos, p1 = p0 + uStep, p2 = p1 + uStep, p3 = p2 + uStep;
        const uint32_t i0 = static_cast<uint32_t>(p0 >> 32), i3 = static_cast<uint32_t>(p3 >> 32);
        if (i0 == 0 || i3 + 2 > uLast)
        {
            for (uint32_t j = 0; j < 4; ++j)
                renderFrame(k + j);
            continue;
        }
        const uint32_t i1 = static_cast<uint32_t>(p1 >> 32), i2 = static_cast<uint32_t>(p2 >> 32);
        if ((k & 15) == 0)
        {
            // Four pieces ahead, once per 16 frames: see kPrefetchAhead in the AVX-512 kernel.
            const uint32_t iAhead = std::min(i0 + 127, uLast);
            __builtin_prefetch(run.pL + iAhead);
            __builtin_prefetch(run.pR + iAhead);
        }
        const Float8 s = SumLanes(Taps(run, run.pWeights[static_cast<uint32_t>(p0) >> 24].data(), i0),
                                  Taps(run, run.pWeights[static_cast<uint32_t>(p1) >> 24].data(), i1),
                                  Taps(run, run.pWeights[static_cast<uint32_t>(p2) >> 24].data(), i2),
                                  Taps(run, run.pWeights[static_cast<uint32_t>(p3) >> 24].data(), i3));
        uPos = p3 + uStep;
        const Float4 env = MaxFloat4(envelope - frames * decay, zero);
        const Float8 v = s * Join(env, env) * gains;
        WriteFrames<Store>(run.pLeft + k, Low(v));
        WriteFrames<Store>(run.pRight + k, High(v));
    }
    for (; k < run.uCount; ++k)
        renderFrame(k);
    run.uPosition = uPos;
    return true;
}
} // namespace DSP::Drum
#else
namespace DSP::Drum
{
template <bool Store>
bool RenderStereoRunAvx(VoiceRun&)
{
    return false;
}
} // namespace DSP::Drum
#endif

namespace DSP::Drum
{
template bool RenderStereoRunAvx<false>(VoiceRun&);
template bool RenderStereoRunAvx<true>(VoiceRun&);
} // namespace DSP::Drum
