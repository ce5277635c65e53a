#include "dsp/AudioProcessor.h"

namespace DSP
{
AudioProcessor::~AudioProcessor() = default;

void AudioProcessor::Init(int32_t nInputs, int32_t nOutputs, int32_t nBlockSize)
{
    m_nInputs = nInputs;
    m_nOutputs = nOutputs;
    m_nBlockSize = nBlockSize;
}

void AudioProcessor::Process(float* const* /*ppIn*/, int32_t nFrames, float* const* /*ppOut*/)
{
    if (nFrames > m_nBlockSize)
        SetBlockSize(nFrames);
}

// The base keeps no running state; processors with state clear it in their override.
void AudioProcessor::Reset() {}

void AudioProcessor::SetBlockSize(int32_t nFrames)
{
    Init(m_nInputs, m_nOutputs, nFrames);
}
} // namespace DSP
