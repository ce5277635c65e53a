// Background work on a thread of its own: the joiner sees what the body did and meets what it
// threw; the task's thread carries its name and priority; a task is joined, or waited for with
// a deadline and let go, and then frees itself.
#include "platform/Task.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

namespace
{
using Platform::Task;
using namespace std::chrono_literals;

// A door a body waits at until the test opens it; shared, so that a body let go may outlive
// the test's frame.
struct Door
{
    void Open()
    {
        {
            std::lock_guard<std::mutex> guard(lock);
            bOpen = true;
        }
        opened.notify_all();
    }
    void Pass()
    {
        std::unique_lock<std::mutex> guard(lock);
        opened.wait(guard, [this] { return bOpen; });
    }
    std::mutex lock;
    std::condition_variable opened;
    bool bOpen = false;
};

// Once the threads of that name are gone, nothing they had is left without a reference.
void ExpectNothingLeftOf(const std::string& strThread)
{
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return TestSupport::ThreadsNamed(strThread) == 0; }));
    EXPECT_TRUE(TestSupport::NothingLeaked()) << "see the leak report above";
}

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

// A body that ends within the deadline is joined: its work is the caller's, its failure is
// thrown. One still running at the deadline is let go: the caller goes on at once, and the
// body runs on to its end on its own thread, which then frees the task.
TEST(TaskThreads, ADeadlineJoinsABodyThatEndsInTimeAndLetsGoOneThatDoesNot)
{
    int iWork = 0;
    EXPECT_TRUE(Task::RunWithDeadline(
        "in time", [&] { iWork = 7; }, 10s));
    EXPECT_EQ(iWork, 7);
    EXPECT_THROW(Task::RunWithDeadline(
                     "failing", [] { throw std::runtime_error("the body failed"); }, 10s),
                 std::runtime_error);

    auto pDoor = std::make_shared<Door>();
    auto pDone = std::make_shared<std::atomic<bool>>(false);
    EXPECT_FALSE(Task::RunWithDeadline(
        "blocked",
        [pDoor, pDone] {
            pDoor->Pass();
            pDone->store(true);
        },
        20ms));
    EXPECT_FALSE(pDone->load());
    EXPECT_EQ(TestSupport::ThreadsNamed("blocked"), 1);
    pDoor->Open();
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return pDone->load(); }));
    ExpectNothingLeftOf("blocked");
}

// A task let go frees itself once its body has returned, and then runs what was asked to
// follow: on its own thread when the body still ran at the let-go, at once on the caller when
// the thread had ended.
TEST(TaskThreads, ATaskLetGoRunsWhatFollowsItsBodyWhereverTheBodyEnded)
{
    for (const bool bEndedFirst : {false, true})
    {
        SCOPED_TRACE(bEndedFirst ? "the body had ended" : "the body still ran");
        auto pDoor = std::make_shared<Door>();
        auto pTask = std::make_unique<Task>("let go", [pDoor] { pDoor->Pass(); });
        ASSERT_TRUE(pTask->HasThread());
        EXPECT_FALSE(pTask->WaitFor(0ms));
        if (bEndedFirst)
        {
            pDoor->Open();
            EXPECT_TRUE(pTask->WaitFor(10s));
            EXPECT_TRUE(pTask->IsFinished());
            ASSERT_TRUE(TestSupport::WaitUntil([] { return TestSupport::ThreadsNamed("let go") == 0; }));
        }
        struct Then
        {
            std::atomic<bool> bRan{false};
            std::thread::id thread;
        };
        auto pThen = std::make_shared<Then>();
        Task::LetGo(std::move(pTask), [pThen] {
            pThen->thread = std::this_thread::get_id();
            pThen->bRan.store(true);
        });
        EXPECT_EQ(pThen->bRan.load(), bEndedFirst);
        pDoor->Open();
        ASSERT_TRUE(TestSupport::WaitUntil([&] { return pThen->bRan.load(); }));
        EXPECT_EQ(pThen->thread == std::this_thread::get_id(), bEndedFirst);
        ExpectNothingLeftOf("let go");
    }
}
} // namespace
