/*
 * Paces a timer-driven audio loop by absolute deadlines on the monotonic clock. After Begin fixes
 * the origin, the loop alternates WaitNext, one cycle and Advance; both calls derive their
 * deadline from the index through PeriodStartNs.
 */
#include "host/devices/PeriodClock.h"

#include <cerrno>
#include <cmath>

namespace Travik::DriverBridge
{
int64_t PeriodClock::NowNs() noexcept
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void PeriodClock::Begin(uint32_t uFrames, double dRate) noexcept
{
    // A rate of zero or less gives a zero period: each deadline then equals the origin, WaitNext
    // never sleeps, and Advance must test the period before dividing by it.
    m_dPeriodNs = dRate > 0.0 ? double(uFrames) * 1e9 / dRate : 0.0;
    m_iStartNs = NowNs();
    m_uIndex = 0;
}

int64_t PeriodClock::PeriodStartNs(uint64_t uIndex) const noexcept
{
    return m_iStartNs + int64_t(std::llround(double(uIndex) * m_dPeriodNs));
}

bool PeriodClock::WaitNext(int64_t iMaxSleepNs) noexcept
{
    const int64_t iDeadline = PeriodStartNs(m_uIndex);
    const int64_t iNow = NowNs();
    if (iNow >= iDeadline)
        return true;
    const bool bSliced = iDeadline - iNow > iMaxSleepNs;
    const int64_t iWake = bSliced ? iNow + iMaxSleepNs : iDeadline;
    timespec when{};
    when.tv_sec = time_t(iWake / 1000000000);
    when.tv_nsec = long(iWake % 1000000000);
    return clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &when, nullptr) == 0 && !bSliced;
}

void PeriodClock::Advance(bool& bMissed, uint64_t& uLost) noexcept
{
    ++m_uIndex;
    const int64_t iNow = NowNs();
    const int64_t iNext = PeriodStartNs(m_uIndex);
    bMissed = iNow > iNext;
    uLost = 0;
    // With 10 ms periods, a first cycle ending at 35 ms is 25 ms past period 1, so the index jumps
    // to 3 and two periods are lost.
    if (m_dPeriodNs > 0.0 && double(iNow - iNext) > m_dPeriodNs)
    {
        // The period playing now; the next cycle computes the one after it.
        const uint64_t uNowIndex = uint64_t(double(iNow - m_iStartNs) / m_dPeriodNs);
        if (uNowIndex > m_uIndex)
        {
            uLost = uNowIndex - m_uIndex;
            m_uIndex = uNowIndex;
        }
    }
}
} // namespace Travik::DriverBridge
