#pragma once

// Platform::Task, the process's one kind of background thread: joined by its owner, or waited
// for with a deadline and let go.

#include "platform/PlatformExport.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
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
// A thread that may never come back (a call into a sound system that hangs) is waited for with
// a deadline and then let go: RunWithDeadline does both for a call, WaitFor and LetGo for a
// task that runs on. A task let go frees itself when its body returns, so nothing of it is left
// behind, whether the thread ends before the process or with it.
//
// The owner's operations (Join, WaitFor, LetGo, the destructor) belong to one thread at a time;
// the body must not call them on its own task. Any thread.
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
    // Waits at most the limit for the body to return: true once it has (Join then returns at
    // once). A task without a thread answers whether it was joined: its body waits for Join.
    bool WaitFor(std::chrono::milliseconds limit);

    // Lets the task's thread run on unjoined. The task frees itself once its body has
    // returned, and fnThen runs after that: on the task's thread, or here when that thread
    // has ended already. Whatever the body and fnThen use must live until then: they own it,
    // or it is let go with them. A task without a thread goes here (its body never runs).
    static void LetGo(std::unique_ptr<Task> pTask, std::function<void()> fnThen = nullptr);
    // Runs fnBody on a helper thread and waits at most the limit for it: true when it returned
    // by then (what it threw is thrown here), false when the helper was let go with the body
    // still running, to end whenever it does. Where the system gives no thread, the body runs
    // here, however long it takes.
    static bool RunWithDeadline(const std::string& strName, std::function<void()> fnBody,
                                std::chrono::milliseconds limit);

private:
    void RunBody() noexcept;
    // The thread's last step: frees a task that was let go.
    void EndThread() noexcept;
    static void Free(Task* pTask) noexcept;

    std::function<void()> m_fnBody;
    std::function<void()> m_fnThen;
    std::exception_ptr m_failure;
    std::mutex m_finishLock;
    std::condition_variable m_finished;
    std::atomic<bool> m_bFinished{false};
    std::atomic<std::thread::id> m_ownId{};
    // The thread's end and the let-go each count one: the second frees the task.
    std::atomic<int> m_iEnds{0};
    bool m_bJoined = false;
    std::thread m_thread;
};
} // namespace Platform
