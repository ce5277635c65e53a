// A nested loop never runs on a thread that holds a lock which forbids it (a plug-in's
// processing lock): the test builds end the process naming the lock, other builds refuse the
// loop. Ordinary locks allow it.
#include <gtest/gtest.h>

#include <thread>

#include "Util/CriticalSection.h"
#include "platform/EventLoop.h"
#include "platform/ModalState.h"

namespace
{
bool RunOneNestedLoop()
{
    return Platform::EventLoop::Instance().RunModal([] { return true; });
}
} // namespace

TEST(ModalLockCheck, ANestedLoopUnderAProcessingLockTripsTheCheck)
{
    Util::CriticalSection lock("Test Processing CritSec", Util::CriticalSection::Modal::Forbidden);
    lock.Lock();
    lock.Lock(); // recursive: both levels count
    EXPECT_STREQ(Platform::Modal::GetNoModalSection(), "Test Processing CritSec");
    if (Platform::Modal::ModalChecksEndTheProcess())
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        EXPECT_DEATH(RunOneNestedLoop(),
                     "a modal loop was asked for while this thread holds \"Test Processing CritSec\"");
    }
    else
    {
        EXPECT_FALSE(RunOneNestedLoop());
    }
    lock.Unlock();
    EXPECT_STREQ(Platform::Modal::GetNoModalSection(), "Test Processing CritSec");
    lock.Unlock();
    EXPECT_EQ(Platform::Modal::GetNoModalSection(), nullptr);
    EXPECT_TRUE(RunOneNestedLoop()) << "once the lock is let go";
}

TEST(ModalLockCheck, AnOrdinaryLockAndATryLockOfAnotherThreadLeaveNestedLoopsAlone)
{
    Util::CriticalSection ui("Test UI CritSec");
    ui.Lock();
    EXPECT_EQ(Platform::Modal::GetNoModalSection(), nullptr);
    EXPECT_TRUE(RunOneNestedLoop());
    ui.Unlock();

    // What another thread holds is its own business.
    Util::CriticalSection processing("Test Processing CritSec", Util::CriticalSection::Modal::Forbidden);
    bool bTaken = false;
    std::thread([&] {
        bTaken = processing.TryLock();
        EXPECT_NE(Platform::Modal::GetNoModalSection(), nullptr);
        processing.Unlock();
    }).join();
    EXPECT_TRUE(bTaken);
    EXPECT_EQ(Platform::Modal::GetNoModalSection(), nullptr);
    EXPECT_TRUE(RunOneNestedLoop());
}
