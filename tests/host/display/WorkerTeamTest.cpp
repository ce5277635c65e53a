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
} // namespace
