#pragma once

// The pitched voice kernel's run of frames, shared by the kernels for the baseline
// instruction set (ControllerVoices.cpp), for AVX (VoiceKernelAvx.cpp) and for AVX-512
// (VoiceKernelAvx512.cpp).

#include "drum/engine/Float4.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace DSP::Drum
{
// A run of frames of one voice: the sample's sides and last frame, the interpolation
// weights (256 phases), the render buffers, the 32.32 read position and step, the
// envelope, its step per frame and the gains of the two sides. A kernel renders frames
// uFirst to uCount − 1 of the run (frame k adds into pLeft[k], with the envelope at k),
// reading frame uFirst at uPosition, and leaves uPosition after its last frame.
//
// Every kernel is a template on Store: false adds each frame's value v into what the
// buffer holds; true writes 0 + v without reading the buffer (the first voice in buffers
// that hold stale data: 0 + v is exactly what adding into zeros gives, −0 becoming +0 and
// a NaN staying a NaN).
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
    uint32_t uFirst = 0;
};

// The Catmull-Rom weights of the sample before, at, after and two after the read position
// for the fraction r / 256, as integers over 2^25: exact, so that rounding each once to
// float gives the same weights wherever they are computed (table or vector lanes).
constexpr std::array<int32_t, 4> CatmullRomNumerators(int32_t r)
{
    const int32_t r2 = r * r, a = r2 * r, b = 256 * r2, c = 65536 * r;
    return {2 * b - a - c, 3 * a - 5 * b + (1 << 25), 4 * b - 3 * a + c, a - b};
}

namespace
{
// out = 0 + v (Store) or out + v: one frame of a run (in an unnamed namespace, as below).
template <bool Store>
inline void WriteFrame(float& fOut, float v)
{
    if constexpr (Store)
        fOut = 0.0f + v;
    else
        fOut += v;
}

// Four frames of one side, as WriteFrame writes each.
template <bool Store>
inline void WriteFrames(float* p, Float4 v)
{
    if constexpr (Store)
        StoreFloat4(p, SplatFloat4(0.0f) + v);
    else
        StoreFloat4(p, LoadFloat4(p) + v);
}

// Frame k of the run, read at uPos with the neighbours clamped into the sample:
//   s = (w0·x[i−1] + w2·x[i+1]) + (w1·x[i] + w3·x[i+2]), out[k] += s × max(e − k·d, 0) × gain
// (in an unnamed namespace: the baseline and the AVX kernel each compile their own copy).
template <bool StereoSample, bool StereoOut, bool Store>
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
    WriteFrame<Store>(run.pLeft[k], sL * fEnv * run.fGainL);
    if constexpr (StereoOut)
    {
        const float* pR = run.pR;
        const float sR =
            StereoSample ? (w[0] * pR[iBefore] + w[2] * pR[iAfter]) + (w[1] * pR[i] + w[3] * pR[iAfter2]) : sL;
        WriteFrame<Store>(run.pRight[k], sR * fEnv * run.fGainR);
    }
}
} // namespace

// The four-lane kernel: four frames per group, frame by frame where a neighbour lies
// outside the sample; a stereo sample into stereo buffers goes to the AVX kernel where the
// processor has it.
template <bool StereoSample, bool StereoOut, bool Store = false>
void RenderRunLanes(VoiceRun& run);

// A stereo sample into stereo buffers at a step that is not a whole frame, both sides in
// one eight-float register, each half computing exactly what the four-lane kernel computes
// for its side (no fused multiply-add, the same order); run.uPosition moves on. False where
// the processor lacks AVX (nothing done).
template <bool Store = false>
bool RenderStereoRunAvx(VoiceRun& run);

// Up to sixteen frames per group with every lane computing what the four-lane kernel
// computes for its frame, the Catmull-Rom weights computed rather than read from
// run.pWeights (which must hold them); groups at the sample's ends go to RenderRunLanes.
// False where the processor lacks AVX-512 (nothing done).
template <bool StereoSample, bool StereoOut, bool Store = false>
bool RenderRunAvx512(VoiceRun& run);

// RenderRunAvx512 over uPieces pieces of run.uCount frames one after another (run.uFirst is
// 0), as if each were a run of its own: piece p writes from frame p × uCount of the buffers,
// with the envelope starting from pEnvelopes[p], stored where bit p of uStore is set and
// added elsewhere; the read position runs on through them. False where the processor lacks
// AVX-512 or the step is too large for its groups (nothing done).
template <bool StereoSample, bool StereoOut>
bool RenderPiecesAvx512(VoiceRun& run, const float* pEnvelopes, uint32_t uPieces, uint32_t uStore);
} // namespace DSP::Drum
