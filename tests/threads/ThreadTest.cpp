/*
 * Runs small bodies on Util::Thread and checks starting, waiting, restarting, destruction and
 * priorities from outside. Most tests use a body that can be held at a gate, so that "still
 * running" is a state the test controls and not a matter of timing. The body reports through
 * atomic counters and values, which the tests read once a wait, a join or a counter tells them
 * that the body has got that far.
 */
#include "Util/Thread.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <string>
#include <thread>

namespace
{
// A thread whose body counts its runs and, when asked, holds until a gate opens.
class GatedThread : public Util::Thread
{
public:
    explicit GatedThread(int32_t iPriority = 3) : Util::Thread("Gated", iPriority, false) {}
    // The gate opens before the join, since a body still held there would keep the join from
    // returning. The join stands in this destructor because Run uses members of this class, which
    // are gone by the time the base destructor runs.
    ~GatedThread() override
    {
        Open();
        Join();
    }

    void Close() { m_bGateOpen = false; }
    void Open() { m_bGateOpen = true; }
    // The count runs over the object's whole life, so a second run is awaited with 2, not with 1.
    void AwaitEntered(int iRuns) const
    {
        while (m_iEntered.load() < iRuns)
            std::this_thread::yield();
    }

    std::atomic<int> m_iEntered{0};
    std::atomic<int> m_iCompleted{0};
    std::atomic<int> m_iNice{0};
    std::string m_strSystemName; // read after a join only

protected:
    void Run() override
    {
        // Linux limits a thread name to 16 bytes with its terminating zero.
        char acName[16] = {};
        pthread_getname_np(pthread_self(), acName, sizeof(acName));
        m_strSystemName = acName;
        // On Linux the nice value belongs to the single thread, so asking with the thread's id
        // gives this thread's value, not the main thread's.
        m_iNice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
        ++m_iEntered;
        while (!m_bGateOpen.load())
            std::this_thread::yield();
        ++m_iCompleted;
    }

private:
    // Open from the start: a body is held only in tests that call Close before Start.
    std::atomic<bool> m_bGateOpen{true};
};

// The kernel lists one mapping per line, so counting line ends counts mappings.
size_t CountMappings()
{
    std::ifstream maps("/proc/self/maps");
    return static_cast<size_t>(std::count(std::istreambuf_iterator<char>(maps), {}, '\n'));
}
} // namespace

TEST(Thread, NeverStartedThreadIsIdle)
{
    GatedThread thread;
    EXPECT_TRUE(thread.Wait(checked_uint(0)));
    EXPECT_TRUE(thread.Wait(checked_uint()));
    thread.Join();
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(thread.m_iEntered.load(), 0);
}

TEST(Thread, RunsFinishesAndStartsAgain)
{
    GatedThread thread;
    for (int iRun = 1; iRun <= 3; ++iRun)
    {
        thread.Start();
        EXPECT_TRUE(thread.Wait(checked_uint()));
        EXPECT_FALSE(thread.IsRunning());
        EXPECT_EQ(thread.m_iCompleted.load(), iRun);
    }
    EXPECT_EQ(thread.m_strSystemName, "Gated");
}

TEST(Thread, ZeroTimeOutOnRunningThreadAnswersFalseAndLeavesItRunning)
{
    GatedThread thread;
    thread.Close();
    thread.Start();
    thread.AwaitEntered(1);
    // The gate opens only after these return, so a wait that blocked would never end.
    EXPECT_FALSE(thread.Wait(checked_uint(0)));
    EXPECT_FALSE(thread.Wait(checked_uint(30)));
    EXPECT_TRUE(thread.IsRunning());
    thread.Open();
    EXPECT_TRUE(thread.Wait(checked_uint(60000)));
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_TRUE(thread.Wait(checked_uint(0)));
}

TEST(Thread, StartOnRunningThreadWaitsForTheRunningBody)
{
    GatedThread thread;
    thread.Close();
    thread.Start();
    thread.AwaitEntered(1);
    // The gate has to be opened from another thread, because the second Start below blocks this
    // one until the first body ends.
    std::thread opener([&] {
        Util::Thread::Sleep(50);
        thread.Open();
    });
    thread.Start();
    // The first body has returned before the second run began.
    EXPECT_GE(thread.m_iCompleted.load(), 1);
    thread.Join();
    EXPECT_EQ(thread.m_iCompleted.load(), 2);
    // The opener refers to the local thread object, so it must end before that object goes.
    opener.join();
}

TEST(Thread, DestroyingAStartedThreadWaitsForItsBody)
{
    std::atomic<bool> bFinished{false};
    class Body : public Util::Thread
    {
    public:
        explicit Body(std::atomic<bool>& bDone) : Util::Thread("Body", 3, false), m_bDone(bDone) {}
        ~Body() override { Join(); }

    protected:
        void Run() override
        {
            Util::Thread::Sleep(30);
            m_bDone = true;
        }

    private:
        std::atomic<bool>& m_bDone;
    };
    {
        Body body(bFinished);
        body.Start();
    }
    EXPECT_TRUE(bFinished.load());
}

TEST(Thread, ManyRunsReleaseTheirSystemThreads)
{
    GatedThread thread;
    // One run before the measurement, so that whatever a first run leaves mapped is already in the
    // baseline.
    thread.Start();
    thread.Join();
    const size_t uBefore = CountMappings();
    for (int i = 0; i < 1000; ++i)
    {
        thread.Start();
        // Let the run end on its own, so the refresh rule (not a wait) collects it.
        while (thread.m_iCompleted.load() <= i)
            std::this_thread::yield();
        while (thread.IsRunning())
            std::this_thread::yield();
    }
    // The run before the measurement plus the 1,000 of the loop.
    EXPECT_EQ(thread.m_iCompleted.load(), 1001);
    // An uncollected thread keeps its stack mapped: 1,000 of them would show here.
    EXPECT_LT(CountMappings(), uBefore + 100);
}

struct PriorityCase
{
    int32_t iPriority;
    // How far the thread's nice value lies above that of the process; 0 means that the thread
    // keeps the value of the one that started it.
    int iNiceSteps;
};

// GoogleTest finds this by its name and uses it to print the parameter in its messages.
void PrintTo(const PriorityCase& c, std::ostream* pOut)
{
    *pOut << "priority " << c.iPriority;
}

class ThreadPriority : public ::testing::TestWithParam<PriorityCase>
{
};

TEST_P(ThreadPriority, FixedLevelsSitBelowTheProcessPriority)
{
    const int iProcessNice = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
    const int iOwnNice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    GatedThread thread(GetParam().iPriority);
    thread.Start();
    thread.Join();
    // With the process at nice 0, priority 0 gives 0 + 3 = 3. With the process at 18 the sum would
    // be 21, and 19, the highest nice value Linux has, is expected instead.
    const int iExpected = GetParam().iNiceSteps == 0 ? iOwnNice : std::min(iProcessNice + GetParam().iNiceSteps, 19);
    EXPECT_EQ(thread.m_iNice.load(), iExpected);
}

INSTANTIATE_TEST_SUITE_P(Levels, ThreadPriority,
                         ::testing::Values(PriorityCase{0, 3}, PriorityCase{1, 2}, PriorityCase{2, 1},
                                           PriorityCase{3, 0}, PriorityCase{4, 0}, PriorityCase{-1, 0}));

TEST(Thread, CurrentPriorityOfATimeSharingThreadFollowsItsNiceValue)
{
    const int iNice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    const checked_uint uPriority = Util::Thread::GetCurrentPriority(false);
    ASSERT_TRUE(uPriority.bValid);
    // Nice 0 gives 31, nice 19 gives 12 and nice -20 gives 51: a nicer thread has a lower
    // priority.
    EXPECT_EQ(uPriority.uValue, static_cast<uint32_t>(31 - iNice));
}

TEST(Thread, RealTimeRequestLeavesTheThreadWorkingEitherWay)
{
    // The request is made on a thread of its own, so that a granted real-time policy ends with it
    // and does not stay on the thread that runs the other tests.
    std::thread worker([] {
        // Whether the system grants this depends on the rights of the process, so the level is
        // checked only when it was granted.
        const bool bGranted = Util::Thread::RequestRealTimeScheduling(10);
        const checked_uint uPriority = Util::Thread::GetCurrentPriority(false);
        ASSERT_TRUE(uPriority.bValid);
        if (bGranted)
        {
            EXPECT_EQ(uPriority.uValue, 10u);
        }
        Util::Thread::Yield();
    });
    worker.join();
}
