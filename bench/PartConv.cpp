// Cost per call of the zero-latency partitioned convolver against a direct time-domain
// convolution measured in the same run, for block sizes 64/256/512 and responses of 2048
// and 48000 taps. Besides the mean time per call it reports the maximum: spreading the
// deepest level's work over the blocks of its cycle ("staged") exists to keep max/mean
// low, so every case also runs with staging off for comparison.
//
// Counters: mean_us and max_us per call and max_over_mean; since a single call's maximum
// mostly measures the scheduler of a busy machine, also peak_phase_us, the largest mean
// over the calls at the same position of the deepest level's cycle, and
// peak_phase_over_mean, the load spike the schedule itself causes; direct_us (mean per
// call of the direct convolution) and direct_over_mean (how many times faster the
// convolver is).

#include "dsp/PartConv.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

std::vector<float> Noise(size_t n, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> v(n);
    for (float& x : v)
        x = dist(rng);
    return v;
}

// Direct convolution of one block, one channel: the history holds the last taps - 1
// inputs in front of the block. The inner loop runs over the block so it vectorises
// without reordering any sum.
class DirectConvolver
{
public:
    DirectConvolver(const std::vector<float>& h, size_t nBlock)
        : m_h(h)
        , m_nBlock(nBlock)
        , m_history(h.size() - 1 + nBlock, 0.0f)
    {
    }

    void Process(const float* pIn, float* pOut)
    {
        const size_t nKept = m_h.size() - 1;
        std::copy_n(pIn, m_nBlock, m_history.begin() + long(nKept));
        std::fill_n(pOut, m_nBlock, 0.0f);
        const float* pBase = m_history.data() + nKept;
        for (size_t k = 0; k < m_h.size(); ++k)
        {
            const float hk = m_h[k];
            const float* pX = pBase - k;
            for (size_t t = 0; t < m_nBlock; ++t)
                pOut[t] += hk * pX[t];
        }
        std::copy(m_history.end() - long(nKept), m_history.end(), m_history.begin());
    }

private:
    std::vector<float> m_h;
    size_t m_nBlock;
    std::vector<float> m_history;
};

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// Mean time per call of the direct convolution over enough calls to be stable.
double DirectMeanSeconds(const std::vector<float>& h, size_t nBlock)
{
    DirectConvolver direct(h, nBlock);
    std::vector<float> in = Noise(nBlock, 3), out(nBlock);
    const size_t nCalls = std::clamp<size_t>(size_t(2e8 / double(h.size() * nBlock)), 8, 2000);
    direct.Process(in.data(), out.data()); // warm up
    const auto start = Clock::now();
    for (size_t i = 0; i < nCalls; ++i)
    {
        direct.Process(in.data(), out.data());
        benchmark::DoNotOptimize(out.data());
    }
    return Seconds(Clock::now() - start) / double(nCalls);
}

void BM_PartConv(benchmark::State& state)
{
    const int32_t nBlock = int32_t(state.range(0));
    const int32_t nTaps = int32_t(state.range(1));
    const bool bStaged = state.range(2) != 0;

    std::vector<float> h = Noise(size_t(nTaps), 1);
    for (int32_t k = 0; k < nTaps; ++k)
        h[k] *= float(std::exp(-4.0 * k / nTaps));
    const float* ph = h.data();
    DSP::PartConv conv;
    conv.SetStaged(bStaged);
    conv.Init(1, 1, nBlock);
    conv.SetImpulseResponse(&ph, nTaps, 1);

    std::vector<float> in = Noise(size_t(nBlock), 2);
    std::vector<float> out(static_cast<size_t>(nBlock));
    float* pIn = in.data();
    float* pOut = out.data();
    // One whole cycle of the deepest level first, so every call below is steady state.
    for (int i = 0; i < 256; ++i)
        conv.Process(&pIn, nBlock, &pOut);

    // Calls per cycle of the deepest level: its block over ours.
    const DSP::PartConv* pDeepest = &conv;
    while (pDeepest->GetNested() != nullptr)
        pDeepest = pDeepest->GetNested();
    const size_t nPhases = size_t(std::max(1, pDeepest->GetBlockSize() / nBlock));
    std::vector<double> phaseSum(nPhases, 0.0);
    std::vector<int64_t> phaseCount(nPhases, 0);

    double dSum = 0.0, dMax = 0.0;
    int64_t nCalls = 0;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        conv.Process(&pIn, nBlock, &pOut);
        const double dCall = Seconds(Clock::now() - start);
        benchmark::DoNotOptimize(pOut);
        state.SetIterationTime(dCall);
        dSum += dCall;
        dMax = std::max(dMax, dCall);
        phaseSum[size_t(nCalls) % nPhases] += dCall;
        ++phaseCount[size_t(nCalls) % nPhases];
        ++nCalls;
    }
    const double dMean = dSum / double(nCalls);
    double dPeakPhase = 0.0;
    for (size_t i = 0; i < nPhases; ++i)
    {
        if (phaseCount[i] > 0)
            dPeakPhase = std::max(dPeakPhase, phaseSum[i] / double(phaseCount[i]));
    }
    const double dDirect = DirectMeanSeconds(h, size_t(nBlock));
    state.counters["mean_us"] = dMean * 1e6;
    state.counters["max_us"] = dMax * 1e6;
    state.counters["max_over_mean"] = dMax / dMean;
    state.counters["peak_phase_us"] = dPeakPhase * 1e6;
    state.counters["peak_phase_over_mean"] = dPeakPhase / dMean;
    state.counters["direct_us"] = dDirect * 1e6;
    state.counters["direct_over_mean"] = dDirect / dMean;
}

BENCHMARK(BM_PartConv)
    ->ArgNames({"block", "taps", "staged"})
    ->ArgsProduct({{64, 256, 512}, {2048, 48000}, {1, 0}})
    ->UseManualTime()
    ->MinTime(1.0)
    ->Unit(benchmark::kMicrosecond);
} // namespace
