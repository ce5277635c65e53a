#pragma once

// A drum core that plays, for the benchmarks that time the host around it: the standalone
// host's hook and wrapper over the real core bundle (found through the host bundle in the
// build tree), a kit of 16 or 128 channels over short generated samples, every channel
// striking on every other sixteenth at 120 beats a minute (half the channels on the even
// sixteenths, half on the odd), so voices sound in every block. The kit reaches the core
// through the engine's path (element plug-in, wrapper element, standalone hook, the core's
// entry point) or straight through the entry point with the record the hook would build.
//
// A program that includes this defines TAMBORO_BINARY_DIR and links tamboro-host.

#include "drum/state/DrumState.h"
#include "host/app/SAPlugin.h"
#include "host/app/SAWrapper.h"
#include "host/devices/ElementPlugin.h"
#include "host/devices/PluginManager.h"
#include "plugin/HostTimeInfo.h"
#include "plugin/PluginCoreRecords.h"
#include "support/WavFile.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace BenchKit
{
namespace fs = std::filesystem;

constexpr double kRate = 44100.0;
constexpr double kTempo = 120.0;
constexpr uint32_t kMaxBlock = 1024;
constexpr uint32_t kSampleCount = 8;
// A sixteenth lasts 5512 frames at 120 bpm; each channel strikes every second one, and
// a sample of 0.2 s leaves a channel quiet for a twentieth of a second between strikes.
constexpr uint32_t kSampleFrames = 8820;
constexpr uint32_t kStepsPerBar = 64;
constexpr uint32_t kStepsPerSixteenth = 4;

inline void PrintAlert(const String& strCaption, const String& strText)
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
    fs::path folder = fs::temp_directory_path() / ("tamboro-playingkit-" + std::to_string(getpid()));
    std::vector<fs::path> samples;
};

inline Scratch& TheScratch()
{
    static Scratch scratch;
    return scratch;
}

// The process-wide state of the standalone hook, as the host sets it up: before a core is
// made, and again (reset) after it is gone.
inline void PrepareHostProcess()
{
    TheScratch();
    PluginHook::ResetProcessState();
    PluginHook::SetAlertFunction(&PrintAlert);
    PluginHook::SetStandaloneHost(true);
    PluginHook::SetHostBundleFolder(FolderPath(TAMBORO_BINARY_DIR "/tamborohost.app/"));
}

// A kit of uChannels channels over the generated samples; channel c strikes on the
// sixteenths whose parity differs from c's.
inline std::vector<uint8_t> BusyKit(uint32_t uChannels)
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
    state.SetTempo(kTempo, DSP::Drum::DrumState::TempoSource::User, DSP::Drum::DrumState::Dirtying::Leave);
    std::vector<uint8_t> bytes(state.GetStateSize(), 0);
    state.SerializeKit(uint32_t(bytes.size()), bytes.data());
    return bytes;
}

inline bool Sounds(const std::vector<float>& buffer, uint32_t uFrames)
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

    bool IsPlayable() const { return pHook->IsValid() && bKitLoaded; }

    // The kit's samples arrive through the core's pulses: plays until it sounds, then two
    // seconds more so every channel has struck.
    void WarmUp(uint32_t uFrames)
    {
        for (int i = 0; i < 2000; ++i)
        {
            Advance(uFrames);
            ThroughHost(uFrames);
            if (Sounds(left, uFrames))
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        for (uint64_t uWarm = 0; uWarm < uint64_t(2 * kRate); uWarm += uFrames)
        {
            Advance(uFrames);
            ThroughHost(uFrames);
        }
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
} // namespace BenchKit
