#pragma once

#include <cstdint>

namespace DSP
{
// Base of the library's block processors (data tails, PartConv and the band splitters):
// the processing shape, and the operations through which an owner configures, runs,
// clears and re-sizes any of them alike.
//
// Audio is planar: arrays of per-channel sample pointers. A null output asks the
// processor to write over its input. A processor belongs to one owner and is used on that
// owner's thread (the audio thread for processing).
class AudioProcessor
{
public:
    AudioProcessor() = default;
    AudioProcessor(const AudioProcessor&) = default;
    AudioProcessor& operator=(const AudioProcessor&) = default;
    virtual ~AudioProcessor();

    // Stores the shape; derived processors build their buffers here (allocates).
    virtual void Init(int32_t nInputs, int32_t nOutputs, int32_t nBlockSize);
    // The base only re-configures through SetBlockSize when nFrames exceeds the block size,
    // so a longer block reaching a derived processor re-sizes it first (and allocates).
    virtual void Process(float* const* ppIn, int32_t nFrames, float* const* ppOut);
    // Returns the processor to silence without re-configuring it.
    virtual void Reset();
    // Init with the current channel counts and the new block size.
    virtual void SetBlockSize(int32_t nFrames);

    int32_t GetBlockSize() const { return m_nBlockSize; }
    int32_t GetInputCount() const { return m_nInputs; }
    int32_t GetOutputCount() const { return m_nOutputs; }
    // Frames by which the output lags the input.
    int32_t GetLatency() const { return m_nLatency; }

protected:
    int32_t m_nBlockSize = 0;
    int32_t m_nInputs = 0;
    int32_t m_nOutputs = 0;
    int32_t m_nLatency = 0;
};
} // namespace DSP
