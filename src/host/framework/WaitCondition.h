#pragma once

#include "Util/String.h"
#include "Util/checked_uint.h"

#include <pthread.h>
#include <time.h>

#include <cstdint>

namespace Util
{
class CriticalSection;

// A named condition variable. A thread that holds a CriticalSection (locked once) waits on
// it until another thread signals or broadcasts it, or until a time-out. The condition has
// no memory: a broadcast with no waiter is lost, so users change their predicate under the
// same lock before they broadcast, and the waiter tests the predicate under it, in a loop.
//
// Time-outs run on the monotonic clock, so a change of the wall-clock time neither
// shortens nor stretches a wait.
//
// Any thread may signal or broadcast; created before and destroyed after the threads that
// wait on it (no thread may be waiting at destruction). Neither copied nor assigned.
class WaitCondition
{
public:
    explicit WaitCondition(const String& strName);
    ~WaitCondition();
    WaitCondition(const WaitCondition&) = delete;
    WaitCondition& operator=(const WaitCondition&) = delete;

    // Wakes at most one waiting thread.
    void Signal();
    // Wakes every waiting thread.
    void Broadcast();

    // Waits for a signal or broadcast: true when woken, false on a time-out or an error.
    // The caller holds pLock once; the wait releases it and takes it again before it
    // returns. An invalid time-out waits without limit. A null lock answers true at once.
    bool Wait(CriticalSection* pLock, const checked_uint& uTimeoutMs);

    // The deadline uMs milliseconds after the clock reading {iSeconds, iNanoseconds}.
    static timespec DeadlineAfter(int64_t iSeconds, int64_t iNanoseconds, uint32_t uMs);

    const String& GetName() const { return m_strName; }

private:
    String m_strName;
    pthread_cond_t m_condition;
};
} // namespace Util
