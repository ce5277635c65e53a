/*
 * Checks how a Song turns its list of entries into the pattern that plays at a position. An entry
 * from 0 to 99 names a pattern, and any other value continues the nearest earlier valid one.
 * Position and length are separate state: Advance moves the position and wraps it, while SetLength
 * can send it back to 0. Most tests build a song with MakeSong and then read single positions or
 * step through it with Walk.
 */
#include "drum/engine/Song.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using DSP::Drum::Song;

namespace
{
std::unique_ptr<Song> MakeSong(const std::vector<int32_t>& entries, uint32_t uLength)
{
    auto pSong = std::make_unique<Song>();
    for (uint32_t i = 0; i < entries.size(); ++i)
        pSong->SetEntry(i, entries[i]);
    pSong->SetLength(uLength);
    return pSong;
}

// The (position, pattern) pairs met while advancing n times from the current position.
std::vector<std::pair<int32_t, int32_t>> Walk(Song& song, int n)
{
    std::vector<std::pair<int32_t, int32_t>> walk;
    for (int i = 0; i < n; ++i)
    {
        // The step comes before the reading, so the starting position is not in the result until
        // the song wraps back to it.
        song.Advance();
        walk.emplace_back(song.GetPosition(), song.GetCurrentPattern());
    }
    return walk;
}

using Walked = std::vector<std::pair<int32_t, int32_t>>;
} // namespace

TEST(Song, ANewSongPlaysPatternZeroEverywhereWithLengthEight)
{
    Song song;
    EXPECT_EQ(song.GetName(), "Song");
    EXPECT_STREQ(song.GetClassName(), "DSP::Drum::Song");
    EXPECT_EQ(song.GetLength(), 8u);
    EXPECT_EQ(song.GetPosition(), 0);
    for (int32_t i : {0, 1, 7, 500, 999})
        EXPECT_EQ(song.GetPatternAt(i), 0);
    EXPECT_EQ(song.GetEntry(1), -1);
}

TEST(Song, AdvancesWrapsAndContinuesEarlierEntries)
{
    const auto pSong = MakeSong({5, -1, -1, 2}, 4);
    Song& song = *pSong;
    // Entries 1 and 2 are -1 and take 5 from entry 0. After position 3, the last within length 4,
    // the walk returns to 0.
    EXPECT_EQ(Walk(song, 5), (Walked{{1, 5}, {2, 5}, {3, 2}, {0, 5}, {1, 5}}));

    const auto pChained = MakeSong({3, -1, -1, 7, -1}, 5);
    Song& chained = *pChained;
    EXPECT_EQ(chained.GetCurrentPattern(), 3);
    // Position 4 continues the 7 before it, but the wrap reads entry 0 afresh and gives 3.
    EXPECT_EQ(Walk(chained, 5), (Walked{{1, 3}, {2, 3}, {3, 7}, {4, 7}, {0, 3}}));
}

TEST(Song, ALeadingContinueEntryPlaysPatternZero)
{
    const auto pSong = MakeSong({-1, -1, 4}, 3);
    const Song& song = *pSong;
    EXPECT_EQ(song.GetPatternAt(0), 0);
    EXPECT_EQ(song.GetPatternAt(1), 0);
    EXPECT_EQ(song.GetPatternAt(2), 4);
}

TEST(Song, LengthIsClampedAndPullsThePositionBack)
{
    struct Case
    {
        int32_t iPosition;
        uint32_t uLength;
        uint32_t uStoredLength;
        int32_t iPositionAfter;
    };
    // A position at or past the new length goes to 0, not to the last valid one: with length 4,
    // positions 4 and 6 become 0 and 3 stays.
    for (const Case& c :
         {Case{0, 1200, 1000, 0}, Case{6, 4, 4, 0}, Case{3, 4, 4, 3}, Case{4, 4, 4, 0}, Case{5, 0, 0, 0}})
    {
        Song song;
        song.SetLength(1000);
        song.SetPosition(c.iPosition);
        song.SetLength(c.uLength);
        EXPECT_EQ(song.GetLength(), c.uStoredLength) << c.uLength;
        EXPECT_EQ(song.GetPosition(), c.iPositionAfter) << c.iPosition << " " << c.uLength;
    }
}

TEST(Song, AdvancingNeverReachesTheLastEntry)
{
    // Neither length wraps earlier: 997 steps to 998 and then to 0, so 999 is reached only by
    // setting it.
    for (uint32_t uLength : {1000u, 0u})
    {
        Song song;
        song.SetLength(uLength);
        song.SetPosition(997);
        song.Advance();
        EXPECT_EQ(song.GetPosition(), 998);
        song.Advance();
        EXPECT_EQ(song.GetPosition(), 0) << uLength;
    }
}

TEST(Song, EntriesBeyondTheListAreIgnored)
{
    Song song;
    song.SetEntry(1000, 3);
    song.SetEntry(0xFFFFFFFF, 3);
    EXPECT_EQ(song.GetEntry(999), -1);
    EXPECT_EQ(song.GetPatternAt(999), 0);
}

TEST(Song, EntriesOutsideThePatternRangeCountAsContinue)
{
    // Kit data may carry anything; the stored value stays, but what plays is 0 to 99.
    const auto pSong = MakeSong({4, 100, -2, 32767, 9, -1000}, 6);
    const Song& song = *pSong;
    EXPECT_EQ(song.GetEntry(1), 100);
    // 100, -2 and 32767 all fall back to the 4 at index 0, and -1000 falls back to the 9 before
    // it.
    const std::vector<int32_t> expected = {4, 4, 4, 4, 9, 9};
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(song.GetPatternAt(i), expected[static_cast<size_t>(i)]) << i;
}

TEST(Song, APositionOutsideTheListPlaysPatternZeroAndAdvancesToTheStart)
{
    const auto pSong = MakeSong({6}, 8);
    Song& song = *pSong;
    for (int32_t iPosition : {-5, 1000, 123456})
    {
        song.SetPosition(iPosition);
        // Entry 0 holds 6, so a 0 here shows that the position was not moved into the list.
        EXPECT_EQ(song.GetCurrentPattern(), 0);
        song.Advance();
        EXPECT_EQ(song.GetPosition(), 0);
        EXPECT_EQ(song.GetCurrentPattern(), 6);
    }
}

TEST(Song, ACopyTakesEntriesPositionAndLengthInThatOrder)
{
    const auto pSource = MakeSong({1, 2, 3}, 1000);
    pSource->SetPosition(999);
    Song copy;
    copy.CopyFrom(*pSource);
    EXPECT_EQ(copy.GetLength(), 1000u);
    EXPECT_EQ(copy.GetPosition(), 999);
    EXPECT_EQ(copy.GetEntry(2), 3);

    // Position 7 lies past length 4, which SetPosition allows. Copying the length after the
    // position pulls it back to 0; the other order would leave 7.
    const auto pShorter = MakeSong({1}, 4);
    pShorter->SetPosition(7);
    copy.CopyFrom(*pShorter);
    EXPECT_EQ(copy.GetPosition(), 0);
    EXPECT_EQ(copy.GetEntry(2), -1);
}
