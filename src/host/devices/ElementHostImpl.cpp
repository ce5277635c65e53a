/*
 * Answers whether rendering is going on from two atomics, so asking never waits for the processing
 * lock. Both ways of locking set the flag and the stamp through MarkLocked once the lock is held;
 * unlocking drops the flag alone, and the stamp then keeps the answer true until its window has
 * run out.
 */
#include "host/devices/ElementHostImpl.h"

namespace Travik
{
ElementHostImpl::ElementHostImpl(Clock clock)
    : m_clock(clock != nullptr ? clock : Util::GetTimeMs)
    , m_lock("ElementHostImpl")
{
}

bool ElementHostImpl::IsProcessing()
{
    if (m_bLocked.load(std::memory_order_acquire))
        return true;
    const uint32_t uStamp = m_uLockStamp.load(std::memory_order_acquire);
    if (uStamp == 0)
        return false;
    // The unsigned difference measures the time since the lock across the clock's wrap.
    return m_clock() - uStamp < kProcessingWindowMs;
}

void ElementHostImpl::MarkLocked()
{
    m_bLocked.store(true, std::memory_order_release);
    // A reading of 0 would read as "never locked".
    const uint32_t uNow = m_clock();
    m_uLockStamp.store(uNow != 0 ? uNow : 1, std::memory_order_release);
}

void ElementHostImpl::LockProcessing()
{
    m_lock.Lock();
    MarkLocked();
}

bool ElementHostImpl::TryLockProcessing()
{
    if (!m_lock.TryLock())
        return false;
    MarkLocked();
    return true;
}

void ElementHostImpl::UnlockProcessing()
{
    m_lock.Unlock();
    m_bLocked.store(false, std::memory_order_release);
}

void ElementHostImpl::ClearProcessingState()
{
    m_bLocked.store(false, std::memory_order_release);
    // With the flag alone cleared, the stamp could still answer true for up to 2500 ms.
    m_uLockStamp.store(0, std::memory_order_release);
}
} // namespace Travik
