/*
 * Tests a multi-channel sample buffer that keeps a stretch of history ahead of the write position.
 * Append puts a block behind the history and Discard moves the newest history back to the front,
 * which also makes the buffer a delay line. Write instead wraps around at the end, and Consume
 * removes frames from the front while keeping the rest. Other tests cover allocation limits,
 * changes of block size, copies and channel pointers.
 */
#include "dsp/DataTail.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using DSP::DataTail;
using DSP::DataTailT;

// Appends the same frames to every channel.
template <typename T>
void AppendFrames(DataTailT<T>& tail, const std::vector<T>& frames)
{
    std::vector<const T*> src(static_cast<size_t>(tail.GetChannelCount()), frames.data());
    tail.Append(src.data(), static_cast<int32_t>(frames.size()));
}

template <typename T>
void WriteFrames(DataTailT<T>& tail, const std::vector<T>& frames)
{
    std::vector<const T*> src(static_cast<size_t>(tail.GetChannelCount()), frames.data());
    tail.Write(src.data(), static_cast<int32_t>(frames.size()));
}

// Reads from the start of the buffer whatever the write position is, so it can also show frames
// that have not been written. nFrames must stay within the capacity.
template <typename T>
std::vector<T> Front(const DataTailT<T>& tail, int32_t nFrames, int32_t iChannel = 0)
{
    return std::vector<T>(tail.GetChannel(iChannel), tail.GetChannel(iChannel) + nFrames);
}

TEST(DataTail, AllocateKeepsAtLeastOneFrameOfRoom)
{
    struct Case
    {
        int32_t length, history, expectedLength, expectedCapacity;
    };
    // Capacity is length plus history. A length is replaced by 1 when that sum would not be
    // positive: -3 + 2 gives length 1 and capacity 3, while 0 + 5 keeps length 0 because the
    // history already gives room.
    const Case cases[] = {{0, 0, 1, 1}, {0, 5, 0, 5}, {-3, 2, 1, 3}, {512, 0, 512, 512}};
    for (const Case& c : cases)
    {
        DataTail tail;
        tail.Allocate(2, 0, c.length, c.history, true);
        EXPECT_EQ(tail.GetLength(), c.expectedLength) << c.length << "+" << c.history;
        EXPECT_EQ(tail.GetCapacity(), c.expectedCapacity) << c.length << "+" << c.history;
        // The history starts out as part of the contents, so the first Append lands behind it.
        EXPECT_EQ(tail.GetWritePosition(), c.history);
    }
    DataTail shaped(2, 512);
    EXPECT_EQ(shaped.GetRate(), 0);
    EXPECT_EQ(shaped.GetHistory(), 0);
    EXPECT_EQ(shaped.GetWritePosition(), 0);
    EXPECT_EQ(Front(shaped, 512, 1), std::vector<float>(512, 0.0f));
}

TEST(DataTail, BlockCycleKeepsTheHistoryInFront)
{
    DataTail tail;
    tail.Allocate(2, 0, 4, 3, true);
    EXPECT_EQ(tail.GetWritePosition(), 3);
    AppendFrames(tail, {1, 2, 3, 4});
    EXPECT_EQ(Front(tail, 7, 1), (std::vector<float>{0, 0, 0, 1, 2, 3, 4}));
    EXPECT_EQ(tail.GetWritePosition(), 7);
    // Position 7 less 4 leaves exactly the three history frames, which move to the front. The next
    // block is then appended at frame 3 again.
    tail.Discard(4);
    EXPECT_EQ(Front(tail, 3, 1), (std::vector<float>{2, 3, 4}));
    EXPECT_EQ(tail.GetWritePosition(), 3);
}

TEST(DataTail, WorksAsADelayLine)
{
    DataTail tail;
    tail.Allocate(1, 0, 4, 2, true);
    AppendFrames(tail, {1, 2, 3, 4});
    // The first four frames are the block to use: two from the history, then 1 and 2. Frames 3 and
    // 4 wait for the next round.
    EXPECT_EQ(Front(tail, 4), (std::vector<float>{0, 0, 1, 2})); // input delayed by 2
    tail.Discard(4);
    EXPECT_EQ(Front(tail, 2), (std::vector<float>{3, 4}));
    AppendFrames(tail, {5, 6, 7, 8});
    EXPECT_EQ(Front(tail, 6), (std::vector<float>{3, 4, 5, 6, 7, 8}));
}

TEST(DataTail, DiscardDropsFramesBeyondTheHistoryAndNeverGoesNegative)
{
    DataTail tail;
    tail.Allocate(1, 0, 10, 2, true);
    AppendFrames(tail, {1, 2, 3, 4, 5, 6, 7, 8});
    ASSERT_EQ(tail.GetWritePosition(), 10);
    // The buffer holds 0 0 1 2 3 4 5 6 7 8. Dropping three frames leaves seven, but just two are
    // kept as history; the frames 4 to 8 are lost.
    tail.Discard(3);
    EXPECT_EQ(tail.GetWritePosition(), 2);
    EXPECT_EQ(Front(tail, 2), (std::vector<float>{2, 3})); // the frames at 3 and 4

    DataTail flat;
    flat.Allocate(1, 0, 8, 0, true);
    AppendFrames(flat, {1, 2, 3, 4, 5});
    flat.Discard(5);
    EXPECT_EQ(flat.GetWritePosition(), 0);

    // More than is held: empty, not a negative position.
    AppendFrames(flat, {1, 2});
    flat.Discard(6);
    EXPECT_EQ(flat.GetWritePosition(), 0);
    // Asking for more than is held empties the buffer completely, so the position goes to 0 and
    // not back to the history of 2.
    tail.Discard(50);
    EXPECT_EQ(tail.GetWritePosition(), 0);
    AppendFrames(tail, {9}); // still usable
    EXPECT_EQ(Front(tail, 1), std::vector<float>{9});
}

TEST(DataTail, SetBlockSizeKeepsTheLeadingHistory)
{
    DataTail tail;
    tail.Allocate(2, 0, 4, 3, true);
    AppendFrames(tail, {1, 2, 3, 4});
    tail.Discard(4); // 2 3 4 in front
    AppendFrames(tail, {5, 6, 7, 8});
    // The buffer holds 2 to 8 at this point. The first three frames survive as history, the block
    // 5 to 8 is dropped, and the room behind the history reads as zero.
    tail.SetBlockSize(1024);
    EXPECT_EQ(tail.GetLength(), 1024);
    EXPECT_EQ(tail.GetWritePosition(), 3);
    EXPECT_EQ(Front(tail, 4, 1), (std::vector<float>{2, 3, 4, 0}));

    DataTail flat(1, 4);
    AppendFrames(flat, {1, 2});
    // With no history there is nothing to keep, so the two appended frames are cleared as well.
    flat.SetBlockSize(16);
    EXPECT_EQ(flat.GetWritePosition(), 0);
    EXPECT_EQ(Front(flat, 2), (std::vector<float>{0, 0}));
}

TEST(DataTail, ProcessGrowsForALongerBlockOnly)
{
    DataTail tail;
    tail.Allocate(1, 0, 256, 10, true);
    AppendFrames(tail, std::vector<float>(5, 1.0f));
    // Null pointers will do because just the frame count matters here. Growing from 256 to 300
    // also throws away the five appended frames, which takes the position from 15 back to 10.
    tail.Process(nullptr, 300, nullptr);
    EXPECT_EQ(tail.GetLength(), 300);
    EXPECT_EQ(tail.GetWritePosition(), 10);
    // A shorter block must not shrink the buffer, so block sizes may vary without a new setup each
    // time.
    tail.Process(nullptr, 200, nullptr);
    EXPECT_EQ(tail.GetLength(), 300);

    // Init sets up the buffer anew and removes the history of 10 that Allocate had asked for.
    tail.Init(2, 44100, 256);
    EXPECT_EQ(tail.GetChannelCount(), 2);
    EXPECT_EQ(tail.GetRate(), 44100);
    EXPECT_EQ(tail.GetLength(), 256);
    EXPECT_EQ(tail.GetHistory(), 0);
    EXPECT_EQ(tail.GetWritePosition(), 0);
}

TEST(DataTail, CopiesAreIndependent)
{
    DataTail source;
    source.Allocate(2, 48000, 8, 0, true);
    AppendFrames(source, {1, 2, 3, 4, 5});
    DataTail copy;
    copy = source;
    EXPECT_EQ(copy.GetWritePosition(), 5);
    EXPECT_EQ(copy.GetRate(), 48000);
    EXPECT_EQ(Front(copy, 5, 1), Front(source, 5, 1));
    copy.GetChannel(1)[0] = 42;
    EXPECT_EQ(source.GetChannel(1)[0], 1);
    DataTail constructed(source);
    EXPECT_EQ(Front(constructed, 5), Front(source, 5));
    EXPECT_NE(constructed.GetChannel(0), source.GetChannel(0));
    // Self-assignment must leave the samples alone, including the 42 written above.
    copy = copy;
    EXPECT_EQ(copy.GetChannel(1)[0], 42);
}

TEST(DataTail, ChannelPointersPointIntoTheBuffers)
{
    DataTail empty;
    EXPECT_EQ(empty.GetChannelCount(), 0);
    empty.GetChannelPointers(0); // no entries, no crash
    DataTail tail(2, 8);
    // The argument is a frame offset added to each channel's start.
    float** pp = tail.GetChannelPointers(3);
    EXPECT_EQ(pp[1], tail.GetChannel(1) + 3);
}

template <typename T>
class DataTailOfType : public ::testing::Test
{
};
using SampleTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(DataTailOfType, SampleTypes);

TYPED_TEST(DataTailOfType, WriteWrapsAroundTheEnd)
{
    DataTailT<TypeParam> tail;
    tail.Allocate(1, 0, 8, 0, true);
    WriteFrames<TypeParam>(tail, {1, 2, 3, 4, 5, 6});
    // Frames 7 and 8 fill the last two places, then 9, 10 and 11 overwrite the oldest ones from
    // the start, which leaves the position at 3.
    WriteFrames<TypeParam>(tail, {7, 8, 9, 10, 11});
    EXPECT_EQ(tail.GetWritePosition(), 3);
    EXPECT_EQ(Front(tail, 8), (std::vector<TypeParam>{9, 10, 11, 4, 5, 6, 7, 8}));

    tail.Reset();
    WriteFrames<TypeParam>(tail, {1, 2, 3, 4, 5, 6, 7, 8}); // now full
    // After exactly eight frames there is no room left at the end, so this write has to begin at
    // frame 0.
    WriteFrames<TypeParam>(tail, {20, 21, 22});
    EXPECT_EQ(tail.GetWritePosition(), 3);
    EXPECT_EQ(Front(tail, 4), (std::vector<TypeParam>{20, 21, 22, 4}));
}

TYPED_TEST(DataTailOfType, ConsumeKeepsEverythingBehindTheRemovedFrames)
{
    DataTailT<TypeParam> tail;
    tail.Allocate(1, 0, 8, 0, true);
    WriteFrames<TypeParam>(tail, {1, 2, 3, 4, 5, 6, 7});
    // Unlike Discard, which keeps no more than the history, this keeps the five frames behind the
    // removed two even though the history is 0.
    tail.Consume(2);
    EXPECT_EQ(tail.GetWritePosition(), 5);
    EXPECT_EQ(Front(tail, 5), (std::vector<TypeParam>{3, 4, 5, 6, 7}));
    tail.Consume(9);
    EXPECT_EQ(tail.GetWritePosition(), 0);
}
} // namespace
