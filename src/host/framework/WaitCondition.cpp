/*
 * Wraps a pthread condition whose timed waits run on the monotonic clock, so setting the system
 * time does not stretch or cut them. The caller holds the lock around Wait and tests its own
 * condition again afterwards, since a true result can also be a spurious wake-up.
 */
#include "host/framework/WaitCondition.h"

#include "Util/CriticalSection.h"

namespace Util
{
WaitCondition::WaitCondition(const String& strName) : m_strName(strName)
{
    pthread_condattr_t attributes;
    pthread_condattr_init(&attributes);
    pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
    pthread_cond_init(&m_condition, &attributes);
    pthread_condattr_destroy(&attributes);
}

WaitCondition::~WaitCondition()
{
    pthread_cond_destroy(&m_condition);
}

void WaitCondition::Signal()
{
    pthread_cond_signal(&m_condition);
}

void WaitCondition::Broadcast()
{
    pthread_cond_broadcast(&m_condition);
}

timespec WaitCondition::DeadlineAfter(int64_t iSeconds, int64_t iNanoseconds, uint32_t uMs)
{
    constexpr int64_t kNanosecondsPerSecond = 1000000000;
    // The carry keeps tv_nsec below one second, as pthreads requires: 10 s + 900000000 ns plus
    // 1250 ms gives 1150000000 ns here, hence 12 s and 150000000 ns.
    const int64_t iNanos = iNanoseconds + int64_t(uMs % 1000) * 1000000;
    timespec deadline{};
    deadline.tv_sec = time_t(iSeconds + int64_t(uMs / 1000) + iNanos / kNanosecondsPerSecond);
    deadline.tv_nsec = long(iNanos % kNanosecondsPerSecond);
    return deadline;
}

bool WaitCondition::Wait(CriticalSection* pLock, const checked_uint& uTimeoutMs)
{
    if (pLock == nullptr || pLock->GetNativeHandle() == nullptr)
        return true;
    if (!uTimeoutMs.IsValid())
        return pthread_cond_wait(&m_condition, pLock->GetNativeHandle()) == 0;

    timespec now{};
    // This must be the clock set in the constructor, because the deadline is absolute.
    clock_gettime(CLOCK_MONOTONIC, &now);
    const timespec deadline = DeadlineAfter(now.tv_sec, now.tv_nsec, uTimeoutMs.Value());
    return pthread_cond_timedwait(&m_condition, pLock->GetNativeHandle(), &deadline) == 0;
}
} // namespace Util
