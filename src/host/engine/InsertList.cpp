#include "host/engine/InsertList.h"

#include "host/devices/Plugin.h"

#include <algorithm>

namespace Travik
{
InsertList::InsertList(uint32_t uMaxEntries) : m_uMaxEntries(uMaxEntries)
{
    m_entries.reserve(uMaxEntries);
}

bool InsertList::Holds(const Plugin* pPlugin, uint32_t uIndex) const
{
    return pPlugin != nullptr && uIndex < m_entries.size() && m_entries[uIndex].pPlugin == pPlugin;
}

bool InsertList::Contains(const Plugin* pPlugin) const
{
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [pPlugin](const InsertEntry& entry) { return entry.pPlugin == pPlugin; });
}

bool InsertList::Insert(Plugin* pPlugin, uint32_t uIndex, bool bBypass)
{
    // A plug-in listed twice would be processed twice per block and deleted twice. The
    // render hands a plug-in the one or two channels of a track or of the engine output, so
    // one that processes more channels would reach past them.
    if (pPlugin == nullptr || m_entries.size() >= m_uMaxEntries || uIndex > m_entries.size() || Contains(pPlugin) ||
        pPlugin->GetChannelCount() > kMaxPluginChannels)
        return false;
    m_entries.insert(m_entries.begin() + uIndex, InsertEntry{pPlugin, bBypass});
    return true;
}

bool InsertList::Remove(Plugin* pPlugin, uint32_t uIndex)
{
    if (!Holds(pPlugin, uIndex))
        return false;
    m_entries.erase(m_entries.begin() + uIndex);
    return true;
}

bool InsertList::SetBypass(Plugin* pPlugin, uint32_t uIndex, bool bBypass)
{
    if (!Holds(pPlugin, uIndex))
        return false;
    m_entries[uIndex].bBypass = bBypass;
    return true;
}

bool InsertList::ResetAt(Plugin* pPlugin, uint32_t uIndex)
{
    if (!Holds(pPlugin, uIndex))
        return false;
    pPlugin->Reset();
    return true;
}

void InsertList::ResetAll()
{
    for (const InsertEntry& entry : m_entries)
        entry.pPlugin->Reset();
}

void InsertList::DeleteAll()
{
    for (InsertEntry& entry : m_entries)
    {
        delete entry.pPlugin;
        entry.pPlugin = nullptr;
    }
    m_entries.clear();
}
} // namespace Travik
