// Platform::OwnLoopThread (OwnLoopThread.h): starting, ending, stopping and letting go the
// event loop's own thread, and handing the loop to a caller and back.
#include "platform/OwnLoopThread.h"

#include <cstdio>
#include <exception>
#include <utility>

#include "platform/Task.h"

namespace Platform
{
// One thread's life: what it was asked.
struct OwnLoopThread::Life
{
    std::atomic<bool> bStop{false};
};

namespace
{
// The life of the own thread that runs on this thread; null on every other thread.
thread_local OwnLoopThread::Life* t_pLife = nullptr;
std::atomic<OwnLoopThread::EndSeam> s_endSeam{nullptr};
} // namespace

OwnLoopThread::OwnLoopThread(Loop loop) : m_loop(std::move(loop)) {}

OwnLoopThread::~OwnLoopThread() = default;

bool OwnLoopThread::OnOwnThread()
{
    return t_pLife != nullptr;
}

bool OwnLoopThread::StopAsked()
{
    return t_pLife != nullptr && t_pLife->bStop.load();
}

void OwnLoopThread::SetEndSeamForTests(EndSeam pfnSeam)
{
    s_endSeam.store(pfnSeam);
}

void OwnLoopThread::Ensure()
{
    if (OnOwnThread())
        return;
    std::lock_guard<std::mutex> control(m_control);
    {
        std::lock_guard<std::mutex> guard(m_loop.mutex);
        if (m_bServing || m_bProgramRuns || m_iCallerRuns > 0 || !m_loop.fnHasWork())
            return;
        m_bServing = true;
    }
    // The thread before has decided to end and touches nothing of the loop: a short join.
    m_pTask.reset();
    try
    {
        m_pLife = std::make_shared<Life>();
        m_pTask = std::make_unique<Task>("Tamboro Events", [this, pLife = m_pLife]() noexcept { Body(*pLife); });
        if (m_pTask->HasThread())
            return;
        m_pTask.reset(); // it must not run on a caller: without a thread nothing serves the loop
    }
    catch (const std::exception&)
    {
        m_pTask.reset();
    }
    std::fprintf(stderr, "Tamboro event loop: cannot start its thread\n");
    std::lock_guard<std::mutex> guard(m_loop.mutex);
    m_bServing = false;
}

void OwnLoopThread::Body(Life& life) noexcept
{
    t_pLife = &life;
    m_loop.fnServe();
    // Decided: from here on the thread only ends.
    if (const EndSeam pfnSeam = s_endSeam.load())
        pfnSeam();
}

bool OwnLoopThread::EndsHere(const std::lock_guard<std::mutex>&, const std::function<void()>& fnGiveBack)
{
    if (!StopAsked() && !m_bProgramRuns && m_iCallerRuns == 0 && m_loop.fnHasWork())
        return false;
    fnGiveBack();
    m_bServing = false; // the thread's last word on the loop
    return true;
}

void OwnLoopThread::Stop(const std::function<void()>& fnWhileStopped)
{
    if (OnOwnThread())
    {
        // The thread's own request: it sees what changed at its next decision.
        if (fnWhileStopped)
            fnWhileStopped();
        return;
    }
    std::lock_guard<std::mutex> control(m_control);
    if (m_pLife)
        m_pLife->bStop = true; // a thread let go hears it too, and is not waited for
    m_loop.fnWake();
    m_pTask.reset();
    if (fnWhileStopped)
        fnWhileStopped();
}

void OwnLoopThread::SetProgramRuns(bool bProgramRuns)
{
    {
        std::lock_guard<std::mutex> guard(m_loop.mutex);
        m_bProgramRuns = bProgramRuns;
    }
    if (bProgramRuns)
        Stop();
    else
        Ensure();
}

void OwnLoopThread::TakeOver()
{
    {
        std::lock_guard<std::mutex> guard(m_loop.mutex);
        ++m_iCallerRuns;
    }
    Stop();
}

void OwnLoopThread::GiveBack()
{
    {
        std::lock_guard<std::mutex> guard(m_loop.mutex);
        --m_iCallerRuns;
    }
    Ensure();
}

void OwnLoopThread::LetGo()
{
    if (OnOwnThread())
        return;
    std::lock_guard<std::mutex> control(m_control);
    // Not joined: the process ends with the thread still running, or ending just now. Its task
    // frees itself when the thread ends, and is reachable from the thread until then.
    if (m_pTask)
        Task::LetGo(std::move(m_pTask));
}

bool OwnLoopThread::IsServing()
{
    std::lock_guard<std::mutex> guard(m_loop.mutex);
    return m_bServing;
}
} // namespace Platform
