/*
 * Gives each channel record its own row of step words at construction, and later empties the
 * values while leaving the pointers and rows alone.
 */
#include "drum/state/KitData.h"

namespace DSP::Drum
{
KitData::KitData()
{
    for (uint32_t u = 0; u < kMaxChannels; ++u)
        m_Channels[u].m_pSteps = m_ChannelSteps[u].data();
}

void KitData::Clear()
{
    m_fVersion.Clear();
    m_fTempo.Clear();
    m_uChannelCount.Clear();
    m_uSwing.Clear();
    m_iCurrentPattern.Clear();
    m_iSlaveToHost.Clear();
    m_iSongLength.Clear();
    m_iSongMode.Clear();
    for (KitChannelData& channel : m_Channels)
        channel.Clear();
}
} // namespace DSP::Drum
