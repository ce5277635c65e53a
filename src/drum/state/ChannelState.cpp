/*
 * Builds a channel with its full grid of cleared steps, and keeps the sample name in step with the
 * path.
 */
#include "drum/state/ChannelState.h"

namespace DSP::Drum
{
ChannelState::ChannelState(ChannelID id, int32_t iMIDINote, const FilePath& samplePath)
    : m_Parts(kPatterns, std::vector<uint32_t>(kSteps))
    , m_ID(id)
    , m_iMIDINote(iMIDINote)
{
    // The vectors start as zeros, so each step's cleared word is written explicitly.
    for (std::vector<uint32_t>& part : m_Parts)
        for (uint32_t uStep = 0; uStep < kSteps; ++uStep)
            part[uStep] = ClearedStepWord(uStep);
    SetSamplePath(samplePath);
}

void ChannelState::SetSamplePath(const FilePath& path)
{
    m_SamplePath = path;
    m_SampleName = path.IsEmpty() ? String() : path.GetFileName();
}
} // namespace DSP::Drum
