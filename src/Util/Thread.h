#pragma once

#include "Util/CriticalSection.h"
#include "Util/String.h"
#include "platform/Task.h"

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <memory>

namespace Util
{
// A named system thread whose body is Run, supplied by a subclass. A thread object can be
// started again after each run; each run is a task of its own (Platform::Task, docs/threads.md).
//
// The owner-side operations (Start, Wait, Join, IsRunning, the destructor) may be called
// from any thread except the thread's own body; they are serialised by the thread's own
// lock "%1 critical section" and Wait holds it for its whole duration. Run must not call
// them on its own object.
//
// A subclass stops its Run by its own means (a quit flag) in its own destructor: its part
// of the object is gone before the base destructor's join, which is only the last
// safeguard.
class Thread
{
public:
    // iPriority 0, 1 and 2 run the thread at three fixed levels below the process's
    // normal priority (2 the highest of them, one step below normal); every other value
    // keeps the scheduling the thread inherits. No real-time scheduling is asked for.
    // bFlag is stored and not acted on.
    Thread(const String& strName, int32_t iPriority, bool bFlag);
    virtual ~Thread();

    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts a new run of Run on a new system thread. A run that is still going is first
    // waited for. When the system refuses a new thread the object stays idle.
    void Start();

    // Waits for the current run to end: true when the thread is not (or no longer)
    // started or running, false when the time-out (milliseconds; invalid: no limit)
    // elapsed first. A time-out of 0 answers at once. Polls every 10 ms.
    bool Wait(const checked_uint& uTimeoutMs);

    // Waits without time-out for a run that is started or running; otherwise nothing.
    void Join();

    // True while a run is started or running.
    bool IsRunning();

    const String& GetName() const { return m_strName; }
    int32_t GetPriority() const { return m_iPriority; }

    // Class operations, for the calling thread; any thread.
    static pthread_t GetCurrentThreadId();
    static void Sleep(uint32_t uMs);
    static void Yield();

    // The calling thread's scheduling priority: for time-sharing threads 31 minus the nice
    // value (31 at the normal priority, higher is more urgent), for first-in-first-out and
    // round-robin threads their real-time priority. bDepressed is accepted for its
    // callers; threads here are never depressed. Invalid when the query fails.
    static checked_uint GetCurrentPriority(bool bDepressed);

    // Asks first-in-first-out real-time scheduling for the calling thread (the audio
    // device thread); false when the system refuses it, and the thread then carries on
    // with the scheduling it had.
    static bool RequestRealTimeScheduling(int iPriority);

protected:
    // The thread's body. It must not let an exception escape.
    virtual void Run() = 0;

private:
    enum State : int32_t
    {
        kIdle = 0,
        kStarted = 1,
        kRunning = 2,
        kFinished = 3,
    };

    // Under the lock: a finished run is joined (its system thread released) and the
    // object becomes idle.
    void Refresh();
    // Under the lock: blocks until the current run has ended, then idle.
    void JoinRun();

    String m_strName;
    int32_t m_iPriority;
    bool m_bFlag;
    std::unique_ptr<CriticalSection> m_pLock;
    // Written by the running thread (running, finished) and read by the owner.
    std::atomic<int32_t> m_iState{kIdle};
    // The current or last run until it is joined: each run is a task of its own.
    std::unique_ptr<Platform::Task> m_pRun;
};
} // namespace Util
