#include "dsp/element/PointerRing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// The real-time side of a ring only tries its locks: a writer held by another thread is
// refused at once, and room reserved beforehand lets pushes proceed without growing.
TEST(PointerRingThreads, AHeldWriterIsRefusedWithoutWaitingAndReservedRoomNeedsNoGrowth)
{
    DSP::PointerRing ring("Ring", 4, true);
    std::atomic<int> iStage{0};
    bool bHeld = false;
    std::thread holder([&] {
        bHeld = ring.TryHoldWriter();
        iStage = 1;
        while (iStage.load() != 2)
            std::this_thread::yield();
        if (bHeld)
            ring.ReleaseWriter();
    });
    while (iStage.load() != 1)
        std::this_thread::yield();
    EXPECT_FALSE(ring.TryHoldWriter());
    iStage = 2;
    holder.join();
    EXPECT_TRUE(bHeld);

    ring.Reserve(100);
    const uint32_t uCapacity = ring.GetCapacity();
    EXPECT_GE(uCapacity, 101u);
    ASSERT_TRUE(ring.TryHoldWriter());
    for (uintptr_t u = 1; u <= 100; ++u)
        ASSERT_TRUE(ring.Push(reinterpret_cast<void*>(u)));
    ring.ReleaseWriter();
    EXPECT_EQ(ring.GetCapacity(), uCapacity);
    void* pEntry = nullptr;
    for (uintptr_t u = 1; u <= 100; ++u)
    {
        ASSERT_TRUE(ring.TryPop(pEntry));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(pEntry), u);
    }
    EXPECT_FALSE(ring.TryPop(pEntry));
}
