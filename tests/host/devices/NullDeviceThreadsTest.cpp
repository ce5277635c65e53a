#include "host/devices/DeviceDescriptor.h"
#include "host/devices/NullPcmLayer.h"
#include "host/devices/PcmDevice.h"

#include <gtest/gtest.h>

#include <linux/capability.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

using Travik::DriverBridge::Device;
using Travik::DriverBridge::NullPcmLayer;
using Travik::DriverBridge::PcmDevice;
using Travik::DriverBridge::PeriodClock;

namespace
{
// A null device and what its callback and its layer saw. Every callback fills its channels
// with 1; the layer's observer sees each period as it would play.
struct NullRig
{
    static constexpr size_t kMaxCycles = 4096;

    explicit NullRig(uint32_t uPeriodFrames, float fDeviceRate = 48000.0f) : uFrames(uPeriodFrames), fRate(fDeviceRate)
    {
        Travik::DriverBridge::PcmLayerPtr pNew = Travik::DriverBridge::MakePcmLayer<NullPcmLayer>();
        pLayer = static_cast<NullPcmLayer*>(pNew.get());
        pDevice = std::make_unique<PcmDevice>(std::move(pNew));
        callTimesNs.assign(kMaxCycles, 0);
        periods.assign(kMaxCycles, Period{});
        pLayer->SetCycleObserver(&NullRig::Observe, this);
    }

    int32_t Open()
    {
        String strError;
        return pDevice->Open(&NullRig::Callback, this, fRate, {}, {}, 2, {0, 1}, checked_uint(uFrames), checked_uint(),
                             strError);
    }

    static void Callback(void* pContext, uint32_t uFrames, float** ppChannels, uint32_t, int32_t)
    {
        auto& self = *static_cast<NullRig*>(pContext);
        const uint64_t uCall = self.uCalls.load(std::memory_order_relaxed);
        if (uCall < kMaxCycles)
            self.callTimesNs[uCall] = PeriodClock::NowNs();
        pthread_getschedparam(pthread_self(), &self.iPolicy, &self.schedParam);
        for (int c = 0; c < 2; ++c)
            std::fill_n(ppChannels[c], uFrames, 1.0f);
        self.uCalls.store(uCall + 1, std::memory_order_release);
    }

    // What one period held: all ones (rendered), all zeros (silence) or a mixture.
    struct Period
    {
        int64_t iScheduledNs = 0; // when the layer's clock meant the cycle to run
        int64_t iObservedNs = 0;  // when it ended
        bool bRendered = false;
        bool bAllOnes = false;
        bool bAllZeros = false;
    };

    static void Observe(void* pContext, const float* pFrames, uint32_t uFrames, uint32_t uChannels,
                        int64_t iScheduledNs)
    {
        auto& self = *static_cast<NullRig*>(pContext);
        const uint64_t uCalls = self.uCalls.load(std::memory_order_acquire);
        const uint64_t uIndex = self.uObserved.load(std::memory_order_relaxed);
        if (uIndex < kMaxCycles)
        {
            Period period;
            period.iScheduledNs = iScheduledNs;
            period.iObservedNs = PeriodClock::NowNs();
            period.bRendered = uCalls != self.uCallsSeen;
            period.bAllOnes =
                std::all_of(pFrames, pFrames + size_t(uFrames) * uChannels, [](float f) { return f == 1.0f; });
            period.bAllZeros =
                std::all_of(pFrames, pFrames + size_t(uFrames) * uChannels, [](float f) { return f == 0.0f; });
            self.periods[uIndex] = period;
        }
        self.uCallsSeen = uCalls;
        self.uObserved.store(uIndex + 1, std::memory_order_release);
    }

    uint32_t uFrames;
    float fRate;
    NullPcmLayer* pLayer = nullptr;
    std::unique_ptr<PcmDevice> pDevice;
    std::vector<int64_t> callTimesNs;
    std::vector<Period> periods;
    std::atomic<uint64_t> uCalls{0};
    std::atomic<uint64_t> uObserved{0};
    uint64_t uCallsSeen = 0; // I/O thread only
    int iPolicy = -1;        // I/O thread, read after Stop
    sched_param schedParam{};
};
} // namespace

// The layer's clock is the device's sound card: its periods lie on one grid from the first
// cycle on, and the grid keeps pace with the monotonic clock. A cycle that comes too late
// (an overloaded machine) loses periods, as a card underruns, but never shifts the grid.
TEST(NullDeviceThreads, CallsBackAtThePeriodRateFor10SecondsWithinOnePeriodOfDrift)
{
    NullRig rig(512);
    ASSERT_EQ(rig.Open(), 0);
    EXPECT_EQ(rig.pDevice->GetDriverType(), Travik::DriverBridge::DeviceDescriptor::kNoDriver);
    EXPECT_EQ(rig.pDevice->GetSampleRate(), 48000.0f);
    EXPECT_EQ(rig.pDevice->GetBufferFrames(), 512u);
    ASSERT_EQ(rig.pDevice->Start(), 0);
    std::this_thread::sleep_for(std::chrono::seconds(10));
    rig.pDevice->Stop();

    const double dPeriodNs = 512.0 * 1e9 / 48000.0;
    const uint64_t uCycles = rig.uObserved.load();
    ASSERT_GT(uCycles, 2u);
    ASSERT_LT(uCycles, NullRig::kMaxCycles);
    const NullRig::Period& first = rig.periods[0];
    const NullRig::Period& last = rig.periods[uCycles - 1];
    // Every cycle on the grid of the first, each at its own place, in order.
    int64_t iPreviousIndex = -1;
    std::vector<int64_t> lateness;
    for (uint64_t k = 0; k < uCycles; ++k)
    {
        const double dIndex = double(rig.periods[k].iScheduledNs - first.iScheduledNs) / dPeriodNs;
        ASSERT_NEAR(dIndex, std::round(dIndex), 1e-3) << "cycle " << k;
        ASSERT_GT(int64_t(std::llround(dIndex)), iPreviousIndex) << "cycle " << k;
        iPreviousIndex = std::llround(dIndex);
        lateness.push_back(rig.periods[k].iObservedNs - rig.periods[k].iScheduledNs);
    }
    // The grid spans the time it ran: its periods, played and lost, add up to the elapsed
    // time within one period.
    const Travik::DriverBridge::PcmStats stats = rig.pDevice->GetStats();
    const double dGridPeriods = double(last.iScheduledNs - first.iScheduledNs) / dPeriodNs;
    const double dElapsedPeriods = double(last.iObservedNs - first.iObservedNs) / dPeriodNs;
    EXPECT_NEAR(dGridPeriods, dElapsedPeriods, 1.0);
    EXPECT_NEAR(double(uCycles - 1 + stats.uLostPeriods), dGridPeriods, 0.5);
    // Most cycles run well inside their period.
    std::sort(lateness.begin(), lateness.end());
    EXPECT_LT(double(lateness[lateness.size() / 2]), dPeriodNs / 2) << "median lateness";
    // The callback ran in every cycle but perhaps the first, which may meet Start holding
    // the lock.
    EXPECT_LE(uCycles - rig.uCalls.load(), 1u);
    // It asked for first-in-first-out scheduling and played on either way.
    EXPECT_EQ(rig.iPolicy == SCHED_FIFO, stats.bRealTime);
    if (stats.uUnderruns != 0)
        std::printf("[   INFO   ] %llu underruns lost %llu periods (a loaded machine)\n",
                    (unsigned long long)stats.uUnderruns, (unsigned long long)stats.uLostPeriods);
}

TEST(NullDeviceThreads, ASkippedCycleWritesSilenceNeverStaleSamples)
{
    NullRig rig(128);
    ASSERT_EQ(rig.Open(), 0);
    ASSERT_EQ(rig.pDevice->Start(), 0);
    const auto waitForCycles = [&](uint64_t uMore) {
        const uint64_t uTarget = rig.uObserved.load() + uMore;
        while (rig.uObserved.load() < uTarget)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    waitForCycles(20);
    // The owner holds the device lock (as in Open or Stop): the cycles go on, unrendered.
    rig.pDevice->GetLock().Lock();
    const uint64_t uCallsBefore = rig.uCalls.load();
    waitForCycles(20);
    EXPECT_EQ(rig.uCalls.load(), uCallsBefore);
    rig.pDevice->GetLock().Unlock();
    waitForCycles(20);
    rig.pDevice->Stop();

    uint64_t uSkipped = 0;
    const uint64_t uObserved = std::min<uint64_t>(rig.uObserved.load(), NullRig::kMaxCycles);
    for (uint64_t k = 0; k < uObserved; ++k)
    {
        const NullRig::Period& period = rig.periods[k];
        if (period.bRendered)
        {
            EXPECT_TRUE(period.bAllOnes) << "period " << k;
        }
        else
        {
            EXPECT_TRUE(period.bAllZeros) << "period " << k;
            ++uSkipped;
        }
    }
    EXPECT_GE(uSkipped, 20u);
}

TEST(NullDeviceThreads, StopsAtOnceEvenInTheMiddleOfALongPeriod)
{
    // 65536 frames at 1 kHz: a period of over a minute.
    NullRig rig(65536, 1000.0f);
    ASSERT_EQ(rig.Open(), 0);
    ASSERT_EQ(rig.pDevice->Start(), 0);
    while (rig.uCalls.load() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const auto start = std::chrono::steady_clock::now();
    rig.pDevice->Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(rig.pDevice->GetState(), Device::kOpen);
    EXPECT_EQ(rig.uCalls.load(), 1u);
}

TEST(NullDeviceThreads, ARequestedStopCompletesThroughIdleAndTheDeviceStartsAgain)
{
    NullRig rig(128);
    ASSERT_EQ(rig.Open(), 0);
    for (int iRound = 0; iRound < 3; ++iRound)
    {
        ASSERT_EQ(rig.pDevice->Start(), 0);
        rig.pDevice->RequestStop();
        while (rig.pDevice->GetState() != Device::kOpen)
        {
            rig.pDevice->Idle();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_GE(rig.pDevice->GetStoppingCycles(), 2u);
    }
    rig.pDevice->Close();
    EXPECT_EQ(rig.pDevice->GetState(), Device::kClosed);
}

// Without the right to real-time scheduling (no CAP_SYS_NICE, no real-time limit) the I/O
// thread is refused SCHED_FIFO and plays on at its normal priority. Capabilities belong to a
// thread and pass to the threads it starts, so the device is started from a thread that
// gave its right up.
TEST(NullDeviceThreads, TheIOThreadPlaysOnWithoutRealTimeScheduling)
{
    NullRig rig(128);
    ASSERT_EQ(rig.Open(), 0);
    bool bDropped = false;
    std::thread starter([&] {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2]{};
        if (syscall(SYS_capget, &header, data) != 0)
            return;
        data[CAP_SYS_NICE / 32].effective &= ~(1u << (CAP_SYS_NICE % 32));
        data[CAP_SYS_NICE / 32].permitted &= ~(1u << (CAP_SYS_NICE % 32));
        data[CAP_SYS_NICE / 32].inheritable &= ~(1u << (CAP_SYS_NICE % 32));
        bDropped = syscall(SYS_capset, &header, data) == 0;
        rig.pDevice->Start();
    });
    starter.join();
    while (rig.uCalls.load() < 20)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    rig.pDevice->Stop();
    if (!bDropped)
        GTEST_SKIP() << "the right to real-time scheduling could not be given up here";
    struct rlimit limit
    {
    };
    if (getrlimit(RLIMIT_RTPRIO, &limit) == 0 && limit.rlim_cur >= rlim_t(NullPcmLayer::kRealTimePriority))
        GTEST_SKIP() << "the real-time limit allows the priority without the capability";
    EXPECT_FALSE(rig.pDevice->GetStats().bRealTime);
    EXPECT_NE(rig.iPolicy, SCHED_FIFO);
    EXPECT_GE(rig.uCalls.load(), 20u);
}
