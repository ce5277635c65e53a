// The standalone host's cost per audio block over the drum core: the engine's path (element
// plug-in, wrapper element, standalone hook, core) against the reference of the hook calling
// the core directly, at 64 to 1024 frames, with the 99th percentile and the worst block.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "Util/FolderPath.h"
#include "host/app/PluginHook.h"
#include "host/app/SAPlugin.h"
#include "host/app/SAWrapper.h"
#include "host/devices/ElementPlugin.h"
#include "host/devices/PluginManager.h"

namespace
{
// One core instance for the whole run, bound through the host bundle of the build tree.
struct Core
{
    Core()
    {
        PluginHook::SetStandaloneHost(true);
        PluginHook::SetAlertFunction([](const String&, const String&) {});
        PluginHook::SetHostBundleFolder(FolderPath(TAMBORO_BINARY_DIR "/tamborohost.app/"));
        pHook = std::make_unique<SAPlugin>(0, 2, 44100, 0, nullptr);
        pWrapper = new DSP::SAWrapper::SAWrapper(manager.GetElementHost(), 44100, 1, pHook.get());
        pPlugin = std::make_unique<Travik::ElementPlugin>(pWrapper, manager.GetElementHost());
    }
    Travik::PluginManager manager;
    std::unique_ptr<SAPlugin> pHook;
    DSP::SAWrapper::SAWrapper* pWrapper = nullptr;
    std::unique_ptr<Travik::ElementPlugin> pPlugin;
};

Core& TheCore()
{
    static Core core;
    return core;
}

template <typename Fn>
void TimeBlocks(benchmark::State& state, Fn&& fnBlock)
{
    const uint32_t uFrames = uint32_t(state.range(0));
    std::vector<float> left(uFrames), right(uFrames);
    float* channels[2] = {left.data(), right.data()};
    std::vector<double> times;
    times.reserve(1 << 16);
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        fnBlock(uFrames, channels);
        times.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        benchmark::DoNotOptimize(left.data());
    }
    if (times.empty())
        return;
    std::sort(times.begin(), times.end());
    state.counters["p99_us"] = times[size_t(double(times.size() - 1) * 0.99)];
    state.counters["worst_us"] = times.back();
}

void BM_CoreThroughHook(benchmark::State& state)
{
    Core& core = TheCore();
    if (!core.pHook->IsValid())
        return state.SkipWithError("the core could not be bound");
    TimeBlocks(state, [&](uint32_t uFrames, float** ppChannels) { core.pHook->Process(uFrames, ppChannels); });
}

void BM_CoreThroughEnginePath(benchmark::State& state)
{
    Core& core = TheCore();
    if (!core.pHook->IsValid())
        return state.SkipWithError("the core could not be bound");
    TimeBlocks(state, [&](uint32_t uFrames, float** ppChannels) { core.pPlugin->Process(uFrames, 2, ppChannels); });
}
} // namespace

BENCHMARK(BM_CoreThroughHook)->RangeMultiplier(2)->Range(64, 1024);
BENCHMARK(BM_CoreThroughEnginePath)->RangeMultiplier(2)->Range(64, 1024);
