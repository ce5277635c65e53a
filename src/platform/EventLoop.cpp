// The platform's event loop (EventLoop.h): its targets, posted events, timers and X input, and
// the thread that serves them where no host runs the loop.
#include "platform/EventLoop.h"

#include "platform/X11Connection.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>
#include <vector>

#include "platform/ModalState.h"
#include "platform/WindowOwners.h"

namespace Platform
{
namespace
{
// The signal handler reaches the loop through this pipe alone (write is async-signal-safe).
int s_signalPipe[2] = {-1, -1};
struct sigaction s_oldInt;
struct sigaction s_oldTerm;

// The targets whose deliveries run on this thread now, innermost last; 0 for a timer's tick.
// A nested loop started inside a delivery runs over the window it was delivered to.
thread_local std::vector<uint64_t> t_deliveries;

struct Delivering
{
    explicit Delivering(uint64_t uTarget) { t_deliveries.push_back(uTarget); }
    ~Delivering() { t_deliveries.pop_back(); }
    Delivering(const Delivering&) = delete;
    Delivering& operator=(const Delivering&) = delete;
};

// True from CatchTerminationFromStart until the program's loop first runs.
std::atomic<bool> s_bStarting{false};
static_assert(std::atomic<bool>::is_always_lock_free, "read in a signal handler");

// The deadline of a start-up that was asked to end: still starting, it never will.
void OnStartUpDeadline(int)
{
    if (s_bStarting.load())
        _exit(0);
}

void OnSignal(int iSignal)
{
    const int iSavedErrno = errno;
    const unsigned char c = static_cast<unsigned char>(iSignal);
    [[maybe_unused]] ssize_t n = write(s_signalPipe[1], &c, 1);
    if (s_bStarting.load())
    {
        // Both are async-signal-safe; the first signal sets the deadline, later ones keep it.
        struct sigaction deadline = {};
        deadline.sa_handler = OnStartUpDeadline;
        sigemptyset(&deadline.sa_mask);
        sigaction(SIGALRM, &deadline, nullptr);
        const unsigned uLeft = alarm(0);
        alarm(uLeft != 0 ? uLeft : EventLoop::kStartUpGraceSeconds);
    }
    errno = iSavedErrno;
}

void MakePipe(int fds[2])
{
    if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0)
    {
        std::perror("Tamboro event loop: pipe");
        fds[0] = fds[1] = -1;
    }
}

void DrainPipe(int fd)
{
    unsigned char buf[64];
    while (read(fd, buf, sizeof buf) > 0)
    {
    }
}

// Says on standard error that a handler threw. A handler that fails on every tick (short of
// memory, say) would fill the log: the same failure again, with no other between, is said
// only at its 2nd, 4th, 8th... time, with its count. Allocates nothing, since the failure may be for memory.
// The loop runs on its own thread or on whichever thread runs it now: one record for all.
void ReportThrow(const char* pszWhat, const char* pszReason)
{
    static std::mutex s_lock;
    static char s_szLast[256] = {};
    static uint64_t s_uRepeats = 0;
    char szLine[256];
    std::snprintf(szLine, sizeof szLine, "a %s handler threw%s%s", pszWhat, pszReason ? ": " : "",
                  pszReason ? pszReason : "");
    std::lock_guard<std::mutex> guard(s_lock);
    if (std::strcmp(szLine, s_szLast) != 0)
    {
        std::memcpy(s_szLast, szLine, sizeof szLine);
        s_uRepeats = 1;
        std::fprintf(stderr, "Tamboro event loop: %s\n", szLine);
        return;
    }
    ++s_uRepeats;
    if ((s_uRepeats & (s_uRepeats - 1)) == 0)
        std::fprintf(stderr, "Tamboro event loop: %s (the same %llu times)\n", szLine,
                     static_cast<unsigned long long>(s_uRepeats));
}

// A handler that throws must not end the loop (nor the thread it runs on).
template <class Fn>
void CallGuarded(const char* pszWhat, Fn&& fn)
{
    try
    {
        fn();
    }
    catch (const std::exception& e)
    {
        ReportThrow(pszWhat, e.what());
    }
    catch (...)
    {
        ReportThrow(pszWhat, nullptr);
    }
}

constexpr int kMaxWaitMs = 100;         // see TimeoutMs
constexpr int kMaxXEventsPerPass = 256; // timers and posted events are not starved
} // namespace

EventLoop& EventLoop::Instance()
{
    // Never destroyed: its thread may still wait for an owner's lock when the process ends.
    static EventLoop* s_pLoop = new EventLoop;
    return *s_pLoop;
}

namespace
{
// At the end of the process the loop's own thread is let go (it may wait for a lock nobody
// gives back now).
struct CollectAtExit
{
    ~CollectAtExit() { EventLoop::Instance().LetOwnThreadGo(); }
} s_collectAtExit;
} // namespace

void EventLoop::LetOwnThreadGo()
{
    m_ownThread.LetGo();
}

EventLoop::EventLoop()
    : m_ownThread({m_mutex, [this] { return HasWork(); }, [this] { Wake(); }, [this] { ServeAsOwnThread(); }})
{
    MakePipe(m_wakePipe);
    MakePipe(s_signalPipe);
}

EventLoop::~EventLoop() = default;

// ---------------------------------------------------------------- targets

template <class Entries>
void EventLoop::RemoveWhenIdle(Entries& entries, uint64_t uId)
{
    std::unique_lock<std::mutex> guard(m_mutex);
    const std::thread::id me = std::this_thread::get_id();
    for (;;)
    {
        auto it = entries.find(uId);
        if (it == entries.end())
            return;
        // A delivery on the calling thread (the caller is inside it) goes on; one on
        // another thread is waited for, and so is a try of the entry's lock (which never
        // blocks, so the wait is short even when the caller holds that lock).
        if ((it->second.iBusy == 0 || it->second.busyThread == me) && it->second.iPinned == 0)
        {
            entries.erase(it);
            guard.unlock();
            Wake(); // the loop's own thread may have nothing left to serve
            return;
        }
        m_idle.wait(guard);
    }
}

template <class Entries, class LockOf>
EventLoop::OwnerLock EventLoop::LockOwner(Entries& entries, uint64_t uId, LockOf lockOf, pthread_mutex_t*& pLock,
                                          std::unique_lock<std::mutex>& guard, const std::function<bool()>& fnStop)
{
    for (;;)
    {
        guard.lock();
        auto it = entries.find(uId);
        if (it == entries.end())
        {
            guard.unlock();
            return OwnerLock::Gone;
        }
        pLock = lockOf(it->second);
        if (!pLock)
            return OwnerLock::Held;
        ++it->second.iPinned;
        guard.unlock();
        const bool bTaken = pthread_mutex_trylock(pLock) == 0;
        guard.lock();
        it = entries.find(uId); // pinned: still there
        if (bTaken && lockOf(it->second) == pLock)
            return OwnerLock::Held;
        if (bTaken)
        {
            // The owner changed its lock meanwhile: the old one goes back before the pin.
            guard.unlock();
            pthread_mutex_unlock(pLock);
            guard.lock();
            it = entries.find(uId);
        }
        --it->second.iPinned;
        m_idle.notify_all();
        if (bTaken)
        {
            guard.unlock();
            continue; // the new lock is tried at once
        }
        // Someone holds the lock; a remover among them may now go on. Try again shortly,
        // unless the run was asked to stop: the holder may be the one that waits for it.
        m_idle.wait_for(guard, std::chrono::milliseconds(1));
        guard.unlock();
        if (fnStop())
            return OwnerLock::Stopped;
    }
}

template <class Entries>
void EventLoop::ReleaseOwner(Entries& entries, uint64_t uId, pthread_mutex_t* pLock,
                             std::unique_lock<std::mutex>& guard)
{
    guard.unlock();
    if (!pLock)
        return;
    pthread_mutex_unlock(pLock);
    guard.lock();
    --entries.find(uId)->second.iPinned;
    m_idle.notify_all();
    guard.unlock();
}

uint64_t EventLoop::NewTargetId()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_uNextTargetId++;
}

void EventLoop::AddTarget(uint64_t uId, const EventTarget& target)
{
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_targets[uId].handler = target;
    }
    EnsureServed();
}

void EventLoop::RemoveTarget(uint64_t uId)
{
    RemoveWhenIdle(m_targets, uId);
}

template <class Entries, class SetLock>
void EventLoop::SetLockWhenUntried(Entries& entries, uint64_t uId, SetLock setLock)
{
    std::unique_lock<std::mutex> guard(m_mutex);
    for (;;)
    {
        auto it = entries.find(uId);
        if (it == entries.end())
            return;
        // A pin lasts one try of the lock, which never blocks: the wait is short.
        if (it->second.iPinned == 0)
        {
            setLock(it->second);
            return;
        }
        m_idle.wait(guard);
    }
}

void EventLoop::SetTargetLock(uint64_t uId, pthread_mutex_t* pLock)
{
    SetLockWhenUntried(m_targets, uId, [pLock](Target& target) { target.handler.pLock = pLock; });
}

bool EventLoop::HasTarget(uint64_t uId)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_targets.count(uId) != 0;
}

void EventLoop::Post(uint64_t uTarget, const Message& message)
{
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_posted.push_back({uTarget, message});
    }
    Wake();
}

// ---------------------------------------------------------------- timers

uint64_t EventLoop::AddTimer(uint32_t uIntervalMs, TimerFunction pfnTick, void* pData, pthread_mutex_t* pLock)
{
    uint64_t uId = 0;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        uId = m_uNextTimerId++;
        Timer& timer = m_timers[uId];
        timer.uIntervalMs = uIntervalMs ? uIntervalMs : 1;
        timer.due = Clock::now();
        timer.pfnTick = pfnTick;
        timer.pData = pData;
        timer.pLock = pLock;
    }
    Wake();
    EnsureServed();
    return uId;
}

void EventLoop::RemoveTimer(uint64_t uId)
{
    RemoveWhenIdle(m_timers, uId);
}

void EventLoop::SetTimerLock(uint64_t uId, pthread_mutex_t* pLock)
{
    SetLockWhenUntried(m_timers, uId, [pLock](Timer& timer) { timer.pLock = pLock; });
}

// ---------------------------------------------------------------- running

void EventLoop::DeclareProgramLoop(bool bProgramRuns)
{
    // A thread of the loop's own, started before the declaration (a core instance made
    // before the program's application), would go on delivering events, timers and signals
    // beside the program's thread until Run: a SIGTERM answered there closes the windows
    // while the program still builds them, and the quit it asks for never reaches the
    // program's Run. It is stopped; what it leaves waits for Run.
    m_ownThread.SetProgramRuns(bProgramRuns);
}

int EventLoop::Run()
{
    RunUntil(nullptr);
    return 0;
}

void EventLoop::Quit()
{
    m_bQuit = true;
    Wake();
}

bool EventLoop::RunModal(const std::function<bool()>& fnDone, const std::vector<uint64_t>& over)
{
    if (!Modal::MayRunModalLoop())
        return false;
    std::vector<uint64_t> windows = over;
    if (!t_deliveries.empty() && t_deliveries.back() != 0)
        windows.push_back(t_deliveries.back());
    {
        std::lock_guard<std::mutex> guard(m_modalRunsMutex);
        m_modalRuns.push_back(std::move(windows));
    }
    const int iDepth = ++m_iModalDepth;
    struct Leave
    {
        EventLoop& loop;
        ~Leave()
        {
            {
                std::lock_guard<std::mutex> guard(loop.m_modalRunsMutex);
                loop.m_modalRuns.pop_back();
            }
            // Once every run that was to end has returned, later runs run again.
            if (--loop.m_iModalDepth <= loop.m_iEndModalAbove.load())
                loop.m_iEndModalAbove = kNoModalEnd;
        }
    } leave{*this};
    bool bEnded = false;
    const bool bDone = RunUntil([&] {
        if (fnDone && fnDone())
            return true;
        bEnded = iDepth > m_iEndModalAbove.load();
        return bEnded;
    });
    return bDone && !bEnded;
}

bool EventLoop::RunUntilDone(const std::function<bool()>& fnDone)
{
    return RunUntil(fnDone);
}

void EventLoop::DeliverExposures(bool bSync)
{
    Display* pDisplay = m_pDisplay.load();
    if (!pDisplay || m_bXLost.load())
        return;
    if (bSync)
        XSync(pDisplay, False);
    // An owner's lock that is busy is tried once: its holder may be waiting for the lock that
    // the caller holds. Those events go back to the queue's head afterwards, in their order.
    std::vector<XEvent> held;
    XEvent event;
    for (int i = 0; i < kMaxXEventsPerPass && XCheckTypedEvent(pDisplay, Expose, &event); ++i)
        if (!DeliverToTarget(event.xany.window, &event, nullptr, [] { return true; }))
            held.push_back(event);
    for (auto it = held.rbegin(); it != held.rend(); ++it)
        XPutBackEvent(pDisplay, &*it);
}

int EventLoop::ModalDepth() const
{
    return m_iModalDepth.load();
}

int EventLoop::LowestModalRunOver(uint64_t uWindow) const
{
    std::lock_guard<std::mutex> guard(m_modalRunsMutex);
    for (size_t i = 0; i < m_modalRuns.size(); ++i)
    {
        bool bOverOurs = false;
        for (uint64_t uOver : m_modalRuns[i])
        {
            if (WindowOwners::Owns(uWindow, uOver))
                return int(i) + 1;
            bOverOurs = bOverOurs || WindowOwners::IsKnown(uOver);
        }
        // Its opener may stand on anything that a main window's close takes down.
        if (!bOverOurs && WindowOwners::IsTopOfChain(uWindow))
            return int(i) + 1;
    }
    return 0;
}

void EventLoop::EndModalRunsAbove(int iDepth)
{
    int iNow = m_iEndModalAbove.load();
    while (iDepth < iNow && !m_iEndModalAbove.compare_exchange_weak(iNow, iDepth))
    {
    }
    Wake();
}

void EventLoop::Wake()
{
    if (m_wakePipe[1] >= 0)
    {
        const unsigned char c = 0;
        [[maybe_unused]] ssize_t n = write(m_wakePipe[1], &c, 1); // a full pipe wakes as well
    }
}

bool EventLoop::IsLoopThread() const
{
    return m_loopThread.load() == std::this_thread::get_id();
}

bool EventLoop::HasOwnThread()
{
    return m_ownThread.IsServing();
}

bool EventLoop::RunUntil(const std::function<bool()>& fnDone)
{
    // One thread runs the loop at a time: a thread that starts running it takes over from
    // the loop's own thread (a run inside a handler of the own thread is the own thread's).
    const bool bCaller = !OwnLoopThread::OnOwnThread();
    if (bCaller)
    {
        // The program runs its loop: a termination signal is served here from now on.
        EndStartUp();
        m_ownThread.TakeOver();
    }
    const std::thread::id previous = m_loopThread.exchange(std::this_thread::get_id());
    ++m_iRunDepth;
    bool bDone = false;
    const auto fnStop = [&] {
        if (!bDone && fnDone && fnDone())
            bDone = true;
        return bDone || m_bQuit.load();
    };
    while (!fnStop())
        RunOnce(fnStop);
    m_loopThread = previous;
    // The outermost run consumes the quit request, so that a later Run runs again.
    if (--m_iRunDepth == 0)
        m_bQuit = false;
    // Once the caller holds nothing of the loop any more, what is left to serve goes back to
    // the loop's own thread (unless the program or an outer run of the caller runs it).
    if (bCaller)
        m_ownThread.GiveBack();
    return bDone;
}

bool EventLoop::HasWork() const
{
    return !m_targets.empty() || !m_timers.empty() || !m_posted.empty();
}

int EventLoop::TimeoutMs()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (!m_posted.empty())
        return 0;
    // Another thread's X calls may read our events off the socket while we sleep; a
    // bounded wait lets the loop find them even when that thread did not wake it.
    int iTimeout = m_pDisplay.load() ? kMaxWaitMs : 1000;
    const Clock::time_point now = Clock::now();
    for (const auto& [uId, timer] : m_timers)
    {
        if (timer.iBusy)
            continue;
        if (timer.due <= now)
            return 0;
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(timer.due - now).count();
        if (ms < iTimeout)
            iTimeout = static_cast<int>(ms);
    }
    return iTimeout;
}

void EventLoop::RunOnce(const std::function<bool()>& fnStop)
{
    Display* pDisplay = m_pDisplay.load();
    pollfd fds[3];
    nfds_t uCount = 0;
    fds[uCount++] = {m_wakePipe[0], POLLIN, 0};
    fds[uCount++] = {s_signalPipe[0], POLLIN, 0};
    int iTimeout = TimeoutMs();
    if (pDisplay)
    {
        XFlush(pDisplay);
        if (XEventsQueued(pDisplay, QueuedAlready) > 0)
            iTimeout = 0;
        fds[uCount++] = {ConnectionNumber(pDisplay), POLLIN, 0};
    }
    const int iReady = poll(fds, uCount, iTimeout);
    if (iReady > 0 && (fds[0].revents & POLLIN))
        DrainPipe(m_wakePipe[0]);
    if (iReady > 0 && (fds[1].revents & POLLIN))
        DeliverSignals();
    if (pDisplay && iReady > 0 && (fds[2].revents & (POLLHUP | POLLERR | POLLNVAL)))
    {
        // The server went away; Xlib notices when it reads (its I/O error handler, ours,
        // then reports the loss). Noted here as well, should the read find data first.
        XEventsQueued(pDisplay, QueuedAfterReading);
        NoteXConnectionLost();
    }
    if (m_bXLost.load())
    {
        // Stop watching the dead socket so that the loop does not spin on it.
        m_pDisplay.compare_exchange_strong(pDisplay, nullptr);
        pDisplay = nullptr;
        DeliverConnectionLost();
    }
    if (!fnStop())
        DeliverPosted(fnStop);
    if (pDisplay && !fnStop())
        DeliverX(fnStop);
    if (!fnStop())
        RunDueTimers(fnStop);
}

void EventLoop::DeliverSignals()
{
    unsigned char buf[16];
    ssize_t n = 0;
    while ((n = read(s_signalPipe[0], buf, sizeof buf)) > 0)
    {
        for (ssize_t i = 0; i < n; ++i)
        {
            TerminationFunction pfn = nullptr;
            void* pData = nullptr;
            bool bEnding = false;
            {
                std::lock_guard<std::mutex> guard(m_mutex);
                pfn = m_pfnTerminate;
                pData = m_pTerminateData;
                bEnding = m_bProgramEnding;
            }
            // The program's end is under way: a loop its end still runs goes on to its close.
            if (bEnding)
                continue;
            if (pfn)
                CallGuarded("termination", [&] { pfn(pData, buf[i]); });
            else
                Quit();
        }
    }
}

void EventLoop::DeliverPosted(const std::function<bool()>& fnStop)
{
    size_t uCount = 0;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        uCount = m_posted.size();
    }
    // Only what was queued before this pass: events posted by the handlers wait for the next.
    for (size_t i = 0; i < uCount && !fnStop(); ++i)
    {
        Posted posted{};
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            if (m_posted.empty())
                return;
            posted = m_posted.front();
            m_posted.pop_front();
        }
        if (!DeliverToTarget(posted.uTarget, nullptr, &posted, fnStop))
        {
            // The run stops before the owner's lock came free: the event waits, first in line.
            std::lock_guard<std::mutex> guard(m_mutex);
            m_posted.push_front(posted);
            return;
        }
    }
}

void EventLoop::DeliverX(const std::function<bool()>& fnStop)
{
    for (int i = 0; i < kMaxXEventsPerPass && !fnStop(); ++i)
    {
        Display* pDisplay = m_pDisplay.load();
        if (!pDisplay || XPending(pDisplay) <= 0)
            return;
        XEvent event;
        XNextEvent(pDisplay, &event);
        if (event.type == MappingNotify)
        {
            XRefreshKeyboardMapping(&event.xmapping);
            continue;
        }
        if (!DeliverToTarget(TargetOfXEvent(event), &event, nullptr, fnStop))
        {
            XPutBackEvent(pDisplay, &event); // for the next run, as the posted events
            return;
        }
    }
}

void EventLoop::SetDropDelegate(uint64_t uWindow, uint64_t uDelegate)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (uDelegate == 0)
        m_dropDelegates.erase(uWindow);
    else
        m_dropDelegates[uWindow] = uDelegate;
}

uint64_t EventLoop::TargetOfXEvent(const XEvent& event)
{
    const uint64_t uWindow = event.xany.window;
    if (event.type != ClientMessage)
        return uWindow;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        if (m_dropDelegates.empty())
            return uWindow;
    }
    const unsigned long type = event.xclient.message_type;
    if (type != X11::GetAtom("XdndEnter") && type != X11::GetAtom("XdndPosition") &&
        type != X11::GetAtom("XdndLeave") && type != X11::GetAtom("XdndDrop"))
        return uWindow;
    std::lock_guard<std::mutex> guard(m_mutex);
    auto it = m_dropDelegates.find(uWindow);
    if (it == m_dropDelegates.end() || m_targets.find(it->second) == m_targets.end())
        return uWindow;
    return it->second;
}

bool EventLoop::DeliverToTarget(uint64_t uId, const XEvent* pEvent, const Posted* pPosted,
                                const std::function<bool()>& fnStop)
{
    pthread_mutex_t* pLock = nullptr;
    std::unique_lock<std::mutex> guard(m_mutex, std::defer_lock);
    const OwnerLock result = LockOwner(
        m_targets, uId, [](const Target& target) { return target.handler.pLock; }, pLock, guard, fnStop);
    if (result != OwnerLock::Held)
        return result == OwnerLock::Gone;
    Target& target = m_targets.find(uId)->second;
    const EventTarget handler = target.handler;
    ++target.iBusy;
    target.busyThread = std::this_thread::get_id();
    if (pLock)
    {
        --target.iPinned; // the delivery keeps the entry from now on
        m_idle.notify_all();
    }
    guard.unlock();

    {
        const Delivering delivering(uId);
        if (pEvent && handler.pfnXEvent)
            CallGuarded("window", [&] { handler.pfnXEvent(handler.pData, *pEvent); });
        else if (pPosted && handler.pfnPosted)
            CallGuarded("posted-event", [&] { handler.pfnPosted(handler.pData, pPosted->message); });
    }

    // The owner's lock is let go before the delivery counts as over: whoever waits to
    // remove the target may destroy that lock as soon as it is idle.
    if (pLock)
        pthread_mutex_unlock(pLock);
    guard.lock();
    auto it = m_targets.find(uId);
    if (it != m_targets.end())
        --it->second.iBusy;
    m_idle.notify_all();
    return true;
}

void EventLoop::RunDueTimers(const std::function<bool()>& fnStop)
{
    std::vector<uint64_t> due;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        const Clock::time_point now = Clock::now();
        for (const auto& [uId, timer] : m_timers)
            if (timer.iBusy == 0 && timer.due <= now) // a tick never runs inside itself
                due.push_back(uId);
    }
    for (uint64_t uId : due)
    {
        if (fnStop())
            return;
        TickTimer(uId, fnStop);
    }
}

void EventLoop::TickTimer(uint64_t uId, const std::function<bool()>& fnStop)
{
    pthread_mutex_t* pLock = nullptr;
    std::unique_lock<std::mutex> guard(m_mutex, std::defer_lock);
    // A tick given up for a stop stays due.
    if (LockOwner(
            m_timers, uId, [](const Timer& timer) { return timer.pLock; }, pLock, guard, fnStop) != OwnerLock::Held)
        return;
    Timer& timer = m_timers.find(uId)->second;
    const Clock::time_point now = Clock::now();
    if (timer.iBusy || timer.due > now)
    {
        ReleaseOwner(m_timers, uId, pLock, guard);
        return;
    }
    // The next tick is scheduled before this one runs, so that a nested loop inside the
    // tick does not see it due again.
    const auto interval = std::chrono::milliseconds(timer.uIntervalMs);
    timer.due += interval;
    if (timer.due <= now)
        timer.due = now + interval;
    ++timer.iBusy;
    timer.busyThread = std::this_thread::get_id();
    if (pLock)
    {
        --timer.iPinned; // the tick keeps the entry from now on
        m_idle.notify_all();
    }
    const TimerFunction pfnTick = timer.pfnTick;
    void* const pData = timer.pData;
    guard.unlock();

    {
        const Delivering delivering(0);
        CallGuarded("timer", [&] { pfnTick(pData); });
    }

    // The owner's lock is let go before the tick counts as over: whoever waits to remove
    // the timer may destroy that lock as soon as it is idle.
    if (pLock)
        pthread_mutex_unlock(pLock);
    guard.lock();
    auto it = m_timers.find(uId);
    if (it != m_timers.end())
        --it->second.iBusy;
    m_idle.notify_all();
}

// ---------------------------------------------------------------- the own thread

void EventLoop::EnsureServed()
{
    // The thread that runs the loop serves it.
    if (!IsLoopThread())
        m_ownThread.Ensure();
}

void EventLoop::ServeAsOwnThread()
{
    // Started only while nobody else runs the loop (OwnLoopThread::Ensure): it is this thread's.
    m_loopThread = std::this_thread::get_id();
    ++m_iRunDepth;
    const std::function<bool()> fnStop = [this] { return OwnLoopThread::StopAsked() || m_bQuit.load(); };
    for (;;)
    {
        RunOnce(fnStop);
        std::lock_guard<std::mutex> guard(m_mutex);
        // A quit ended the runs inside this one (a dialog's), which have returned by now; it
        // does not end the serving of the loop.
        m_bQuit = false;
        // The loop is given back in the hold of m_mutex that decides the end: the next own
        // thread or a caller's run finds it whole.
        if (m_ownThread.EndsHere(guard, [this] {
                m_loopThread = std::thread::id();
                --m_iRunDepth;
            }))
            return;
    }
}

// ---------------------------------------------------------------- signals and X

void EventLoop::SetTerminationHandler(TerminationFunction pfn, void* pData)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_pfnTerminate = pfn;
    m_pTerminateData = pData;
    m_bProgramEnding = !pfn && m_bCaughtToTheEnd;
    if (pfn)
        InstallSignalHandlers();
    else if (m_bCaughtToTheEnd)
        EndStartUp();
    else if (m_bSignalsInstalled)
    {
        EndStartUp();
        sigaction(SIGINT, &s_oldInt, nullptr);
        sigaction(SIGTERM, &s_oldTerm, nullptr);
        m_bSignalsInstalled = false;
    }
}

void EventLoop::CatchTerminationFromStart()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_bCaughtToTheEnd = true;
    s_bStarting = true;
    InstallSignalHandlers();
}

void EventLoop::InstallSignalHandlers()
{
    if (m_bSignalsInstalled || s_signalPipe[1] < 0)
        return;
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, &s_oldInt);
    sigaction(SIGTERM, &action, &s_oldTerm);
    m_bSignalsInstalled = true;
}

void EventLoop::EndStartUp()
{
    // The deadline is taken back only where one may have been set.
    if (s_bStarting.exchange(false))
        alarm(0);
}

void EventLoop::SetConnectionLostHandler(ConnectionLostFunction pfn, void* pData)
{
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_pfnConnectionLost = pfn;
        m_pConnectionLostData = pData;
    }
    Wake(); // a loss noted before anyone listened is answered now
}

void EventLoop::NoteXConnectionLost()
{
    m_bXLost = true;
    Wake();
}

void EventLoop::DeliverConnectionLost()
{
    ConnectionLostFunction pfn = nullptr;
    void* pData = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        if (!m_pfnConnectionLost || m_bXLossAnswered.load())
            return;
        m_bXLossAnswered = true;
        pfn = m_pfnConnectionLost;
        pData = m_pConnectionLostData;
    }
    CallGuarded("connection-lost", [&] { pfn(pData); });
}

void EventLoop::SetXConnection(_XDisplay* pDisplay)
{
    if (pDisplay)
    {
        // A fresh connection: a loss of the one before is history.
        m_bXLost = false;
        m_bXLossAnswered = false;
        m_pDisplay = pDisplay;
        Wake();
        return;
    }
    // Before a connection closes, the loop's own thread must be out of its X pass, and none
    // may start again before the loop has forgotten the connection.
    m_ownThread.Stop([this] { m_pDisplay = nullptr; });
    Wake();
    EnsureServed();
}
} // namespace Platform
