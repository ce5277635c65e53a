/*
 * Keeps all channels in one block and looks files up by the sample's main path first, then by its
 * copies.
 */
#include "drum/engine/Sample.h"

#include <algorithm>

namespace DSP::Drum
{
Sample::Sample(uint32_t uChannels, uint32_t uFrames)
{
    Allocate(uChannels, uFrames);
}

void Sample::Allocate(uint32_t uChannels, uint32_t uFrames)
{
    m_uChannels = uChannels;
    m_uFrames = uFrames;
    // May move the block, so the channel pointers are set again below; pointers fetched earlier go
    // stale.
    m_Data.assign(static_cast<size_t>(uChannels) * uFrames, 0.0f);
    m_ChannelData.resize(uChannels);
    for (uint32_t c = 0; c < uChannels; ++c)
        m_ChannelData[c] = m_Data.data() + static_cast<size_t>(c) * uFrames;
}

bool Sample::IsKnownAs(const FilePath& path) const
{
    return m_Path == path || std::find(m_OtherPaths.begin(), m_OtherPaths.end(), path) != m_OtherPaths.end();
}

const Sample::FileIdentity* Sample::FindIdentity(const FilePath& path) const
{
    if (m_Path == path)
        return &m_Identity;
    // Bounded by both lists: a path lacking an identity yields null.
    for (size_t i = 0; i < m_OtherPaths.size() && i < m_OtherIdentities.size(); ++i)
        if (m_OtherPaths[i] == path)
            return &m_OtherIdentities[i];
    return nullptr;
}
} // namespace DSP::Drum
