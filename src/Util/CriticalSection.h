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
    explicit CriticalSection(const String& strName);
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

    // The system mutex itself, so that a condition variable can wait on it.
    pthread_mutex_t* GetNativeHandle() { return &m_mutex; }

    const String& GetName() const { return m_strName; }

private:
    String m_strName;
    pthread_mutex_t m_mutex;
};
} // namespace Util
