// The instance's two locks never wait for each other: operations that hold both take them
// in one order, whatever lock they name.
#include "LoadedCore.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <pthread.h>
#include <thread>

namespace
{
using namespace std::chrono_literals;

class LockOrder : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        static TestSupport::TempDir s_home;
        setenv("XDG_CONFIG_HOME", (s_home.Str() + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (s_home.Str() + "/data").c_str(), 1);
    }

    // Runs both loops on two named threads; fails, and ends the program, when they have not
    // finished within two minutes (then they wait for each other for good).
    template <typename First, typename Second>
    void RunTogether(const char* pszFirst, First first, const char* pszSecond, Second second)
    {
        auto named = [](const char* pszName, auto work) {
            return [pszName, work] {
                pthread_setname_np(pthread_self(), pszName);
                work();
            };
        };
        std::packaged_task<void()> firstTask(named(pszFirst, first));
        std::packaged_task<void()> secondTask(named(pszSecond, second));
        std::future<void> firstDone = firstTask.get_future();
        std::future<void> secondDone = secondTask.get_future();
        std::thread firstThread(std::move(firstTask));
        std::thread secondThread(std::move(secondTask));
        if (firstDone.wait_for(120s) != std::future_status::ready ||
            secondDone.wait_for(120s) != std::future_status::ready)
        {
            std::fprintf(stderr, "%s and %s wait for each other: deadlock\n", pszFirst, pszSecond);
            std::_Exit(1);
        }
        firstThread.join();
        secondThread.join();
    }
};

// 1000 format changes named with lock 0, between 48 kHz and 44.1 kHz; failures counted.
auto FormatChanges(CoreTest::CoreInstance& core, std::atomic<int>& iFailures)
{
    return [&core, &iFailures] {
        for (uint32_t i = 0; i < 1000; ++i)
        {
            AudioFormatRecord format{i % 2 == 0 ? 48000.0f : 44100.0f, 0.0f, 0, 1};
            iFailures += core.Call(kOpSetAudioFormat, kLockProcessing, &format) != kResultDone;
        }
    };
}
} // namespace

TEST_F(LockOrder, AFormatChangeUnderLock0AndAProcessingStartUnderLock1NeverWaitForEachOther)
{
    CoreTest::CoreInstance core;
    ASSERT_TRUE(core.IsValid());
    std::atomic<int> iFailures{0};
    RunTogether("format-change", FormatChanges(core, iFailures), "processing-start", [&] {
        for (uint32_t i = 0; i < 1000; ++i)
        {
            ProcessingStateRecord state{1, 0};
            iFailures += core.Call(kOpSetProcessingState, kLockUI, &state) != kResultDone;
        }
    });
    EXPECT_EQ(iFailures, 0);
}

TEST_F(LockOrder, AFormatChangeUnderLock0AndAStateLoadUnderLock1NeverWaitForEachOther)
{
    CoreTest::CoreInstance core;
    ASSERT_TRUE(core.IsValid());
    std::vector<uint8_t> state = core.GetState();
    ASSERT_FALSE(state.empty());
    std::atomic<int> iFailures{0};
    RunTogether("format-change", FormatChanges(core, iFailures), "state-load", [&] {
        std::vector<uint8_t> copy = state;
        for (uint32_t i = 0; i < 1000; ++i)
            iFailures += !core.SetState(copy);
    });
    EXPECT_EQ(iFailures, 0);
}
