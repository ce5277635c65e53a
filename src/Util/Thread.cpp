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
    if (m_iState.load() == kFinished)
    {
        // The body has returned; the join only collects the system thread.
        if (m_bHasThread)
            pthread_join(m_hThread, nullptr);
        m_bHasThread = false;
        m_iState.store(kIdle);
    }
}

void Thread::JoinRun()
{
    if (m_bHasThread)
        pthread_join(m_hThread, nullptr);
    m_bHasThread = false;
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

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_JOINABLE);
    const int iResult = pthread_create(&m_hThread, &attr, &Thread::EntryRoutine, this);
    pthread_attr_destroy(&attr);

    if (iResult != 0)
    {
        m_bHasThread = false;
        m_iState.store(kIdle);
        return;
    }
    m_bHasThread = true;
}

void* Thread::EntryRoutine(void* pArg)
{
    auto* pThread = static_cast<Thread*>(pArg);
    if (pThread == nullptr)
        return nullptr;
    // The system keeps at most 15 bytes of a thread's name (shown by debuggers and top).
    char acName[16] = {};
    std::strncpy(acName, pThread->m_strName.GetCString(), sizeof(acName) - 1);
    pthread_setname_np(pthread_self(), acName);
    pThread->ApplyPriority();
    pThread->m_iState.store(kRunning);
    pThread->Run();
    pThread->m_iState.store(kFinished);
    return nullptr;
}

void Thread::ApplyPriority() const
{
    const int iOffset = NiceOffset(m_iPriority);
    if (iOffset == 0)
        return;
    // Relative to the process's normal priority, the nice value of its main thread.
    errno = 0;
    const int iProcessNice = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
    if (iProcessNice == -1 && errno != 0)
        return;
    const int iNice = std::min(iProcessNice + iOffset, 19);
    // Lowering the own priority needs no privilege; a refusal leaves the default.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), iNice);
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
