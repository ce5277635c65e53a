/*
 * Checks that waiting threads are woken by a signal, by a broadcast and before a deadline. The
 * waiters count themselves and take permits under one lock, and the main thread changes the
 * permits and notifies under the same lock. A wake-up therefore cannot fall between a waiter's
 * look at the permits and its sleep.
 */
#include "host/framework/WaitCondition.h"

#include "Util/CriticalSection.h"
#include "Util/ScopedLock.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
// Two waiters on one condition, each counting its wake-ups under the lock; the flag under
// the lock is the predicate, as every user of the condition keeps it.
struct Waiters
{
    Util::CriticalSection lock{"Waiters Lock"};
    Util::WaitCondition condition{"Waiters Condition"};
    int iWaiting = 0;
    int iWoken = 0;
    int iPermits = 0;

    void Wait()
    {
        Util::ScopedLock held(lock);
        // Raised under the lock that the wait gives up. Whoever holds the lock and reads 2 here
        // knows that both threads have reached their wait.
        ++iWaiting;
        // A woken thread looks again, since the other may have taken the permit or the wake-up may
        // have had no cause.
        while (iPermits == 0)
            condition.Wait(&lock, checked_uint());
        --iPermits;
        ++iWoken;
    }
    void WaitUntilBothWait()
    {
        for (;;)
        {
            {
                // The inner block frees the lock before the yield, so that the waiters can get in.
                Util::ScopedLock held(lock);
                if (iWaiting == 2)
                    return;
            }
            std::this_thread::yield();
        }
    }
    int Woken()
    {
        Util::ScopedLock held(lock);
        return iWoken;
    }
};
} // namespace

TEST(WaitConditionThreads, OneSignalWakesOneWaiterAndABroadcastWakesBoth)
{
    Waiters waiters;
    std::thread first([&] { waiters.Wait(); });
    std::thread second([&] { waiters.Wait(); });
    waiters.WaitUntilBothWait();
    {
        Util::ScopedLock held(waiters.lock);
        waiters.iPermits = 1;
        waiters.condition.Signal();
    }
    while (waiters.Woken() < 1)
        std::this_thread::yield();
    {
        Util::ScopedLock held(waiters.lock);
        // One permit lets one waiter through, however many were woken.
        EXPECT_EQ(waiters.iWoken, 1);
        waiters.iPermits = 1;
        waiters.condition.Broadcast();
    }
    first.join();
    second.join();
    EXPECT_EQ(waiters.Woken(), 2);
}

TEST(WaitConditionThreads, ATimedWaitEndsWhenBroadcastBeforeItsDeadline)
{
    Waiters waiters;
    bool bWoken = false;
    std::thread waiter([&] {
        Util::ScopedLock held(waiters.lock);
        ++waiters.iWaiting;
        ++waiters.iWaiting; // counts as both, so the test may go on
        // Keeps the answer of the last wait: true for a wake-up, not for the 60 s running out.
        while (waiters.iPermits == 0)
            bWoken = waiters.condition.Wait(&waiters.lock, checked_uint(60000));
    });
    waiters.WaitUntilBothWait();
    {
        Util::ScopedLock held(waiters.lock);
        waiters.iPermits = 1;
        waiters.condition.Broadcast();
    }
    waiter.join();
    EXPECT_TRUE(bWoken);
}
