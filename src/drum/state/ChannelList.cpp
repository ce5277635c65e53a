/*
 * Keeps the channels in a vector whose order is the list order, and beside it a table of
 * identifiers in use. Lookups go through the vector one by one. The table is separate state:
 * inserting marks an identifier, but removing a channel does not free it, so the caller does that
 * with SetIDInUse before FindFreeID can give it out again.
 */
#include "drum/state/ChannelList.h"

#include <algorithm>

namespace DSP::Drum
{
ChannelList::ChannelList() : m_IDsInUse(kMaxChannels, false) {}

ChannelState* ChannelList::GetAt(uint32_t uIndex) const
{
    return uIndex < m_Channels.size() ? m_Channels[uIndex].Get() : nullptr;
}

ChannelState* ChannelList::Find(ChannelID idChannel) const
{
    for (const SharedPtr<ChannelState>& pChannel : m_Channels)
        if (pChannel->m_ID == idChannel)
            return pChannel.Get();
    return nullptr;
}

checked_uint ChannelList::GetIDAt(uint32_t uIndex) const
{
    if (uIndex >= m_Channels.size())
        return checked_uint();
    return checked_uint(m_Channels[uIndex]->m_ID);
}

checked_uint ChannelList::GetIndex(ChannelID idChannel) const
{
    for (uint32_t i = 0; i < m_Channels.size(); ++i)
    {
        if (m_Channels[i]->m_ID == idChannel)
            return checked_uint(i);
    }
    return checked_uint();
}

checked_uint ChannelList::GetFirstSelectedIndex() const
{
    for (uint32_t i = 0; i < m_Channels.size(); ++i)
    {
        if (m_Channels[i]->m_bSelected)
            return checked_uint(i);
    }
    return checked_uint();
}

checked_uint ChannelList::GetFirstSelectedID() const
{
    const checked_uint uIndex = GetFirstSelectedIndex();
    return uIndex.bValid ? checked_uint(m_Channels[uIndex.uValue]->m_ID) : checked_uint();
}

ChannelState* ChannelList::GetFirstSelected() const
{
    const checked_uint uIndex = GetFirstSelectedIndex();
    return uIndex.bValid ? m_Channels[uIndex.uValue].Get() : nullptr;
}

checked_uint ChannelList::FindFreeID() const
{
    for (uint32_t uID = 0; uID < kMaxChannels; ++uID)
        if (!m_IDsInUse[uID])
            return checked_uint(uID);
    return checked_uint();
}

void ChannelList::SetIDInUse(ChannelID idChannel, bool bInUse)
{
    if (idChannel < m_IDsInUse.size())
        m_IDsInUse[idChannel] = bInUse;
}

void ChannelList::FreeAllIDs()
{
    std::fill(m_IDsInUse.begin(), m_IDsInUse.end(), false);
}

int32_t ChannelList::TakeNextMIDINote()
{
    const int32_t iNote = m_iNextMIDINote;
    // Starting at 60, successive calls give 60, 61 and so on up to 127, then 0.
    m_iNextMIDINote = m_iNextMIDINote >= 127 ? 0 : m_iNextMIDINote + 1;
    return iNote;
}

ChannelState& ChannelList::Insert(uint32_t uIndex, const SharedPtr<ChannelState>& pChannel)
{
    SetIDInUse(pChannel->m_ID, true);
    // An index past the end is cut to the count, so the channel is appended.
    const auto position = m_Channels.begin() + std::min<size_t>(uIndex, m_Channels.size());
    return **m_Channels.insert(position, pChannel);
}

void ChannelList::RemoveAt(uint32_t uIndex)
{
    if (uIndex < m_Channels.size())
        m_Channels.erase(m_Channels.begin() + uIndex);
}

bool ChannelList::Move(uint32_t uFrom, uint32_t uTo)
{
    const uint32_t uCount = GetCount();
    // The gaps just before and just after the channel, uFrom and uFrom + 1, would leave it where
    // it is.
    if (uFrom >= uCount || uTo > uCount || uTo == uFrom || uTo == uFrom + 1)
        return false;
    // This handle keeps the channel alive while the list does not hold it.
    SharedPtr<ChannelState> pChannel = m_Channels[uFrom];
    m_Channels.erase(m_Channels.begin() + uFrom);
    // Erasing shifts later places down by one. Moving place 1 to gap 3 in A B C D leaves A C D,
    // and inserting at 2 gives A C B D.
    m_Channels.insert(m_Channels.begin() + (uFrom < uTo ? uTo - 1 : uTo), pChannel);
    return true;
}
} // namespace DSP::Drum
