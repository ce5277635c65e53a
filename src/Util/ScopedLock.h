#pragma once

#include "Util/CriticalSection.h"

namespace Util
{
// Holds a critical section for the life of a scope.
class ScopedLock
{
public:
    explicit ScopedLock(CriticalSection& lock) : m_lock(lock) { m_lock.Lock(); }
    ~ScopedLock() { m_lock.Unlock(); }

    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    CriticalSection& m_lock;
};
} // namespace Util
