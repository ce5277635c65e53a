/*
 * Starts three loading threads and one looking-up thread together on a shared flag, to check that
 * a lookup meets either no entry or the complete one. Each round uses a fresh archive, so the step
 * from empty to loaded is raced again. The threads only count failures in an atomic counter, and
 * the main thread judges it after the joins.
 */
#include "Util/ResourceArchive.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace
{
std::vector<uint8_t> SmallArchive()
{
    // One entry "a" holding "payload" behind the index.
    std::string str("a");
    str.push_back('\0');
    // Both numbers go out low byte first. 11 is the count of bytes before the payload: 2 for the
    // name and its zero, 8 for these numbers, 1 for the zero that follows. 7 is the payload's
    // length.
    for (uint32_t u : {11u, 7u})
        for (int i = 0; i < 4; ++i)
            str.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
    str.push_back('\0');
    str += "payload";
    return {str.begin(), str.end()};
}
} // namespace

TEST(ResourceArchiveLoad, ConcurrentLoadsAndLookupsSeeAWholeArchiveOrNothing)
{
    for (int iRound = 0; iRound < 50; ++iRound)
    {
        Util::ResourceArchive archive;
        std::atomic<bool> bGo{false};
        std::atomic<int> iBadLookups{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 3; ++t)
            threads.emplace_back([&] {
                while (!bGo.load())
                    std::this_thread::yield();
                if (!archive.LoadBytes(SmallArchive()))
                    ++iBadLookups;
            });
        threads.emplace_back([&] {
            while (!bGo.load())
                std::this_thread::yield();
            for (int i = 0; i < 200; ++i)
            {
                const uint8_t* pData = nullptr;
                uint32_t uSize = 0;
                archive.Find("a", pData, uSize);
                // A null pointer means the lookup came before a load and is no failure.
                if (pData != nullptr && std::string(reinterpret_cast<const char*>(pData), uSize) != "payload")
                    ++iBadLookups;
                std::vector<String> vNames;
                archive.GetNames(vNames);
                if (!vNames.empty() && !(vNames[0] == "a"))
                    ++iBadLookups;
            }
        });
        bGo = true;
        for (auto& thread : threads)
            thread.join();
        EXPECT_EQ(iBadLookups.load(), 0);
        const uint8_t* pData = nullptr;
        uint32_t uSize = 0;
        archive.Find("a", pData, uSize);
        EXPECT_EQ(uSize, 7u);
    }
}
