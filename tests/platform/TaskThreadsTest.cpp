// Background work on a thread of its own: the joiner sees what the body did and meets what it
// threw; the task's thread carries its name and priority; a task is always joined.
#include "platform/Task.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <stdexcept>
#include <string>
#include <thread>

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

namespace
{
using Platform::Task;

// The body runs once, on a thread of its own that carries the task's name (as much of it as
// the system keeps) and its lowered priority; what it wrote is the joiner's after Join.
TEST(TaskThreads, TheBodyRunsOnceOnANamedThreadOfItsOwnAndTheJoinerSeesItsWork)
{
    errno = 0;
    const int iProcessNice = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
    ASSERT_EQ(errno, 0);
    int iRuns = 0;
    std::thread::id bodyThread;
    std::string strName;
    int iNice = 0;
    Task task(
        "A rather long task name",
        [&] {
            ++iRuns;
            bodyThread = std::this_thread::get_id();
            char acName[32] = {};
            pthread_getname_np(pthread_self(), acName, sizeof acName);
            strName = acName;
            iNice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
        },
        2);
    ASSERT_TRUE(task.HasThread());
    EXPECT_FALSE(task.IsOwnThread());
    task.Join();
    EXPECT_TRUE(task.IsFinished());
    EXPECT_EQ(iRuns, 1);
    EXPECT_NE(bodyThread, std::this_thread::get_id());
    EXPECT_EQ(strName, "A rather long t");
    EXPECT_EQ(iNice, std::min(iProcessNice + 2, 19));
    task.Join();
    EXPECT_EQ(iRuns, 1);
}

// What the body throws is thrown by Join, once; a task nobody joins drops it at its end.
TEST(TaskThreads, TheBodysExceptionIsThrownByTheJoin)
{
    Task task("failing", [] { throw std::runtime_error("the body failed"); });
    try
    {
        task.Join();
        ADD_FAILURE() << "Join did not throw";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(e.what(), "the body failed");
    }
    EXPECT_NO_THROW(task.Join());
    EXPECT_NO_THROW(Task("dropped", [] { throw std::runtime_error("nobody asks"); }));
}

// A task that goes without a Join waits for its body: the body's work is done by then.
TEST(TaskThreads, ATaskThatGoesWaitsForItsBody)
{
    std::atomic<bool> bGo{false};
    bool bDone = false;
    {
        Task task("waits", [&] {
            while (!bGo.load())
                std::this_thread::yield();
            bDone = true;
        });
        bGo = true;
    }
    EXPECT_TRUE(bDone);
}
} // namespace
