/*
 * Checks how a time-out in milliseconds becomes an absolute deadline, and what a wait answers
 * without a lock or without a signal.
 */
#include "host/framework/WaitCondition.h"

#include "Util/CriticalSection.h"
#include "Util/ScopedLock.h"

#include <gtest/gtest.h>

TEST(WaitCondition, DeadlinesAddTheTimeOutToTheClockReading)
{
    struct Case
    {
        int64_t iSeconds, iNanoseconds;
        uint32_t uMs;
        int64_t iDeadlineSeconds, iDeadlineNanoseconds;
    };
    // 10.8 s plus 1500 ms is 12.3 s: the nanoseconds pass one thousand million and must carry into
    // the seconds, because a timespec needs tv_nsec below that.
    const Case cases[] = {
        {10, 800000000, 1500, 12, 300000000},
        {10, 800000000, 0, 10, 800000000},
        {5, 999999999, 1, 6, 999999},
        // About 49.7 days ahead, never a negative deadline.
        {100, 0, 4294967295u, 100 + 4294967, 295000000},
    };
    for (const Case& c : cases)
    {
        const timespec deadline = Util::WaitCondition::DeadlineAfter(c.iSeconds, c.iNanoseconds, c.uMs);
        EXPECT_EQ(int64_t(deadline.tv_sec), c.iDeadlineSeconds) << c.uMs;
        EXPECT_EQ(int64_t(deadline.tv_nsec), c.iDeadlineNanoseconds) << c.uMs;
    }
}

TEST(WaitCondition, ANullLockReturnsAtOnceAndAZeroTimeOutTimesOut)
{
    Util::WaitCondition condition("Test Condition");
    EXPECT_TRUE(condition.Wait(nullptr, checked_uint()));

    Util::CriticalSection lock("Test Lock");
    // Held across both waits, since a condition wait gives up its lock while it sleeps and takes
    // it again before it returns.
    Util::ScopedLock held(lock);
    condition.Broadcast(); // no memory: a later wait still times out
    EXPECT_FALSE(condition.Wait(&lock, checked_uint(0)));
    EXPECT_FALSE(condition.Wait(&lock, checked_uint(20)));
}
