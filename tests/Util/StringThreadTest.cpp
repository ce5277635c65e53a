#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Util/String.h"

// Commands carry texts from one thread to another while the sender keeps its copy:
// copies of one text on several threads must never disturb each other.
TEST(StringThreads, CopiesSharedAcrossThreadsStayIntactAndFreeOnce)
{
    const String strShared = String("Channel %1").Arg(7);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([strShared, t] {
            for (int i = 0; i < 20000; ++i)
            {
                String a = strShared;
                String b;
                b = a;
                b += String::FromInt(t);
                if (!(a == "Channel 7") || b.GetLength() != a.GetLength() + 1)
                    ADD_FAILURE() << "text changed under a copy";
            }
        });
    for (std::thread& th : threads)
        th.join();
    EXPECT_EQ(strShared.GetShareCount(), 1);
    EXPECT_EQ(std::string(strShared.GetCString()), "Channel 7");
}
