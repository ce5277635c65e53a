// One audio block through the standalone host's chain (wrapper element, standalone hook,
// the core's entry point, the drum element) with 16 and 128 drum channels each striking on
// every sixteenth at 120 beats a minute, against the same core called straight through its
// entry point with the same block, in the same run, block for block.
//
// The core is bound as the host binds it, from the built host bundle's resources; the kit's
// channels play the factory kit's sounds. Counters: chain_us_per_block and ref_us_per_block
// (medians of single 512-frame blocks), ratio_to_ref (chain over direct) and core_percent
// (share of one core at 44.1 kHz), sounding_blocks (the share of chain blocks that carry
// sound: the kit really plays).

#include "drum/state/DrumState.h"
#include "dsp/element/StandaloneElementHost.h"
#include "host/app/SAPlugin.h"
#include "host/app/SAWrapper.h"
#include "plugin/HostTimeInfo.h"
#include "plugin/PluginCoreRecords.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

constexpr uint32_t kBlock = 512;
constexpr double kRate = 44100.0;

void PrintAlert(const String& strCaption, const String& strText)
{
    std::fprintf(stderr, "%s: %s\n", strCaption.GetCString(), strText.GetCString());
}

// A kit of uChannels channels over the factory sounds, each striking on every sixteenth.
std::vector<uint8_t> BusyKit(uint32_t uChannels)
{
    std::vector<fs::path> sounds;
    for (const auto& entry : fs::directory_iterator(std::string(TAMBORO_BINARY_DIR) + "/generated/factory/Sounds"))
        sounds.push_back(entry.path());
    std::sort(sounds.begin(), sounds.end());
    DSP::Drum::DrumState state(nullptr, nullptr);
    for (uint32_t c = 0; c < uChannels; ++c)
    {
        state.AddChannel(FilePath(sounds[c % sounds.size()].string().c_str()), false, checked_uint(0));
        const DSP::Drum::ChannelID id = state.GetChannelAt(0)->m_ID;
        for (uint32_t uStep = 0; uStep < 64; uStep += 4)
            state.SetStepInPattern(id, 0, uStep, 100);
    }
    state.SetPattern(0, false);
    state.SetTempo(120.0, DSP::Drum::DrumState::TempoSource::User, DSP::Drum::DrumState::Dirtying::Leave);
    std::vector<uint8_t> bytes(state.GetStateSize(), 0);
    state.SerializeKit(uint32_t(bytes.size()), bytes.data());
    return bytes;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The standalone chain over one core instance, and the same instance reached directly.
struct Chain
{
    explicit Chain(uint32_t uChannels)
    {
        char szProgram[] = "tamborohost";
        char* argv[] = {szProgram};
        pHook = std::make_unique<SAPlugin>(0, 2, 44100, 1, argv);
        pWrapper = std::make_unique<DSP::SAWrapper::SAWrapper>(&host, 44100, 1, pHook.get());
        if (!pHook->LoadStateChunk(BusyKit(uChannels)))
            std::fprintf(stderr, "the core refused the kit\n");
        pHook->SetHostTempo(120.0);
        pHook->SetHostTimeSignature(4, 4);
        pHook->SetHostTransportState(2);
        left.assign(kBlock, 0.0f);
        right.assign(kBlock, 0.0f);
        aux.assign(14, std::vector<float>(kBlock, 0.0f));
        for (uint32_t k = 0; k < 7; ++k)
        {
            pairs[k][0] = aux[2 * k].data();
            pairs[k][1] = aux[2 * k + 1].data();
        }
        direct.pTimeInfo = &time;
        direct.uAuxBusCount = 7;
        for (uint32_t k = 0; k < 7; ++k)
            direct.ppAuxBuses[k] = pairs[k];
    }

    // The transport at the next block, for both paths.
    void Advance()
    {
        pHook->SetHostSamplePosition(double(uPosition));
        pHook->SetHostMusicalPosition(double(uPosition) / kRate * 2.0);
        time = pHook->GetHostTimeInfo();
        uPosition += kBlock;
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
    }
    void ThroughChain()
    {
        float* buffers[2] = {left.data(), right.data()};
        pWrapper->Process(kBlock, buffers);
    }
    void Direct()
    {
        float* buffers[2] = {left.data(), right.data()};
        direct.uFrames = kBlock;
        direct.ppChannels = buffers;
        PluginHook::GetCoreEntry()(kPluginCoreVersion, kOpProcess, kLockProcessing, pHook->GetCoreInstance(), &direct);
    }

    DSP::StandaloneElementHost host;
    std::unique_ptr<SAPlugin> pHook;
    std::unique_ptr<DSP::SAWrapper::SAWrapper> pWrapper;
    std::vector<float> left, right;
    std::vector<std::vector<float>> aux;
    float* pairs[7][2] = {};
    HostTimeInfo time{};
    ProcessRecord direct{};
    uint64_t uPosition = 0;
};

void BM_StandaloneChainBlock(benchmark::State& state)
{
    const fs::path home = fs::temp_directory_path() / ("tamboro-bench-" + std::to_string(getpid()));
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    PluginHook::ResetProcessState();
    PluginHook::SetAlertFunction(&PrintAlert);
    PluginHook::SetStandaloneHost(true);
    PluginHook::SetHostBundleFolder(FolderPath((std::string(TAMBORO_BINARY_DIR) + "/tamborohost.app").c_str()));
    {
        Chain chain(uint32_t(state.range(0)));
        // The kit's samples arrive through the core's pulses: play until it sounds.
        for (int i = 0; i < 400; ++i)
        {
            chain.Advance();
            chain.ThroughChain();
            if (std::any_of(chain.left.begin(), chain.left.end(), [](float f) { return f != 0.0f; }))
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }

        std::vector<double> chainNs, directNs;
        uint64_t uSounding = 0;
        for (auto _ : state)
        {
            chain.Advance();
            auto start = SteadyClock::now();
            chain.ThroughChain();
            chainNs.push_back(std::chrono::duration<double, std::nano>(SteadyClock::now() - start).count());
            benchmark::DoNotOptimize(chain.left.data());
            state.PauseTiming();
            uSounding += std::any_of(chain.left.begin(), chain.left.end(), [](float f) { return f != 0.0f; });
            state.ResumeTiming();

            chain.Advance();
            start = SteadyClock::now();
            chain.Direct();
            directNs.push_back(std::chrono::duration<double, std::nano>(SteadyClock::now() - start).count());
            benchmark::DoNotOptimize(chain.left.data());
        }
        const double fChain = Median(chainNs);
        const double fDirect = Median(directNs);
        state.counters["chain_us_per_block"] = fChain / 1000.0;
        state.counters["ref_us_per_block"] = fDirect / 1000.0;
        state.counters["ratio_to_ref"] = fChain / fDirect;
        state.counters["sounding_blocks"] = double(uSounding) / double(chainNs.size());
        state.counters["core_percent"] = 100.0 * fChain / (1e9 * kBlock / kRate);
    }
    PluginHook::ResetProcessState();
    std::error_code error;
    fs::remove_all(home, error);
}
BENCHMARK(BM_StandaloneChainBlock)->Arg(16)->Arg(128)->Iterations(2000)->Unit(benchmark::kMicrosecond);
} // namespace
