// Decoding speed of the WAV, AIFF and MP3 decoders against sox decoding the same file to
// raw floats in the same run. Each case decodes a 20-second stereo file at 44.1 kHz (made
// at start-up by sox and lame) from header to end, in blocks of 4096 frames per channel,
// as the sample loader does.
//
// Counters: frames_per_s (ours), sox_frames_per_s (the best of three sox runs, writing to
// /dev/null; its process start is included, about a millisecond against a run of tens of
// milliseconds), and ratio_vs_sox (ours over sox: above 1 means faster than sox).

#include "Audio/Decode/DecoderChoice.h"
#include "Util/FilePath.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

constexpr uint32_t kBlock = 4096;

struct Files
{
    Files()
    {
        char szTemplate[] = "/tmp/tamboro-bench-XXXXXX";
        strDir = mkdtemp(szTemplate);
        const std::string strSignal = " synth 20 sine 100:8000 sine 3000:300 vol 0.7";
        bOk = std::system(("sox -n -r 44100 -c 2 -b 16 -t wavpcm '" + Wav() + "'" + strSignal).c_str()) == 0 &&
              std::system(("sox -n -r 44100 -c 2 -b 24 -t aiff '" + Aiff() + "'" + strSignal).c_str()) == 0 &&
              std::system(("lame --silent -b 192 '" + Wav() + "' '" + Mp3() + "'").c_str()) == 0;
    }
    ~Files() { std::filesystem::remove_all(strDir); }

    std::string Wav() const { return strDir + "/s16.wav"; }
    std::string Aiff() const { return strDir + "/s24.aiff"; }
    std::string Mp3() const { return strDir + "/stereo.mp3"; }

    std::string strDir;
    bool bOk = false;
};

const Files& TheFiles()
{
    static Files files;
    return files;
}

// Decodes the whole file; returns the frames delivered.
uint64_t DecodeAll(const std::string& strPath)
{
    SharedPtr<Audio::Decode::Stream> decoder = Audio::Decode::CreateDecoder(FilePath(strPath.c_str()));
    const Audio::StreamFormat format = decoder->Sync();
    std::vector<std::vector<float>> channels(format.uChannels, std::vector<float>(kBlock));
    std::vector<float*> pointers;
    for (auto& channel : channels)
        pointers.push_back(channel.data());
    uint64_t uTotal = 0;
    uint32_t uRead = 0;
    do
    {
        decoder->ReadFloatDeinterleaved(kBlock, pointers.data(), uRead);
        uTotal += uRead;
    } while (uRead > 0);
    benchmark::DoNotOptimize(channels[0].data());
    return uTotal;
}

double SoxFramesPerSecond(const std::string& strPath, uint64_t uFrames)
{
    const std::string strCommand = "sox '" + strPath + "' -t raw -e floating-point -b 32 /dev/null";
    double dBest = 1e30;
    for (int i = 0; i < 3; ++i)
    {
        const auto start = Clock::now();
        if (std::system(strCommand.c_str()) != 0)
            return 0;
        dBest = std::min(dBest, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return double(uFrames) / dBest;
}

void Decode(benchmark::State& state, std::string (Files::*file)() const)
{
    const Files& files = TheFiles();
    if (!files.bOk)
    {
        state.SkipWithError("sox or lame could not make the files");
        return;
    }
    const std::string strPath = (files.*file)();
    uint64_t uFrames = 0;
    double dSeconds = 0;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        uFrames = DecodeAll(strPath);
        dSeconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    const double dOurs = double(uFrames) * double(state.iterations()) / dSeconds;
    const double dSox = SoxFramesPerSecond(strPath, uFrames);
    state.SetItemsProcessed(int64_t(uFrames) * int64_t(state.iterations()));
    state.counters["frames_per_s"] = dOurs;
    state.counters["sox_frames_per_s"] = dSox;
    state.counters["ratio_vs_sox"] = dSox > 0 ? dOurs / dSox : 0;
}

BENCHMARK_CAPTURE(Decode, Wav16Stereo, &Files::Wav)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Decode, Aiff24Stereo, &Files::Aiff)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Decode, Mp3Stereo192k, &Files::Mp3)->Unit(benchmark::kMillisecond);
} // namespace
