// The standalone host's cost per audio block while the drum core plays: a kit of 16 or 128
// channels over short generated samples, every channel striking on every other sixteenth at
// 120 beats a minute (half the channels on the even sixteenths, half on the odd), so voices
// sound in every block. Each block size from 64 to 1024 frames goes, block for block in the
// same run, through the engine's path (element plug-in, wrapper element, standalone hook,
// the core's entry point) and, as the reference, straight into the same core instance
// through its entry point with the record the hook would build.
//
// Counters: host_mean_us and ref_mean_us (mean per block), ratio_to_ref (host over
// reference), host_p99_us and host_worst_us (single blocks of the host path, steady clock),
// ref_p99_us and ref_worst_us; the same means in the thread's own CPU time (host_cpu_us,
// ref_cpu_us, cpu_ratio_to_ref), which a busy machine's preemption does not inflate; and
// sounding (the share of measured blocks with sound on both paths: 1 when the kit plays).

#include "PlayingKit.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <numeric>
#include <time.h>
#include <vector>

namespace
{
using SteadyClock = std::chrono::steady_clock;
using BenchKit::kMaxBlock;
using BenchKit::PlayingCore;
using BenchKit::Sounds;

struct Figures
{
    double fMean, fP99, fWorst;
};

Figures Summarise(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    const double fSum = std::accumulate(times.begin(), times.end(), 0.0);
    return {fSum / double(times.size()), times[size_t(double(times.size() - 1) * 0.99)], times.back()};
}

double ThreadCpuUs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e6 + double(now.tv_nsec) / 1e3;
}

// One block's wall time and the thread's CPU time for it, in microseconds.
struct BlockTimes
{
    std::vector<double> wall, cpu;

    template <typename Fn>
    void TimeOne(Fn&& fn)
    {
        const double fCpuStart = ThreadCpuUs();
        const auto start = SteadyClock::now();
        fn();
        const auto end = SteadyClock::now();
        cpu.push_back(ThreadCpuUs() - fCpuStart);
        wall.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
};

void BM_HostBlockWhilePlaying(benchmark::State& state)
{
    const uint32_t uFrames = uint32_t(state.range(0));
    const uint32_t uChannels = uint32_t(state.range(1));
    BenchKit::PrepareHostProcess();
    {
        PlayingCore core(uChannels);
        if (!core.IsPlayable())
        {
            state.SkipWithError("the core could not be bound or refused the kit");
            PluginHook::ResetProcessState();
            return;
        }
        core.WarmUp(uFrames);

        BlockTimes hostTimes, refTimes;
        uint64_t uSounding = 0;
        for (auto _ : state)
        {
            core.Advance(uFrames);
            hostTimes.TimeOne([&] { core.ThroughHost(uFrames); });
            benchmark::DoNotOptimize(core.left.data());
            bool bSounds = Sounds(core.left, uFrames);

            core.Advance(uFrames);
            refTimes.TimeOne([&] { core.Direct(uFrames); });
            benchmark::DoNotOptimize(core.left.data());
            bSounds = bSounds && Sounds(core.left, uFrames);
            uSounding += bSounds ? 1 : 0;
        }
        const Figures host = Summarise(hostTimes.wall);
        const Figures ref = Summarise(refTimes.wall);
        const double fHostCpu = Summarise(hostTimes.cpu).fMean;
        const double fRefCpu = Summarise(refTimes.cpu).fMean;
        state.counters["host_mean_us"] = host.fMean;
        state.counters["ref_mean_us"] = ref.fMean;
        state.counters["ratio_to_ref"] = host.fMean / ref.fMean;
        state.counters["host_p99_us"] = host.fP99;
        state.counters["host_worst_us"] = host.fWorst;
        state.counters["ref_p99_us"] = ref.fP99;
        state.counters["ref_worst_us"] = ref.fWorst;
        state.counters["host_cpu_us"] = fHostCpu;
        state.counters["ref_cpu_us"] = fRefCpu;
        state.counters["cpu_ratio_to_ref"] = fHostCpu / fRefCpu;
        state.counters["sounding"] = double(uSounding) / double(hostTimes.wall.size());
    }
    PluginHook::ResetProcessState();
}

// 6000 blocks per path and case: the 99th percentile rests on 60 blocks above it.
void Cases(benchmark::internal::Benchmark* pBenchmark)
{
    pBenchmark->ArgNames({"frames", "channels"});
    for (int64_t iChannels : {16, 128})
        for (int64_t iFrames = 64; iFrames <= kMaxBlock; iFrames *= 2)
            pBenchmark->Args({iFrames, iChannels});
}
BENCHMARK(BM_HostBlockWhilePlaying)->Apply(Cases)->Iterations(6000)->Unit(benchmark::kMicrosecond);
} // namespace
