#pragma once

#include "dsp/DataTail.h"
#include "dsp/KvResamplerImpl.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace Travik
{
// The test signal the engine can play instead of its tracks: a sine at one of four fixed
// frequencies or a custom one, pink or white noise, or a stereo sample (16-bit at 44100 Hz)
// played left channel first, then right, repeating. A change of level or frequency glides
// linearly across the next block.
//
// Render runs on the audio thread and allocates only when it prepares the sample (the first
// block after the rate or the sample changed). The other operations are called while the
// render cannot run (the engine holds its major lock).
class TestToneGenerator
{
public:
    enum Mode : int
    {
        kSample = 0,
        kSine261 = 1,
        kSine440 = 2,
        kSine1000 = 3,
        kSine2000 = 4,
        kSineCustom = 5,
        kPinkNoise = 6,
        kWhiteNoise = 7,
    };

    TestToneGenerator();
    virtual ~TestToneGenerator();
    TestToneGenerator(const TestToneGenerator&) = delete;
    TestToneGenerator& operator=(const TestToneGenerator&) = delete;

    // The sample, 16-bit at 44100 Hz, not owned: it must stay until the next SetSample or
    // the generator's end. Converted at the next Render.
    virtual void SetSample(uint32_t uLeftFrames, const int16_t* pLeft, uint32_t uRightFrames, const int16_t* pRight);
    // The signal: a mode above (any other plays silence), the level in dB and the custom
    // frequency in Hz.
    void SetSignal(int iMode, float fLevel, float fCustomFrequency);
    // Starts afresh: no glide on the next block, sample and phase at their start.
    void Reset();
    // Writes uFrames samples into each of the uChannels buffers at rate fRate. In the sample
    // mode only the channel being played is written for each frame.
    void Render(float fRate, uint32_t uChannels, uint32_t uFrames, float* const* ppBuffers);

private:
    void PrepareSample(float fRate);
    // The next value of the C library's rand() sequence, from a state of our own (rand()
    // itself takes a process-wide lock).
    int32_t NextRandom();

    int m_iMode = kSample;
    float m_fLevel = -12.0f;
    float m_fCustomFrequency = 400.0f;
    uint32_t m_uLeftFrames = 0;
    uint32_t m_uRightFrames = 0;
    const int16_t* m_pLeft = nullptr;
    const int16_t* m_pRight = nullptr;
    bool m_bFirstBlock = true;
    float m_fTargetGain;
    double m_dPhase = 0.0;
    uint32_t m_uSamplePosition = 0;
    float m_pink[7] = {};
    float m_fPreviousGain = 0.0f;
    float m_fPreviousFrequency = 0.0f;
    DSP::DataTail m_prepared;
    std::unique_ptr<KvResampler::KvResamplerImpl> m_pResampler;
    bool m_bSampleChanged = false;

    random_data m_random{};
    char m_randomState[128] = {};
};
} // namespace Travik
