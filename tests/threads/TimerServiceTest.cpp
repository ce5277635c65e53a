// The platform layer's timer service: periodic callbacks on a thread of its own, which
// exists exactly while timers do.
#include "platform/TimerService.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
using namespace std::chrono_literals;
namespace Timers = Platform::TimerService;

// Waits up to two seconds for the condition.
template <typename Condition>
bool WaitFor(Condition condition)
{
    // 400 turns of 5 ms make the two seconds; the sleeps can run longer, so this is a lower bound.
    for (int i = 0; i < 400; ++i)
    {
        if (condition())
            return true;
        std::this_thread::sleep_for(5ms);
    }
    // One more look after the last sleep, for a condition that came true during it.
    return condition();
}

// The context of a test timer, handed over as a bare pointer. It must live until Unregister has
// returned, because the tick writes to it up to its last line.
struct Ticks
{
    std::atomic<int> iCount{0};
    std::atomic<bool> bInside{false};
    std::atomic<bool> bOverlapped{false};
    // Not atomic: it is set before Register and left alone afterwards.
    std::chrono::milliseconds sleep{0};

    static void Tick(void* pContext)
    {
        auto* pTicks = static_cast<Ticks*>(pContext);
        // The exchange answers the old value, so true means that another tick had entered and not
        // yet left.
        if (pTicks->bInside.exchange(true))
            pTicks->bOverlapped = true;
        std::this_thread::sleep_for(pTicks->sleep);
        ++pTicks->iCount;
        pTicks->bInside = false;
    }
};
} // namespace

TEST(TimerService, RunsEveryTimerRepeatedlyOnItsOwnThreadAndStopsTheThreadWithTheLastTimer)
{
    // The later checks on the thread mean something only if no timer is left over from before.
    ASSERT_FALSE(Timers::IsThreadRunning());
    Ticks fast, slow;
    const Timers::TimerID idFast = Timers::Register(5, &Ticks::Tick, &fast);
    const Timers::TimerID idSlow = Timers::Register(20, &Ticks::Tick, &slow);
    EXPECT_NE(idFast, 0u);
    EXPECT_NE(idFast, idSlow);
    EXPECT_TRUE(Timers::IsThreadRunning());
    EXPECT_TRUE(WaitFor([&] { return fast.iCount >= 5 && slow.iCount >= 2; }));

    Timers::Unregister(idFast);
    // Read after Unregister has returned, so no tick should be able to raise it any more.
    const int iAfter = fast.iCount;
    EXPECT_TRUE(Timers::IsThreadRunning()) << "one timer is left";
    // Six intervals of the fast timer, enough for a leftover tick to show.
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(fast.iCount, iAfter) << "no tick after Unregister returned";

    Timers::Unregister(idSlow);
    EXPECT_FALSE(Timers::IsThreadRunning());
    Timers::Unregister(idSlow); // unknown by now: ignored

    // A new timer starts a new thread.
    Ticks again;
    const Timers::TimerID idAgain = Timers::Register(5, &Ticks::Tick, &again);
    EXPECT_TRUE(WaitFor([&] { return again.iCount >= 1; }));
    Timers::Unregister(idAgain);
    EXPECT_FALSE(Timers::IsThreadRunning());
}

TEST(TimerService, UnregisterWaitsForTheTickThatIsRunning)
{
    Ticks slow;
    slow.sleep = 50ms;
    const Timers::TimerID id = Timers::Register(1, &Ticks::Tick, &slow);
    // The tick stays inside for 50 ms, so Unregister is called in the middle of it and has
    // something to wait for.
    ASSERT_TRUE(WaitFor([&] { return slow.bInside.load(); }));
    Timers::Unregister(id);
    EXPECT_FALSE(slow.bInside) << "the running tick ended before Unregister returned";
    const int iAfter = slow.iCount;
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(slow.iCount, iAfter);
    EXPECT_FALSE(slow.bOverlapped);
    EXPECT_FALSE(Timers::IsThreadRunning());
}

namespace
{
// A context whose tick removes its own timer. Here Unregister runs on the timer thread, where
// waiting for the running tick to end would mean waiting for itself.
struct SelfRemoving
{
    // Set by the registering thread once Register returns, which may be after the first tick.
    std::atomic<Timers::TimerID> id{0};
    std::atomic<int> iCount{0};

    static void Tick(void* pContext)
    {
        auto* pSelf = static_cast<SelfRemoving*>(pContext);
        // The first tick can come before the registering thread has stored the id. Without this
        // wait the tick would unregister 0 and the timer would live on.
        while (pSelf->id.load() == 0)
            std::this_thread::yield();
        ++pSelf->iCount;
        Timers::Unregister(pSelf->id.load());
    }
};
} // namespace

TEST(TimerService, ACallbackMayUnregisterItself)
{
    SelfRemoving self;
    self.id = Timers::Register(1, &SelfRemoving::Tick, &self);
    // The end of the thread is awaited and not the count, because the tick still uses self after
    // raising it.
    EXPECT_TRUE(WaitFor([&] { return !Timers::IsThreadRunning(); }));
    EXPECT_EQ(self.iCount, 1);
}

TEST(TimerService, TimersComeAndGoFromSeveralThreadsAtOnce)
{
    std::atomic<bool> bFailed{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 50; ++i)
            {
                // A new object on the stack in each turn: a tick that came after Unregister would
                // write to one that is gone.
                Ticks ticks;
                const Timers::TimerID id = Timers::Register(1, &Ticks::Tick, &ticks);
                // Pauses of 0, 200, 400, 600 and 800 microseconds, so that the removals fall at
                // different points of the 1 ms interval.
                std::this_thread::sleep_for(std::chrono::microseconds(200 * (i % 5)));
                Timers::Unregister(id);
                // Unregister has returned: the callback never touches ticks again.
                if (ticks.bInside)
                    bFailed = true;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_FALSE(bFailed);
    EXPECT_FALSE(Timers::IsThreadRunning());
}
