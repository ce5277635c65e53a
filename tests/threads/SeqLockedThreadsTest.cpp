#include "host/engine/SampleRange.h"
#include "host/engine/SeqLocked.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// The render writes the loop region while the UI and the disk reader read it: a reader
// never sees the first of one region with the last of another.
TEST(SeqLockedThreads, ReadersSeeWholeValuesWhileOneThreadWrites)
{
    Travik::SeqLocked<Travik::SampleRange> region(Travik::SampleRange{0, 0});
    std::atomic<bool> bStop{false};
    std::atomic<uint32_t> uTorn{0};
    auto reader = [&] {
        while (!bStop.load())
        {
            const Travik::SampleRange seen = region.Load();
            if (seen.last != seen.first * 3 + 7 && !(seen.first == 0 && seen.last == 0))
                ++uTorn;
        }
    };
    std::thread first(reader), second(reader);
    for (uint64_t u = 1; u <= 200000; ++u)
        region.Store(Travik::SampleRange{u << 20, (u << 20) * 3 + 7});
    bStop = true;
    first.join();
    second.join();
    EXPECT_EQ(uTorn.load(), 0u);
    EXPECT_EQ(region.Load().first, uint64_t(200000) << 20);
}
