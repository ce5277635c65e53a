#pragma once

#include <cstdint>

namespace DSP::Drum
{
class Sample;

// One playing sample: a slot of the controller's ring of 128 voices. Free when its sample
// is null. Processing thread only.
struct Voice
{
    static constexpr int32_t kNotChoked = -1;

    int32_t m_iChannel = 0;    // list index of the channel (0 for the preview)
    bool m_bIsChannel = false; // false: the preview channel's voice
    const Sample* m_pSample = nullptr;
    uint32_t m_uStartDelay = 0; // output samples still to wait before the first one
    float m_fVelocityGain = 0.0f;
    float m_fLeftGain = 0.0f;
    float m_fRightGain = 0.0f;
    float m_fDecayStep = 0.0f;              // envelope decrement per output sample
    float m_fEnvelope = 0.0f;               // 1 at the start, falls linearly to 0
    uint64_t m_uPosition = 0;               // read position in frames, 32.32 fixed point
    int32_t m_iChokeCountdown = kNotChoked; // rendered samples until the choke fade starts

    bool IsFree() const { return m_pSample == nullptr; }
};
} // namespace DSP::Drum
