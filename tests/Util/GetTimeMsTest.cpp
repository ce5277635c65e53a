/*
 * Checks the conversion of a clock reading to 32-bit milliseconds with fixed seconds and
 * nanoseconds, then the live clock around a real sleep.
 */
#include "Util/GetTimeMs.h"
#include "Util/Thread.h"

#include <gtest/gtest.h>

#include <tuple>

class TimeMsFromClock : public ::testing::TestWithParam<std::tuple<int64_t, int64_t, uint32_t>>
{
};

// 4294967 s and 295 ms make 4294967295, the largest 32-bit value; one millisecond more is 2^32 and
// reads as 0.
TEST_P(TimeMsFromClock, RoundsHalvesAwayFromZeroAndKeepsTheLow32Bits)
{
    const auto [iSeconds, iNanos, uExpected] = GetParam();
    EXPECT_EQ(Util::TimeMsFromClock(iSeconds, iNanos), uExpected);
}

INSTANTIATE_TEST_SUITE_P(Readings, TimeMsFromClock,
                         ::testing::Values(std::make_tuple(2, 62500000, 2063u), // 2062.5 rounds up
                                           std::make_tuple(1, 250000000, 1250u), std::make_tuple(0, 499999, 0u),
                                           std::make_tuple(0, 500000, 1u),
                                           std::make_tuple(4294967, 295000000, 4294967295u),
                                           std::make_tuple(4294967, 296000000, 0u), // the wrap
                                           std::make_tuple(4294967, 297400000, 1u)));

TEST(GetTimeMs, SleepAdvancesTheClockByAtLeastItsLength)
{
    // Unsigned subtraction gives the right length even when the count wraps between the two
    // readings.
    const uint32_t uStart = Util::GetTimeMs();
    Util::Thread::Sleep(0);
    Util::Thread::Sleep(15);
    // Both readings are rounded, so a 15 ms sleep shows as at least 14 ms.
    EXPECT_GE(Util::GetTimeMs() - uStart, 14u);
}
