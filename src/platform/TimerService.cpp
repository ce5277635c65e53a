#include "platform/TimerService.h"

#include "platform/Task.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace Platform::TimerService
{
namespace
{
using Clock = std::chrono::steady_clock;

struct Timer
{
    TimerID id;
    std::chrono::milliseconds interval;
    Callback pfnCallback;
    void* pContext;
    Clock::time_point due;
};

// The one service of the process. Its thread exists while timers do: the first
// registration starts it, and it ends by itself once the list is empty.
class Service
{
public:
    ~Service()
    {
        std::unique_lock lock(m_mutex);
        m_bShutdown = true;
        m_wake.notify_all();
        std::unique_ptr<Task> pThread = std::move(m_pThread);
        lock.unlock();
        pThread.reset();
    }

    TimerID Register(uint32_t uIntervalMs, Callback pfnCallback, void* pContext)
    {
        const auto interval = std::chrono::milliseconds(std::max<uint32_t>(uIntervalMs, 1));
        std::unique_lock lock(m_mutex);
        const TimerID id = m_nextId++;
        m_timers.push_back(Timer{id, interval, pfnCallback, pContext, Clock::now() + interval});
        if (!m_bThreadAlive)
        {
            // A thread that ended with the last timer has released the lock for good and
            // only has to be collected.
            m_pThread.reset();
            m_pThread = std::make_unique<Task>("Timer service", [this]() noexcept { Run(); });
            // Without a thread no timer ticks: the loop must not run on a caller.
            if (!m_pThread->HasThread())
            {
                m_pThread.reset();
                m_timers.pop_back();
                throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
            }
            m_bThreadAlive = true;
        }
        m_wake.notify_all();
        return id;
    }

    void Unregister(TimerID id)
    {
        std::unique_lock lock(m_mutex);
        m_timers.erase(std::remove_if(m_timers.begin(), m_timers.end(), [id](const Timer& t) { return t.id == id; }),
                       m_timers.end());
        m_wake.notify_all();
        if (std::this_thread::get_id() == m_threadId)
            return; // from a callback: the thread carries on (or ends) once it returns
        m_changed.wait(lock, [&] { return m_runningId != id; });
        if (!m_timers.empty())
            return;
        // The last timer: the thread ends now, unless a new registration came meanwhile.
        m_changed.wait(lock, [&] { return !m_bThreadAlive || !m_timers.empty(); });
        if (m_bThreadAlive || !m_pThread)
            return;
        std::unique_ptr<Task> pThread = std::move(m_pThread);
        lock.unlock();
        pThread.reset();
    }

    bool IsThreadRunning()
    {
        std::lock_guard lock(m_mutex);
        return m_bThreadAlive;
    }

private:
    void Run()
    {
        std::unique_lock lock(m_mutex);
        m_threadId = std::this_thread::get_id();
        for (;;)
        {
            if (m_timers.empty() || m_bShutdown)
                break;
            auto next = std::min_element(m_timers.begin(), m_timers.end(),
                                         [](const Timer& a, const Timer& b) { return a.due < b.due; });
            const Clock::time_point now = Clock::now();
            if (next->due > now)
            {
                // A copy: the list may change (and move) while the wait has the lock released.
                const Clock::time_point due = next->due;
                m_wake.wait_until(lock, due);
                continue;
            }
            // A late tick is not caught up: the next one comes a whole interval later.
            next->due += next->interval;
            if (next->due <= now)
                next->due = now + next->interval;
            const Timer timer = *next;
            m_runningId = timer.id;
            lock.unlock();
            timer.pfnCallback(timer.pContext);
            lock.lock();
            m_runningId = 0;
            m_changed.notify_all();
        }
        m_threadId = std::thread::id();
        m_bThreadAlive = false;
        m_changed.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;    // the thread: a timer came or went, or shut down
    std::condition_variable m_changed; // Unregister: a tick ended, or the thread did
    std::vector<Timer> m_timers;
    TimerID m_nextId = 1;
    TimerID m_runningId = 0;
    std::unique_ptr<Task> m_pThread;
    std::thread::id m_threadId;
    bool m_bThreadAlive = false;
    bool m_bShutdown = false;
};

Service& TheService()
{
    static Service service;
    return service;
}
} // namespace

TimerID Register(uint32_t uIntervalMs, Callback pfnCallback, void* pContext)
{
    return TheService().Register(uIntervalMs, pfnCallback, pContext);
}

void Unregister(TimerID id)
{
    TheService().Unregister(id);
}

bool IsThreadRunning()
{
    return TheService().IsThreadRunning();
}
} // namespace Platform::TimerService
