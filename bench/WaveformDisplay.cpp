// The waveform display's two costs: the block summary of a whole clip (computed once per
// clip and after edits) and a full repaint of a 1000 x 400 stereo waveform image, zoomed
// out (the whole clip, from the summary), to 100 samples per column (bars from the
// samples) and in (1000 samples: the interpolated curve). The clip is 10 minutes of stereo
// noise at 44.1 kHz held in memory, so the figures are the calculator's own, not a disk's.
//
// References measured in the same run: for the summary one plain min/max scan over every
// sample of the clip (the least any summary must do); for a repaint one fill of the image.
// Counters: ms per iteration and ratio_vs_reference (our time over the reference's).
// BM_AnalogSummary measures the analog summary against the plain one of the same clip in the
// same iteration: analog_ms, plain_ms and analog_over_plain (the goal is at most 4).

#include "dsp/Vec.h"
#include "host/display/AudioDisplaySource.h"
#include "UI/Image.h"
#include "host/display/WaveformCalculator.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

constexpr uint32_t kRate = 44100;
constexpr uint32_t kFrames = 10 * 60 * kRate;
constexpr int32_t kWidth = 1000;
constexpr int32_t kHeight = 400;

class MemorySource : public UI::AudioDisplaySource
{
public:
    explicit MemorySource(const std::vector<float>& frames) : UI::AudioDisplaySource("Bench"), m_frames(frames) {}
    float GetSamplingRate() override { return float(kRate); }
    int32_t GetChannelCount() override { return 2; }
    uint32_t GetLength() override { return uint32_t(m_frames.size() / 2); }
    Travik::SampleIndex GetPosition() override { return m_position; }
    void Seek(Travik::SampleIndex position) override { m_position = position; }
    bool ReadInterleavedFloat(uint32_t n, float* pDestination) override
    {
        const uint64_t uAvailable = m_position < GetLength() ? GetLength() - m_position : 0;
        const auto uGot = uint32_t(std::min<uint64_t>(n, uAvailable));
        std::copy_n(m_frames.data() + m_position * 2, std::size_t(uGot) * 2, pDestination);
        m_position += uGot;
        return uGot == n;
    }
    bool ReadInterleavedDouble(uint32_t, double*) override { return false; }
    bool ReadFloat(uint32_t, float**) override { return false; }
    bool ReadDouble(uint32_t, double**) override { return false; }

private:
    const std::vector<float>& m_frames;
    Travik::SampleIndex m_position = 0;
};

const std::vector<float>& Clip()
{
    static const std::vector<float> frames = [] {
        std::vector<float> v(std::size_t(kFrames) * 2);
        uint32_t x = 12345;
        for (std::size_t i = 0; i < v.size(); ++i)
        {
            x = x * 1664525u + 1013904223u;
            // Noise under a slow swell, so that blocks differ.
            const float fEnvelope = 0.2f + 0.7f * float((i / 2) % kRate) / float(kRate);
            v[i] = fEnvelope * (float(x >> 8) / float(1u << 23) - 1.0f);
        }
        return v;
    }();
    return frames;
}

UI::AudioViewGeometry View(const Travik::SampleRange& visible)
{
    UI::AudioViewGeometry g;
    g.nChannels = 2;
    g.nTotalSamples = kFrames;
    g.visibleSamples = visible;
    g.ampRange = g.visibleAmpRange = float_range{-1.0f, 1.0f};
    g.freqRange = g.visibleFreqRange = float_range{0.0f, 22050.0f};
    g.magRange = float_range{-120.0f, 0.0f};
    return g;
}

struct Display
{
    MemorySource source{Clip()};
    UI::WaveformCalculator calculator;
    UI::Image image = UI::Image::Create(Size{kWidth, kHeight});

    explicit Display(bool bAnalog) : calculator(&source, UI::WaveformSettings{30, bAnalog})
    {
        std::fill_n(image->Data(), std::size_t(kWidth) * kHeight, UI::WaveformCalculator::kClear);
    }
    int32_t Pass(const Travik::SampleRange& visible, const Travik::SampleRange& dirty)
    {
        bool bRecalculate = false;
        bool bRerender = false;
        calculator.ApplyGeometry(View(visible), bRecalculate, bRerender);
        calculator.SetDirtyRange(dirty, true);
        return calculator.Run(*image, nullptr, nullptr);
    }
};

const Travik::SampleRange kWholeClip{0, kFrames - 1};

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void Report(benchmark::State& state, double dSeconds, double dReferenceSeconds)
{
    const double dIterations = double(state.iterations());
    state.counters["ms"] = 1e3 * dSeconds / dIterations;
    state.counters["reference_ms"] = 1e3 * dReferenceSeconds / dIterations;
    state.counters["ratio_vs_reference"] = dSeconds / dReferenceSeconds;
}

void BM_Summary(benchmark::State& state)
{
    const bool bAnalog = state.range(0) != 0;
    const std::vector<float>& frames = Clip();
    double dOurs = 0.0;
    double dReference = 0.0;
    for (auto _ : state)
    {
        Display display(bAnalog);
        auto start = Clock::now();
        const int32_t r = display.Pass(kWholeClip, kWholeClip);
        dOurs += SecondsSince(start);
        if (r != 0)
            state.SkipWithError("pass failed");
        start = Clock::now();
        float fMin = 0.0f;
        float fMax = 0.0f;
        DSP::Vec::MinMaxFloat(uint32_t(frames.size()), frames.data(), &fMin, &fMax);
        benchmark::DoNotOptimize(fMin + fMax);
        dReference += SecondsSince(start);
    }
    Report(state, dOurs, dReference);
}
BENCHMARK(BM_Summary)->ArgName("analog")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_AnalogSummary(benchmark::State& state)
{
    double dAnalog = 0.0;
    double dPlain = 0.0;
    for (auto _ : state)
    {
        Display plain(false);
        auto start = Clock::now();
        int32_t r = plain.Pass(kWholeClip, kWholeClip);
        dPlain += SecondsSince(start);
        Display analog(true);
        start = Clock::now();
        r |= analog.Pass(kWholeClip, kWholeClip);
        dAnalog += SecondsSince(start);
        if (r != 0)
            state.SkipWithError("pass failed");
    }
    const double dIterations = double(state.iterations());
    state.counters["analog_ms"] = 1e3 * dAnalog / dIterations;
    state.counters["plain_ms"] = 1e3 * dPlain / dIterations;
    state.counters["analog_over_plain"] = dAnalog / dPlain;
}
BENCHMARK(BM_AnalogSummary)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_Repaint(benchmark::State& state)
{
    const bool bAnalog = state.range(1) != 0;
    const auto nVisible = uint64_t(state.range(0));
    Display display(bAnalog);
    display.Pass(kWholeClip, kWholeClip);
    const uint64_t uFirst = nVisible >= kFrames ? 0 : kFrames / 3;
    const Travik::SampleRange visible{uFirst, uFirst + std::min<uint64_t>(nVisible, kFrames) - 1};
    double dOurs = 0.0;
    double dReference = 0.0;
    for (auto _ : state)
    {
        auto start = Clock::now();
        const int32_t r = display.Pass(visible, Travik::SampleRange{});
        dOurs += SecondsSince(start);
        if (r != 0)
            state.SkipWithError("pass failed");
        start = Clock::now();
        std::fill_n(display.image->Data(), std::size_t(kWidth) * kHeight, UI::WaveformCalculator::kClear);
        benchmark::ClobberMemory();
        dReference += SecondsSince(start);
    }
    Report(state, dOurs, dReference);
}
BENCHMARK(BM_Repaint)
    ->ArgNames({"visible", "analog"})
    ->Args({kFrames, 0})
    ->Args({kFrames, 1})
    ->Args({100 * kWidth, 0})
    ->Args({100 * kWidth, 1})
    ->Args({1000, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
} // namespace
