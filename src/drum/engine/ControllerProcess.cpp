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

    // Channel by channel the chain is guard, filters, bit depth, volume, routing; the
    // filters run four channels at a time, which changes nothing in the result.
    const uint32_t uSides = m_uOutputs == 1 ? 1 : 2;
    for (uint32_t a = 0; a < m_uActive; ++a)
        m_Active[a]->AddDenormalGuard(uFrames);
    for (uint32_t a = 0; a < m_uActive; a += 4)
        EngineChannel::FilterGroup(&m_Active[a], std::min(4u, m_uActive - a), uSides, uFrames);
    for (uint32_t a = 0; a < m_uActive; ++a)
    {
        EngineChannel& channel = *m_Active[a];
        channel.ApplyBitDepth(uSides, uFrames);
        channel.ApplyVolume(uFrames);
        Route(channel, uFrames, ppOutputs, uBlockOffset);
    }
}

void Controller::Route(EngineChannel& channel, uint32_t uFrames, float* const* ppOutputs, uint32_t uBlockOffset)
{
    // An auxiliary pair takes the first two outputs; a bus outside 1 to 7 plays on Main.
    const int32_t iBus = channel.m_iOutputBus;
    if (iBus >= 1 && iBus <= static_cast<int32_t>(kAuxPairs))
    {
        const uint32_t uFirst = 2 * static_cast<uint32_t>(iBus) - 2;
        for (uint32_t j = 0; j < std::min(m_uOutputs, 2u); ++j)
        {
            float* pAux = m_AuxOutputs[uFirst + j];
            if (pAux != nullptr)
                Vec::AddFloat(uFrames, channel.GetRenderBuffer(j), pAux + uBlockOffset);
        }
        return;
    }
    for (uint32_t j = 0; j < m_uOutputs; ++j)
    {
        if (ppOutputs[j] != nullptr)
            Vec::AddFloat(uFrames, channel.GetRenderBuffer(j), ppOutputs[j]);
    }
}
} // namespace DSP::Drum
