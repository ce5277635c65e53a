// The event loop's own thread handed over in every order: its end and the next start, a
// caller's run that takes the loop over and gives it back, and instances of the built core made
// and freed by several host threads at once, as a host that is not ours does.
#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "LoadedCore.h"
#include "platform/EventLoop.h"
#include "platform/OwnLoopThread.h"
#include "support/TestSupport.h"

using Platform::EventLoop;
using Platform::OwnLoopThread;

namespace
{
using namespace std::chrono_literals;

// Holds the own thread between its decision to end and its end, the first time it gets there
// while the gate is armed, until the test lets it go. Its state outlives every test: the seam
// may be reached by a thread that ends after the test.
class EndGate
{
public:
    EndGate()
    {
        {
            std::lock_guard<std::mutex> guard(State().mutex);
            State().bArmed = true;
            State().bHeld = false;
        }
        OwnLoopThread::SetEndSeamForTests(&OnEnd);
    }
    ~EndGate()
    {
        std::lock_guard<std::mutex> guard(State().mutex);
        State().bArmed = false;
        State().changed.notify_all();
    }
    EndGate(const EndGate&) = delete;
    EndGate& operator=(const EndGate&) = delete;

    bool WaitUntilHeld()
    {
        std::unique_lock<std::mutex> guard(State().mutex);
        return State().changed.wait_for(guard, 10s, [] { return State().bHeld; });
    }
    void Release()
    {
        std::lock_guard<std::mutex> guard(State().mutex);
        State().bArmed = false;
        State().changed.notify_all();
    }

private:
    struct Shared
    {
        std::mutex mutex;
        std::condition_variable changed;
        bool bArmed = false;
        bool bHeld = false;
    };
    static Shared& State()
    {
        static Shared* s_pState = new Shared; // never destroyed: a late thread may still look
        return *s_pState;
    }
    static void OnEnd()
    {
        std::unique_lock<std::mutex> guard(State().mutex);
        if (!State().bArmed || State().bHeld)
            return;
        State().bHeld = true;
        State().changed.notify_all();
        State().changed.wait(guard, [] { return !State().bArmed; });
    }
};

void CountTick(void* pData)
{
    ++*static_cast<std::atomic<int>*>(pData);
}

// A target that counts the events posted to it.
struct Counter
{
    std::atomic<int> iEvents{0};
    Platform::EventTarget Target()
    {
        Platform::EventTarget target;
        target.pData = this;
        target.pfnPosted = [](void* pData, const Platform::Message&) { ++static_cast<Counter*>(pData)->iEvents; };
        return target;
    }
};

// Runs fn on a thread of its own; true when it returned within the limit. A call that did not
// return is left running, joined by the destructor once the test has freed it.
class Call
{
public:
    explicit Call(std::function<void()> fn)
        : m_thread([this, fn = std::move(fn)] {
            fn();
            m_done.set_value();
        })
    {
    }
    ~Call() { m_thread.join(); }
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;
    bool ReturnsWithin(std::chrono::milliseconds limit)
    {
        return m_future.wait_for(limit) == std::future_status::ready;
    }

private:
    std::promise<void> m_done;
    std::future<void> m_future = m_done.get_future();
    std::thread m_thread;
};
using Clock = std::chrono::steady_clock;

// Waits for every call until the deadline. A call that never returns holds its thread for good,
// and the process could not end either: the test fails and the process ends here.
void ExpectAllReturnBy(std::vector<std::unique_ptr<Call>>& calls, Clock::time_point deadline, const char* pszWhat)
{
    for (auto& pCall : calls)
        if (!pCall->ReturnsWithin(std::chrono::duration_cast<std::chrono::milliseconds>(
                std::max(deadline - Clock::now(), Clock::duration::zero()))))
        {
            ADD_FAILURE() << pszWhat << " never came back";
            std::fflush(nullptr);
            std::_Exit(1);
        }
}
} // namespace

// A host frees its last instance and makes the next one while the loop's own thread, which has
// just decided to end, is still ending: the make waits for that end and starts a new thread. The
// make after that must find the new thread running, not take it for an ended one and wait for
// it to end while it serves the instance just made (the host's thread would never return).
TEST(EventLoopHandOverThreads, AMakeWhileTheOwnThreadEndsLeavesTheNextMakeAThreadItKnowsRuns)
{
    EventLoop& loop = EventLoop::Instance();
    EndGate gate;
    std::atomic<int> iFirst{0};
    const uint64_t uFirst = loop.AddTimer(5, &CountTick, &iFirst, nullptr);
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return iFirst.load() > 0; }));
    loop.RemoveTimer(uFirst); // nothing left: the own thread decides to end, and is held there
    ASSERT_TRUE(gate.WaitUntilHeld());
    EXPECT_FALSE(loop.HasOwnThread()) << "the thread has decided to end";

    std::atomic<int> iSecond{0};
    uint64_t uSecond = 0;
    Call second([&] { uSecond = loop.AddTimer(5, &CountTick, &iSecond, nullptr); });
    // The make has decided to start a thread and waits for the ending one.
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return loop.HasOwnThread(); }));
    gate.Release();
    ASSERT_TRUE(second.ReturnsWithin(10s));
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return iSecond.load() > 1; })) << "the new thread ticks";

    Counter counter;
    const uint64_t uThird = loop.NewTargetId();
    Call third([&] { loop.AddTarget(uThird, counter.Target()); });
    const bool bReturned = third.ReturnsWithin(10s);
    EXPECT_TRUE(bReturned) << "the next make waited for the serving thread to end";
    if (!bReturned)
    {
        // Nothing left to serve: the thread it waits for ends, and the make returns.
        loop.RemoveTimer(uSecond);
        loop.RemoveTarget(uThird);
        return;
    }
    loop.Post(uThird, {1, 0});
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return counter.iEvents.load() == 1; }));
    EXPECT_TRUE(loop.HasOwnThread());
    loop.RemoveTimer(uSecond);
    loop.RemoveTarget(uThird);
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return !loop.HasOwnThread(); })) << "it ends with the last timer";
}

// Only its own decision ends the own thread: a quit ends the runs inside it (a dialog's), and
// the thread serves on.
TEST(EventLoopHandOverThreads, AQuitDoesNotEndTheServingOfTheOwnThread)
{
    EventLoop& loop = EventLoop::Instance();
    std::atomic<int> iTicks{0};
    const uint64_t uTimer = loop.AddTimer(2, &CountTick, &iTicks, nullptr);
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return iTicks.load() > 0; }));
    loop.Quit();
    const int iAtQuit = iTicks.load();
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return iTicks.load() > iAtQuit + 3; })) << "the timer stopped";
    EXPECT_TRUE(loop.HasOwnThread());
    loop.RemoveTimer(uTimer);
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return !loop.HasOwnThread(); }));
}

// Owners come and go from several threads at once, each with a timer under its own lock and a
// target, with pauses of 0 to 100 microseconds (or none) between a removal and the next add,
// while one more thread now and then runs the loop itself for a moment (taking the loop over
// from the own thread and giving it back). Every add returns, every timer and target is served,
// and the own thread ends with the last of them.
TEST(EventLoopHandOverThreads, OwnersThatComeAndGoFromManyThreadsAreAlwaysServed)
{
    EventLoop& loop = EventLoop::Instance();
    constexpr int kOwners = 6;
    constexpr int kRounds = 400;
    std::atomic<bool> bOwnersDone{false};
    std::atomic<int> iUnserved{0};
    const Clock::time_point deadline = Clock::now() + 120s;
    std::vector<std::unique_ptr<Call>> owners;
    for (int iOwner = 0; iOwner < kOwners; ++iOwner)
        owners.push_back(std::make_unique<Call>([&, iOwner] {
            std::mt19937 random(uint32_t(iOwner + 1));
            for (int i = 0; i < kRounds && Clock::now() < deadline; ++i)
            {
                pthread_mutex_t lock = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;
                std::atomic<int> iTicks{0};
                Counter counter;
                const uint64_t uTarget = loop.NewTargetId();
                loop.AddTarget(uTarget, counter.Target());
                const uint64_t uTimer = loop.AddTimer(1, &CountTick, &iTicks, &lock);
                loop.Post(uTarget, {1, 0});
                // Served by whoever runs the loop now: the first tick comes at once.
                if (!TestSupport::WaitUntil([&] { return iTicks.load() > 0 && counter.iEvents.load() > 0; }, 20s))
                    ++iUnserved;
                pthread_mutex_lock(&lock); // as an instance that goes: its timer removed under its lock
                loop.RemoveTimer(uTimer);
                pthread_mutex_unlock(&lock);
                loop.RemoveTarget(uTarget);
                pthread_mutex_destroy(&lock);
                const uint32_t uDraw = random();
                if (uDraw % 4 == 1)
                    std::this_thread::yield();
                else if (uDraw % 4 >= 2)
                    std::this_thread::sleep_for(std::chrono::microseconds(uDraw / 4 % 100));
            }
        }));
    // A caller runs the loop now and then: the own thread is stopped and started again.
    std::vector<std::unique_ptr<Call>> takers;
    takers.push_back(std::make_unique<Call>([&] {
        std::mt19937 random(99);
        while (!bOwnersDone.load())
        {
            int iPasses = 0;
            loop.RunUntilDone([&] { return ++iPasses > 3; });
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 2000));
        }
    }));
    ExpectAllReturnBy(owners, deadline + 10s, "an owner's thread");
    bOwnersDone = true;
    ExpectAllReturnBy(takers, Clock::now() + 10s, "the thread that runs the loop now and then");
    EXPECT_LT(Clock::now(), deadline) << "the rounds did not finish";
    EXPECT_EQ(iUnserved.load(), 0);
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return !loop.HasOwnThread(); }));
}

// A host that is not ours makes, initialises, plays and frees instances of the built core from
// several threads at once, pausing 0 to 100 microseconds (or not at all) between a free and the
// next make, as a host does that scans its plug-ins or reloads a session: every thread comes
// back, and the loop's own thread ends with the last instance.
TEST(InstanceChurnThreads, InstancesMadeAndFreedFromSeveralHostThreadsNeverHoldAHostThread)
{
    if (CoreTest::LoadCore() == nullptr)
        GTEST_SKIP() << "the core bundle is not built";
    TestSupport::TempDir home;
    setenv("XDG_CONFIG_HOME", (home.Str() + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home.Str() + "/data").c_str(), 1);
    constexpr int kHostThreads = 4;
    constexpr int kInstances = 100;
    std::atomic<int> iFailed{0};
    std::vector<std::unique_ptr<Call>> hosts;
    for (int iHost = 0; iHost < kHostThreads; ++iHost)
        hosts.push_back(std::make_unique<Call>([&, iHost] {
            std::mt19937 random(uint32_t(iHost + 7));
            for (int i = 0; i < kInstances; ++i)
            {
                {
                    CoreTest::CoreInstance instance;
                    if (!instance.IsValid() || instance.Call(kOpInitialize, kLockUI, nullptr) != kResultDone)
                    {
                        ++iFailed;
                        return;
                    }
                    ProcessingStateRecord start{1, 0};
                    instance.Call(kOpSetProcessingState, kLockProcessing, &start);
                    for (int iBlock = 0; iBlock < 2; ++iBlock)
                        if (instance.Process(256, iBlock * 256, true) != kResultDone)
                            ++iFailed;
                    ProcessingStateRecord stop{0, 0};
                    instance.Call(kOpSetProcessingState, kLockProcessing, &stop);
                }
                const uint32_t uDraw = random();
                if (uDraw % 4 == 1)
                    std::this_thread::yield();
                else if (uDraw % 4 >= 2)
                    std::this_thread::sleep_for(std::chrono::microseconds(uDraw / 4 % 100));
            }
        }));
    ExpectAllReturnBy(hosts, Clock::now() + 180s, "a host thread of the core");
    EXPECT_EQ(iFailed.load(), 0);
    EXPECT_TRUE(TestSupport::WaitUntil([] { return !EventLoop::Instance().HasOwnThread(); }));
}
