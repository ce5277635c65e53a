#pragma once

#include "Util/String.h"

#include <pthread.h>

namespace Util
{
// A named recursive lock: the thread that holds it may take it again, and each Lock needs
// its own Unlock. Named after its owner ("%1 Processing CritSec"); the name only
// identifies the lock. It must be unlocked when it is destroyed.
class CriticalSection
{
public:
    // Whether a nested loop (a question, a menu) may run on a thread that holds the lock.
    // A processing lock forbids it: the audio thread waits for that lock, and the loop's
    // timers wait for the audio thread.
    enum class Modal
    {
        Allowed,
        Forbidden,
    };

    explicit CriticalSection(const String& strName, Modal eModal = Modal::Allowed);
    ~CriticalSection();

    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    // Blocks until the calling thread holds the lock. Never on the audio thread when the
    // lock may be contended; use TryLock there.
    void Lock();

    // Releases one level of the calling thread's hold.
    void Unlock();

    // Takes the lock only when that is possible without blocking; true when it was taken
    // (also when the caller already held it). Any thread, the audio thread included.
    bool TryLock();

    // The system mutex itself, so that a condition variable can wait on it (not for a lock
    // that forbids nested loops: a wait would let go of it behind its bookkeeping).
    pthread_mutex_t* GetNativeHandle() { return &m_mutex; }

    const String& GetName() const { return m_strName; }

private:
    String m_strName;
    bool m_bForbidsModal = false;
    pthread_mutex_t m_mutex;
};
} // namespace Util
