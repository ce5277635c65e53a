#pragma once

#include <cstdint>
#include <vector>

namespace Travik
{
// A ring-buffer delay of up to fMaxDelayMs milliseconds, processed in place: every sample
// goes in and the one written `delay` samples earlier comes out (zeros at first). A delay
// of 0 passes samples through. One thread.
class DelayLine
{
public:
    // A ring of ceil(rate x max / 1000) + 1 samples (at least 1), delay 0.
    DelayLine(float fSampleRate, float fMaxDelayMs);

    // The delay in milliseconds, held to 0 .. the maximum; in frames rounded half away from
    // zero and at most ring size - 1. Nothing when unchanged.
    void SetDelayMs(float fMs);
    // The delay in frames, at most ring size - 1.
    void SetDelaySamples(uint32_t uFrames);
    float GetDelayMs() const { return m_fDelayMs; }
    uint32_t GetDelaySamples() const { return m_uDelay; }
    uint32_t GetRingSize() const { return uint32_t(m_ring.size()); }
    // Zeroes the samples still to come out.
    void Clear();
    void Process(uint32_t uFrames, float* pBuffer);

private:
    void PlaceReadIndex();

    float m_fSampleRate;
    float m_fMaxDelayMs;
    std::vector<float> m_ring;
    float m_fDelayMs = 0.0f;
    uint32_t m_uDelay = 0;
    uint32_t m_uWrite = 0;
    uint32_t m_uRead = 0;
};
} // namespace Travik
