#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "UI/Context.h"
#include "UI/Native/EventLoopTimer.h"
#include "UI/Native/HostWindow.h"
#include "Util/CriticalSection.h"
#include "platform/EventLoop.h"
#include "support/TestSupport.h"

namespace
{
using namespace std::chrono_literals;

struct Ticks
{
    int iCount = 0; // under the UI lock
    std::atomic<bool> bOffTheCallersThread{true};
    std::thread::id caller;
};
} // namespace

// A host that runs no loop of ours (a foreign host that loaded the core): the platform
// layer's own thread serves the editor's timer, always under the instance's UI lock.
TEST(WindowTimerThread, AWindowTimerTicksOnTheLoopsOwnThreadUnderTheUILock)
{
    Util::CriticalSection uiLock("Test UI CritSec");
    UI::Context context("Test", 1, 0, "", "UI/Layout");
    context.m_pUILock = &uiLock;
    Ticks ticks;
    ticks.caller = std::this_thread::get_id();

    uiLock.Lock(); // the host calls the editor operations under the UI lock
    auto pWindow = std::make_unique<UI::Native::HostWindow>(&context, "Editor");
    pWindow->SetIdleCallback(
        [](void* p) {
            auto* pTicks = static_cast<Ticks*>(p);
            ++pTicks->iCount;
            if (std::this_thread::get_id() == pTicks->caller)
                pTicks->bOffTheCallersThread = false;
        },
        &ticks);
    // A long interval: only the immediate first tick can arrive within the test.
    pWindow->StartTimer(60000);
    EXPECT_EQ(pWindow->GetTimer()->GetLock(), &uiLock);
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(ticks.iCount, 0) << "no tick while the host holds the UI lock";
    uiLock.Unlock();

    ASSERT_TRUE(TestSupport::WaitUntil([&] {
        uiLock.Lock();
        const int iCount = ticks.iCount;
        uiLock.Unlock();
        return iCount == 1;
    }));
    EXPECT_TRUE(ticks.bOffTheCallersThread.load());
    EXPECT_TRUE(Platform::EventLoop::Instance().HasOwnThread());

    uiLock.Lock();
    pWindow.reset(); // closing the editor under the lock stops the timer
    uiLock.Unlock();
    EXPECT_TRUE(TestSupport::WaitUntil([] { return !Platform::EventLoop::Instance().HasOwnThread(); }))
        << "the loop's thread ends with the last timer";
    EXPECT_EQ(ticks.iCount, 1);
}

// The timer's ticks call the window's idle callback; intervals of a minute leave only the
// ticks that come at once.
TEST(EventLoopTimer, StartAndStopAreIdempotentAndANewIntervalTicksAtOnce)
{
    UI::Context context("Test", 1, 0, "", "UI/Layout");
    auto pWindow = std::make_unique<UI::Native::HostWindow>(&context, "Timed");
    std::atomic<int> ticks{0};
    pWindow->SetIdleCallback([](void* p) { ++*static_cast<std::atomic<int>*>(p); }, &ticks);
    UI::Native::EventLoopTimer timer(pWindow.get(), 60000, 5);
    EXPECT_EQ(timer.GetKind(), 0u) << "the kind given to the constructor is not taken";

    timer.Start();
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return ticks.load() == 1; }));
    timer.Start();
    timer.SetInterval(60000);
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(ticks.load(), 1) << "starting a running timer and the same interval change nothing";

    timer.SetInterval(59000);
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return ticks.load() == 2; }))
        << "a new interval restarts with a tick at once";

    timer.Stop();
    timer.Stop();
    EXPECT_FALSE(timer.IsRunning());
    timer.Start();
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return ticks.load() == 3; })) << "a stopped timer starts again";
    timer.Stop();
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(ticks.load(), 3);
}
