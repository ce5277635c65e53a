// The controller's piece processing: clearing, the denormal guard, the voices, and each
// channel's filters, bit depth, volume and routing.
#include "drum/engine/Controller.h"

#include "drum/engine/DenormalGuard.h"
#include "dsp/Vec.h"

#include <algorithm>

namespace DSP::Drum
{
void Controller::Process(uint32_t uFrames, float* const* ppOutputs, uint32_t uBlockOffset)
{
    if (uFrames > kMaxFrames || m_uOutputs == 0)
        return;

    for (uint32_t i = 0; i < m_uOutputs; ++i)
    {
        if (ppOutputs[i] != nullptr)
            Vec::ZeroFloat(uFrames, ppOutputs[i]);
    }
    for (uint32_t i = 0; i < m_uOutputs; ++i)
    {
        if (ppOutputs[i] != nullptr)
            DenormalGuard::Apply(ppOutputs[i], i, m_uDenormalCounter, uFrames);
    }
    m_uDenormalCounter = static_cast<uint8_t>(m_uDenormalCounter + uFrames);

    RenderVoices(uFrames);
    PostProcess(uFrames, ppOutputs, uBlockOffset);
}

void Controller::RenderVoices(uint32_t uFrames)
{
    if (uFrames > kMaxFrames || m_uOutputs == 0)
        return;

    // Only channels that hold a sample are rendered and post-processed.
    m_uActive = 0;
    for (auto& pChannel : m_Channels)
    {
        if (pChannel->m_pSample != nullptr)
            m_Active[m_uActive++] = pChannel.get();
    }
    if (m_pPreview->m_pSample != nullptr)
        m_Active[m_uActive++] = m_pPreview.get();
    for (uint32_t a = 0; a < m_uActive; ++a)
        m_Active[a]->ClearRenderBuffers();

    for (Voice& voice : m_Voices)
    {
        if (!voice.IsFree())
            RenderVoice(voice, uFrames);
    }
}

void Controller::PostProcess(uint32_t uFrames, float* const* ppOutputs, uint32_t uBlockOffset)
{
    if (uFrames > kMaxFrames || m_uOutputs == 0)
        return;

    // Channel by channel the chain is guard, filters, bit depth, volume, routing; it runs
    // eight channels at a time, which changes nothing in the result.
    const uint32_t uSides = m_uOutputs == 1 ? 1 : 2;
    const uint32_t uGroup = EngineChannel::kGroupSize;
    for (uint32_t a = 0; a < m_uActive; a += uGroup)
    {
        const uint32_t uCount = std::min(uGroup, m_uActive - a);
        float* destinations[EngineChannel::kGroupSize][2] = {};
        for (uint32_t l = 0; l < uCount; ++l)
        {
            EngineChannel& channel = *m_Active[a + l];
            const int32_t iBus = channel.m_iOutputBus;
            if (iBus >= 1 && iBus <= static_cast<int32_t>(kAuxPairs))
            {
                // An auxiliary pair takes the first two outputs.
                const uint32_t uFirst = 2 * static_cast<uint32_t>(iBus) - 2;
                for (uint32_t j = 0; j < uSides; ++j)
                {
                    float* pAux = m_AuxOutputs[uFirst + j];
                    destinations[l][j] = pAux != nullptr ? pAux + uBlockOffset : nullptr;
                }
                continue;
            }
            // Main, also for a bus outside 1 to 7.
            for (uint32_t j = 0; j < uSides; ++j)
                destinations[l][j] = ppOutputs[j];
            if (m_uOutputs > 2)
                channel.PostProcessSilentBuffers(2, ppOutputs, uFrames);
        }
        EngineChannel::PostProcessGroup(&m_Active[a], destinations, uCount, uSides, uFrames);
    }
}
} // namespace DSP::Drum
