#include "Util/Thread.h"

#include "Util/GetTimeMs.h"
#include "Util/ScopedLock.h"

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace Util
{
namespace
{
// Nice steps below the process's normal priority for the priorities 0, 1 and 2; 0 for
// every other priority, which keeps the inherited scheduling.
int NiceOffset(int32_t iPriority)
{
    switch (iPriority)
    {
    case 0:
        return 3;
    case 1:
        return 2;
    case 2:
        return 1;
    default:
        return 0;
    }
}
} // namespace

Thread::Thread(const String& strName, int32_t iPriority, bool bFlag)
    // The thread keeps its own copy of the text: the caller's handle may live on another thread.
    : m_strName(strName.GetCString())
    , m_iPriority(iPriority)
    , m_bFlag(bFlag)
    , m_pLock(std::make_unique<CriticalSection>(String("%1 critical section").Arg(m_strName)))
{
}

Thread::~Thread()
{
    {
        ScopedLock lock(*m_pLock);
        Refresh();
        if (m_iState.load() != kIdle)
            JoinRun();
    }
    m_pLock.reset();
}

void Thread::Refresh()
{
    // A finished body has returned; the join only collects the system thread.
    if (m_iState.load() == kFinished)
        JoinRun();
}

void Thread::JoinRun()
{
    if (m_pRun)
        m_pRun->Join();
    m_pRun.reset();
    m_iState.store(kIdle);
}

void Thread::Start()
{
    ScopedLock lock(*m_pLock);
    Refresh();
    if (m_iState.load() != kIdle)
        JoinRun();

    // Started before the new thread exists, so that its own updates come after.
    m_iState.store(kStarted);
    // Run must not let an exception escape: one that does ends the program on the run's own
    // thread, as an uncaught exception does.
    m_pRun = std::make_unique<Platform::Task>(
        m_strName.GetCString(),
        [this]() noexcept {
            m_iState.store(kRunning);
            Run();
            m_iState.store(kFinished);
        },
        NiceOffset(m_iPriority));
    // The system refused a new thread: the object stays idle and the body does not run.
    if (!m_pRun->HasThread())
    {
        m_pRun.reset();
        m_iState.store(kIdle);
    }
}

bool Thread::Wait(const checked_uint& uTimeoutMs)
{
    ScopedLock lock(*m_pLock);
    Refresh();
    if (m_iState.load() == kIdle)
        return true;

    if (!uTimeoutMs.bValid)
    {
        JoinRun();
        return true;
    }

    // Elapsed time in modular 32-bit arithmetic survives the wrap of the clock.
    const uint32_t uStart = GetTimeMs();
    for (;;)
    {
        Refresh();
        if (m_iState.load() == kIdle)
            return true;
        if (GetTimeMs() - uStart >= uTimeoutMs.uValue)
            return false;
        Sleep(10);
    }
}

void Thread::Join()
{
    ScopedLock lock(*m_pLock);
    Refresh();
    if (m_iState.load() != kIdle)
        JoinRun();
}

bool Thread::IsRunning()
{
    ScopedLock lock(*m_pLock);
    Refresh();
    const int32_t iState = m_iState.load();
    return iState == kStarted || iState == kRunning;
}

pthread_t Thread::GetCurrentThreadId()
{
    return pthread_self();
}

void Thread::Sleep(uint32_t uMs)
{
    if (uMs == 0)
        return;
    timespec remaining{static_cast<time_t>(uMs / 1000), static_cast<long>(uMs % 1000) * 1000000L};
    while (nanosleep(&remaining, &remaining) == -1 && errno == EINTR)
    {
    }
}

void Thread::Yield()
{
    sched_yield();
}

checked_uint Thread::GetCurrentPriority(bool /*bDepressed*/)
{
    int iPolicy = 0;
    sched_param param{};
    if (pthread_getschedparam(pthread_self(), &iPolicy, &param) != 0)
        return checked_uint();

    switch (iPolicy)
    {
    case SCHED_OTHER:
    case SCHED_BATCH:
    case SCHED_IDLE:
    {
        errno = 0;
        const int iNice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
        if (iNice == -1 && errno != 0)
            return checked_uint();
        return checked_uint(static_cast<uint32_t>(31 - iNice));
    }
    case SCHED_FIFO:
    case SCHED_RR:
        return checked_uint(static_cast<uint32_t>(param.sched_priority));
    default:
        return checked_uint();
    }
}

bool Thread::RequestRealTimeScheduling(int iPriority)
{
    sched_param param{};
    param.sched_priority =
        std::clamp(iPriority, sched_get_priority_min(SCHED_FIFO), sched_get_priority_max(SCHED_FIFO));
    return pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
}
} // namespace Util
