/*
 * Drives a real timer through start, interval change and stop, and counts its ticks in an atomic,
 * since the test thread itself only sleeps and polls.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "UI/Context.h"
#include "UI/Native/EventLoopTimer.h"
#include "UI/Native/HostWindow.h"

namespace
{
using namespace std::chrono_literals;

// The condition is tested before the clock, so one that already holds returns true without
// sleeping; false means about five seconds passed.
bool WaitFor(const std::function<bool()>& fnCondition)
{
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (!fnCondition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}
} // namespace

// The timer's ticks call the window's idle callback; intervals of a minute leave only the
// ticks that come at once.
TEST(EventLoopTimer, StartAndStopAreIdempotentAndANewIntervalTicksAtOnce)
{
    UI::Context context("Test", 1, 0, "", "UI/Layout");
    auto pWindow = std::make_unique<UI::Native::HostWindow>(&context, "Timed");
    std::atomic<int> ticks{0};
    pWindow->SetIdleCallback([](void* p) { ++*static_cast<std::atomic<int>*>(p); }, &ticks);
    // Declared after the counter, the timer is destroyed first, while the pointer given to the
    // callback is still valid.
    UI::Native::EventLoopTimer timer(pWindow.get(), 60000, 5);
    EXPECT_EQ(timer.GetKind(), 0u) << "the kind given to the constructor is not taken";

    timer.Start();
    ASSERT_TRUE(WaitFor([&] { return ticks.load() == 1; }));
    timer.Start();
    timer.SetInterval(60000);
    // An unwanted tick would come at once, so a short wait is enough to expose it.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(ticks.load(), 1) << "starting a running timer and the same interval change nothing";

    timer.SetInterval(59000);
    ASSERT_TRUE(WaitFor([&] { return ticks.load() == 2; })) << "a new interval restarts with a tick at once";

    timer.Stop();
    timer.Stop();
    EXPECT_FALSE(timer.IsRunning());
    timer.Start();
    ASSERT_TRUE(WaitFor([&] { return ticks.load() == 3; })) << "a stopped timer starts again";
    timer.Stop();
    // Leaves time for a stray tick after the stop to show up as a fourth.
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(ticks.load(), 3);
}
