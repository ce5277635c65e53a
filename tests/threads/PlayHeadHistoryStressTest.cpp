#include "host/engine/PlayHeadHistory.h"

#include <gtest/gtest.h>

#include <thread>

// The render pushes while a UI thread pops: every record arrives whole and in order.
TEST(PlayHeadHistoryThreads, ReaderSeesWholeRecordsInOrder)
{
    Travik::PlayHeadHistory history("PlayHead Buffer History", 64, false);
    constexpr uint32_t kCount = 200000;

    std::thread writer([&history] {
        for (uint32_t u = 0; u < kCount;)
        {
            Travik::PlayHeadRecord record;
            record.uFrames = u;
            record.startPosition = u * 3ull;
            record.endPosition = u * 5ull;
            record.framesPlayed = u * 7ull;
            if (history.Push(record))
                ++u;
            else
                std::this_thread::yield();
        }
    });

    // Mismatches are counted, not asserted, so that the writer always finishes.
    uint32_t uExpected = 0;
    uint32_t uBad = 0;
    Travik::PlayHeadRecord record;
    while (uExpected < kCount)
    {
        if (!history.Pop(record))
        {
            std::this_thread::yield();
            continue;
        }
        const bool bWhole = record.uFrames == uExpected && record.startPosition == uExpected * 3ull &&
                            record.endPosition == uExpected * 5ull && record.framesPlayed == uExpected * 7ull;
        uBad += bWhole ? 0 : 1;
        ++uExpected;
    }
    writer.join();
    EXPECT_EQ(uBad, 0u);
}
