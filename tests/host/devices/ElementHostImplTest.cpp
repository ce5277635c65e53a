#include "host/devices/ElementHostImpl.h"

#include <gtest/gtest.h>

#include <atomic>

namespace
{
std::atomic<uint32_t> g_uNowMs{0};
uint32_t FakeClock()
{
    return g_uNowMs.load();
}
} // namespace

// The 2500 ms window after the last lock, also when the stamp sits just before the 32-bit
// clock wraps.
TEST(ElementHostImpl, CountsAsProcessingFor2500MsAfterTheLastLock)
{
    for (uint32_t uLockedAt : {10000u, 0xFFFFFF00u, 0xFFFFFFFFu - 2499u})
    {
        Travik::ElementHostImpl host(FakeClock);
        g_uNowMs = uLockedAt;
        EXPECT_FALSE(host.IsProcessing());
        host.LockProcessing();
        EXPECT_TRUE(host.IsProcessing());
        g_uNowMs = uLockedAt + 100;
        host.UnlockProcessing();
        EXPECT_TRUE(host.IsProcessing()) << uLockedAt;
        g_uNowMs = uLockedAt + 2499;
        EXPECT_TRUE(host.IsProcessing()) << uLockedAt;
        g_uNowMs = uLockedAt + 2500;
        EXPECT_FALSE(host.IsProcessing()) << uLockedAt;
    }
}

TEST(ElementHostImpl, ALockHeldForTheWholeWindowEndsProcessingAtTheUnlock)
{
    Travik::ElementHostImpl host(FakeClock);
    g_uNowMs = 1000;
    ASSERT_TRUE(host.TryLockProcessing());
    g_uNowMs = 3600;
    EXPECT_TRUE(host.IsProcessing());
    host.UnlockProcessing();
    EXPECT_FALSE(host.IsProcessing());
}

TEST(ElementHostImpl, NestedLocksShareOneFlagAndClearingEndsProcessingAtOnce)
{
    Travik::ElementHostImpl host(FakeClock);
    g_uNowMs = 1000;
    host.LockProcessing();
    g_uNowMs = 1200;
    ASSERT_TRUE(host.TryLockProcessing()); // the holder may take it again, refreshing the stamp
    host.UnlockProcessing();
    g_uNowMs = 3650; // past the first lock's window, within the second's
    EXPECT_TRUE(host.IsProcessing());
    host.ClearProcessingState();
    EXPECT_FALSE(host.IsProcessing());
    host.UnlockProcessing();
}
