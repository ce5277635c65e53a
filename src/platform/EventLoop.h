#pragma once

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/OwnLoopThread.h"
#include "platform/PlatformExport.h"

union _XEvent;
struct _XDisplay;

namespace Platform
{
// An event posted to a target.
struct Message
{
    uint32_t uKind = 0;
    uint64_t uValue = 0;
    // Whom the sender meant (the receiver checks that it is itself), or null.
    const void* pAddressee = nullptr;
};

// What the loop delivers to one target: a native window (its id is the X window id) or any
// other receiver of posted events (an id from NewTargetId). Both copies of the UI library
// in a process (the host's and the core's) register their windows here with functions of
// their own code, so each event reaches the copy that made the window.
struct EventTarget
{
    void* pData = nullptr;
    // An event of the X window whose id is the target's id; may be null.
    void (*pfnXEvent)(void* pData, const _XEvent& event) = nullptr;
    // An event posted to the target (Post); may be null.
    void (*pfnPosted)(void* pData, const Message& message) = nullptr;
    // When not null, held around every delivery: the owner's UI lock (a recursive mutex).
    pthread_mutex_t* pLock = nullptr;
};

// Called on every tick of a timer, with the timer's lock held.
using TimerFunction = void (*)(void* pData);
// Called when the process receives SIGINT or SIGTERM, on the loop's thread.
using TerminationFunction = void (*)(void* pData, int iSignal);
// Called once when the X server went away, on the loop's thread, outside any Xlib call.
using ConnectionLostFunction = void (*)(void* pData);

// The process's one event loop: our own poll() over the X connection (when one is open), a
// wake-up pipe and a signal pipe. It delivers X events to the target of their window,
// events posted from any thread (a queue under a mutex, announced through the wake-up
// pipe; never X client messages, which any client could forge), and timer ticks.
//
// Who runs it: a program of ours calls DeclareProgramLoop and then Run on its main thread.
// In a process that never does so (a foreign host that loads the core), the loop runs on a
// thread of its own, started when the first target or timer is added and ended when the
// last one goes; a thread that runs the loop itself meanwhile (a RunModal where no loop runs)
// takes over from it and gives the loop back when its run returns. OwnLoopThread.h holds the
// contract of those hand-overs. A Quit ends the runs inside the own thread's serving, not the
// serving.
//
// Every delivery and tick holds the lock its target or timer was given (the owner's UI
// lock) for its whole duration and is never started for a target or timer already removed;
// the loop's own mutex is never held while a handler runs. Lock order: an owner's lock
// before the loop's mutex, never the other way. The loop never blocks on an owner's lock:
// it tries it while the entry is registered (and kept registered for the try), and tries
// again shortly while someone else holds it, unless its run is asked to stop meanwhile (the
// event then waits for the next run, the tick stays due). So an owner may remove its target
// or timer while it holds that lock and destroy the lock once the removal returned, and a
// thread that holds it may stop the loop's own thread.
//
// Unless said otherwise, every method may be called from any thread but the audio thread.
class TAMBORO_PLATFORM_API EventLoop
{
public:
    static EventLoop& Instance();

    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;

    // --- Targets
    // A fresh id for a target without a window; never an X id.
    uint64_t NewTargetId();
    // Adds or replaces the target under the id.
    void AddTarget(uint64_t uId, const EventTarget& target);
    // After the return no delivery to the target is running or will start, except a
    // delivery of the calling thread that called this from inside (it goes on; later
    // ones do not happen). The caller holds the target's lock or no lock at all.
    void RemoveTarget(uint64_t uId);
    // Waits for a try of the old lock in flight; the old lock may be destroyed afterwards
    // once the caller could take it (no delivery holds it then).
    void SetTargetLock(uint64_t uId, pthread_mutex_t* pLock);
    bool HasTarget(uint64_t uId);

    // Files dragged from other programs: the XDND client messages (enter, position, leave,
    // drop) sent to window uWindow go to the target uDelegate instead while that target is
    // registered, and to uWindow's own target otherwise. A host program whose window shows
    // an editor made by another copy of the UI library hands that editor the drops over
    // its window this way: drag sources talk to the top-level window only. uDelegate 0
    // ends the delegation.
    void SetDropDelegate(uint64_t uWindow, uint64_t uDelegate);

    // Queues an event for the target and wakes the loop. Events reach their target in the
    // order they were posted; an event for a target removed meanwhile is dropped.
    void Post(uint64_t uTarget, const Message& message);

    // --- Timers
    // Installs a running timer: the first tick at once, then one every uIntervalMs (at
    // least 1). Ticks missed while the loop was busy are not made up. Returns its id.
    uint64_t AddTimer(uint32_t uIntervalMs, TimerFunction pfnTick, void* pData, pthread_mutex_t* pLock);
    // Like RemoveTarget: afterwards no tick of the timer runs or starts.
    void RemoveTimer(uint64_t uId);
    // Like SetTargetLock.
    void SetTimerLock(uint64_t uId, pthread_mutex_t* pLock);

    // --- Running
    // The calling program runs the loop itself (Run on its main thread); the loop then
    // never starts a thread of its own, and stops one already running (the caller holds no
    // owner's lock): from here on nothing is delivered until the program runs the loop.
    // False takes the declaration back (tests that play a foreign host after one that
    // played ours).
    void DeclareProgramLoop(bool bProgramRuns = true);
    // Runs the loop on the calling thread until Quit; answers 0. A loop running on the
    // loop's own thread is stopped first and the calling thread takes over.
    int Run();
    // Ends the running Run and every RunModal inside it.
    void Quit();
    // Runs the loop until fnDone answers true (asked before every delivery and tick) or
    // Quit is called; false in the second case. Nests: a modal dialog runs one inside a handler.
    // Never under a lock that forbids it (Modal::MayRunModalLoop): then false at once.
    // Called on the loop's thread (from a handler) or where no loop runs.
    // The run is over windows (native ids, see WindowOwners): those the caller names (the
    // window it was opened for, the dialog's own window) and the window whose event is being
    // delivered on this thread as it starts (the one whose handler opened it). A run over no
    // window of ours (a question a timer asks without a parent) is over every main window.
    bool RunModal(const std::function<bool()>& fnDone, const std::vector<uint64_t>& over = {});
    // Runs the loop until fnDone answers true (asked before every delivery and tick) or Quit
    // is called; false in the second case. For a caller that waits for a state of its own
    // rather than asking the user (a test that drives windows): not a dialog's nested loop,
    // so EndModalRunsAbove never ends it and dialogs run inside it as inside Run.
    bool RunUntilDone(const std::function<bool()>& fnDone);
    // Delivers the X server's Expose events that have come by now, each to its window's
    // target, and nothing else: input, other X events, posted events and timers stay for the
    // loop, in their order. With bSync it first waits for the server to have handled every
    // request made so far (a window destroyed or mapped: the areas that exposed are in). For
    // work that holds the loop's thread for long (a bounce) and must keep its windows drawn
    // without serving input or running a nested loop. A target whose lock another thread
    // holds now gets its events at the loop's next pass. Called on the loop's thread (from a
    // handler) or where no loop runs.
    void DeliverExposures(bool bSync);
    // How many RunModal calls run now, one inside the other (on the loop's thread).
    int ModalDepth() const;
    // The depth of the shallowest RunModal that runs over the window: one of its windows is
    // uWindow or belongs to it (WindowOwners::Owns), or it is over no window of ours and
    // uWindow is a main window (WindowOwners::IsTopOfChain). 0 when none is. A close of the
    // window ends that run and the runs inside it (EndModalRunsAbove(depth - 1)); the runs
    // below go on. On the loop's thread.
    int LowestModalRunOver(uint64_t uWindow) const;
    // Ends the RunModal calls that run deeper than iDepth as Quit ends them (each answers
    // false: not answered), and every RunModal that starts before they have all returned (a
    // question that follows a cancelled one); the runs at iDepth and the Run around them go
    // on. What a nested loop's caller does once it was cancelled may thus never wait on the
    // user, and a request that must not be served inside a nested loop (a window closed
    // under a dialog) can be posted now and is delivered only by the runs that go on.
    void EndModalRunsAbove(int iDepth);
    // Wakes the loop so that it looks at its state again (after changing what fnDone reads
    // from another thread, after X requests made on another thread).
    void Wake();
    // True on the thread that runs the loop now.
    bool IsLoopThread() const;
    // True while the loop runs on a thread of its own.
    bool HasOwnThread();

    // Catches SIGINT and SIGTERM while a function is set (null puts the previous actions
    // back, unless the program caught them from its start): the signal handler only writes
    // the signal's number into a pipe, and the loop calls the function. Without a function set
    // at that moment the loop quits.
    void SetTerminationHandler(TerminationFunction pfn, void* pData);

    // Called first by a program that runs the loop on its main thread, on that thread: SIGINT
    // and SIGTERM are caught from here on, to the process's end. A signal that comes before
    // the program's loop first runs waits for it in the pipe and is served as usual once it
    // runs: the program closes as it always does. A start-up that does not reach its loop
    // within kStartUpGraceSeconds of the signal is held up in a call that does not return (a
    // display that never answers): the process then ends there with status 0, as a normal
    // close ends it. Nothing the user made can be lost yet: no window of the program has
    // shown. Once the program's termination function is taken away (its application goes at
    // the end), the program is ending: a signal then finds the end under way and is let go,
    // so that the end runs to its close rather than the default action killing the process
    // halfway (status 143, the core not shut down).
    void CatchTerminationFromStart();
    static constexpr unsigned kStartUpGraceSeconds = 3;

    // Who hears that the X server went away (null: nobody; the loop goes on serving its
    // timers and posted events, and windows no longer show). The standalone program sets
    // one that ends it; a foreign host that loaded the core lives on.
    void SetConnectionLostHandler(ConnectionLostFunction pfn, void* pData);
    // Called by the X connection (from inside Xlib's I/O error handler: it only marks and
    // wakes) when the server went away. The loop stops watching the connection and calls
    // the handler from its next pass.
    void NoteXConnectionLost();

    // At the end of the process: lets the loop's own thread go unjoined (Task::LetGo), whether
    // it has ended or still runs (it serves on while it has something to serve); a need after
    // it ended starts a new one.
    void LetOwnThreadGo();

    // Called by the X connection when it opens or closes (null): the loop then watches
    // the connection's socket and delivers its events. Closing stops the loop's own thread
    // first (it starts again when it has something to serve); a program's loop must not be
    // running on another thread then.
    void SetXConnection(_XDisplay* pDisplay);

private:
    // Catches SIGINT and SIGTERM (once); called with m_mutex held.
    void InstallSignalHandlers();
    // The program's loop runs (or it gives the signals back): no start-up deadline any more.
    static void EndStartUp();

    using Clock = std::chrono::steady_clock;
    struct Target
    {
        EventTarget handler;
        int iBusy = 0;
        std::thread::id busyThread;
        // The loop is trying the owner's lock: the entry stays, so its lock does too.
        int iPinned = 0;
    };
    struct Timer
    {
        uint32_t uIntervalMs = 0;
        Clock::time_point due;
        TimerFunction pfnTick = nullptr;
        void* pData = nullptr;
        pthread_mutex_t* pLock = nullptr;
        int iBusy = 0;
        std::thread::id busyThread;
        int iPinned = 0;
    };
    struct Posted
    {
        uint64_t uTarget;
        Message message;
    };

    EventLoop();
    ~EventLoop();

    // One pass: waits (no longer than until the next timer is due), then delivers signals,
    // posted events, X events and due timers, asking fnStop before each delivery.
    void RunOnce(const std::function<bool()>& fnStop);
    // Runs until the stop condition holds. The calling thread becomes the loop's thread.
    bool RunUntil(const std::function<bool()>& fnDone);
    void DeliverPosted(const std::function<bool()>& fnStop);
    void DeliverX(const std::function<bool()>& fnStop);
    // The target of an X event: its window's, or that window's drop delegate for XDND
    // client messages.
    uint64_t TargetOfXEvent(const _XEvent& event);
    void RunDueTimers(const std::function<bool()>& fnStop);
    void DeliverSignals();
    // False when the run stopped before the target's lock came free (nothing delivered; the
    // caller keeps the event for the next run). An event for a target that is gone counts
    // as delivered.
    bool DeliverToTarget(uint64_t uId, const _XEvent* pEvent, const Posted* pPosted,
                         const std::function<bool()>& fnStop);
    void TickTimer(uint64_t uId, const std::function<bool()>& fnStop);
    // Erases the target or timer once no other thread delivers to it and the loop is not
    // trying its lock.
    template <class Entries>
    void RemoveWhenIdle(Entries& entries, uint64_t uId);
    // Sets the lock of a target or timer once no try of its old lock is in flight, so that
    // the caller may destroy the old lock when this returns (unless a delivery that holds
    // it still runs: the caller can take the old lock when none does).
    template <class Entries, class SetLock>
    void SetLockWhenUntried(Entries& entries, uint64_t uId, SetLock setLock);
    enum class OwnerLock
    {
        Held,   // guard holds the loop's mutex, the entry is there and still pinned, pLock
                // (its lock, maybe null) is held
        Gone,   // the entry is gone; nothing is held
        Stopped // the run was asked to stop while the lock was busy; nothing is held
    };
    // Takes the owner's lock of a registered target or timer without ever blocking on it:
    // the entry is pinned while the lock is tried, and between tries the pin is let go, so
    // that a remover that holds the lock can erase the entry and destroy the lock. Between
    // tries fnStop is asked: a thread that holds the lock may be stopping this run.
    template <class Entries, class LockOf>
    OwnerLock LockOwner(Entries& entries, uint64_t uId, LockOf lockOf, pthread_mutex_t*& pLock,
                        std::unique_lock<std::mutex>& guard, const std::function<bool()>& fnStop);
    // Undoes a successful LockOwner that delivers nothing: lets go of the owner's lock
    // first, then of the pin.
    template <class Entries>
    void ReleaseOwner(Entries& entries, uint64_t uId, pthread_mutex_t* pLock, std::unique_lock<std::mutex>& guard);
    // Starts the loop's own thread when nobody serves the loop.
    void EnsureServed();
    // The body of the loop's own thread (OwnLoopThread): serves until the thread decides to end.
    void ServeAsOwnThread();
    // Under m_mutex: a target, a timer or a posted event is there.
    bool HasWork() const;
    int TimeoutMs();

    mutable std::mutex m_mutex;
    std::condition_variable m_idle;       // a delivery or tick ended
    std::map<uint64_t, Target> m_targets; // by id
    std::map<uint64_t, Timer> m_timers;   // by id
    std::deque<Posted> m_posted;
    std::map<uint64_t, uint64_t> m_dropDelegates; // window -> delegate
    uint64_t m_uNextTargetId = uint64_t(1) << 40; // X ids use 29 bits
    uint64_t m_uNextTimerId = 1;

    std::atomic<bool> m_bQuit{false};
    std::atomic<int> m_iRunDepth{0};   // nested runs on the loop's thread
    std::atomic<int> m_iModalDepth{0}; // RunModal calls running now
    // RunModal calls deeper than this end (EndModalRunsAbove); kNoModalEnd when none does.
    static constexpr int kNoModalEnd = 1 << 30;
    std::atomic<int> m_iEndModalAbove{kNoModalEnd};
    // The windows each RunModal now running is over, outermost first.
    mutable std::mutex m_modalRunsMutex;
    std::vector<std::vector<uint64_t>> m_modalRuns;
    std::atomic<std::thread::id> m_loopThread{};

    // The loop's own thread: its start, end, stop, the callers' take-over and give-back, and
    // whether the program runs the loop.
    OwnLoopThread m_ownThread;

    std::atomic<_XDisplay*> m_pDisplay{nullptr};
    int m_wakePipe[2] = {-1, -1};

    // The X server went away: noted by the connection, answered once by the loop.
    std::atomic<bool> m_bXLost{false};
    std::atomic<bool> m_bXLossAnswered{false};
    ConnectionLostFunction m_pfnConnectionLost = nullptr; // under m_mutex
    void* m_pConnectionLostData = nullptr;
    void DeliverConnectionLost();

    TerminationFunction m_pfnTerminate = nullptr; // under m_mutex
    void* m_pTerminateData = nullptr;
    bool m_bSignalsInstalled = false;
    // CatchTerminationFromStart: the signals stay caught to the end.
    bool m_bCaughtToTheEnd = false;
    // The program's termination function was taken away: a signal is let go.
    bool m_bProgramEnding = false;
};
} // namespace Platform
