/*
 * A small real element for tests that need audible processing and one parameter of each type. The
 * parameter tables point straight at the public members, so a change made through them reaches
 * OnProcess at its next call.
 */
#pragma once

#include "dsp/element/ElementDispatcher.h"

#include <atomic>
#include <cstdint>

namespace EngineFakes
{
// A gain element with one float (the gain), one bool (mute) and one uint (a step count)
// parameter; it multiplies its channels by the gain, or silences them when muted.
class GainElement : public DSP::ElementDispatcher<GainElement>
{
public:
    GainElement(DSP::ElementHost* pHost, float fGain = 1.0f, uint32_t uChannelConfig = 1, float fRate = 44100.0f)
        : ElementDispatcher(pHost, "Gain", fRate, uChannelConfig)
        , fGainValue(fGain)
    {
        SetParameterCounts(this, 1, 1, 1);
        m_floats[0].info = {DSP::ParameterInfo::Float, 0, 0.0f, 4.0f, 1.0f};
        // Points into this object, so the tables are valid only as long as the element lives at
        // this address.
        m_floats[0].pValue = &fGainValue;
        // Starts equal to the gain in use, so that the two values agree from the beginning.
        m_floats[0].uiValue = fGain;
        m_bools[0].info = {DSP::ParameterInfo::Bool, 0, 0.0f, 1.0f, 0.0f};
        m_bools[0].pValue = &bMute;
        m_bools[0].rangeMin = false;
        m_bools[0].rangeMax = true;
        m_uints[0].info = {DSP::ParameterInfo::Uint, 0, 0.0f, 4294967295.0f, 0.0f};
        m_uints[0].pValue = &uSteps;
        DSP::ElementMetadataImpl& metadata = *GetMetadataImpl();
        metadata.m_floatNames[0] = "Gain";
        metadata.m_floatLabels[0] = "x";
        metadata.m_boolNames[0] = "Mute";
        metadata.m_uintNames[0] = "Steps";
        // Texts for the step values 0 and 1; larger values have none here.
        const char* const texts[] = {"none", "one"};
        metadata.SetUintValueTexts(0, 2, texts);
    }

    bool SupportsOffline() override { return false; }

    void OnProcess(uint32_t uFrames, float** ppBuffers) noexcept override
    {
        // The gain is read once per call, so a block has one gain throughout even if another
        // thread changes it meanwhile. Muting uses a factor of 0 and leaves the stored gain as it
        // was.
        const float fGain = bMute ? 0.0f : std::atomic_ref<float>(fGainValue).load(std::memory_order_relaxed);
        for (uint32_t c = 0; c < GetChannelCount(); ++c)
        {
            // A channel may have no buffer; it is skipped and the others are still processed.
            if (ppBuffers[c] == nullptr)
                continue;
            for (uint32_t i = 0; i < uFrames; ++i)
                ppBuffers[c][i] *= fGain;
        }
    }

    float fGainValue;
    bool bMute = false;
    uint32_t uSteps = 0;
};
} // namespace EngineFakes
