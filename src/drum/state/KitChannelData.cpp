/*
 * Puts a channel record back to a known state in two independent parts, since its values lie
 * inside it and its step words in memory it only points to.
 */
#include "drum/state/KitChannelData.h"

#include "drum/engine/StepWord.h"

namespace DSP::Drum
{
void KitChannelData::Clear()
{
    m_SamplePath.Clear();
    m_RelativeSamplePath.Clear();
    m_fPan.Clear();
    m_fVolume.Clear();
    m_uMute.Clear();
    m_uSolo.Clear();
    m_uMIDINote.Clear();
    m_uChokeGroup.Clear();
    m_iPitch.Clear();
    m_fDecay.Clear();
    m_fHighpass.Clear();
    m_fLowpass.Clear();
    m_iBitDepthIndex.Clear();
    m_uOutputBus.Clear();
}

void KitChannelData::ResetSteps()
{
    for (uint32_t uPattern = 0; uPattern < kPatterns; ++uPattern)
    {
        // m_pSteps must already be set, as KitData's constructor does.
        uint32_t* pSteps = GetPattern(uPattern);
        for (uint32_t uStep = 0; uStep < kSteps; ++uStep)
            pSteps[uStep] = StepWord::Cleared(uStep);
    }
}
} // namespace DSP::Drum
