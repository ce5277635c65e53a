#pragma once

// The pitched voice kernel's run of frames, shared by the kernel for the baseline
// instruction set (ControllerVoices.cpp) and the one for AVX (VoiceKernelAvx.cpp).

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

// A stereo sample into stereo buffers at a step that is not a whole frame, both sides in
// one eight-float register, each half computing exactly what the four-lane kernel computes
// for its side (no fused multiply-add, the same order); run.uPosition moves on. False where
// the processor lacks AVX (nothing done).
bool RenderStereoRunAvx(VoiceRun& run);
} // namespace DSP::Drum
