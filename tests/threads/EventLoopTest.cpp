// The platform layer's event loop across threads: delivery, timers, nested runs, signals, and
// the loop's own thread, started, stopped, taken over and let go.
#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/EventLoop.h"
#include "platform/WindowOwners.h"
#include "support/ProgramLoopGuard.h"
#include "support/TestSupport.h"

using Platform::EventLoop;
using Platform::EventTarget;

namespace
{
using namespace std::chrono_literals;

// Ends a run that would otherwise hang when the behaviour under test is broken.
class Watchdog
{
public:
    explicit Watchdog(std::chrono::milliseconds limit)
        : m_thread([this, limit] {
            std::unique_lock<std::mutex> guard(m_mutex);
            if (!m_cv.wait_for(guard, limit, [this] { return m_bDone; }))
            {
                m_bFired = true;
                EventLoop::Instance().Quit();
            }
        })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            m_bDone = true;
        }
        m_cv.notify_all();
        m_thread.join();
    }
    bool Fired()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_bFired;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_bDone = false;
    bool m_bFired = false;
    std::thread m_thread;
};

class RecursiveMutex
{
public:
    RecursiveMutex()
    {
        pthread_mutexattr_t attr;
        pthread_mutexattr_init(&attr);
        pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
        pthread_mutex_init(&m_mutex, &attr);
        pthread_mutexattr_destroy(&attr);
    }
    ~RecursiveMutex() { pthread_mutex_destroy(&m_mutex); }
    pthread_mutex_t* Get() { return &m_mutex; }

private:
    pthread_mutex_t m_mutex;
};

// A target that records the posted events it receives, in order.
struct Recorder
{
    std::mutex mutex;
    std::vector<std::pair<uint32_t, uint64_t>> events;
    std::thread::id lastThread;

    static void OnPosted(void* pData, const Platform::Message& message)
    {
        auto* pSelf = static_cast<Recorder*>(pData);
        std::lock_guard<std::mutex> guard(pSelf->mutex);
        pSelf->events.emplace_back(message.uKind, message.uValue);
        pSelf->lastThread = std::this_thread::get_id();
    }
    std::thread::id LastThread()
    {
        std::lock_guard<std::mutex> guard(mutex);
        return lastThread;
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> guard(mutex);
        return events.size();
    }
    EventTarget Target(pthread_mutex_t* pLock = nullptr)
    {
        EventTarget target;
        target.pData = this;
        target.pfnPosted = OnPosted;
        target.pLock = pLock;
        return target;
    }
};

// A termination handler that records the signal and the thread it was delivered on.
struct SignalRecorder
{
    std::atomic<int> iSignal{0};
    std::thread::id thread;

    static void OnSignal(void* pData, int iSignalNumber)
    {
        auto* pSelf = static_cast<SignalRecorder*>(pData);
        pSelf->thread = std::this_thread::get_id();
        pSelf->iSignal = iSignalNumber;
    }
};

// Adds the recorder as a target and waits until the loop's own thread delivered a first event
// to it (nobody else runs the loop); returns the target's id.
uint64_t ServedByTheOwnThread(EventLoop& loop, Recorder& recorder, pthread_mutex_t* pLock = nullptr)
{
    const uint64_t uTarget = loop.NewTargetId();
    loop.AddTarget(uTarget, recorder.Target(pLock));
    loop.Post(uTarget, {1, 0});
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return recorder.Count() == 1; }));
    EXPECT_TRUE(loop.HasOwnThread());
    return uTarget;
}
} // namespace

TEST(EventLoop, EventsPostedFromManyThreadsAllArriveInEachThreadsOrder)
{
    EventLoop& loop = EventLoop::Instance();
    Recorder recorder;
    const uint64_t uTarget = loop.NewTargetId();
    loop.AddTarget(uTarget, recorder.Target());

    constexpr uint32_t kThreads = 4;
    constexpr uint64_t kEach = 500;
    std::vector<std::thread> posters;
    Watchdog watchdog(10s);
    // The posters start once this thread runs the loop.
    EXPECT_TRUE(loop.RunModal([&] {
        for (uint32_t t = uint32_t(posters.size()); t < kThreads; ++t)
            posters.emplace_back([&loop, uTarget, t] {
                for (uint64_t i = 0; i < kEach; ++i)
                    loop.Post(uTarget, {t, i});
            });
        return recorder.Count() == kThreads * kEach;
    }));
    for (std::thread& poster : posters)
        poster.join();
    loop.RemoveTarget(uTarget);

    std::vector<uint64_t> next(kThreads, 0);
    for (const auto& [uKind, uValue] : recorder.events)
    {
        ASSERT_LT(uKind, kThreads);
        EXPECT_EQ(uValue, next[uKind]) << "from thread " << uKind;
        next[uKind] = uValue + 1;
    }
    EXPECT_EQ(recorder.LastThread(), std::this_thread::get_id()) << "delivered on the thread that runs the loop";
}

TEST(EventLoop, AnEventPostedToARemovedTargetIsDropped)
{
    EventLoop& loop = EventLoop::Instance();
    // Nothing is delivered before this thread runs the loop: a thread of the loop's own would
    // deliver the first event before its target is removed.
    TestSupport::ProgramLoopGuard programLoop;
    loop.DeclareProgramLoop(true);
    Recorder gone;
    Recorder kept;
    const uint64_t uGone = loop.NewTargetId();
    const uint64_t uKept = loop.NewTargetId();
    loop.AddTarget(uGone, gone.Target());
    loop.AddTarget(uKept, kept.Target());
    loop.Post(uGone, {1, 1});
    loop.Post(uKept, {2, 2});
    loop.RemoveTarget(uGone);
    Watchdog watchdog(5s);
    EXPECT_TRUE(loop.RunModal([&] { return kept.Count() == 1; }));
    loop.RemoveTarget(uKept);
    EXPECT_EQ(gone.Count(), 0u);
}

TEST(EventLoop, ATimersFirstTickComesAtOnceAndLaterTicksFollow)
{
    EventLoop& loop = EventLoop::Instance();
    std::atomic<int> ticks{0};
    // A one-minute interval: only an immediate first tick can end the run before the
    // watchdog does.
    const uint64_t uSlow = loop.AddTimer(
        60000, [](void* p) { ++*static_cast<std::atomic<int>*>(p); }, &ticks, nullptr);
    {
        Watchdog watchdog(10s);
        EXPECT_TRUE(loop.RunModal([&] { return ticks.load() >= 1; }));
    }
    loop.RemoveTimer(uSlow);

    std::atomic<int> fast{0};
    const uint64_t uFast = loop.AddTimer(
        5, [](void* p) { ++*static_cast<std::atomic<int>*>(p); }, &fast, nullptr);
    {
        Watchdog watchdog(10s);
        EXPECT_TRUE(loop.RunModal([&] { return fast.load() >= 4; }));
    }
    loop.RemoveTimer(uFast);
    EXPECT_EQ(ticks.load(), 1);
}

TEST(EventLoop, ATickHoldsTheTimersLockSoItNeverRunsBesideTheOwnersOperation)
{
    EventLoop& loop = EventLoop::Instance();
    RecursiveMutex uiLock;
    struct State
    {
        bool bOwnerInside = false; // written and read only under uiLock
        int iTicks = 0;            // under uiLock
        int iOverlaps = 0;         // under uiLock
    } state;
    const uint64_t uTimer = loop.AddTimer(
        1,
        [](void* p) {
            auto* pState = static_cast<State*>(p);
            ++pState->iTicks;
            if (pState->bOwnerInside)
                ++pState->iOverlaps;
        },
        &state, uiLock.Get());
    // Nobody runs a loop here: the loop's own thread serves the timer.
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return loop.HasOwnThread(); }));
    for (int i = 0; i < 20; ++i)
    {
        pthread_mutex_lock(uiLock.Get());
        state.bOwnerInside = true;
        std::this_thread::sleep_for(2ms);
        state.bOwnerInside = false;
        pthread_mutex_unlock(uiLock.Get());
        std::this_thread::sleep_for(1ms);
    }
    pthread_mutex_lock(uiLock.Get());
    loop.RemoveTimer(uTimer); // under the timer's own lock, as an owner closing its window does
    const int iTicks = state.iTicks;
    pthread_mutex_unlock(uiLock.Get());
    EXPECT_GT(iTicks, 0);
    EXPECT_EQ(state.iOverlaps, 0);
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return !loop.HasOwnThread(); }))
        << "the own thread ends with the last timer";
}

TEST(EventLoop, RemovingATimerWaitsForItsRunningTickAndNoTickFollows)
{
    EventLoop& loop = EventLoop::Instance();
    struct State
    {
        std::atomic<bool> bInTick{false};
        std::atomic<bool> bRemoved{false};
        std::atomic<int> iLateTicks{0};
    } state;
    const uint64_t uTimer = loop.AddTimer(
        1,
        [](void* p) {
            auto* pState = static_cast<State*>(p);
            if (pState->bRemoved)
                ++pState->iLateTicks;
            pState->bInTick = true;
            std::this_thread::sleep_for(20ms);
            pState->bInTick = false;
        },
        &state, nullptr);
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return state.bInTick.load(); }));
    loop.RemoveTimer(uTimer);
    EXPECT_FALSE(state.bInTick.load()) << "RemoveTimer returned while the tick still ran";
    state.bRemoved = true;
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(state.iLateTicks.load(), 0);
}

// An owner removes its timer while it holds the timer's lock and destroys the lock at once,
// as an editor that closes does. The loop's thread, reaching for that lock for a due tick
// right then, never touches it afterwards (ThreadSanitizer reads this).
TEST(EventLoop, AnOwnerMayDestroyTheTimersLockOnceItRemovedTheTimerUnderIt)
{
    EventLoop& loop = EventLoop::Instance();
    std::atomic<int> iTicks{0};
    // Keeps the loop's own thread serving between the owners below.
    const uint64_t uKeeper = loop.AddTimer(
        50, [](void*) {}, nullptr, nullptr);
    for (int i = 0; i < 100; ++i)
    {
        auto pLock = std::make_unique<RecursiveMutex>();
        const int iBefore = iTicks.load();
        const uint64_t uTimer = loop.AddTimer(
            1, [](void* p) { ++*static_cast<std::atomic<int>*>(p); }, &iTicks, pLock->Get());
        // The first tick comes at once; the next falls due while the owner holds the lock.
        ASSERT_TRUE(TestSupport::WaitUntil([&] { return iTicks.load() > iBefore; }));
        pthread_mutex_lock(pLock->Get());
        std::this_thread::sleep_for(2ms);
        loop.RemoveTimer(uTimer);
        pthread_mutex_unlock(pLock->Get());
        pLock.reset();
    }
    loop.RemoveTimer(uKeeper);
}

TEST(EventLoop, ANestedModalRunEndsOnItsOwnConditionAndQuitEndsEveryLevel)
{
    EventLoop& loop = EventLoop::Instance();
    struct State
    {
        std::vector<std::string> log;
        bool bDialogDone = false;
        bool bInnerResult = true;
        bool bOuterDone = false;
    } state;
    EventTarget target;
    target.pData = &state;
    target.pfnPosted = [](void* p, const Platform::Message& message) {
        auto* pState = static_cast<State*>(p);
        auto& loopRef = EventLoop::Instance();
        switch (message.uKind)
        {
        case 1: // opens a "dialog" that waits for event 2
            pState->log.push_back("open");
            loopRef.RunModal([pState] { return pState->bDialogDone; });
            pState->log.push_back("closed");
            break;
        case 2:
            pState->log.push_back("answer");
            pState->bDialogDone = true;
            break;
        case 3: // a dialog ended by Quit
            pState->log.push_back("open again");
            pState->bInnerResult = loopRef.RunModal([] { return false; });
            pState->log.push_back("quit reached the dialog");
            break;
        case 4:
            pState->log.push_back("quit");
            loopRef.Quit();
            break;
        }
    };
    const uint64_t uTarget = loop.NewTargetId();
    loop.AddTarget(uTarget, target);
    Watchdog watchdog(10s);
    bool bPosted = false;
    // Posted once this thread runs the loop (the loop's own thread would take them before).
    EXPECT_FALSE(loop.RunModal([&] {
        if (!bPosted)
            for (uint32_t uKind = 1; uKind <= 4; ++uKind)
                loop.Post(uTarget, {uKind, 0});
        bPosted = true;
        return false;
    }));
    loop.RemoveTarget(uTarget);
    EXPECT_FALSE(watchdog.Fired());
    EXPECT_EQ(state.log,
              (std::vector<std::string>{"open", "answer", "closed", "open again", "quit", "quit reached the dialog"}));
    EXPECT_FALSE(state.bInnerResult);

    // The quit was used up: a later run runs again.
    std::atomic<int> ticks{0};
    const uint64_t uTimer = loop.AddTimer(
        1, [](void* p) { ++*static_cast<std::atomic<int>*>(p); }, &ticks, nullptr);
    EXPECT_TRUE(loop.RunModal([&] { return ticks.load() >= 2; }));
    loop.RemoveTimer(uTimer);
}

// A window closed under a dialog: the request ends the dialog's loop and the alert's inside
// it as not answered, and a question asked after the cancelled one ends at once; the request,
// posted meanwhile, comes back only to the run around them, and later dialogs run again.
TEST(EventLoop, EndingTheModalRunsAboveADepthEndsThemAndTheQuestionsThatFollowNotTheRunAround)
{
    EventLoop& loop = EventLoop::Instance();
    struct State
    {
        uint64_t uTarget = 0;
        std::vector<std::string> log;
        bool bAnswered = false;
    } state;
    EventTarget target;
    target.pData = &state;
    target.pfnPosted = [](void* p, const Platform::Message& message) {
        auto* pState = static_cast<State*>(p);
        auto& loopRef = EventLoop::Instance();
        const auto logRun = [&](const char* pszWhat, bool bAnswered) {
            pState->log.push_back(std::string(pszWhat) + (bAnswered ? " answered" : " not answered") + " at " +
                                  std::to_string(loopRef.ModalDepth()));
        };
        switch (message.uKind)
        {
        case 1: // a dialog
            loopRef.Post(pState->uTarget, {2, 0});
            logRun("dialog", loopRef.RunModal([] { return false; }));
            break;
        case 2: // an alert over it, then a question that follows the cancelled alert
            loopRef.Post(pState->uTarget, {3, 0});
            logRun("alert", loopRef.RunModal([] { return false; }));
            logRun("next question", loopRef.RunModal([] { return false; }));
            break;
        case 3: // the close request
            pState->log.push_back("close at " + std::to_string(loopRef.ModalDepth()));
            loopRef.EndModalRunsAbove(1);
            loopRef.Post(pState->uTarget, {4, 0});
            break;
        case 4: // the request comes back
            pState->log.push_back("closed at " + std::to_string(loopRef.ModalDepth()));
            loopRef.Post(pState->uTarget, {5, 0});
            logRun("later dialog", loopRef.RunModal([pState] { return pState->bAnswered; }));
            break;
        case 5:
            pState->bAnswered = true;
            break;
        }
    };
    state.uTarget = loop.NewTargetId();
    loop.AddTarget(state.uTarget, target);
    Watchdog watchdog(10s);
    bool bPosted = false;
    // The run around them (depth 1), as a program's window made before any dialog sees it.
    EXPECT_TRUE(loop.RunModal([&] {
        if (!bPosted)
            loop.Post(state.uTarget, {1, 0});
        bPosted = true;
        return state.bAnswered && state.log.size() == 6;
    }));
    loop.RemoveTarget(state.uTarget);
    EXPECT_FALSE(watchdog.Fired());
    EXPECT_EQ(state.log,
              (std::vector<std::string>{"close at 3", "alert not answered at 2", "next question not answered at 2",
                                        "dialog not answered at 1", "closed at 1", "later dialog answered at 1"}));
    EXPECT_EQ(loop.ModalDepth(), 0);
}

// Which runs a window's close ends: the lowest run over the window or over a window it owns,
// with the runs inside it; the runs below go on and are answered. Windows as in the program:
// the main window, the editor inside it, and the editor's info panel, file dialog and combo
// box list. Each run is opened by an event delivered to a window (or to a receiver that is no
// window) and names the windows it is opened for.
namespace RunsOver
{
enum : uint64_t
{
    kMain = 0x200001,
    kEditor = 0x200002,
    kPanel = 0x200003,
    kDialog = 0x200004,
    kList = 0x200005,
    kNoWindow = 1, // stands for a receiver that is no window (NewTargetId)
};

struct Opened
{
    uint64_t uFrom;                // the target whose event opens the run
    std::vector<uint64_t> windows; // the windows the caller names
};

struct Case
{
    const char* pszName;
    std::vector<Opened> runs; // outermost first
    // For each window, the depth of the lowest run its close ends (0: none).
    std::vector<std::pair<uint64_t, int>> lowest;
    uint64_t uClosed; // the window closed while the innermost run waits
};

void PrintTo(const Case& test, std::ostream* pOut)
{
    *pOut << test.pszName;
}

class EventLoopRunsOver : public ::testing::TestWithParam<Case>
{
};

TEST_P(EventLoopRunsOver, AClosedWindowEndsTheRunsOverItOrItsOwnedWindowsAndTheRunsBelowGoOn)
{
    const Case& test = GetParam();
    EventLoop& loop = EventLoop::Instance();
    const std::pair<uint64_t, uint64_t> owners[] = {
        {kMain, 0}, {kEditor, kMain}, {kPanel, kEditor}, {kDialog, kEditor}, {kList, kEditor}};
    for (const auto& [uWindow, uOwner] : owners)
        Platform::WindowOwners::Note(uWindow, uOwner);
    struct State
    {
        const Case* pCase = nullptr;
        uint64_t uNoWindow = 0;
        std::vector<std::pair<uint64_t, int>> lowest;
        std::vector<std::string> answers;
        bool bAnswered = false;
    } state;
    state.pCase = &test;
    state.uNoWindow = loop.NewTargetId();
    const auto targetOf = [&](uint64_t uFrom) { return uFrom == kNoWindow ? state.uNoWindow : uFrom; };
    EventTarget target;
    target.pData = &state;
    // Kind k < the number of runs opens run k; the last kind answers.
    target.pfnPosted = [](void* p, const Platform::Message& message) {
        auto* pState = static_cast<State*>(p);
        auto& loopRef = EventLoop::Instance();
        const std::vector<Opened>& runs = pState->pCase->runs;
        const size_t uRun = message.uKind;
        if (uRun == runs.size())
        {
            pState->bAnswered = true;
            return;
        }
        const bool bInnermost = uRun + 1 == runs.size();
        if (!bInnermost)
        {
            const uint64_t uNext = runs[uRun + 1].uFrom;
            loopRef.Post(uNext == kNoWindow ? pState->uNoWindow : uNext, {uint32_t(uRun + 1), 0});
        }
        bool bAsked = false;
        const bool bAnswered = loopRef.RunModal(
            [&] {
                if (bInnermost && !bAsked)
                {
                    bAsked = true;
                    for (const auto& [uWindow, iDepth] : pState->pCase->lowest)
                        pState->lowest.emplace_back(uWindow, loopRef.LowestModalRunOver(uWindow));
                    // What a host window's close does.
                    if (const int iLowest = loopRef.LowestModalRunOver(pState->pCase->uClosed))
                        loopRef.EndModalRunsAbove(iLowest - 1);
                    loopRef.Post(pState->uNoWindow, {uint32_t(pState->pCase->runs.size()), 0});
                }
                return pState->bAnswered;
            },
            runs[uRun].windows);
        pState->answers.push_back("run " + std::to_string(uRun + 1) + (bAnswered ? " answered" : " not answered"));
    };
    std::vector<uint64_t> targets{state.uNoWindow};
    for (const auto& [uWindow, uOwner] : owners)
        targets.push_back(uWindow);
    for (uint64_t uTarget : targets)
        loop.AddTarget(uTarget, target);
    Watchdog watchdog(10s);
    bool bPosted = false;
    // The program's own loop around them: no dialog's.
    EXPECT_TRUE(loop.RunUntilDone([&] {
        if (!bPosted)
            loop.Post(targetOf(test.runs.front().uFrom), {0, 0});
        bPosted = true;
        return state.answers.size() == test.runs.size();
    }));
    for (uint64_t uTarget : targets)
        loop.RemoveTarget(uTarget);
    for (const auto& [uWindow, uOwner] : owners)
        Platform::WindowOwners::Forget(uWindow);
    EXPECT_FALSE(watchdog.Fired());
    EXPECT_EQ(state.lowest, test.lowest);
    // The runs from the lowest one ended by the close return first, not answered, innermost
    // first; the runs below it are answered.
    int iEnded = 0;
    for (const auto& [uWindow, iDepth] : test.lowest)
        if (uWindow == test.uClosed)
            iEnded = iDepth;
    std::vector<std::string> expected;
    for (size_t u = test.runs.size(); u >= 1; --u)
        expected.push_back("run " + std::to_string(u) +
                           (iEnded != 0 && int(u) >= iEnded ? " not answered" : " answered"));
    EXPECT_EQ(state.answers, expected);
    EXPECT_EQ(loop.ModalDepth(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    EventLoop, EventLoopRunsOver,
    ::testing::Values(
        // The editor's sample dialog: over its own window and the editor's; the info panel's
        // close leaves it.
        Case{"TheEditorsDialogAndThePanelClosed",
             {{kEditor, {kDialog, kEditor}}},
             {{kMain, 1}, {kEditor, 1}, {kDialog, 1}, {kPanel, 0}},
             kPanel},
        Case{"TheEditorsDialogAndTheMainWindowClosed",
             {{kEditor, {kDialog, kEditor}}},
             {{kMain, 1}, {kPanel, 0}},
             kMain},
        // A combo box's list of the panel: its close ends it, and so do the closes of the
        // windows that own the panel.
        Case{"ThePanelsListAndThePanelClosed",
             {{kPanel, {kList, kPanel}}},
             {{kPanel, 1}, {kList, 1}, {kEditor, 1}, {kMain, 1}, {kDialog, 0}},
             kPanel},
        // An alert asked from the panel's event for the editor runs over both.
        Case{"AnAlertForTheEditorFromThePanelsEvent", {{kPanel, {kEditor}}}, {{kPanel, 1}, {kMain, 1}}, kPanel},
        // A question no window asked (a receiver that is no window, without a parent): over
        // the main window alone.
        Case{
            "AQuestionOfNoWindowAndThePanelClosed", {{kNoWindow, {}}}, {{kMain, 1}, {kEditor, 0}, {kPanel, 0}}, kPanel},
        Case{"AQuestionOfNoWindowAndTheMainWindowClosed", {{kNoWindow, {}}}, {{kMain, 1}}, kMain},
        // An alert over the dialog: the dialog's close ends both.
        Case{"AnAlertOverTheDialogAndTheDialogClosed",
             {{kEditor, {kDialog, kEditor}}, {kDialog, {kDialog}}},
             {{kDialog, 1}, {kPanel, 0}, {kMain, 1}},
             kDialog},
        // The panel's list inside the editor's dialog: the panel's close ends the list alone.
        Case{"ThePanelsListInsideTheEditorsDialogAndThePanelClosed",
             {{kEditor, {kDialog, kEditor}}, {kPanel, {kList, kPanel}}},
             {{kPanel, 2}, {kList, 2}, {kDialog, 1}, {kMain, 1}},
             kPanel}),
    [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.pszName); });
} // namespace RunsOver

TEST(EventLoop, SigtermReachesTheTerminationHandlerOnTheLoopsThread)
{
    EventLoop& loop = EventLoop::Instance();
    SignalRecorder state;
    loop.SetTerminationHandler(&SignalRecorder::OnSignal, &state);
    // Aimed at the loop's thread: under ThreadSanitizer a signal to the process may wait on a
    // thread that sleeps in a wait of its own.
    const pthread_t loopThread = pthread_self();
    std::thread sender([loopThread] { pthread_kill(loopThread, SIGTERM); });
    Watchdog watchdog(10s);
    EXPECT_TRUE(loop.RunModal([&] { return state.iSignal.load() != 0; }));
    sender.join();
    loop.SetTerminationHandler(nullptr, nullptr);
    EXPECT_EQ(state.iSignal.load(), SIGTERM);
    EXPECT_EQ(state.thread, std::this_thread::get_id());
}

// A program that caught SIGINT and SIGTERM from its start keeps them caught to its end: once its
// termination function has been taken away (its application went), a signal finds the end under
// way. It neither kills the process with the default action nor quits a loop the end still runs.
TEST(EventLoop, ASigtermAfterTheProgramsHandlerWentIsLetGoAndTheEndGoesOn)
{
    EventLoop& loop = EventLoop::Instance();
    loop.CatchTerminationFromStart();
    SignalRecorder state;
    loop.SetTerminationHandler(&SignalRecorder::OnSignal, &state);
    loop.SetTerminationHandler(nullptr, nullptr); // the application's teardown
    pthread_kill(pthread_self(), SIGTERM);

    Recorder recorder;
    const uint64_t uTarget = loop.NewTargetId();
    loop.AddTarget(uTarget, recorder.Target());
    loop.Post(uTarget, {1, 0});
    {
        Watchdog watchdog(10s);
        EXPECT_TRUE(loop.RunModal([&] { return recorder.Count() == 1; })) << "the signal quit the loop";
    }
    EXPECT_EQ(state.iSignal.load(), 0);
    loop.RemoveTarget(uTarget);
}

TEST(EventLoop, AThrowingHandlerDoesNotEndTheLoop)
{
    EventLoop& loop = EventLoop::Instance();
    Recorder after;
    EventTarget thrower;
    thrower.pfnPosted = [](void*, const Platform::Message&) { throw std::runtime_error("handler failure"); };
    const uint64_t uThrower = loop.NewTargetId();
    const uint64_t uAfter = loop.NewTargetId();
    loop.AddTarget(uThrower, thrower);
    loop.AddTarget(uAfter, after.Target());
    loop.Post(uThrower, {0, 0});
    loop.Post(uAfter, {7, 7});
    Watchdog watchdog(10s);
    EXPECT_TRUE(loop.RunModal([&] { return after.Count() == 1; }));
    loop.RemoveTarget(uThrower);
    loop.RemoveTarget(uAfter);
}

// A timer that fails on every tick says so on standard error a few times with its count, not
// once a tick; another failure is said at once.
TEST(EventLoop, AHandlerThatThrowsOnEveryTickIsSaidAFewTimesWithItsCount)
{
    EventLoop& loop = EventLoop::Instance();
    std::atomic<int> ticks{0};
    testing::internal::CaptureStderr();
    const uint64_t uTimer = loop.AddTimer(
        1,
        [](void* p) {
            const int iTick = ++*static_cast<std::atomic<int>*>(p);
            if (iTick <= 100)
                throw std::runtime_error("short of memory");
            if (iTick == 101)
                throw std::logic_error("another failure");
        },
        &ticks, nullptr);
    {
        Watchdog watchdog(10s);
        EXPECT_TRUE(loop.RunModal([&] { return ticks.load() >= 101; }));
    }
    loop.RemoveTimer(uTimer);
    const std::string strErr = testing::internal::GetCapturedStderr();
    EXPECT_EQ(strErr, "Tamboro event loop: a timer handler threw: short of memory\n"
                      "Tamboro event loop: a timer handler threw: short of memory (the same 2 times)\n"
                      "Tamboro event loop: a timer handler threw: short of memory (the same 4 times)\n"
                      "Tamboro event loop: a timer handler threw: short of memory (the same 8 times)\n"
                      "Tamboro event loop: a timer handler threw: short of memory (the same 16 times)\n"
                      "Tamboro event loop: a timer handler threw: short of memory (the same 32 times)\n"
                      "Tamboro event loop: a timer handler threw: short of memory (the same 64 times)\n"
                      "Tamboro event loop: a timer handler threw: another failure\n");
}

TEST(EventLoop, AThreadThatRunsTheLoopTakesOverFromTheLoopsOwnThread)
{
    EventLoop& loop = EventLoop::Instance();
    Recorder recorder;
    const uint64_t uTarget = ServedByTheOwnThread(loop, recorder);
    ASSERT_EQ(recorder.Count(), 1u);
    const std::thread::id ownThread = recorder.LastThread();
    EXPECT_NE(ownThread, std::this_thread::get_id());

    {
        Watchdog watchdog(10s);
        bool bPosted = false;
        EXPECT_TRUE(loop.RunModal([&] {
            if (!bPosted) // by now this thread runs the loop
                loop.Post(uTarget, {2, 0});
            bPosted = true;
            return recorder.Count() == 2;
        }));
    }
    EXPECT_EQ(recorder.LastThread(), std::this_thread::get_id());
    EXPECT_FALSE(loop.IsLoopThread());

    // Afterwards the own thread serves the target again.
    loop.Post(uTarget, {3, 0});
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return recorder.Count() == 3; }));
    EXPECT_NE(recorder.LastThread(), std::this_thread::get_id());
    loop.RemoveTarget(uTarget);
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return !loop.HasOwnThread(); }));
}

TEST(EventLoop, DeclaringTheProgramsLoopStopsTheOwnThreadSoEventsAndSignalsWaitForTheProgramsRun)
{
    EventLoop& loop = EventLoop::Instance();
    Recorder recorder;
    const uint64_t uTarget = ServedByTheOwnThread(loop, recorder);
    ASSERT_EQ(recorder.Count(), 1u);

    // As the program does: the loop is declared its own after something started the thread.
    loop.DeclareProgramLoop(true);
    EXPECT_FALSE(loop.HasOwnThread());
    SignalRecorder state;
    loop.SetTerminationHandler(&SignalRecorder::OnSignal, &state);
    loop.Post(uTarget, {2, 0});
    pthread_kill(pthread_self(), SIGTERM);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(recorder.Count(), 1u) << "nothing is delivered before the program runs the loop";
    EXPECT_EQ(state.iSignal.load(), 0);

    {
        Watchdog watchdog(10s);
        EXPECT_TRUE(loop.RunModal([&] { return recorder.Count() == 2 && state.iSignal.load() != 0; }));
    }
    EXPECT_EQ(recorder.LastThread(), std::this_thread::get_id());
    EXPECT_EQ(state.thread, std::this_thread::get_id());

    loop.SetTerminationHandler(nullptr, nullptr);
    loop.DeclareProgramLoop(false);
    loop.RemoveTarget(uTarget);
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return !loop.HasOwnThread(); }));
}

// At the end of a process the loop's own thread is let go unjoined, as it may still wait for
// a lock nobody gives back. Whether it ends just then or later, nothing of it is left behind:
// once it has ended, LeakSanitizer finds nothing that the process still holds without a
// reference (a detached thread's task that only a static kept would be such a leak).
TEST(EventLoop, TheOwnThreadLetGoAtTheEndLeavesNoLeakWhenItEnds)
{
    EventLoop& loop = EventLoop::Instance();
    Recorder recorder;
    const uint64_t uTarget = ServedByTheOwnThread(loop, recorder);
    ASSERT_EQ(TestSupport::ThreadsNamed("Tamboro Events"), 1);
    loop.LetOwnThreadGo();
    // Nothing left to serve: the thread let go ends by itself.
    loop.RemoveTarget(uTarget);
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return TestSupport::ThreadsNamed("Tamboro Events") == 0; }));
    EXPECT_TRUE(TestSupport::NothingLeaked()) << "see the leak report above";
    // A new own thread serves the loop afterwards.
    Recorder later;
    loop.RemoveTarget(ServedByTheOwnThread(loop, later));
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return !loop.HasOwnThread(); }));
}

// A thread that holds a target's lock stops the loop's own thread (as the program's
// declaration does) while that thread waits for the lock to deliver an event: the stop returns
// and the event waits for the next run instead of being lost.
TEST(EventLoop, AThreadHoldingATargetsLockMayStopTheOwnThreadThatWaitsForIt)
{
    EventLoop& loop = EventLoop::Instance();
    // Shared with the stopper, which a broken loop leaves hanging for good.
    struct State
    {
        RecursiveMutex lock;
        Recorder recorder;
    };
    auto pState = std::make_shared<State>();
    const uint64_t uTarget = ServedByTheOwnThread(loop, pState->recorder, pState->lock.Get());
    auto stopped = std::make_shared<std::promise<void>>();
    std::thread stopper([&loop, pState, stopped, uTarget] {
        pthread_mutex_lock(pState->lock.Get());
        loop.Post(uTarget, {2, 0});
        std::this_thread::sleep_for(20ms); // the own thread now tries the lock again and again
        loop.DeclareProgramLoop(true);
        pthread_mutex_unlock(pState->lock.Get());
        stopped->set_value();
    });
    if (stopped->get_future().wait_for(10s) != std::future_status::ready)
    {
        stopper.detach();
        FAIL() << "stopping the own thread waited for the lock its caller holds";
    }
    stopper.join();
    EXPECT_FALSE(loop.HasOwnThread());
    EXPECT_EQ(pState->recorder.Count(), 1u);
    {
        Watchdog watchdog(10s);
        EXPECT_TRUE(loop.RunModal([&] { return pState->recorder.Count() == 2; })) << "the event was kept";
    }
    loop.DeclareProgramLoop(false);
    loop.RemoveTarget(uTarget);
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return !loop.HasOwnThread(); }));
}

// An owner swaps its timer's lock while holding the old one, lets the old one go and destroys
// it at once, over and over for a while as the timer ticks every millisecond. The loop's
// thread, trying the old lock for a due tick right then, never touches it afterwards
// (ThreadSanitizer reads this).
TEST(EventLoop, AnOwnerMayDestroyTheTimersOldLockOnceItSwappedItForANewOne)
{
    EventLoop& loop = EventLoop::Instance();
    std::atomic<int> iTicks{0};
    auto pOld = std::make_unique<RecursiveMutex>();
    pthread_mutex_lock(pOld->Get());
    const uint64_t uTimer = loop.AddTimer(
        1, [](void* p) { ++*static_cast<std::atomic<int>*>(p); }, &iTicks, pOld->Get());
    // The loop's thread finds the lock held and tries it again every millisecond; the swaps
    // fall at every point of its tries.
    const auto end = std::chrono::steady_clock::now() + 3s;
    while (std::chrono::steady_clock::now() < end)
    {
        auto pNext = std::make_unique<RecursiveMutex>();
        pthread_mutex_lock(pNext->Get());
        loop.SetTimerLock(uTimer, pNext->Get());
        pthread_mutex_unlock(pOld->Get());
        pOld = std::move(pNext);
    }
    pthread_mutex_unlock(pOld->Get());
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return iTicks.load() > 0; })) << "ticks under the last lock";
    loop.RemoveTimer(uTimer);
}
