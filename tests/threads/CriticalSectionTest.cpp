/*
 * Checks that the lock is recursive, that it keeps other threads out until its holder has let go
 * as often as it took it, and that its native handle locks the same mutex.
 */
#include "Util/CriticalSection.h"
#include "Util/ScopedLock.h"

#include "support/LockProbe.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using TestSupport::TryLockFromAnotherThread;

TEST(CriticalSection, HolderMayTakeItAgainAndOthersWaitForTheLastUnlock)
{
    Util::CriticalSection lock("Test critical section");
    lock.Lock();
    lock.Lock();
    // A TryLock that succeeds counts as a third hold, so it takes three unlocks before another
    // thread gets in.
    EXPECT_TRUE(lock.TryLock());
    lock.Unlock();
    EXPECT_FALSE(TryLockFromAnotherThread(lock));
    lock.Unlock();
    EXPECT_FALSE(TryLockFromAnotherThread(lock));
    lock.Unlock();
    EXPECT_TRUE(TryLockFromAnotherThread(lock));
}

TEST(CriticalSection, GuardsSharedDataAcrossThreads)
{
    Util::CriticalSection lock("Counter lock");
    long long llCount = 0;
    std::vector<std::thread> workers;
    for (int t = 0; t < 8; ++t)
        workers.emplace_back([&] {
            for (int i = 0; i < 20000; ++i)
            {
                Util::ScopedLock hold(lock);
                ++llCount;
            }
        });
    for (auto& worker : workers)
        worker.join();
    // The sum is 160,000 only if no two increments overlapped; a lost update leaves the count
    // lower.
    EXPECT_EQ(llCount, 8 * 20000);
}

TEST(CriticalSection, NativeHandleIsTheMutexItself)
{
    Util::CriticalSection lock("Native");
    ASSERT_EQ(pthread_mutex_lock(lock.GetNativeHandle()), 0);
    EXPECT_FALSE(TryLockFromAnotherThread(lock));
    pthread_mutex_unlock(lock.GetNativeHandle());
    EXPECT_TRUE(TryLockFromAnotherThread(lock));
}
