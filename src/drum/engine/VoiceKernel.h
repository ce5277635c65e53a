#pragma once

// The pitched voice kernel's run of frames, shared by the kernel for the baseline
// instruction set (ControllerVoices.cpp) and the one for AVX (VoiceKernelAvx.cpp).

#include <algorithm>
#include <array>
#include <cstdint>

namespace DSP::Drum
{
// A run of frames of one voice: the sample's sides and last frame, the interpolation
// weights (256 phases), the render buffers, the 32.32 read position and step, the
// envelope, its step per frame and the gains of the two sides.
struct VoiceRun
{
    const float* pL;
    const float* pR;
    uint32_t uLast;
    const std::array<float, 4>* pWeights;
    float* pLeft;
    float* pRight;
    uint32_t uCount;
    uint64_t uPosition;
    uint64_t uStep;
    float fEnvelope;
    float fDecayStep;
    float fGainL;
    float fGainR;
};

namespace
{
// Frame k of the run, read at uPos with the neighbours clamped into the sample:
//   s = (w0·x[i−1] + w2·x[i+1]) + (w1·x[i] + w3·x[i+2]), out[k] += s × max(e − k·d, 0) × gain
// (in an unnamed namespace: the baseline and the AVX kernel each compile their own copy).
template <bool StereoSample, bool StereoOut>
inline void RenderClampedFrame(const VoiceRun& run, uint64_t uPos, uint32_t k)
{
    const uint32_t i = static_cast<uint32_t>(uPos >> 32);
    const float* w = run.pWeights[static_cast<uint32_t>(uPos) >> 24].data();
    const uint32_t iBefore = i == 0 ? 0 : i - 1;
    const uint32_t iAfter = i + 1 <= run.uLast ? i + 1 : i;
    const uint32_t iAfter2 = i + 2 <= run.uLast ? i + 2 : i;
    const float fEnv = std::max(run.fEnvelope - static_cast<float>(k) * run.fDecayStep, 0.0f);
    const float* pL = run.pL;
    const float sL = (w[0] * pL[iBefore] + w[2] * pL[iAfter]) + (w[1] * pL[i] + w[3] * pL[iAfter2]);
    run.pLeft[k] += sL * fEnv * run.fGainL;
    if constexpr (StereoOut)
    {
        const float* pR = run.pR;
        const float sR =
            StereoSample ? (w[0] * pR[iBefore] + w[2] * pR[iAfter]) + (w[1] * pR[i] + w[3] * pR[iAfter2]) : sL;
        run.pRight[k] += sR * fEnv * run.fGainR;
    }
}
} // namespace

// A stereo sample into stereo buffers at a step that is not a whole frame, both sides in
// one eight-float register, each half computing exactly what the four-lane kernel computes
// for its side (no fused multiply-add, the same order); run.uPosition moves on. False where
// the processor lacks AVX (nothing done).
bool RenderStereoRunAvx(VoiceRun& run);
} // namespace DSP::Drum
