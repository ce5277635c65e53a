// Platform::Task (Task.h): a thread of its own per task, the wait with a deadline, and the
// let-go task that frees itself when its body returns.
#include "platform/Task.h"

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

namespace Platform
{
namespace
{
// The calling thread a number of steps below the process's normal priority (the nice value of
// its main thread). Lowering one's own priority needs no privilege; a refusal keeps the default.
void LowerPriority(int iSteps)
{
    errno = 0;
    const int iProcessNice = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
    if (iProcessNice == -1 && errno != 0)
        return;
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), std::min(iProcessNice + iSteps, 19));
}
} // namespace

Task::Task(const std::string& strName, std::function<void()> fnBody, int iNiceSteps) : m_fnBody(std::move(fnBody))
{
    try
    {
        m_thread = std::thread([this, strName, iNiceSteps] {
            m_ownId.store(std::this_thread::get_id(), std::memory_order_release);
            pthread_setname_np(pthread_self(), strName.substr(0, 15).c_str());
            if (iNiceSteps > 0)
                LowerPriority(iNiceSteps);
            RunBody();
            EndThread();
        });
    }
    catch (const std::system_error&) // no thread: the body waits for Join
    {
    }
}

Task::~Task()
{
    if (m_thread.joinable())
        m_thread.join();
}

void Task::RunBody() noexcept
{
    try
    {
        m_fnBody();
    }
    catch (...)
    {
        m_failure = std::current_exception();
    }
    m_fnBody = nullptr; // what the body holds goes on its own thread
    {
        std::lock_guard<std::mutex> guard(m_finishLock);
        m_bFinished.store(true, std::memory_order_release);
    }
    m_finished.notify_all();
}

void Task::EndThread() noexcept
{
    if (m_iEnds.fetch_add(1, std::memory_order_acq_rel) == 1)
        Free(this);
}

void Task::Free(Task* pTask) noexcept
{
    std::function<void()> fnThen = std::move(pTask->m_fnThen);
    delete pTask;
    if (fnThen)
        fnThen();
}

void Task::LetGo(std::unique_ptr<Task> pTask, std::function<void()> fnThen)
{
    if (pTask && pTask->m_thread.joinable())
    {
        Task* pLetGo = pTask.release();
        pLetGo->m_fnThen = std::move(fnThen);
        pLetGo->m_thread.detach();
        if (pLetGo->m_iEnds.fetch_add(1, std::memory_order_acq_rel) == 1)
            Free(pLetGo);
        return;
    }
    pTask.reset(); // joined already, or never had a thread
    if (fnThen)
        fnThen();
}

bool Task::RunWithDeadline(const std::string& strName, std::function<void()> fnBody, std::chrono::milliseconds limit)
{
    auto pTask = std::make_unique<Task>(strName, std::move(fnBody));
    if (pTask->HasThread() && !pTask->WaitFor(limit))
    {
        LetGo(std::move(pTask));
        return false;
    }
    pTask->Join();
    return true;
}

void Task::Join()
{
    if (m_bJoined)
        return;
    m_bJoined = true;
    if (m_thread.joinable())
        m_thread.join();
    else
        RunBody();
    if (m_failure)
        std::rethrow_exception(std::exchange(m_failure, nullptr));
}

bool Task::WaitFor(std::chrono::milliseconds limit)
{
    if (!m_thread.joinable())
        return IsFinished();
    std::unique_lock<std::mutex> lock(m_finishLock);
    return m_finished.wait_for(lock, limit, [this] { return m_bFinished.load(std::memory_order_relaxed); });
}
} // namespace Platform
