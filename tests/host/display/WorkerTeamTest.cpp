#include "host/display/WorkerTeam.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace
{
// Every item of every job runs once, on a worker of the team, and a job is over when Run
// returns; a team of one runs everything on the calling thread.
TEST(WorkerTeamThreads, EveryItemRunsOnceAndRunReturnsWhenAllAreDone)
{
    for (const uint32_t uWorkers : {1u, 3u, 8u})
    {
        UI::WorkerTeam team(uWorkers);
        ASSERT_EQ(team.GetSize(), uWorkers);
        for (const uint32_t uItems : {0u, 1u, 2u, 7u, 1000u})
        {
            std::vector<std::atomic<int>> runs(uItems);
            std::atomic<bool> bBadWorker{false};
            team.Run(uItems, [&](uint32_t uItem, uint32_t uWorker) {
                runs[uItem].fetch_add(1);
                if (uWorker >= uWorkers)
                    bBadWorker = true;
            });
            for (uint32_t i = 0; i < uItems; ++i)
                ASSERT_EQ(runs[i].load(), 1) << uWorkers << " workers, item " << i << " of " << uItems;
            EXPECT_FALSE(bBadWorker.load());
        }
    }
    EXPECT_GE(UI::WorkerTeam::ProcessorCount(), 1u);
}

// The steps of one job: every item of every step runs once, and an item starts only when
// every item of the steps before it is over (empty steps included); the work of a step is
// seen by the next.
TEST(WorkerTeamThreads, StepsRunInOrderEachItemOnce)
{
    const std::vector<std::vector<uint32_t>> stepTables = {
        {}, {0}, {1}, {5, 0, 17, 1}, {0, 0, 3}, {64, 25, 64}, {1000, 3, 1000, 2}};
    for (const uint32_t uWorkers : {1u, 3u, 8u})
    {
        UI::WorkerTeam team(uWorkers);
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
                ASSERT_EQ(iEarly.load(), 0) << uWorkers << " workers";
                ASSERT_EQ(iUnseen.load(), 0) << uWorkers << " workers";
                for (size_t s = 0; s < counts.size(); ++s)
                    for (uint32_t i = 0; i < counts[s]; ++i)
                        ASSERT_EQ(runs[s][i].load(), 1) << uWorkers << " workers, step " << s << " item " << i;
            }
    }
}
} // namespace
