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

#include "drum/state/DrumState.h"
#include "host/app/SAPlugin.h"
#include "host/app/SAWrapper.h"
#include "host/devices/ElementPlugin.h"
#include "host/devices/PluginManager.h"
#include "plugin/HostTimeInfo.h"
#include "plugin/PluginCoreRecords.h"
#include "support/WavFile.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <numeric>
#include <string>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

constexpr double kRate = 44100.0;
constexpr double kTempo = 120.0;
constexpr uint32_t kMaxBlock = 1024;
constexpr uint32_t kSampleCount = 8;
// A sixteenth lasts 5512 frames at 120 bpm; each channel strikes every second one, and
// a sample of 0.2 s leaves a channel quiet for a twentieth of a second between strikes.
constexpr uint32_t kSampleFrames = 8820;
constexpr uint32_t kStepsPerBar = 64;
constexpr uint32_t kStepsPerSixteenth = 4;

void PrintAlert(const String& strCaption, const String& strText)
{
    std::fprintf(stderr, "%s: %s\n", strCaption.GetCString(), strText.GetCString());
}

// The benchmark's own folders: the samples, and the core's configuration and data.
struct Scratch
{
    Scratch()
    {
        setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
        fs::create_directories(folder / "samples");
        for (uint32_t s = 0; s < kSampleCount; ++s)
        {
            const fs::path path = folder / "samples" / ("hit" + std::to_string(s) + ".wav");
            TestSupport::WriteConstantWav(path.string(), kSampleFrames, 0.05f + 0.02f * float(s));
            samples.push_back(path);
        }
    }
    ~Scratch()
    {
        std::error_code error;
        fs::remove_all(folder, error);
    }
    fs::path folder = fs::temp_directory_path() / ("tamboro-hostblock-" + std::to_string(getpid()));
    std::vector<fs::path> samples;
};

Scratch& TheScratch()
{
    static Scratch scratch;
    return scratch;
}

// A kit of uChannels channels over the generated samples; channel c strikes on the
// sixteenths whose parity differs from c's.
std::vector<uint8_t> BusyKit(uint32_t uChannels)
{
    const std::vector<fs::path>& samples = TheScratch().samples;
    DSP::Drum::DrumState state(nullptr, nullptr);
    for (uint32_t c = 0; c < uChannels; ++c)
    {
        state.AddChannel(FilePath(samples[c % samples.size()].string().c_str()), false, checked_uint(0));
        const DSP::Drum::ChannelID id = state.GetChannelAt(0)->m_ID;
        for (uint32_t uStep = (c % 2) * kStepsPerSixteenth; uStep < kStepsPerBar; uStep += 2 * kStepsPerSixteenth)
            state.SetStepInPattern(id, 0, uStep, 100);
    }
    state.SetPattern(0, false);
    state.SetTempo(kTempo, false, false);
    std::vector<uint8_t> bytes(state.GetStateSize(), 0);
    state.SerializeKit(uint32_t(bytes.size()), bytes.data());
    return bytes;
}

bool Sounds(const std::vector<float>& buffer, uint32_t uFrames)
{
    return std::any_of(buffer.begin(), buffer.begin() + uFrames, [](float f) { return f != 0.0f; });
}

// One core instance playing the kit, reached through the engine's path and directly.
struct PlayingCore
{
    explicit PlayingCore(uint32_t uChannels)
    {
        char szProgram[] = "tamborohost";
        char* argv[] = {szProgram};
        pHook = std::make_unique<SAPlugin>(0, 2, uint32_t(kRate), 1, argv);
        auto* pWrapper = new DSP::SAWrapper::SAWrapper(manager.GetElementHost(), uint32_t(kRate), 1, pHook.get());
        pPlugin = std::make_unique<Travik::ElementPlugin>(pWrapper, manager.GetElementHost());
        bKitLoaded = pHook->LoadStateChunk(BusyKit(uChannels));
        pHook->SetHostTempo(kTempo);
        pHook->SetHostTimeSignature(4, 4);
        pHook->SetHostTransportState(2);
        left.assign(kMaxBlock, 0.0f);
        right.assign(kMaxBlock, 0.0f);
        // As the hook hands them over: every auxiliary bus plays into the main pair.
        const uint32_t uAuxBuses = std::min(pHook->GetAuxBusCount(), kMaxAuxBuses);
        channels.assign(2 + 2 * size_t(uAuxBuses), nullptr);
        for (size_t i = 0; i < channels.size(); i += 2)
        {
            channels[i] = left.data();
            channels[i + 1] = right.data();
        }
        direct.pTimeInfo = &time;
        direct.ppChannels = channels.data();
        direct.uAuxBusCount = uAuxBuses;
        for (uint32_t k = 0; k < uAuxBuses; ++k)
            direct.ppAuxBuses[k] = channels.data() + 2 + 2 * k;
    }

    // The transport at the next block, for both paths; fresh buffers.
    void Advance(uint32_t uFrames)
    {
        pHook->SetHostSamplePosition(double(uPosition));
        pHook->SetHostMusicalPosition(double(uPosition) / kRate * kTempo / 60.0);
        time = pHook->GetHostTimeInfo();
        uPosition += uFrames;
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
    }
    void ThroughHost(uint32_t uFrames)
    {
        float* buffers[2] = {left.data(), right.data()};
        pPlugin->Process(uFrames, 2, buffers);
    }
    void Direct(uint32_t uFrames)
    {
        direct.uFrames = uFrames;
        PluginHook::GetCoreEntry()(kPluginCoreVersion, kOpProcess, kLockProcessing, pHook->GetCoreInstance(), &direct);
    }

    Travik::PluginManager manager;
    std::unique_ptr<SAPlugin> pHook;
    std::unique_ptr<Travik::ElementPlugin> pPlugin;
    bool bKitLoaded = false;
    std::vector<float> left, right;
    std::vector<float*> channels;
    HostTimeInfo time{};
    ProcessRecord direct{};
    uint64_t uPosition = 0;
};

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
    TheScratch();
    PluginHook::ResetProcessState();
    PluginHook::SetAlertFunction(&PrintAlert);
    PluginHook::SetStandaloneHost(true);
    PluginHook::SetHostBundleFolder(FolderPath(TAMBORO_BINARY_DIR "/tamborohost.app/"));
    {
        PlayingCore core(uChannels);
        if (!core.pHook->IsValid() || !core.bKitLoaded)
        {
            state.SkipWithError("the core could not be bound or refused the kit");
            PluginHook::ResetProcessState();
            return;
        }
        // The kit's samples arrive through the core's pulses: play until it sounds, then a
        // bar more so every channel has struck.
        for (int i = 0; i < 2000; ++i)
        {
            core.Advance(uFrames);
            core.ThroughHost(uFrames);
            if (Sounds(core.left, uFrames))
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        for (uint64_t uWarm = 0; uWarm < uint64_t(2 * kRate); uWarm += uFrames)
        {
            core.Advance(uFrames);
            core.ThroughHost(uFrames);
        }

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
