#pragma once

#include <cstdint>
#include <vector>

namespace Travik
{
class Plugin;

// One inserted plug-in and whether it is bypassed.
struct InsertEntry
{
    Plugin* pPlugin = nullptr;
    bool bBypass = false;
};

// The plug-ins applied in order to a track or to the engine's output, at most a fixed
// number; the room for them is reserved at construction, so the list never allocates on
// the audio thread. Every operation that names an entry checks that the index holds the
// named plug-in. The list does not own its plug-ins: the engine deletes them at its end.
//
// Changed only under the engine's major lock (by commands); read by the render under it.
class InsertList
{
public:
    // The most channels a listed plug-in may process: the render's buffers have two.
    static constexpr uint32_t kMaxPluginChannels = 2;

    explicit InsertList(uint32_t uMaxEntries);

    // Inserts before uIndex (uIndex = count appends); false, nothing changed, when the list
    // is full, the index is beyond the count, or the plug-in is null, already listed or
    // processes more than kMaxPluginChannels channels.
    bool Insert(Plugin* pPlugin, uint32_t uIndex, bool bBypass);
    // Erases the entry at uIndex when it holds pPlugin; false otherwise.
    bool Remove(Plugin* pPlugin, uint32_t uIndex);
    bool SetBypass(Plugin* pPlugin, uint32_t uIndex, bool bBypass);
    // Resets the plug-in at uIndex when it is pPlugin.
    bool ResetAt(Plugin* pPlugin, uint32_t uIndex);
    // Resets every plug-in, bypassed or not, in list order.
    void ResetAll();
    // Deletes every plug-in and empties the list. Never the audio thread.
    void DeleteAll();

    bool Contains(const Plugin* pPlugin) const;
    uint32_t GetCount() const { return uint32_t(m_entries.size()); }
    uint32_t GetMaxEntries() const { return m_uMaxEntries; }
    const InsertEntry& operator[](uint32_t uIndex) const { return m_entries[uIndex]; }
    std::vector<InsertEntry>::const_iterator begin() const { return m_entries.begin(); }
    std::vector<InsertEntry>::const_iterator end() const { return m_entries.end(); }

private:
    bool Holds(const Plugin* pPlugin, uint32_t uIndex) const;

    uint32_t m_uMaxEntries;
    std::vector<InsertEntry> m_entries;
};
} // namespace Travik
