/*
 * Tests the ordered list of channels and, kept apart from it, the record of identifiers in use.
 * Inserting a channel marks its identifier, but removing the channel does not free it; that takes
 * a separate call, which in turn leaves the list alone.
 */
#include "drum/state/ChannelList.h"

#include <gtest/gtest.h>

using namespace DSP::Drum;

namespace
{
SharedPtr<ChannelState> Channel(ChannelID id)
{
    return SharedPtr<ChannelState>(new ChannelState(id, 60, FilePath()));
}
} // namespace

TEST(ChannelList, AnIdentifierStaysTakenFromInsertionUntilItIsFreed)
{
    ChannelList list;
    EXPECT_EQ(list.FindFreeID(), checked_uint(0));
    list.Insert(0, Channel(0));
    // The reference is kept to show that a later insertion before it moves the channel to index 2
    // without replacing the object.
    ChannelState& last = list.Insert(99, Channel(2)); // past the end: appended
    list.Insert(1, Channel(1));
    EXPECT_EQ(list.GetAt(2), &last);
    EXPECT_EQ(list.GetIndex(1), checked_uint(1));
    EXPECT_EQ(list.FindFreeID(), checked_uint(3));

    // Taken out of the list, the identifier stays marked until it is freed.
    list.RemoveAt(1);
    EXPECT_EQ(list.Find(1), nullptr);
    EXPECT_EQ(list.FindFreeID(), checked_uint(3));
    list.SetIDInUse(1, false);
    EXPECT_EQ(list.FindFreeID(), checked_uint(1));

    list.SetIDInUse(kMaxChannels, true); // beyond the identifiers: ignored
    for (ChannelID id = 0; id < kMaxChannels; ++id)
        list.SetIDInUse(id, true);
    EXPECT_FALSE(list.FindFreeID().bValid);
    list.FreeAllIDs();
    EXPECT_EQ(list.FindFreeID(), checked_uint(0));
    EXPECT_EQ(list.GetCount(), 2u) << "freeing identifiers leaves the channels in the list";
}

TEST(ChannelList, TheFirstSelectedChannelIsFoundInListOrder)
{
    ChannelList list;
    EXPECT_EQ(list.GetFirstSelected(), nullptr);
    EXPECT_FALSE(list.GetFirstSelectedIndex().bValid);
    for (ChannelID id : {7u, 3u, 5u})
        list.Insert(list.GetCount(), Channel(id));
    // The later channel is selected first, so the result, index 1 with identifier 3, follows
    // neither the order of selection nor the lowest index.
    list.GetAt(2)->m_bSelected = true;
    list.GetAt(1)->m_bSelected = true;
    EXPECT_EQ(list.GetFirstSelectedIndex(), checked_uint(1));
    EXPECT_EQ(list.GetFirstSelectedID(), checked_uint(3));
    EXPECT_EQ(list.GetFirstSelected(), list.GetAt(1));
    EXPECT_EQ(list.GetIDAt(0), checked_uint(7));
    EXPECT_FALSE(list.GetIDAt(3).bValid);
}
