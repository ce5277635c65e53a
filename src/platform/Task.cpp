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
    m_bFinished.store(true, std::memory_order_release);
}

void Task::LetGo()
{
    if (m_thread.joinable())
        m_thread.detach();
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
} // namespace Platform
