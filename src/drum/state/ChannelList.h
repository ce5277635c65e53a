#pragma once

#include "Util/FilePath.h"
#include "Util/SharedPtr.h"
#include "Util/checked_uint.h"
#include "drum/state/ChannelID.h"
#include "drum/state/ChannelState.h"

#include <cstdint>
#include <vector>

namespace DSP::Drum
{
// The document's channels in list order, with the identifiers they hold, the MIDI note the
// next new channel gets and which channels are selected. It only keeps the records: posting
// to the engine and announcing changes is the drum state's. UI thread only.
class ChannelList
{
public:
    using Channels = std::vector<SharedPtr<ChannelState>>;

    ChannelList();

    uint32_t GetCount() const { return uint32_t(m_Channels.size()); }
    bool IsEmpty() const { return m_Channels.empty(); }
    // The channels in list order. A copy of it stays valid while the list changes.
    const Channels& GetAll() const { return m_Channels; }
    Channels::const_iterator begin() const { return m_Channels.begin(); }
    Channels::const_iterator end() const { return m_Channels.end(); }

    // The channel at that place of the list, or null past its end.
    ChannelState* GetAt(uint32_t uIndex) const;
    // The channel with that identifier, or null.
    ChannelState* Find(ChannelID idChannel) const;
    // The identifier at that place; not valid past the end of the list.
    checked_uint GetIDAt(uint32_t uIndex) const;
    // The place of the channel with that identifier; not valid when no channel has it.
    checked_uint GetIndex(ChannelID idChannel) const;

    // The first selected channel in list order: its place, its identifier, itself.
    checked_uint GetFirstSelectedIndex() const;
    checked_uint GetFirstSelectedID() const;
    ChannelState* GetFirstSelected() const;

    // The lowest identifier not in use; not valid (value 0) when all 128 are taken.
    checked_uint FindFreeID() const;
    // Marks an identifier in use or free; one past the last identifier is ignored.
    void SetIDInUse(ChannelID idChannel, bool bInUse);
    // Frees every identifier, whether a channel still holds it or not.
    void FreeAllIDs();

    // The MIDI note the next new channel gets.
    int32_t GetNextMIDINote() const { return m_iNextMIDINote; }
    // Returns the next MIDI note and moves on to the one above it, from 127 back to 0.
    int32_t TakeNextMIDINote();

    // Puts the channel at that place (the end at most) and marks its identifier in use.
    ChannelState& Insert(uint32_t uIndex, const SharedPtr<ChannelState>& pChannel);
    // Takes the channel at that place out of the list; its identifier stays as marked.
    void RemoveAt(uint32_t uIndex);
    // Moves the channel at uFrom into the gap uTo (0 before the first, the count after the
    // last); false, with nothing moved, when either is out of range or the move changes
    // nothing.
    bool Move(uint32_t uFrom, uint32_t uTo);

private:
    Channels m_Channels;
    std::vector<bool> m_IDsInUse;
    int32_t m_iNextMIDINote = 60;
};
} // namespace DSP::Drum
