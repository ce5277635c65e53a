#pragma once

#include <cstdint>

namespace Util
{
// Milliseconds since the system started (the monotonic clock), rounded to the nearest
// millisecond with halves away from zero, low 32 bits: the count wraps to 0 after
// 2^32 ms (about 49.7 days), so callers compare times by their unsigned 32-bit
// difference. Never blocks or allocates; any thread may call it.
uint32_t GetTimeMs();

// The millisecond count of a clock reading of seconds and nanoseconds, as GetTimeMs
// forms it (rounded half away from zero, low 32 bits).
uint32_t TimeMsFromClock(int64_t iSeconds, int64_t iNanoseconds);
} // namespace Util
