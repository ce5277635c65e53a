#pragma once

#include <thread>

namespace TestSupport
{
// Whether another thread can take the lock right now: tries it once from a thread of its own
// (and gives it back when taken). Works with any lock that has TryLock and Unlock.
template <class Lock>
bool TryLockFromAnotherThread(Lock& lock)
{
    bool bTaken = false;
    std::thread other([&] {
        bTaken = lock.TryLock();
        if (bTaken)
            lock.Unlock();
    });
    other.join();
    return bTaken;
}
} // namespace TestSupport
