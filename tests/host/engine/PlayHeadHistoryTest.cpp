/*
 * Checks the ring of play-head records, both with a fixed size and growing, and the defaults and
 * event list of a single record. The ring tests push numbered records and pop them again, so a
 * lost or misplaced record shows up as a wrong number.
 */
#include "host/engine/PlayHeadHistory.h"

#include <gtest/gtest.h>

using Travik::PlayHeadHistory;
using Travik::PlayHeadRecord;
using Travik::ProcessedChunkEvent;

namespace
{
// Derives both fields from one number, so a record whose parts were mixed up would be noticed.
PlayHeadRecord RecordNumber(uint32_t u)
{
    PlayHeadRecord record;
    record.uFrames = u;
    record.startPosition = 1000ull * u;
    return record;
}
} // namespace

TEST(PlayHeadHistory, FullRingKeepsTheOldestRecordsAndDropsTheNewest)
{
    PlayHeadHistory history("PlayHead Buffer History", 512, true);
    history.SetGrowable(false);
    // One slot of the 512 stays free, so 511 records fit. Pushes 0 to 510 succeed, and 511 to 599
    // are refused without overwriting older records.
    for (uint32_t u = 0; u < 600; ++u)
        EXPECT_EQ(history.Push(RecordNumber(u)), u < 511) << u;
    EXPECT_EQ(history.GetCapacity(), 512u);

    PlayHeadRecord record;
    for (uint32_t u = 0; u < 511; ++u)
    {
        ASSERT_TRUE(history.Pop(record));
        ASSERT_EQ(record.uFrames, u);
        ASSERT_EQ(record.startPosition, 1000ull * u);
    }
    EXPECT_FALSE(history.Pop(record));
    // Once read, there is room again.
    EXPECT_TRUE(history.Push(RecordNumber(7)));
    ASSERT_TRUE(history.Pop(record));
    EXPECT_EQ(record.uFrames, 7u);
}

TEST(PlayHeadHistory, GrowableRingGrowsAndKeepsTheOrderAcrossTheWrap)
{
    PlayHeadHistory history("h", 4, true);
    PlayHeadRecord record;
    // Move the indices off 0 so that the held records wrap when it grows.
    for (uint32_t u = 0; u < 3; ++u)
    {
        ASSERT_TRUE(history.Push(RecordNumber(u)));
        ASSERT_TRUE(history.Pop(record));
    }
    // Three records have already passed through a ring of 4, so these soon run past its end.
    // Growing must put the wrapped part back in order.
    for (uint32_t u = 0; u < 20; ++u)
        ASSERT_TRUE(history.Push(RecordNumber(u)));
    // 20 records plus the slot that stays free need a capacity of at least 21.
    EXPECT_GE(history.GetCapacity(), 21u);
    for (uint32_t u = 0; u < 20; ++u)
    {
        ASSERT_TRUE(history.Pop(record));
        ASSERT_EQ(record.uFrames, u);
    }
    EXPECT_FALSE(history.Pop(record));
}

TEST(PlayHeadRecord, DefaultHasAnEmptyLoopAndNoStop)
{
    const PlayHeadRecord record;
    // A first sample greater than the last marks the loop as empty.
    EXPECT_EQ(record.loopFirst, 1u);
    EXPECT_EQ(record.loopLast, 0u);
    EXPECT_EQ(record.stopSample, 0u);
    EXPECT_FALSE(record.bStopEnabled);
}

TEST(PlayHeadRecord, EventsEndWithAnInvalidEntry)
{
    ProcessedChunkEvent events[7];
    for (uint32_t i = 0; i < 7; ++i)
        events[i] = {true, 10ull * i, 100 + i};

    PlayHeadRecord record;
    // The entries are made valid beforehand, so the invalid one after the second event must have
    // been written by SetEvents.
    for (auto& event : record.events)
        event = {true, 9, 9};
    record.SetEvents(events, 2);
    EXPECT_EQ(record.events[0].uSequence, 100u);
    EXPECT_EQ(record.events[1].uFrameOffset, 10u);
    EXPECT_TRUE(record.events[1].bValid);
    EXPECT_FALSE(record.events[2].bValid);

    // More events may be offered than a record holds. The first kMaxEvents are kept, and no room
    // is left for an invalid end entry.
    record.SetEvents(events, 7);
    for (uint32_t i = 0; i < PlayHeadRecord::kMaxEvents; ++i)
        EXPECT_EQ(record.events[i].uSequence, 100 + i);

    // With no events the very first entry becomes invalid, so a reader stops at once and does not
    // see those of the previous call.
    record.SetEvents(events, 0);
    EXPECT_FALSE(record.events[0].bValid);
}
