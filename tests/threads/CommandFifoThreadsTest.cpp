#include "dsp/element/CommandFifo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>

// One thread pushes numbered entries while another takes them as fast as it can, so the
// ring grows while it is being read: every entry must come out once, in order.
TEST(CommandFifoThreads, GrowingWhileReadHandsOutEveryEntryOnceInOrder)
{
    DSP::CommandFifo fifo("Growth", 128, true);
    constexpr uintptr_t kEntries = 200000;
    std::atomic<bool> bDone{false};
    uintptr_t uNext = 1;
    bool bInOrder = true;

    std::thread reader([&] {
        DSP::ElementCommand* pEntry = nullptr;
        for (;;)
        {
            const bool bFinished = bDone.load();
            while (fifo.Pop(pEntry))
            {
                bInOrder = bInOrder && reinterpret_cast<uintptr_t>(pEntry) == uNext;
                ++uNext;
            }
            if (bFinished)
                return;
        }
    });
    for (uintptr_t u = 1; u <= kEntries; ++u)
        ASSERT_TRUE(fifo.Push(reinterpret_cast<DSP::ElementCommand*>(u)));
    bDone.store(true);
    reader.join();
    EXPECT_TRUE(bInOrder);
    EXPECT_EQ(uNext, kEntries + 1);
}
