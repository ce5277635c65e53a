/*
 * Keeps one drum element fitted to the audio format: an element that can change format is updated
 * in place and keeps its address, otherwise a new one replaces it, so pointers from GetDrum or
 * DrumStateOf may not outlive CreateElements.
 */
#include "drum/plugin/DSPSet.h"

#include "drum/engine/Drum.h"
#include "drum/state/DrumState.h"
#include "plugin/Plugin.h"

#include <algorithm>

namespace DSP
{
DSPSet::DSPSet(Plugin* pPlugin) : PluginCoreDSPSet(pPlugin), m_pPlugin(pPlugin) {}

DSPSet::~DSPSet()
{
    if (m_pDrum != nullptr)
        m_pDrum->Release();
}

Drum::DrumState* DSPSet::DrumStateOf(PluginCoreDSPSet* pSet)
{
    const auto* pDrumSet = dynamic_cast<DSPSet*>(pSet);
    return pDrumSet && pDrumSet->GetDrum() ? pDrumSet->GetDrum()->GetDrumState() : nullptr;
}

uint32_t DSPSet::ElementSampleRate(float fSampleRate)
{
    // Written negated so that NaN, which fails every comparison, also gives 0.
    if (!(fSampleRate > 0.0f))
        return 0;
    // From 2^32 up the cast would be undefined, so the result is capped.
    if (fSampleRate >= 4294967296.0f)
        return UINT32_MAX;
    return static_cast<uint32_t>(fSampleRate);
}

void DSPSet::CreateElements(float fSampleRate, uint32_t uChannelConfig)
{
    if (m_pDrum != nullptr && m_pDrum->CanChangeAudioFormat())
    {
        m_pDrum->SetAudioFormat(fSampleRate, uChannelConfig);
        return;
    }

    ElementHost* pHost = m_pPlugin;
    Drum::Drum* pOld = m_pDrum;
    Drum::Drum* pNew = new Drum::Drum(pHost, ElementSampleRate(fSampleRate), uChannelConfig);
    // The new element gets its state while the old one still exists.
    Drum::DrumState::AttachTo(*pNew, m_pPlugin);
    m_pDrum = pNew;
    if (pOld == nullptr)
    {
        m_elements.push_back(pNew);
        return;
    }
    pOld->Release();
    const auto it = std::find(m_elements.begin(), m_elements.end(), static_cast<Element*>(pOld));
    if (it != m_elements.end())
        *it = pNew;
}
} // namespace DSP
