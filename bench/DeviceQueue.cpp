// The ALSA device at 256-frame periods (44.1 kHz, a ring of two periods) while the drum core
// plays a kit of 128 channels through the engine's path, for a fixed time on ALSA's null
// plug-in (which has no clock of its own: the layer paces it by the monotonic clock, as a
// card's clock would). Every callback renders one block of the playing core. The reference,
// run next for the same time, is the same device whose callback plays silence: what the
// machine itself costs the stream (a busy machine delays even a first-in-first-out thread).
//
// Counters: xruns (periods the output lost: ALSA underruns and, on the clock, the periods
// skipped after a cycle ended more than a period late; goal 0), lost_periods, misses (cycles
// that ended after their period began), cycles and expected_cycles (the run's length in
// periods); callback_mean_us, callback_p99_us and callback_worst_us (wall time) against
// period_us, worst_to_period, and callback_cpu_worst_us (the I/O thread's own CPU time in the
// worst callback: the work, without the time the thread was kept off the processor) and
// callback_worst_index (which callback it was, counted from 0);
// callbacks_over_period and callbacks_cpu_over_period (callbacks longer than a period, in
// wall time and in the thread's CPU time);
// cycle_late_max_us (the latest a cycle ended after its period was due: the callback and the
// thread's wake-up together); queued_frames and latency_ms (the ring ahead of a cycle, as the
// device reports it); realtime (1 when the I/O thread got first-in-first-out scheduling) and
// sounding (the share of callbacks with sound).
//
// TAMBORO_BENCH_SECONDS sets each run's length (default 10 s); the release figure is taken
// over ten minutes: TAMBORO_BENCH_SECONDS=600.

#include "PlayingKit.h"

#include "host/devices/AlsaPcmLayer.h"
#include "host/devices/PcmDevice.h"
#include "host/devices/PeriodClock.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <thread>

namespace
{
using Travik::DriverBridge::AlsaPcmLayer;
using Travik::DriverBridge::PcmDevice;
using Travik::DriverBridge::PeriodClock;

constexpr uint32_t kPeriodFrames = 256;

double Seconds()
{
    const char* psz = std::getenv("TAMBORO_BENCH_SECONDS");
    return psz != nullptr && std::atof(psz) > 0 ? std::atof(psz) : 10.0;
}

int64_t ThreadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The device's callback: one block of the playing core (silence without one), timed on the
// I/O thread. Callback times go into 1 µs bins up to 100 ms.
struct TimedCore
{
    static constexpr size_t kBins = 100000;

    explicit TimedCore(BenchKit::PlayingCore* pPlaying) : pCore(pPlaying) {}

    static void Callback(void* pContext, uint32_t uFrames, float** ppChannels, uint32_t, int32_t)
    {
        auto& self = *static_cast<TimedCore*>(pContext);
        const int64_t iStartNs = PeriodClock::NowNs();
        const int64_t iCpuStartNs = ThreadCpuNs();
        bool bSounds = false;
        if (self.pCore != nullptr)
        {
            self.pCore->Advance(uFrames);
            self.pCore->ThroughHost(uFrames);
            std::memcpy(ppChannels[0], self.pCore->left.data(), uFrames * sizeof(float));
            std::memcpy(ppChannels[1], self.pCore->right.data(), uFrames * sizeof(float));
            bSounds = BenchKit::Sounds(self.pCore->left, uFrames);
        }
        const int64_t iCpuNs = ThreadCpuNs() - iCpuStartNs;
        const int64_t iNs = PeriodClock::NowNs() - iStartNs;
        self.bins[std::min<size_t>(size_t(iNs / 1000), kBins - 1)]++;
        if (iNs > self.iMaxNs)
        {
            self.iMaxNs = iNs;
            self.iMaxCpuNs = iCpuNs;
            self.uWorstCall = self.uCalls.load(std::memory_order_relaxed);
        }
        self.iTotalNs += iNs;
        self.uOverPeriod += iNs > self.iPeriodNs ? 1 : 0;
        self.uCpuOverPeriod += iCpuNs > self.iPeriodNs ? 1 : 0;
        self.uSounding += bSounds ? 1 : 0;
        self.uCalls.fetch_add(1, std::memory_order_release);
    }

    double PercentileUs(double dFraction) const
    {
        const uint64_t uTarget = uint64_t(dFraction * double(uCalls.load()));
        uint64_t uSeen = 0;
        for (size_t i = 0; i < kBins; ++i)
        {
            uSeen += bins[i];
            if (uSeen > uTarget)
                return double(i + 1);
        }
        return double(kBins);
    }

    // After each cycle: how late it ended after its period was due to begin (the clock's
    // schedule; a cycle over the period's length makes the output lose periods).
    static void Observe(void* pContext, const float*, uint32_t, uint32_t, int64_t iScheduledNs)
    {
        auto& self = *static_cast<TimedCore*>(pContext);
        if (iScheduledNs == 0)
            return;
        const int64_t iLate = PeriodClock::NowNs() - iScheduledNs;
        self.iMaxLateNs = std::max(self.iMaxLateNs, iLate);
    }

    BenchKit::PlayingCore* pCore;
    const int64_t iPeriodNs = int64_t(kPeriodFrames * 1e9 / BenchKit::kRate);
    uint64_t uOverPeriod = 0;
    uint64_t uCpuOverPeriod = 0;
    int64_t iMaxLateNs = 0;
    int64_t iMaxCpuNs = 0;
    uint64_t uWorstCall = 0;
    std::array<uint64_t, kBins> bins{};
    int64_t iMaxNs = 0;
    int64_t iTotalNs = 0;
    uint64_t uSounding = 0;
    std::atomic<uint64_t> uCalls{0};
};

void AlsaDeviceWhileTheCorePlays(benchmark::State& state)
{
    const uint32_t uChannels = uint32_t(state.range(0));
    BenchKit::PrepareHostProcess();
    for (auto _ : state)
    {
        std::unique_ptr<BenchKit::PlayingCore> pCore;
        if (uChannels > 0)
        {
            pCore = std::make_unique<BenchKit::PlayingCore>(uChannels);
            if (!pCore->IsPlayable())
            {
                state.SkipWithError("the core could not be bound or refused the kit");
                break;
            }
            pCore->WarmUp(kPeriodFrames);
        }
        auto pTimed = std::make_unique<TimedCore>(pCore.get());
        PcmDevice device(Travik::DriverBridge::MakePcmLayer<AlsaPcmLayer>("null"));
        String strError;
        if (device.Open(&TimedCore::Callback, pTimed.get(), float(BenchKit::kRate), {}, {}, 2, {},
                        checked_uint(kPeriodFrames), checked_uint(), strError) != 0)
        {
            state.SkipWithError(("ALSA's null PCM did not open: " + std::string(strError.GetCString())).c_str());
            break;
        }
        auto& layer = static_cast<AlsaPcmLayer&>(device.GetLayer());
        layer.SetCycleObserver(&TimedCore::Observe, pTimed.get());
        uint32_t uQueued = 0;
        layer.GetLatencyFrames(uQueued);
        const uint32_t uLatencyMs = device.GetLatencyMs();
        const auto start = std::chrono::steady_clock::now();
        if (device.Start() != 0)
        {
            state.SkipWithError("the device did not start");
            break;
        }
        std::this_thread::sleep_for(std::chrono::duration<double>(Seconds()));
        device.Stop();
        const double dElapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const Travik::DriverBridge::PcmStats stats = device.GetStats();
        device.Close();
        state.SetIterationTime(dElapsed);

        const double dPeriodUs = kPeriodFrames * 1e6 / BenchKit::kRate;
        const uint64_t uCalls = std::max<uint64_t>(pTimed->uCalls.load(), 1);
        state.counters["xruns"] = double(stats.uUnderruns);
        state.counters["lost_periods"] = double(stats.uLostPeriods);
        state.counters["misses"] = double(stats.uDeadlineMisses);
        state.counters["cycles"] = double(stats.uCycles);
        state.counters["expected_cycles"] = dElapsed * 1e6 / dPeriodUs;
        state.counters["period_us"] = dPeriodUs;
        state.counters["callback_mean_us"] = double(pTimed->iTotalNs) / 1000.0 / double(uCalls);
        state.counters["callback_p99_us"] = pTimed->PercentileUs(0.99);
        state.counters["callback_worst_us"] = double(pTimed->iMaxNs) / 1000.0;
        state.counters["worst_to_period"] = double(pTimed->iMaxNs) / 1000.0 / dPeriodUs;
        state.counters["callback_cpu_worst_us"] = double(pTimed->iMaxCpuNs) / 1000.0;
        state.counters["callback_worst_index"] = double(pTimed->uWorstCall);
        state.counters["callbacks_over_period"] = double(pTimed->uOverPeriod);
        state.counters["callbacks_cpu_over_period"] = double(pTimed->uCpuOverPeriod);
        state.counters["cycle_late_max_us"] = double(pTimed->iMaxLateNs) / 1000.0;
        state.counters["queued_frames"] = double(uQueued);
        state.counters["latency_ms"] = double(uLatencyMs);
        state.counters["realtime"] = stats.bRealTime ? 1 : 0;
        state.counters["sounding"] = double(pTimed->uSounding) / double(uCalls);
    }
    PluginHook::ResetProcessState();
}

// 128 channels playing, then the reference with nothing to play.
BENCHMARK(AlsaDeviceWhileTheCorePlays)
    ->ArgName("channels")
    ->Arg(128)
    ->Arg(0)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
} // namespace
