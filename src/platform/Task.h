#pragma once

#include "platform/PlatformExport.h"

#include <atomic>
#include <exception>
#include <functional>
#include <string>
#include <thread>

namespace Platform
{
// Background work on a thread of its own, begun at construction and joined by its owner: the
// program's one way to run something beside the thread that asks for it (data-parallel loops
// go to the Team). Join waits for the body and throws again what the body threw, so the joiner
// meets a failure as if it had done the work itself.
//
// Where the system gives no thread, HasThread is false and the body runs at Join, on the
// joiner; an owner whose body must not run there (a loop that only another thread may run)
// asks HasThread and lets the task go. A task destroyed without a Join waits for its thread;
// a body that never had one does not run then, and an exception nobody asked for is dropped.
//
// The owner's operations (Join, the destructor) belong to one thread at a time; the body must
// not call them on its own task. Any thread.
class TAMBORO_PLATFORM_API Task
{
public:
    // strName names the thread for debuggers and top (the system keeps 15 bytes of it).
    // iNiceSteps > 0 runs the thread that many steps below the process's normal priority.
    Task(const std::string& strName, std::function<void()> fnBody, int iNiceSteps = 0);
    ~Task();
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;

    bool HasThread() const { return m_thread.joinable(); }
    // True once the body has returned (or thrown); what it wrote is then visible to the caller.
    bool IsFinished() const { return m_bFinished.load(std::memory_order_acquire); }
    // True on the task's own thread.
    bool IsOwnThread() const { return std::this_thread::get_id() == m_ownId.load(std::memory_order_acquire); }

    // Waits for the body (runs it here when it had no thread) and throws what it threw. Once:
    // a later call returns at once.
    void Join();
    // Lets the thread run on unjoined, to end with the process (a thread that nobody joins
    // must be detached, or its end is a leak). The task must then never be destroyed: its
    // thread still runs the body it holds.
    void LetGo();

private:
    void RunBody() noexcept;

    std::function<void()> m_fnBody;
    std::exception_ptr m_failure;
    std::atomic<bool> m_bFinished{false};
    std::atomic<std::thread::id> m_ownId{};
    bool m_bJoined = false;
    std::thread m_thread;
};
} // namespace Platform
