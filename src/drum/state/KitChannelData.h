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
// The step words lie in the owning record (KitData), apart from the other values.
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
    // The channel's kWords step words (pattern p, step s at index p * 64 + s), set by the
    // owning record.
    uint32_t* m_pSteps = nullptr;

    uint32_t* GetPattern(uint32_t uPattern) { return m_pSteps + uPattern * kSteps; }
    const uint32_t* GetPattern(uint32_t uPattern) const { return m_pSteps + uPattern * kSteps; }

    // Empties the texts and zeroes every other value and present byte; the step words stay.
    void Clear();
    // Every step word as in a new channel: word i of each pattern is StepWord::Cleared(i).
    void ResetSteps();
};
} // namespace DSP::Drum
