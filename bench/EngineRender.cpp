// The host engine's device callback and its disk reader.
//
// BM_Callback: CPU time of one device callback at 64, 128, 512 and 2048 frames, for these
// loads: the test tone; 1, 8 and 128 stereo clips playing (each on its own track, from
// rings filled in memory); one clip in a 100-frame loop; one clip through a gain element
// plug-in on its track; each with the engine at the device's rate (44100 Hz) and at 44100
// against a 48000 Hz device (rate converter). Counters: us_per_block; rt_load (CPU time
// over the block's duration: the share of the real-time budget); ratio_vs_copy (against a
// reference measured in the same run: copying and clipping the block's two channels from
// memory, the least any callback does).
//
// BM_DiskReaderFill: the disk reader's fill from a 60-second stereo 16-bit WAV made by sox,
// four chunks of 200,000 frames per pass after a flush. Counters: MB_per_s (file bytes);
// ratio_vs_read (against reading the same file's bytes with read(2) in the same run).
//
// BM_SeekToFullRings: wall time from the device cycle that executes a seek to the first
// cycle whose rings are all full again, with the disk reader's thread running, for 1 and
// 8 clips of that file.

#include "../tests/host/engine/FakeEngineSurroundings.h"
#include "../tests/host/engine/GainElement.h"

#include "host/devices/ElementPlugin.h"
#include "host/devices/PluginManager.h"
#include "host/engine/ClipBuffers.h"
#include "host/engine/DiskReader.h"
#include "host/engine/Engine.h"
#include "host/engine/ErrorContext.h"
#include "host/engine/commands/EngineAddClipCommand.h"
#include "host/engine/commands/PlayStopCommand.h"
#include "host/engine/commands/PluginInsertCommand.h"
#include "host/engine/commands/SeekCommand.h"
#include "host/engine/commands/SetLoopRegionEngineCommand.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;
using Travik::SampleRange;

enum Load
{
    kTestTone,
    kOneClip,
    kEightClips,
    kManyClips,
    kShortLoop,
    kGainInsert,
};

const char* const kLoadNames[] = {"test_tone", "1_clip", "8_clips", "128_clips", "loop_100", "gain_insert"};

constexpr uint32_t kClipFrames = 16384;

// An engine over a fake device, with clips whose rings hold their whole (looped) audio.
struct Rig
{
    Rig(Load eLoad, uint32_t uFrames, bool bConvert)
    {
        Travik::EngineEnvironment environment;
        environment.makeDevicePool = [this](Travik::EngineUI&) {
            auto pNew = std::make_unique<EngineFakes::FakeDevicePool>();
            pPool = pNew.get();
            return pNew;
        };
        bool bOk = false;
        Travik::EngineUI* pUI = nullptr;
        Travik::DevicePoolUI* pPoolOut = nullptr;
        Atomic::CommandPipeLow* pDiskPipe = nullptr;
        pEngine = std::make_unique<Travik::Engine>(bOk, pUI, pPoolOut, pUIPipe, pDiskPipe, &manager, environment);
        pPool->pDevice->uFramesInUse = uFrames;
        pPool->pDevice->fRateInUse = bConvert ? 48000.0f : 44100.0f;
        pEngine->SetBufferSize(checked_uint(uFrames), checked_uint(2));
        String strError;
        pEngine->Start(strError);
        left.resize(uFrames);
        right.resize(uFrames);
        Cycle();

        const uint32_t uClips = eLoad == kTestTone ? 0 : eLoad == kEightClips ? 8 : eLoad == kManyClips ? 128 : 1;
        for (uint32_t i = 0; i < uClips; ++i)
        {
            auto pRing = std::make_unique<Travik::ClipBuffers>(i, 2, kClipFrames);
            auto pHolder = std::make_unique<Travik::SourceRingHolder>();
            pHolder->pRing = pRing.get();
            Travik::SourceChunk& chunk = pRing->WriteChunk();
            chunk.range = SampleRange{0, kClipFrames - 1};
            for (uint32_t f = 0; f < kClipFrames * 2; ++f)
                chunk.samples[f] = 0.01f * float((f * 7 + i) % 100) / 100.0f;
            pRing->Publish();
            Send(new Travik::EngineAddClipCommand(i, i, int32_t(i), 2, SampleRange{0, kClipFrames - 1}, pHolder.get(),
                                                  nullptr));
            rings.push_back(std::move(pRing));
            holders.push_back(std::move(pHolder));
        }
        if (eLoad == kTestTone)
        {
            pEngine->SetTestToneSignal(2, -12.0f, 0.0f);
            pEngine->SetTestToneActive(true);
        }
        if (eLoad == kGainInsert)
        {
            auto* pPlugin = new Travik::ElementPlugin(new EngineFakes::GainElement(manager.GetElementHost(), 0.5f),
                                                      manager.GetElementHost());
            Send(new Travik::PluginInsertCommand(Travik::PluginInsertCommand::kInsert, 0, true, pPlugin, 0, false));
        }
        Send(new Travik::SetLoopRegionEngineCommand(eLoad == kShortLoop ? SampleRange{1000, 1099}
                                                                        : SampleRange{0, kClipFrames - 1}));
        Send(new Travik::PlayStopCommand(true));
    }

    ~Rig() { pEngine.reset(); }

    void Send(Atomic::Command* pCommand)
    {
        pUIPipe->Send(pCommand);
        Cycle();
        pUIPipe->ProcessLowQueue();
    }

    void Cycle()
    {
        float* channels[2] = {left.data(), right.data()};
        pPool->pDevice->RunCycle(uint32_t(left.size()), channels);
    }

    Travik::PluginManager manager;
    EngineFakes::FakeDevicePool* pPool = nullptr;
    Atomic::CommandPipeLow* pUIPipe = nullptr;
    std::unique_ptr<Travik::Engine> pEngine;
    std::vector<std::unique_ptr<Travik::ClipBuffers>> rings;
    std::vector<std::unique_ptr<Travik::SourceRingHolder>> holders;
    std::vector<float> left, right;
};

// The reference: the two channels of a block copied from memory and clipped.
double ReferenceSecondsPerBlock(uint32_t uFrames)
{
    std::vector<float> source(size_t(uFrames) * 2, 0.25f), left(uFrames), right(uFrames);
    const int kRounds = 20000;
    const auto start = Clock::now();
    for (int r = 0; r < kRounds; ++r)
    {
        for (uint32_t i = 0; i < uFrames; ++i)
        {
            left[i] = std::clamp(source[i], -1.0f, 1.0f);
            right[i] = std::clamp(source[uFrames + i], -1.0f, 1.0f);
        }
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
        benchmark::ClobberMemory();
    }
    return std::chrono::duration<double>(Clock::now() - start).count() / kRounds;
}

void BM_Callback(benchmark::State& state)
{
    const auto eLoad = Load(state.range(0));
    const auto uFrames = uint32_t(state.range(1));
    const bool bConvert = state.range(2) != 0;
    Rig rig(eLoad, uFrames, bConvert);
    for (int i = 0; i < 8; ++i)
        rig.Cycle();

    double dSeconds = 0.0;
    int64_t nBlocks = 0;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        rig.Cycle();
        const double dElapsed = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(dElapsed);
        dSeconds += dElapsed;
        ++nBlocks;
    }
    const double dPerBlock = dSeconds / double(std::max<int64_t>(nBlocks, 1));
    const double dDeviceRate = bConvert ? 48000.0 : 44100.0;
    state.counters["us_per_block"] = dPerBlock * 1e6;
    state.counters["rt_load"] = dPerBlock / (double(uFrames) / dDeviceRate);
    state.counters["ratio_vs_copy"] = dPerBlock / ReferenceSecondsPerBlock(uFrames);
    state.SetLabel(std::string(kLoadNames[eLoad]) + (bConvert ? " 44.1k->48k" : " 44.1k"));
}

void CallbackArguments(benchmark::internal::Benchmark* pBenchmark)
{
    for (int64_t iLoad = kTestTone; iLoad <= kGainInsert; ++iLoad)
        for (int64_t iFrames : {64, 128, 512, 2048})
            for (int64_t iConvert : {0, 1})
                pBenchmark->Args({iLoad, iFrames, iConvert});
}

// ---- The disk reader

struct AudioFile
{
    AudioFile()
    {
        char szTemplate[] = "/tmp/tamboro-bench-XXXXXX";
        strDir = mkdtemp(szTemplate);
        bOk = std::system(("sox -q -r 44100 -c 2 -n -r 44100 -c 2 -b 16 '" + Path() +
                           "' synth 60 sine 100:8000 sine 3000:300 vol 0.7")
                              .c_str()) == 0;
    }
    ~AudioFile() { std::filesystem::remove_all(strDir); }
    std::string Path() const { return strDir + "/clip.wav"; }
    std::string strDir;
    bool bOk = false;
};

const AudioFile& TheFile()
{
    static AudioFile file;
    return file;
}

// An engine with the real disk reader over a fake device, and uClips clips of the file.
struct DiskRig
{
    explicit DiskRig(uint32_t uClips)
    {
        Travik::EngineEnvironment environment;
        environment.makeDevicePool = [this](Travik::EngineUI&) {
            auto pNew = std::make_unique<EngineFakes::FakeDevicePool>();
            pPool = pNew.get();
            return pNew;
        };
        auto make = Travik::DiskReader::MakerFor(FolderPath((TheFile().strDir + "/").c_str()));
        environment.makeDiskReader = [this, make](Travik::Engine& engine, Atomic::CommandPipeLow& toEngine,
                                                  Atomic::CommandPipeLow*& pOut) {
            auto pNew = make(engine, toEngine, pOut);
            pDiskReader = static_cast<Travik::DiskReader*>(pNew.get());
            return pNew;
        };
        bool bOk = false;
        Travik::DevicePoolUI* pPoolOut = nullptr;
        Atomic::CommandPipeLow* pDiskPipe = nullptr;
        pEngine = std::make_unique<Travik::Engine>(bOk, pUI, pPoolOut, pUIPipe, pDiskPipe, &manager, environment);
        for (uint32_t i = 0; i < uClips; ++i)
        {
            Travik::ErrorContext errors((String()));
            FilePath decoded;
            Travik::Clip* pClip = nullptr;
            pUI->AddClip(errors, i, int32_t(i), FilePath(TheFile().Path().c_str()), FilePath(), decoded, pClip,
                         nullptr);
        }
    }

    Travik::PluginManager manager;
    EngineFakes::FakeDevicePool* pPool = nullptr;
    Travik::DiskReader* pDiskReader = nullptr;
    Travik::EngineUI* pUI = nullptr;
    Atomic::CommandPipeLow* pUIPipe = nullptr;
    std::unique_ptr<Travik::Engine> pEngine;
};

double ReadFileMegabytesPerSecond(const std::string& strPath)
{
    std::vector<char> buffer(1 << 20);
    uint64_t uBytes = 0;
    const auto start = Clock::now();
    for (int r = 0; r < 3; ++r)
    {
        const int iFd = open(strPath.c_str(), O_RDONLY);
        ssize_t n = 0;
        while ((n = read(iFd, buffer.data(), buffer.size())) > 0)
            uBytes += uint64_t(n);
        close(iFd);
    }
    return double(uBytes) / 1e6 / std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_DiskReaderFill(benchmark::State& state)
{
    if (!TheFile().bOk)
    {
        state.SkipWithError("sox could not make the file");
        return;
    }
    DiskRig rig(1);
    const Travik::ClipSlot& slot = rig.pEngine->GetClipSlot(0);
    uint64_t uBytes = 0;
    double dSeconds = 0.0;
    for (auto _ : state)
    {
        // Every pass after a flush reads four chunks of 200,000 frames.
        slot.pSourceHolder->RequestFlush();
        const auto start = Clock::now();
        rig.pDiskReader->FillAll();
        const double dElapsed = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(dElapsed);
        dSeconds += dElapsed;
        uBytes += 4ull * 200000 * 2 * 2;
    }
    const double dMBps = double(uBytes) / 1e6 / std::max(dSeconds, 1e-9);
    const double dReadMBps = ReadFileMegabytesPerSecond(TheFile().Path());
    state.counters["MB_per_s"] = dMBps;
    state.counters["read_MB_per_s"] = dReadMBps;
    state.counters["ratio_vs_read"] = dMBps / dReadMBps;
}

void BM_SeekToFullRings(benchmark::State& state)
{
    if (!TheFile().bOk)
    {
        state.SkipWithError("sox could not make the file");
        return;
    }
    DiskRig rig(uint32_t(state.range(0)));
    String strError;
    rig.pUI->Start(strError);
    std::vector<float> left(512), right(512);
    float* channels[2] = {left.data(), right.data()};
    rig.pPool->pDevice->RunCycle(512, channels);
    Travik::SampleIndex position = 0;
    for (auto _ : state)
    {
        position = (position + 1234567) % 2000000;
        rig.pUIPipe->Send(new Travik::SeekCommand(position));
        const auto start = Clock::now();
        rig.pPool->pDevice->RunCycle(512, channels); // executes the seek
        while (rig.pEngine->IsWaitingForSourceBuffers())
        {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            rig.pPool->pDevice->RunCycle(512, channels);
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        rig.pUIPipe->ProcessLowQueue();
    }
    rig.pUI->Stop();
}
} // namespace

BENCHMARK(BM_Callback)->Apply(CallbackArguments)->UseManualTime()->MinTime(0.2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DiskReaderFill)->UseManualTime()->MinTime(1.0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SeekToFullRings)->Arg(1)->Arg(8)->UseManualTime()->MinTime(1.0)->Unit(benchmark::kMillisecond);
