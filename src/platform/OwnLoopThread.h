#pragma once

// Platform::OwnLoopThread: the life of the event loop's own thread, the thread that serves the
// loop in a process where nobody runs it (a host that is not ours and loads the core).
//
// The contract. "The loop's mutex" guards the loop's targets, timers and posted events; "the
// control lock" is this class's own and serialises starting and stopping.
//
// - Serving. IsServing is true from the moment Ensure decides to start a thread until that
//   thread decides to end. It is written under the loop's mutex, by Ensure (true) and by the
//   thread's decision (false) only. While it is true nobody starts another thread: one own
//   thread at a time serves the loop.
// - Start (Ensure). Starts a thread when none serves, neither the program nor a caller runs the
//   loop, and the loop has something to serve, all asked in the one hold of the loop's mutex
//   that sets the flag. It first joins the thread before, which has decided to end and touches
//   nothing of the loop any more: that join never waits for the loop or for an owner's lock.
// - Decided end (EndsHere). The thread decides to end under the loop's mutex, when it was asked
//   to stop, the program declared its own loop or nothing is left to serve; in that same hold
//   the loop takes back what the thread held of it (who runs the loop, the depth of its runs).
//   The decision is the thread's last word: neither the thread nor this class writes the flag
//   for it afterwards. (A late "not serving", written after an Ensure saw the decision and
//   started the next thread, would hide that thread: the Ensure after it would take the running
//   thread for an ended one and join it while it serves, and its caller would never return.)
// - Stop. Asks the serving thread to end (it sees StopAsked at its next look, also while it
//   waits for an owner's lock, so a stopper may hold one), wakes the loop and joins the thread.
//   From then until the control lock is free again no own thread runs and none starts:
//   fnWhileStopped runs in that time (the X connection is dropped there).
// - Take-over and give-back. A thread that runs the loop itself (a caller's Run or RunModal)
//   takes over: TakeOver counts its run, so that Ensure starts nothing from then on, and stops
//   the own thread. GiveBack ends the count once the caller has given back everything it held
//   of the loop, and starts the own thread again when there is something to serve.
// - The own thread never waits for the control lock: its own calls of Ensure, Stop and LetGo
//   return at once (Stop still runs fnWhileStopped; what it changed is seen at the thread's next
//   decision). A thread that holds the control lock waits only for an own thread that has
//   ended or was asked to stop, never with the loop's mutex held.
// - The end of the process (LetGo). The thread is let go unjoined: it goes on while it has
//   something to serve and ends at its decision as ever; a need after that starts a new one. A
//   Stop of a thread let go asks it to end and does not wait for it (at the end of the process
//   it may wait for a lock nobody gives back).

#include "platform/PlatformExport.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace Platform
{
class Task;

class TAMBORO_PLATFORM_API OwnLoopThread
{
public:
    // What the thread serves, given by the loop.
    struct Loop
    {
        std::mutex& mutex;               // the loop's mutex
        std::function<bool()> fnHasWork; // under the loop's mutex: a target, timer or event is there
        std::function<void()> fnWake;    // wakes the thread that runs the loop
        std::function<void()> fnServe;   // on the own thread: serves until EndsHere answered true
    };

    explicit OwnLoopThread(Loop loop);
    ~OwnLoopThread();
    OwnLoopThread(const OwnLoopThread&) = delete;
    OwnLoopThread& operator=(const OwnLoopThread&) = delete;

    // --- Any thread but the audio thread (the own thread's calls return at once)
    void Ensure();
    void Stop(const std::function<void()>& fnWhileStopped = nullptr);
    // The program runs the loop itself from now on (the own thread stops), or no longer does.
    void SetProgramRuns(bool bProgramRuns);
    // A thread other than the own thread begins a run of the loop; GiveBack once that run has
    // ended and given back what it held of the loop. Each TakeOver has its GiveBack. Not on the
    // own thread (its runs inside a handler are its own).
    void TakeOver();
    void GiveBack();
    // At the end of the process.
    void LetGo();
    bool IsServing();

    // --- The own thread
    // True on an own thread, from its start to its end. Known from the thread itself, not from
    // a thread id, which the system gives again to a thread started later.
    static bool OnOwnThread();
    // True once the thread was asked to stop; false on any other thread.
    static bool StopAsked();
    // Asked by the thread under the loop's mutex (the guard proves the hold) after each pass:
    // true when it ends now. Then fnGiveBack has run in this hold, and the thread touches
    // nothing of the loop afterwards.
    bool EndsHere(const std::lock_guard<std::mutex>& loopHeld, const std::function<void()>& fnGiveBack);

    // For tests: called on the own thread after its decision to end, just before the thread
    // ends (null: nothing). A test holds the thread there to play out every order of its end
    // and the next start.
    using EndSeam = void (*)();
    static void SetEndSeamForTests(EndSeam pfnSeam);

    // One thread's life: what it was asked (defined in the source).
    struct Life;

private:
    void Body(Life& life) noexcept;

    Loop m_loop;
    std::mutex m_control;
    std::unique_ptr<Task> m_pTask; // under m_control: the last thread started, unless let go
    std::shared_ptr<Life> m_pLife; // under m_control: the last thread's, let go or not
    // Under the loop's mutex.
    bool m_bServing = false;
    bool m_bProgramRuns = false;
    int m_iCallerRuns = 0;
};
} // namespace Platform
