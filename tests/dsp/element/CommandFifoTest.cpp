/*
 * Checks that CommandFifo returns commands in the order they were pushed, through growth,
 * wrap-around and refusal. Commands carry consecutive numbers, so comparing popped numbers with a
 * counter reveals a lost, repeated or reordered entry. A ring of N slots holds N - 1 commands;
 * Push may double a growable ring, while PushWithoutGrowing refuses once it is full.
 */
#include "dsp/element/CommandFifo.h"

#include "dsp/element/ElementCommand.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using DSP::CommandFifo;
using DSP::ElementCommand;

namespace
{
struct Numbered : ElementCommand
{
    explicit Numbered(int n) : iNumber(n) {}
    bool Execute() override { return false; }
    int iNumber;
};

// The fixture owns the commands through owned and hands the FIFO plain pointers from commands.
// PopNumber returns -1 for an empty FIFO, which no command uses as its number.
struct CommandFifoTest : ::testing::Test
{
    std::vector<std::unique_ptr<Numbered>> owned;
    std::vector<Numbered*> commands;
    CommandFifoTest()
    {
        for (int i = 0; i < 600; ++i)
        {
            owned.push_back(std::make_unique<Numbered>(i));
            commands.push_back(owned.back().get());
        }
    }
    int PopNumber(CommandFifo& fifo)
    {
        ElementCommand* p = nullptr;
        if (!fifo.Pop(p))
            return -1;
        return static_cast<Numbered*>(p)->iNumber;
    }
};
} // namespace

// The 128th command doubles 128 slots to 256, and the 256th doubles them to 512.
TEST_F(CommandFifoTest, HoldsOneCommandLessThanItsSlotsThenDoublesAndKeepsOrder)
{
    CommandFifo fifo("Test", 128, true);
    for (int i = 0; i < 127; ++i)
        ASSERT_TRUE(fifo.Push(commands[i]));
    EXPECT_EQ(fifo.GetCapacity(), 128u);
    ASSERT_TRUE(fifo.Push(commands[127]));
    EXPECT_EQ(fifo.GetCapacity(), 256u);
    for (int i = 128; i < 300; ++i)
        ASSERT_TRUE(fifo.Push(commands[i]));
    EXPECT_EQ(fifo.GetCapacity(), 512u);
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(PopNumber(fifo), i);
    EXPECT_EQ(PopNumber(fifo), -1);
    EXPECT_TRUE(fifo.IsEmpty());
}

// Commands 5 to 11 fill the 8 slots, with the oldest in the middle of the array. Command 12 forces
// the growth, and 5 to 19 are then exactly the 15 that 16 slots can hold.
TEST_F(CommandFifoTest, GrowingWhileTheQueueWrapsKeepsOrder)
{
    CommandFifo fifo("Test", 8, true);
    int iNext = 0, iExpected = 0;
    for (; iNext < 6; ++iNext)
        fifo.Push(commands[iNext]);
    for (; iExpected < 5; ++iExpected)
        ASSERT_EQ(PopNumber(fifo), iExpected);
    // Read index at 5: the next pushes wrap around the end of the ring, then it grows.
    for (; iNext < 20; ++iNext)
        fifo.Push(commands[iNext]);
    EXPECT_EQ(fifo.GetCapacity(), 16u);
    for (; iExpected < 20; ++iExpected)
        ASSERT_EQ(PopNumber(fifo), iExpected);
    EXPECT_EQ(PopNumber(fifo), -1);
}

TEST_F(CommandFifoTest, AFullRingThatMayNotGrowRefusesAndKeepsWhatItHolds)
{
    CommandFifo fifo("Test", 4, false);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(fifo.Push(commands[i]));
    // The refused command is not queued, so it can be pushed again once a pop has made room.
    EXPECT_FALSE(fifo.Push(commands[3]));
    EXPECT_EQ(fifo.GetCapacity(), 4u);
    EXPECT_EQ(PopNumber(fifo), 0);
    EXPECT_TRUE(fifo.Push(commands[3]));
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(PopNumber(fifo), i);
}

TEST_F(CommandFifoTest, APushWithoutGrowingRefusesAFullRingEvenAGrowableOne)
{
    CommandFifo fifo("Test", 8, true);
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_FALSE(fifo.IsFull());
        ASSERT_TRUE(fifo.PushWithoutGrowing(commands[i]));
    }
    EXPECT_TRUE(fifo.IsFull());
    EXPECT_FALSE(fifo.PushWithoutGrowing(commands[7]));
    EXPECT_EQ(fifo.GetCapacity(), 8u);
    EXPECT_EQ(PopNumber(fifo), 0);
    EXPECT_FALSE(fifo.IsFull());
    ASSERT_TRUE(fifo.PushWithoutGrowing(commands[7]));
    // The ordinary push still grows it, in order.
    ASSERT_TRUE(fifo.Push(commands[8]));
    EXPECT_EQ(fifo.GetCapacity(), 16u);
    for (int i = 1; i <= 8; ++i)
        ASSERT_EQ(PopNumber(fifo), i);
}
