#pragma once

#include "dsp/ResamplerParams.h"

#include <cstdint>

namespace KvResampler
{
// A sample-rate converter with a fixed side: every call either takes G input frames (fixed
// input; the output count varies) or yields G output frames (fixed output; the input count
// varies). The variable counts follow a cycle known in advance. Audio is planar.
//
// Setup allocates and designs filters (never on the audio thread, never during
// processing); the other operations allocate nothing. One owner, one thread at a time.
class ResamplerEngine
{
public:
    virtual void Setup(const ResamplerParams& params) = 0;
    // True when the table limit cut the phase count below the upsampling factor.
    virtual bool IsPhaseTableReduced() const = 0;
    // Back to the start of the stream: silent history, start of the cycle.
    virtual void Reset() = 0;
    // Delay of the output behind the input, in output frames.
    virtual uint32_t GetLatency() const = 0;
    // Upper bound for the variable side's frames in one call.
    virtual uint32_t GetMaxVariableFrames() const = 0;
    // The variable side's frame count of the call uAhead calls after the next one (0: the
    // next call).
    virtual uint32_t GetVariableFrames(uint32_t uAhead) const = 0;
    // One call: with a fixed input, ppIn holds G frames per channel and ppOut receives
    // GetVariableFrames(0) frames; with a fixed output, ppIn holds GetVariableFrames(0)
    // frames and ppOut receives G.
    virtual void ProcessFloat(const float* const* ppIn, float* const* ppOut) = 0;
    virtual void ProcessDouble(const double* const* ppIn, double* const* ppOut) = 0;
    virtual ~ResamplerEngine();
};
} // namespace KvResampler
