// The sample-rate converter from 44.1 to 48 kHz, stereo float, against libsoxr at its very
// high quality (28-bit, linear phase, one thread), measured in the same run.
//
// BM_Convert/fixed_output: the polyphase path with default parameters, 512 output frames
// per call (how the host engine drives a device). BM_Convert/fixed_input: the two-stage
// path (its stages folded into one table) with default parameters, 512 input frames per
// call. Each iteration converts one second of input through both; counters: ours_fps and
// soxr_fps (output frames per second) and ratio (ours over soxr, above 1 means faster).
// libsoxr's own speed differs by about 1.6 from one process to the next (two modes, each
// kept for the whole run): read the ratio with soxr_fps beside it.
//
// BM_Setup: the time of one construction with its filter design and tables (default
// parameters, 44.1 to 48 kHz), for either fixed side.

#include "dsp/KvResamplerImpl.h"

#include <benchmark/benchmark.h>
#include <soxr.h>

#include <chrono>
#include <cmath>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;
constexpr uint32_t kIn = 44100, kOut = 48000, kChannels = 2, kBlock = 512;

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

std::vector<std::vector<float>> TestSignal(size_t n)
{
    std::vector<std::vector<float>> s(kChannels, std::vector<float>(n));
    for (size_t i = 0; i < n; ++i)
    {
        s[0][i] = float(0.5 * std::sin(0.0712 * double(i)));
        s[1][i] = float(0.3 * std::sin(0.391 * double(i)));
    }
    return s;
}

// Converts nInput frames with our converter; returns the output frames.
size_t RunOurs(KvResampler::KvResamplerImpl& r, bool bFixedInput, const std::vector<std::vector<float>>& in,
               std::vector<std::vector<float>>& out)
{
    const size_t nInput = in[0].size();
    size_t t = 0, nOut = 0;
    const float* pIn[kChannels];
    float* pOut[kChannels];
    while (true)
    {
        const uint32_t n = r.GetVariableFrames(0);
        const uint32_t uIn = bFixedInput ? kBlock : n;
        if (t + uIn > nInput)
            break;
        for (uint32_t c = 0; c < kChannels; ++c)
        {
            pIn[c] = in[c].data() + t;
            pOut[c] = out[c].data();
        }
        r.ProcessFloat(pIn, pOut);
        benchmark::DoNotOptimize(out[0].data());
        t += uIn;
        nOut += bFixedInput ? n : kBlock;
    }
    return nOut;
}

size_t RunSoxr(soxr_t s, const std::vector<std::vector<float>>& in, std::vector<std::vector<float>>& out)
{
    const size_t nInput = in[0].size();
    size_t nOut = 0;
    const float* pIn[kChannels];
    float* pOut[kChannels];
    for (size_t t = 0; t + kBlock <= nInput; t += kBlock)
    {
        for (uint32_t c = 0; c < kChannels; ++c)
        {
            pIn[c] = in[c].data() + t;
            pOut[c] = out[c].data();
        }
        size_t nUsed = 0, nDone = 0;
        soxr_process(s, pIn, kBlock, &nUsed, pOut, out[0].size(), &nDone);
        benchmark::DoNotOptimize(out[0].data());
        nOut += nDone;
    }
    return nOut;
}

void BM_Convert(benchmark::State& state)
{
    const bool bFixedInput = state.range(0) != 0;
    KvResampler::KvResamplerImpl ours(nullptr, kIn, kOut, kChannels, bFixedInput, kBlock,
                                      KvResampler::GetDefaultParams());
    soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_S, SOXR_FLOAT32_S);
    soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ, SOXR_LINEAR_PHASE);
    soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    soxr_error_t error = nullptr;
    soxr_t sox = soxr_create(kIn, kOut, kChannels, &error, &io, &quality, &runtime);
    if (error != nullptr)
    {
        state.SkipWithError(error);
        return;
    }

    const std::vector<std::vector<float>> in = TestSignal(kIn);
    std::vector<std::vector<float>> out(kChannels, std::vector<float>(8192));
    RunOurs(ours, bFixedInput, in, out); // warm up both
    RunSoxr(sox, in, out);

    double dOurs = 0.0, dSox = 0.0;
    size_t nOurs = 0, nSox = 0;
    for (auto _ : state)
    {
        auto start = Clock::now();
        nOurs += RunOurs(ours, bFixedInput, in, out);
        const double dOne = Seconds(Clock::now() - start);
        dOurs += dOne;
        state.SetIterationTime(dOne);
        start = Clock::now();
        nSox += RunSoxr(sox, in, out);
        dSox += Seconds(Clock::now() - start);
    }
    soxr_delete(sox);
    const double dOursFps = double(nOurs) / dOurs;
    const double dSoxFps = double(nSox) / dSox;
    state.counters["ours_fps"] = dOursFps;
    state.counters["soxr_fps"] = dSoxFps;
    state.counters["ratio"] = dOursFps / dSoxFps;
}

BENCHMARK(BM_Convert)
    ->ArgName("fixed_input")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->MinTime(2.0)
    ->Unit(benchmark::kMillisecond);

void BM_Setup(benchmark::State& state)
{
    const bool bFixedInput = state.range(0) != 0;
    for (auto _ : state)
    {
        KvResampler::KvResamplerImpl r(nullptr, kIn, kOut, kChannels, bFixedInput, kBlock,
                                       KvResampler::GetDefaultParams());
        benchmark::DoNotOptimize(&r);
    }
}

BENCHMARK(BM_Setup)->ArgName("fixed_input")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
} // namespace
