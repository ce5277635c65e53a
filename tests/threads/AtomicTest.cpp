/*
 * Tests the Atomic functions on plain 32-bit words: first return values and wrapping on one
 * thread, then lost or doubled updates under contention. RunOnThreads joins its workers before it
 * returns, so their totals can be read directly afterwards. The last test checks ordering instead:
 * what was written before a Store must be visible to a thread that has loaded the stored value.
 */
#include "Util/Atomic.h"

#include <gtest/gtest.h>

#include <climits>
#include <thread>
#include <vector>

namespace
{
constexpr int kThreads = 8;
constexpr int kOperations = 1000000;

// Each thread runs its own copy of the body; the lambdas capture by reference, so all copies work
// on the same words.
template <typename Body>
void RunOnThreads(Body body)
{
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back(body);
    for (auto& worker : workers)
        worker.join();
}
} // namespace

TEST(Atomic, SingleOperationsGiveTheNewValue)
{
    alignas(4) int32_t iWord = 0;
    EXPECT_EQ(Atomic::Increment(&iWord), 1);
    EXPECT_EQ(iWord, 1);
    EXPECT_EQ(Atomic::Decrement(&iWord), 0);
    EXPECT_EQ(Atomic::Decrement(&iWord), -1);

    Atomic::Store(&iWord, 7);
    EXPECT_EQ(Atomic::Load(&iWord), 7);
    // The new value comes before the expected one: the word holds 7, so expecting 8 fails and
    // changes nothing, while expecting 7 stores 9.
    EXPECT_FALSE(Atomic::CompareAndSwap(&iWord, 9, 8));
    EXPECT_EQ(iWord, 7);
    EXPECT_TRUE(Atomic::CompareAndSwap(&iWord, 9, 7));
    EXPECT_EQ(iWord, 9);
    EXPECT_EQ(Atomic::Exchange(&iWord, 0), 9);
    EXPECT_EQ(iWord, 0);
}

TEST(Atomic, CountsWrapAtTheEndsOfTheWord)
{
    alignas(4) int32_t iWord = INT32_MAX;
    EXPECT_EQ(Atomic::Increment(&iWord), INT32_MIN);
    EXPECT_EQ(Atomic::Decrement(&iWord), INT32_MAX);
    alignas(4) uint32_t uWord = 0;
    EXPECT_EQ(Atomic::Decrement(&uWord), UINT32_MAX);
    EXPECT_EQ(Atomic::Increment(&uWord), 0u);
}

TEST(Atomic, IncrementsAndDecrementsAreExactUnderContention)
{
    alignas(4) int32_t iUp = 0;
    alignas(4) int32_t iDown = 0;
    RunOnThreads([&] {
        for (int i = 0; i < kOperations; ++i)
        {
            Atomic::Increment(&iUp);
            Atomic::Decrement(&iDown);
        }
    });
    // 8 threads times 1,000,000 is 8,000,000, well inside 32 bits; a lost update would leave the
    // count short.
    EXPECT_EQ(iUp, kThreads * kOperations);
    EXPECT_EQ(iDown, -kThreads * kOperations);
}

TEST(Atomic, CompareAndSwapLoopsLoseNoUpdate)
{
    alignas(4) int32_t iWord = 0;
    RunOnThreads([&] {
        for (int i = 0; i < kOperations / 4; ++i)
        {
            // When another thread changes the word between the load and the swap, the swap fails
            // and the value is read again. Each pass therefore adds exactly one, 2,000,000 in all.
            int32_t iSeen;
            do
                iSeen = Atomic::Load(&iWord);
            while (!Atomic::CompareAndSwap(&iWord, iSeen + 1, iSeen));
        }
    });
    EXPECT_EQ(iWord, kThreads * (kOperations / 4));
}

TEST(Atomic, TakeAndClearHandsEveryCountOverOnce)
{
    // Producers add to a word; one consumer takes its value and clears it in one step.
    alignas(4) int32_t iPending = 0;
    std::atomic<bool> bDone{false};
    long long llTaken = 0;
    std::thread consumer([&] {
        while (!bDone.load())
        {
            int32_t iSeen;
            do
                iSeen = Atomic::Load(&iPending);
            while (!Atomic::CompareAndSwap(&iPending, 0, iSeen));
            // An increment that slips in before the swap makes it fail, so only a value really
            // cleared is added here. Taking 0 adds nothing.
            llTaken += iSeen;
        }
    });
    RunOnThreads([&] {
        for (int i = 0; i < kOperations / 4; ++i)
            Atomic::Increment(&iPending);
    });
    bDone = true;
    consumer.join();
    // The consumer may stop before the last increments are taken, so what is left in the word
    // counts too.
    EXPECT_EQ(llTaken + iPending, static_cast<long long>(kThreads) * (kOperations / 4));
}

TEST(Atomic, StorePublishesWhatWasWrittenBeforeIt)
{
    // A one-slot mailbox: the writer fills the payload, then stores the ready flag.
    int32_t aiPayload[64] = {};
    alignas(4) int32_t iReady = 0;
    std::thread writer([&] {
        for (int i = 0; i < 64; ++i)
            aiPayload[i] = i * 3;
        Atomic::Store(&iReady, 1);
    });
    while (Atomic::Load(&iReady) == 0)
        std::this_thread::yield();
    // Checked before the join on purpose: joining first would order the writes by itself and hide
    // a Store that does not.
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(aiPayload[i], i * 3);
    writer.join();
}
