// A 1000-column spectrogram of a 10-minute mono clip (44.1 kHz, a tone sweep under noise,
// in memory) at FFT 2048 and overlap 4x, computed whole by a fresh calculator, for each
// analysis type (regular, multi-resolution, adaptively sparse).
//
// Counters: ms of the whole pass; transforms, the number of forward transforms the pass
// ran (frames x levels) and their size; fft_ms_ours and fft_ms_fftw, the time of that many
// transforms of that size by our FFT and by FFTW (an r2c plan, FFTW_MEASURE) measured in the
// same run; ratio_vs_fftw = fft_ms_ours / fft_ms_fftw; fft_share = fft_ms_ours / ms.
// BM_SpectrogramTypes runs the three types in turn: their ms, the ratios to type 0, and
// typeN_cpu_ms, the processor time of all threads during each pass (steadier than the ratios
// on a shared machine).
// BM_SpectrogramUiWait: the pass of each type runs on an audio updater's thread while this
// thread acts as the display's UI thread, every millisecond painting (taking the image lock
// and copying the image) and asking whether the updater is idle (its info lock); counters:
// the longest and the 99th percentile of those waits for a lock (ui_wait_max_ms,
// ui_wait_p99_ms, over every call; paint_wait_max_ms and idle_wait_max_ms per kind) and the
// number of calls timed (ui_calls).

#include "dsp/FFT.h"
#include "dsp/FFTImpl.h"
#include "Util/ScopedLock.h"
#include "host/display/AudioDisplaySource.h"
#include "host/display/AudioUpdater.h"
#include "host/display/SpectrogramCalculator.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

constexpr uint32_t kRate = 44100;
constexpr uint32_t kFrames = 10 * 60 * kRate;

class MemorySource : public UI::AudioDisplaySource
{
public:
    explicit MemorySource(const std::vector<float>& samples) : UI::AudioDisplaySource("Bench"), m_samples(samples) {}
    float GetSamplingRate() override { return float(kRate); }
    int32_t GetChannelCount() override { return 1; }
    uint32_t GetLength() override { return uint32_t(m_samples.size()); }
    Travik::SampleIndex GetPosition() override { return m_position; }
    void Seek(Travik::SampleIndex position) override { m_position = position; }
    bool ReadInterleavedFloat(uint32_t n, float* p) override
    {
        return Read(n, [&](uint32_t i, float v) { p[i] = v; });
    }
    bool ReadInterleavedDouble(uint32_t n, double* p) override
    {
        return Read(n, [&](uint32_t i, float v) { p[i] = v; });
    }
    bool ReadFloat(uint32_t n, float** pp) override
    {
        return Read(n, [&](uint32_t i, float v) { pp[0][i] = v; });
    }
    bool ReadDouble(uint32_t n, double** pp) override
    {
        return Read(n, [&](uint32_t i, float v) { pp[0][i] = v; });
    }

private:
    template <typename Store>
    bool Read(uint32_t n, Store store)
    {
        uint32_t i = 0;
        for (; i < n && m_position < m_samples.size(); ++i, ++m_position)
            store(i, m_samples[m_position]);
        return i == n;
    }
    const std::vector<float>& m_samples;
    Travik::SampleIndex m_position = 0;
};

const std::vector<float>& Clip()
{
    static const std::vector<float> samples = [] {
        std::vector<float> s(kFrames);
        std::mt19937 random(11);
        std::normal_distribution<float> noise(0.0f, 0.05f);
        double dPhase = 0.0;
        for (uint32_t i = 0; i < kFrames; ++i)
        {
            dPhase += 2.0 * M_PI * (200.0 + 8000.0 * double(i) / kFrames) / kRate;
            s[i] = float(0.5 * std::sin(dPhase)) + noise(random);
        }
        return s;
    }();
    return samples;
}

double OurFFTMs(uint32_t uSize, uint64_t uCount)
{
    IPP::FFTImpl<IPP::FFTState_Double, double> fft(int32_t(std::log2(double(uSize)) + 0.5));
    std::vector<double> in(uSize), out(uSize + 2);
    for (uint32_t i = 0; i < uSize; ++i)
        in[i] = std::sin(0.01 * i);
    const auto start = Clock::now();
    for (uint64_t k = 0; k < uCount; ++k)
    {
        in[k % uSize] += 1e-9;
        IPP::FFTForwardDouble(in.data(), out.data(), fft.m_pState);
        benchmark::DoNotOptimize(out.data());
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double FftwMs(uint32_t uSize, uint64_t uCount)
{
    double* in = fftw_alloc_real(uSize);
    fftw_complex* out = fftw_alloc_complex(uSize / 2 + 1);
    fftw_plan plan = fftw_plan_dft_r2c_1d(int(uSize), in, out, FFTW_MEASURE);
    for (uint32_t i = 0; i < uSize; ++i)
        in[i] = std::sin(0.01 * i);
    const auto start = Clock::now();
    for (uint64_t k = 0; k < uCount; ++k)
    {
        in[k % uSize] += 1e-9;
        fftw_execute(plan);
        benchmark::DoNotOptimize(out);
    }
    const double dMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    fftw_destroy_plan(plan);
    fftw_free(in);
    fftw_free(out);
    return dMs;
}

UI::SpectrogramSettings BenchSettings(int32_t iType)
{
    UI::SpectrogramSettings settings;
    settings.iType = iType;
    settings.iFFTSize = 6; // 2048
    settings.iOverlap = 2; // 4x
    settings.bAutoResolution = false;
    settings.bPreview = false;
    return settings;
}

UI::AudioViewGeometry BenchView()
{
    UI::AudioViewGeometry view;
    view.nChannels = 1;
    view.nTotalSamples = kFrames;
    view.visibleSamples = Travik::SampleRange{0, kFrames - 1};
    view.ampRange = view.visibleAmpRange = float_range{-1.0f, 1.0f};
    view.eFreqScaleMode = 1;
    view.freqRange = view.visibleFreqRange = float_range{0.0f, kRate / 2.0f};
    return view;
}

// Processor time of the whole process so far (every thread), in ms.
double ProcessCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

// One whole pass of a fresh calculator of that type; the ms it took, or a negative value
// when the pass failed. *pdCpuMs: the processor time the process spent meanwhile.
double PassMs(MemorySource& source, int32_t iType, uint64_t* puFrames = nullptr, uint32_t* puSize = nullptr,
              double* pdCpuMs = nullptr)
{
    UI::SpectrogramCalculator calculator(&source, BenchSettings(iType));
    bool bRecalculate = false;
    bool bRerender = false;
    calculator.ApplyGeometry(BenchView(), bRecalculate, bRerender);
    std::unique_ptr<UI::ImageData> pImage(UI::ImageData::Allocate(1000, 400));
    calculator.SetDirtyRange(Travik::SampleRange{0, kFrames - 1}, true);
    const double dCpuStart = ProcessCpuMs();
    const auto start = Clock::now();
    const int32_t iResult = calculator.Run(*pImage, nullptr, nullptr);
    const double dMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (pdCpuMs != nullptr)
        *pdCpuMs = ProcessCpuMs() - dCpuStart;
    if (puFrames != nullptr)
        *puFrames = calculator.GetAnalysedFrames();
    if (puSize != nullptr)
        *puSize = calculator.GetTransformSize();
    return iResult == 0 ? dMs : -1.0;
}

void BM_Spectrogram(benchmark::State& state)
{
    const auto iType = int32_t(state.range(0));
    MemorySource source(Clip());
    double dMs = 0.0;
    uint64_t uFrames = 0;
    uint32_t uSize = 0;
    for (auto _ : state)
    {
        dMs = PassMs(source, iType, &uFrames, &uSize);
        if (dMs < 0.0)
            state.SkipWithError("the pass failed");
    }
    const uint64_t uTransforms = uFrames * (iType == 0 ? 1 : UI::SpectrogramCalculator::kLevels);
    const double dOurs = OurFFTMs(uSize, uTransforms);
    const double dFftw = FftwMs(uSize, uTransforms);
    state.counters["ms"] = dMs;
    state.counters["transforms"] = double(uTransforms);
    state.counters["transform_size"] = double(uSize);
    state.counters["fft_ms_ours"] = dOurs;
    state.counters["fft_ms_fftw"] = dFftw;
    state.counters["ratio_vs_fftw"] = dOurs / dFftw;
    state.counters["fft_share"] = dOurs / dMs;
}
BENCHMARK(BM_Spectrogram)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SpectrogramTypes(benchmark::State& state)
{
    MemorySource source(Clip());
    double dMs[3] = {};
    double dCpuMs[3] = {};
    for (auto _ : state)
        for (int32_t iType = 0; iType < 3; ++iType)
        {
            double dCpu = 0.0;
            const double d = PassMs(source, iType, nullptr, nullptr, &dCpu);
            if (d < 0.0)
                state.SkipWithError("a pass failed");
            dMs[iType] += d;
            dCpuMs[iType] += dCpu;
        }
    const double dIterations = double(state.iterations());
    state.counters["type0_cpu_ms"] = dCpuMs[0] / dIterations;
    state.counters["type1_cpu_ms"] = dCpuMs[1] / dIterations;
    state.counters["type2_cpu_ms"] = dCpuMs[2] / dIterations;
    state.counters["type0_ms"] = dMs[0] / dIterations;
    state.counters["type1_ms"] = dMs[1] / dIterations;
    state.counters["type2_ms"] = dMs[2] / dIterations;
    state.counters["type1_over_type0"] = dMs[1] / dMs[0];
    state.counters["type2_over_type0"] = dMs[2] / dMs[0];
}
void BM_SpectrogramUiWait(benchmark::State& state)
{
    const auto iType = int32_t(state.range(0));
    MemorySource source(Clip());
    std::vector<double> waits;
    double dPassMs = 0.0;
    double dPaintMax = 0.0;
    double dIdleMax = 0.0;
    for (auto _ : state)
    {
        UI::AudioUpdater updater;
        auto pCalculator = std::make_unique<UI::SpectrogramCalculator>(&source, BenchSettings(iType));
        UI::SpectrogramCalculator* pRunning = pCalculator.get();
        pCalculator->SetVisible(true);
        const auto start = Clock::now();
        const UI::Image image =
            updater.AddJob(std::move(pCalculator), Size{1000, 400}, BenchView(), true, nullptr, nullptr);
        std::vector<uint32_t> painted(size_t(1000) * 400);
        const auto timed = [&](double& dMax, auto call) {
            const auto t0 = Clock::now();
            call();
            waits.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            dMax = std::max(dMax, waits.back());
        };
        const auto deadline = start + std::chrono::minutes(2);
        bool bIdle = false;
        while (!bIdle && Clock::now() < deadline)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // The paint: the wait for the lock, then the copy under it (not counted).
            std::unique_ptr<Util::ScopedLock> pLock;
            timed(dPaintMax, [&] { pLock = std::make_unique<Util::ScopedLock>(updater.GetImageLock()); });
            const UI::ImageData& data = *image;
            for (int32_t y = 0; y < data.height; ++y)
                std::copy_n(data.Row(y), data.width, painted.data() + size_t(y) * size_t(data.width));
            pLock.reset();
            benchmark::DoNotOptimize(painted.data());
            benchmark::DoNotOptimize(pRunning->GetComputePercent(false));
            timed(dIdleMax, [&] { bIdle = updater.IsIdle() && pRunning->GetRunCount() > 0; });
        }
        dPassMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (!bIdle)
            state.SkipWithError("the pass did not finish");
    }
    std::sort(waits.begin(), waits.end());
    state.counters["pass_ms"] = dPassMs;
    state.counters["ui_calls"] = double(waits.size());
    state.counters["ui_wait_max_ms"] = waits.empty() ? 0.0 : waits.back();
    state.counters["paint_wait_max_ms"] = dPaintMax;
    state.counters["idle_wait_max_ms"] = dIdleMax;
    state.counters["ui_wait_p99_ms"] = waits.empty() ? 0.0 : waits[size_t(0.99 * double(waits.size() - 1))];
}
BENCHMARK(BM_SpectrogramUiWait)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK(BM_SpectrogramTypes)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
