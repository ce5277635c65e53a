#pragma once

#include <cstdint>
#include <ctime>

namespace Travik::DriverBridge
{
// The period schedule of a device that plays on a timer: period k begins at
// t0 + k * frames / rate on the monotonic clock, computed from k each time so that the
// schedule never drifts. The cycle run at the start of period k computes period k + 1;
// finishing after period k + 1 began is a miss. A cycle that ends more than a whole period
// late has lost the periods that played meanwhile: the schedule skips them (an underrun, as
// on a sound card whose clock runs on) and stays on its grid, rather than running the lost
// periods back to back.
//
// One thread (the I/O thread) uses a clock; nothing here allocates or locks.
class PeriodClock
{
public:
    void Begin(uint32_t uFrames, double dRate) noexcept;
    // Sleeps until the next period begins, but no longer than iMaxSleepNs: true once the
    // period has begun, false when the slice ended first or a signal woke the thread (the
    // caller then looks at its stop flag and waits again).
    bool WaitNext(int64_t iMaxSleepNs) noexcept;
    // After a cycle: moves to the next period. bMissed is true when the cycle ended after
    // that period began; uLost counts the periods skipped because it ended more than a
    // whole period late.
    void Advance(bool& bMissed, uint64_t& uLost) noexcept;

    // The start of period uIndex since Begin, in nanoseconds of the monotonic clock.
    int64_t PeriodStartNs(uint64_t uIndex) const noexcept;
    uint64_t GetIndex() const noexcept { return m_uIndex; }
    double GetPeriodNs() const noexcept { return m_dPeriodNs; }

    static int64_t NowNs() noexcept;

private:
    int64_t m_iStartNs = 0;
    double m_dPeriodNs = 0.0;
    uint64_t m_uIndex = 0;
};
} // namespace Travik::DriverBridge
