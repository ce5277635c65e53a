#pragma once

#include "Util/String.h"
#include "drum/engine/DrumLimits.h"
#include "drum/state/KitValue.h"

#include <array>
#include <cstdint>

namespace DSP::Drum
{
// One channel of a parsed kit byte stream, in stream order. Filled by the kit reader,
// read by the kit apply step; values of fields that an old stream lacks keep what they held.
struct KitChannelData
{
    static constexpr uint32_t kPatterns = Limits::kPatterns;
    static constexpr uint32_t kSteps = Limits::kSteps;
    static constexpr uint32_t kWords = kPatterns * kSteps;

    KitValue<String> m_SamplePath;
    KitValue<String> m_RelativeSamplePath;
    KitValue<float> m_fPan;
    KitValue<float> m_fVolume;
    KitValue<uint8_t> m_uMute;
    KitValue<uint8_t> m_uSolo;
    KitValue<uint8_t> m_uMIDINote;
    KitValue<uint32_t> m_uChokeGroup;
    KitValue<int32_t> m_iPitch;
    KitValue<float> m_fDecay;
    KitValue<float> m_fHighpass;
    KitValue<float> m_fLowpass;
    KitValue<int32_t> m_iBitDepthIndex;
    KitValue<uint8_t> m_uOutputBus;
    // Pattern p, step s at index p * 64 + s. Last, so that the other values lie together:
    // making a kit record (128 channels) touches one page of each channel, not two, and
    // the steps of channels a stream does not hold are never touched.
    std::array<uint32_t, kWords> m_Steps;

    uint32_t* GetPattern(uint32_t uPattern) { return m_Steps.data() + uPattern * kSteps; }
    const uint32_t* GetPattern(uint32_t uPattern) const { return m_Steps.data() + uPattern * kSteps; }

    // Empties the texts and zeroes every other value and present byte; the step words stay.
    void Clear();
    // Every step word as in a new channel: word i of each pattern is StepWord::Cleared(i).
    void ResetSteps();
};
} // namespace DSP::Drum
