// The process's team for data-parallel work: every item once, on a worker numbered below the
// team's size, within a job's cap; steps in order; several jobs at once and jobs inside jobs
// all end; an item's exception reaches the caller once the job is over.
#include "platform/Team.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace
{
using Platform::Team;

// Every item of every job runs once, on a worker of the team, and a job is over when Run
// returns; a team without helpers runs everything on the calling thread (worker 0); a job never
// has more workers than its cap.
TEST(TeamThreads, EveryItemRunsOnceOnAtMostTheWorkersItsCapAllows)
{
    for (const uint32_t uHelpers : {0u, 2u, 7u})
    {
        Team team(uHelpers);
        ASSERT_EQ(team.GetSize(), uHelpers + 1);
        for (const uint32_t uItems : {0u, 1u, 2u, 7u, 1000u})
            for (const uint32_t uCap : {0u, 1u, 2u, 3u})
            {
                SCOPED_TRACE(testing::Message() << uHelpers << " helpers, " << uItems << " items, cap " << uCap);
                std::vector<std::atomic<int>> runs(uItems);
                std::mutex lock;
                std::set<uint32_t> workers;
                std::set<std::thread::id> threads;
                team.Run(
                    uItems,
                    [&](uint32_t uItem, uint32_t uWorker) {
                        runs[uItem].fetch_add(1);
                        std::lock_guard<std::mutex> guard(lock);
                        workers.insert(uWorker);
                        threads.insert(std::this_thread::get_id());
                    },
                    uCap);
                for (uint32_t i = 0; i < uItems; ++i)
                    ASSERT_EQ(runs[i].load(), 1) << "item " << i;
                EXPECT_TRUE(workers.empty() || *workers.rbegin() < team.GetSize());
                EXPECT_EQ(workers.size(), threads.size()) << "one number per thread";
                if (uCap != 0)
                {
                    EXPECT_LE(threads.size(), uCap);
                }
                if (uHelpers == 0 || uItems == 1 || uCap == 1)
                {
                    EXPECT_TRUE(threads.empty() ||
                                (threads.size() == 1 && *threads.begin() == std::this_thread::get_id()));
                }
            }
    }
    // The process's team: one worker per processor, the caller's among them.
    EXPECT_EQ(Team::Process().GetSize(), std::max(1u, std::thread::hardware_concurrency()));
}

// The steps of one job: every item of every step runs once, and an item starts only when
// every item of the steps before it is over (empty steps included); the work of a step is
// seen by the next.
TEST(TeamThreads, StepsRunInOrderEachItemOnce)
{
    const std::vector<std::vector<uint32_t>> stepTables = {
        {}, {0}, {1}, {5, 0, 17, 1}, {0, 0, 3}, {64, 25, 64}, {1000, 3, 1000, 2}};
    for (const uint32_t uHelpers : {0u, 2u, 7u})
    {
        Team team(uHelpers);
        for (int32_t iRepeat = 0; iRepeat < 20; ++iRepeat)
            for (const std::vector<uint32_t>& counts : stepTables)
            {
                std::vector<std::vector<std::atomic<int>>> runs;
                for (const uint32_t uCount : counts)
                    runs.emplace_back(uCount);
                std::vector<std::atomic<uint32_t>> finished(counts.size());
                // Step s writes plain values that step s + 1 reads.
                std::vector<std::vector<uint32_t>> values;
                for (const uint32_t uCount : counts)
                    values.emplace_back(uCount, 0u);
                std::atomic<int> iEarly{0};
                std::atomic<int> iUnseen{0};
                const auto job = [&](uint32_t uStep, uint32_t uItem, uint32_t) {
                    for (uint32_t s = 0; s < uStep; ++s)
                        if (finished[s].load() != counts[s])
                            iEarly.fetch_add(1);
                    if (uStep > 0)
                        for (const uint32_t v : values[uStep - 1])
                            if (v != uStep)
                                iUnseen.fetch_add(1);
                    runs[uStep][uItem].fetch_add(1);
                    values[uStep][uItem] = uStep + 1;
                    finished[uStep].fetch_add(1);
                };
                switch (counts.size())
                {
                case 0:
                    team.RunSteps({}, job);
                    break;
                case 1:
                    team.RunSteps({counts[0]}, job);
                    break;
                case 3:
                    team.RunSteps({counts[0], counts[1], counts[2]}, job);
                    break;
                default:
                    team.RunSteps({counts[0], counts[1], counts[2], counts[3]}, job);
                    break;
                }
                ASSERT_EQ(iEarly.load(), 0) << uHelpers << " helpers";
                ASSERT_EQ(iUnseen.load(), 0) << uHelpers << " helpers";
                for (size_t s = 0; s < counts.size(); ++s)
                    for (uint32_t i = 0; i < counts[s]; ++i)
                        ASSERT_EQ(runs[s][i].load(), 1) << uHelpers << " helpers, step " << s << " item " << i;
            }
    }
}

// One team for the whole process: jobs posted by several threads at once, and items that run
// jobs of their own on the same team, all end with every item done once.
TEST(TeamThreads, JobsFromSeveralThreadsAndJobsInsideJobsAllEnd)
{
    Team team(3);
    constexpr uint32_t kCallers = 4;
    constexpr uint32_t kOuter = 40;
    constexpr uint32_t kInner = 25;
    std::vector<std::atomic<int>> inner(size_t(kCallers) * kOuter * kInner);
    std::vector<std::thread> callers;
    for (uint32_t c = 0; c < kCallers; ++c)
        callers.emplace_back([&, c] {
            for (int iRepeat = 0; iRepeat < 5; ++iRepeat)
                team.Run(kOuter, [&](uint32_t uOuter, uint32_t) {
                    team.Run(kInner, [&](uint32_t uInner, uint32_t) {
                        inner[(size_t(c) * kOuter + uOuter) * kInner + uInner].fetch_add(1);
                    });
                });
        });
    for (std::thread& caller : callers)
        caller.join();
    for (size_t i = 0; i < inner.size(); ++i)
        ASSERT_EQ(inner[i].load(), 5) << "item " << i;
}

// An item's exception does not stop the other items; the caller gets it once they are done,
// and the team goes on serving jobs.
TEST(TeamThreads, AnItemsExceptionReachesTheCallerOnceTheJobIsOver)
{
    for (const uint32_t uHelpers : {0u, 3u})
    {
        Team team(uHelpers);
        std::vector<std::atomic<int>> runs(100);
        EXPECT_THROW(team.Run(100,
                              [&](uint32_t uItem, uint32_t) {
                                  runs[uItem].fetch_add(1);
                                  if (uItem % 10 == 3)
                                      throw std::runtime_error("item");
                              }),
                     std::runtime_error);
        for (size_t i = 0; i < runs.size(); ++i)
            ASSERT_EQ(runs[i].load(), 1) << uHelpers << " helpers, item " << i;
        std::atomic<uint32_t> uDone{0};
        team.Run(50, [&](uint32_t, uint32_t) { uDone.fetch_add(1); });
        EXPECT_EQ(uDone.load(), 50u);
    }
}
} // namespace
