// Deadline misses of the null device: the engine plays on it for 60 s at 128-frame periods
// while the UI thread sends 10,000 commands per second, against the same minute with an idle
// UI thread (the reference, run first). Counted by the device itself: cycles, misses (a cycle
// that ended after its period began), underruns and the periods they lost, and how late
// each cycle ended after its scheduled start (p50, p99, p99.9, max).
//
// TAMBORO_BENCH_SECONDS shortens the minute for a quick look.
#include "host/devices/DeviceDescriptor.h"
#include "host/devices/DevicePoolUI.h"
#include "host/devices/PcmDevice.h"
#include "host/devices/PeriodClock.h"
#include "host/devices/PluginManager.h"
#include "host/devices/ThreadedPcmLayer.h"
#include "host/engine/Engine.h"
#include "host/engine/EngineEnvironment.h"
#include "host/engine/commands/SeekCommand.h"
#include "host/engine/commands/SetLoopRegionEngineCommand.h"
#include "host/engine/commands/SetTrackMuteSoloCommand.h"

#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace
{
using Travik::DriverBridge::PcmDevice;
using Travik::DriverBridge::PeriodClock;
using Travik::DriverBridge::ThreadedPcmLayer;

// At 48 kHz one period of 128 frames lasts about 2.67 ms, which is the deadline each cycle is held
// to.
constexpr uint32_t kPeriodFrames = 128;
constexpr float kRate = 48000.0f;

// Lateness of each cycle's end after its scheduled start, in 10 µs bins up to 100 ms.
struct Lateness
{
    // The last bin also takes everything beyond the range, so a percentile that lands there means
    // "at least about 100 ms"; iMaxNs keeps the true extreme.
    static constexpr size_t kBins = 10000;
    std::array<std::atomic<uint64_t>, kBins> bins{};
    std::atomic<int64_t> iMaxNs{0};

    // Static so that it fits a plain function pointer; pContext must be the Lateness registered
    // with it. It only touches atomics and never locks or allocates, so it adds little to the
    // cycle it measures.
    static void Observe(void* pContext, const float*, uint32_t, uint32_t, int64_t iScheduledNs)
    {
        auto& self = *static_cast<Lateness*>(pContext);
        // A cycle that ends before its scheduled start counts as 0, which also keeps a negative
        // value from becoming a huge index in the cast below.
        const int64_t iLate = std::max<int64_t>(0, PeriodClock::NowNs() - iScheduledNs);
        // 37,000 ns goes to bin 3 (30 to 40 µs); 250 ms would be bin 25,000 and is clamped to
        // 9,999.
        self.bins[std::min<size_t>(size_t(iLate / 10000), kBins - 1)].fetch_add(1, std::memory_order_relaxed);
        // The separate load and store keep a correct maximum only while a single thread calls
        // this.
        if (iLate > self.iMaxNs.load(std::memory_order_relaxed))
            self.iMaxNs.store(iLate, std::memory_order_relaxed);
    }

    // Walks the bins until more than the wanted share of cycles has been seen and returns that
    // bin's upper edge, so results are rounded up to 10 µs. With 1,000 cycles and 0.99 the target
    // is 990, and the bin holding the 991st smallest value decides.
    double PercentileUs(double dFraction) const
    {
        uint64_t uTotal = 0;
        for (const auto& bin : bins)
            uTotal += bin.load();
        const uint64_t uTarget = uint64_t(dFraction * double(uTotal));
        uint64_t uSeen = 0;
        for (size_t i = 0; i < kBins; ++i)
        {
            uSeen += bins[i].load();
            if (uSeen > uTarget)
                return double(i + 1) * 10.0;
        }
        // Reached when nothing was recorded: the target is then 0 and the count never exceeds it,
        // so an empty histogram reads as 100,000 µs, not 0.
        return double(kBins) * 10.0;
    }
};

struct Result
{
    double dMisses = 0, dCycles = 0, dP99Us = 0;
    // Stays false when the idle run was skipped or filtered out; the loaded run then leaves out
    // its ratios.
    bool bValid = false;
};
// Global because the library calls the benchmark function separately for each argument.
Result g_reference;

double Seconds()
{
    // atof gives 0 for text that is no number, so such a value falls back to the full minute, as
    // do zero and negative ones.
    const char* psz = std::getenv("TAMBORO_BENCH_SECONDS");
    return psz != nullptr && std::atof(psz) > 0 ? std::atof(psz) : 60.0;
}

void NullDeviceDeadlines(benchmark::State& state)
{
    const int64_t iCommandsPerSecond = state.range(0);
    for (auto _ : state)
    {
        // Declared before the engine, which gets a pointer to it, so that it is destroyed after
        // the engine.
        Travik::PluginManager manager;
        bool bOk = false;
        Travik::EngineUI* pEngine = nullptr;
        Travik::DevicePoolUI* pPool = nullptr;
        Atomic::CommandPipeLow *pUIPipe = nullptr, *pDiskReaderPipe = nullptr;
        Travik::Engine engine(bOk, pEngine, pPool, pUIPipe, pDiskReaderPipe, &manager,
                              Travik::EngineEnvironment::Standard());
        if (!bOk || pPool == nullptr)
        {
            state.SkipWithError("the engine did not come up");
            return;
        }
        pPool->SelectAudioDevice(Travik::DriverBridge::DeviceDescriptor::kNoDriver, 0);
        // Neither this cast nor the one to the layer is checked at run time; both depend on the
        // null device having been selected just above.
        auto* pDevice = static_cast<PcmDevice*>(pPool->GetAudioDevice());
        auto pLateness = std::make_unique<Lateness>();
        // Registered before Start, so the first cycles are recorded too.
        static_cast<ThreadedPcmLayer&>(pDevice->GetLayer()).SetCycleObserver(&Lateness::Observe, pLateness.get());
        pEngine->SetSampleRate(kRate);
        pEngine->SetBufferSize(checked_uint(kPeriodFrames), checked_uint());
        String strError;
        if (!pEngine->Start(strError))
        {
            state.SkipWithError(strError.GetCString());
            return;
        }

        // The UI thread: 10 commands every millisecond on an absolute schedule, completing
        // what came back every 10 ms as its timer would.
        const auto start = std::chrono::steady_clock::now();
        const auto end = start + std::chrono::duration<double>(Seconds());
        auto next = start;
        uint64_t uSent = 0;
        for (int64_t iTick = 0; std::chrono::steady_clock::now() < end; ++iTick)
        {
            // Advances from the previous deadline, not from the current time: after a late wake-up
            // sleep_until returns at once until the missed ticks are made up, which holds the
            // average command rate.
            next += std::chrono::milliseconds(1);
            // Whole commands per tick: 10,000 gives 10, 0 gives none, and a rate below 1,000 would
            // also send nothing.
            for (int64_t i = 0; i < iCommandsPerSecond / 1000; ++i, ++uSent)
            {
                switch (uSent % 3)
                {
                case 0:
                    pUIPipe->Send(new Travik::SetTrackMuteSoloCommand(int32_t(uSent % 128), checked_bool(),
                                                                      checked_bool(uSent % 2 == 0), false));
                    break;
                case 1:
                    pUIPipe->Send(new Travik::SeekCommand(uSent * 64));
                    break;
                default:
                    pUIPipe->Send(new Travik::SetLoopRegionEngineCommand(Travik::SampleRange{0, uSent}));
                    break;
                }
            }
            // Runs in the idle case as well, so the two runs differ only in the commands sent.
            if (iTick % 10 == 0)
            {
                pUIPipe->ProcessLowQueue();
                pEngine->Idle();
            }
            std::this_thread::sleep_until(next);
        }
        // Taken before Stop, so the time needed to shut down is not counted.
        const double dElapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const Travik::DriverBridge::PcmStats stats = pDevice->GetStats();
        pEngine->Stop();
        // Picks up what came back after the last 10 ms turn of the loop.
        pUIPipe->ProcessLowQueue();
        state.SetIterationTime(dElapsed);

        const double dP99 = pLateness->PercentileUs(0.99);
        state.counters["cycles"] = double(stats.uCycles);
        state.counters["misses"] = double(stats.uDeadlineMisses);
        state.counters["underruns"] = double(stats.uUnderruns);
        state.counters["lost_periods"] = double(stats.uLostPeriods);
        state.counters["commands"] = double(uSent);
        state.counters["late_p50_us"] = pLateness->PercentileUs(0.5);
        state.counters["late_p99_us"] = dP99;
        state.counters["late_p999_us"] = pLateness->PercentileUs(0.999);
        state.counters["late_max_us"] = double(pLateness->iMaxNs.load()) / 1000.0;
        state.counters["period_us"] = kPeriodFrames * 1e6 / kRate;
        state.counters["realtime"] = stats.bRealTime ? 1 : 0;
        if (iCommandsPerSecond == 0)
            g_reference = Result{double(stats.uDeadlineMisses), double(stats.uCycles), dP99, true};
        else if (g_reference.bValid)
        {
            // Against the idle minute: misses per cycle and the 99th percentile of lateness.
            const double dRefMissRate = g_reference.dMisses / std::max(1.0, g_reference.dCycles);
            const double dMissRate = double(stats.uDeadlineMisses) / std::max<double>(1.0, double(stats.uCycles));
            // With 2 misses in 22,500 idle cycles and 6 in 22,500 loaded ones this is 3. If the
            // idle run had none, there is nothing to divide by: 1e9 marks misses that appeared
            // only under load, 1.0 that neither run had any.
            state.counters["miss_rate_vs_ref"] =
                dRefMissRate > 0 ? dMissRate / dRefMissRate : (dMissRate > 0 ? 1e9 : 1.0);
            // Both values are bin edges, so near the bottom the ratio is coarse: a step from 10 to
            // 20 µs already reads as 2.
            state.counters["late_p99_vs_ref"] = g_reference.dP99Us > 0 ? dP99 / g_reference.dP99Us : 0.0;
        }
    }
}

// The order of the arguments matters: 0 must run first to fill g_reference. One iteration is
// enough since it lasts the whole set time.
BENCHMARK(NullDeviceDeadlines)->Arg(0)->Arg(10000)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
} // namespace
