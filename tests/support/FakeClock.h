#pragma once

#include <atomic>
#include <cstdint>

namespace TestSupport
{
// A millisecond clock that the test moves by hand, for code that reads time through a clock
// function (Plugin::SetClock(&FakeClock::Now)). One per test program: Set it in the fixture's
// SetUp before the code under test reads it.
struct FakeClock
{
    static uint32_t Now() { return s_uNow.load(std::memory_order_relaxed); }
    static void Set(uint32_t uMs) { s_uNow.store(uMs, std::memory_order_relaxed); }

    static inline std::atomic<uint32_t> s_uNow{0};
};
} // namespace TestSupport
