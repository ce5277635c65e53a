#include "Util/GetTimeMs.h"

#include <time.h>

namespace Util
{
uint32_t TimeMsFromClock(int64_t iSeconds, int64_t iNanoseconds)
{
    // Whole integer arithmetic: a reading of 2.0625 s gives exactly 2063 ms.
    const int64_t iNanos = iSeconds * 1000000000LL + iNanoseconds;
    const int64_t iMs = iNanos >= 0 ? (iNanos + 500000) / 1000000 : (iNanos - 500000) / 1000000;
    return static_cast<uint32_t>(static_cast<uint64_t>(iMs));
}

uint32_t GetTimeMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return TimeMsFromClock(now.tv_sec, now.tv_nsec);
}
} // namespace Util
