// Full load of the drum engine: 128 channels, each with a busy voice (pitched between
// -11 and +11 semitones, fading over 0.95 s, both filters, a choke countdown running, the
// buses spread over Main and all seven auxiliary pairs), rendered as the drum element does
// it: the clock advances over a 512-frame block, then the block renders (in 32-frame pieces).
//
// Counters: ns_per_frame (the whole engine), ns_per_voice_frame (that over the busy
// voices), worst_block_us and p99_block_us (single blocks, steady clock), core_percent
// (share of one core at 44.1 kHz), and against a reference run between the rounds of the
// same run, a plain stereo mixer that reads the same 128 voices with linear interpolation:
// ref_ns_per_voice_frame and ratio_to_ref (medians of single blocks on both sides, which a
// busy machine disturbs least).

#include "drum/engine/Clock.h"
#include "drum/engine/Controller.h"
#include "drum/engine/Sample.h"
#include "drum/engine/VoiceKernel.h"

#include "Util/ProcessorFeatures.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
using SteadyClock = std::chrono::steady_clock;

constexpr uint32_t kBlock = 512;
constexpr uint32_t kVoices = 128;
constexpr uint32_t kDistinctSamples = 32;
constexpr uint32_t kSampleFrames = 2 * 44100;
constexpr uint32_t kBlocksPerRound = 80; // the voices last 0.95 s: restart after 0.93 s

std::vector<std::unique_ptr<DSP::Drum::Sample>> MakeSamples()
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    std::vector<std::unique_ptr<DSP::Drum::Sample>> samples;
    for (uint32_t s = 0; s < kDistinctSamples; ++s)
    {
        auto pSample = std::make_unique<DSP::Drum::Sample>(2, kSampleFrames);
        for (float& f : pSample->m_Data)
            f = noise(random);
        samples.push_back(std::move(pSample));
    }
    return samples;
}

int32_t PitchOf(uint32_t c)
{
    return static_cast<int32_t>((c * 173) % 2200) - 1100;
}

struct Engine
{
    explicit Engine(const std::vector<std::unique_ptr<DSP::Drum::Sample>>& samples)
        : clock(44100.0, 120.0)
        , controller(44100.0f, 1)
        , aux(14, std::vector<float>(kBlock))
        , left(kBlock)
        , right(kBlock)
    {
        clock.SetSyncEnable(false);
        clock.AddListener(&controller);
        for (uint32_t k = 0; k < 7; ++k)
        {
            pairs[k] = {aux[2 * k].data(), aux[2 * k + 1].data()};
            pairPointers[k] = pairs[k].data();
        }
        for (uint32_t c = 0; c < DSP::Drum::Controller::kChannels; ++c)
        {
            controller.SetChannelSample(c, true, samples[c % kDistinctSamples].get());
            controller.SetChannelPitch(c, PitchOf(c));
            controller.SetChannelDecay(c, 0.95f);
            controller.SetChannelFilters(c, 100.0f + 40.0f * c, 19000.0f - 50.0f * c);
            controller.SetChannelBus(c, static_cast<int32_t>(c % 8));
            controller.SetChannelMixer(c, false, false, (c % 21) / 10.0f - 1.0f, 0.9f);
        }
        clock.Start();
        controller.SetShuttleState(1);
    }

    // Every channel's voice starts again; then each channel joins a choke group and every
    // voice gets a choke countdown that outlasts the round.
    void Restart()
    {
        controller.StopAllVoices();
        for (uint32_t c = 0; c < DSP::Drum::Controller::kChannels; ++c)
        {
            controller.SetChannelChokeGroup(c, 0);
            controller.TriggerChannel(c, 110, c % 32);
        }
        for (uint32_t c = 0; c < DSP::Drum::Controller::kChannels; ++c)
            controller.SetChannelChokeGroup(c, static_cast<int32_t>(1 + c % 9));
        for (int32_t g = 1; g <= 9; ++g)
            controller.Choke(g, 10'000'000);
    }

    // The host's part: fresh auxiliary buffers for the block (not timed).
    void PrepareBlock()
    {
        controller.SetAuxOutputBuffers(7, pairPointers.data());
        for (auto& buffer : aux)
            std::fill(buffer.begin(), buffer.end(), 0.0f);
    }

    void RenderBlock()
    {
        clock.Advance(kBlock);
        float* outputs[] = {left.data(), right.data()};
        controller.ProcessBlock(kBlock, outputs);
    }

    uint32_t BusyVoices() const
    {
        uint32_t n = 0;
        for (uint32_t v = 0; v < kVoices; ++v)
            n += controller.GetVoice(v).IsFree() ? 0 : 1;
        return n;
    }

    DSP::Drum::Clock clock;
    DSP::Drum::Controller controller;
    std::vector<std::vector<float>> aux;
    std::array<std::array<float*, 2>, 7> pairs{};
    std::array<float**, 7> pairPointers{};
    std::vector<float> left, right;
};

// The reference: 128 voices read with linear interpolation from a 32.32 position, each
// scaled by a left and a right gain into one stereo mix.
struct ReferenceMixer
{
    struct Voice
    {
        const float* pLeft;
        const float* pRight;
        uint64_t uPosition;
        uint64_t uStep;
        float fLeftGain, fRightGain;
    };

    explicit ReferenceMixer(const std::vector<std::unique_ptr<DSP::Drum::Sample>>& samples)
        : left(kBlock)
        , right(kBlock)
    {
        for (uint32_t v = 0; v < kVoices; ++v)
        {
            const DSP::Drum::Sample& sample = *samples[v % kDistinctSamples];
            const double fRate = std::pow(2.0, PitchOf(v) / 1200.0);
            voices.push_back({sample.GetChannel(0), sample.GetChannel(1), 0,
                              static_cast<uint64_t>(fRate * 4294967296.0), 0.5f, 0.5f});
        }
    }

    void Restart()
    {
        for (Voice& voice : voices)
            voice.uPosition = 0;
    }

    void RenderBlock()
    {
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
        for (Voice& voice : voices)
        {
            uint64_t uPosition = voice.uPosition;
            for (uint32_t k = 0; k < kBlock; ++k)
            {
                const uint32_t i = static_cast<uint32_t>(uPosition >> 32);
                const float t = static_cast<float>(static_cast<uint32_t>(uPosition)) * (1.0f / 4294967296.0f);
                const float l = voice.pLeft[i] + t * (voice.pLeft[i + 1] - voice.pLeft[i]);
                const float r = voice.pRight[i] + t * (voice.pRight[i + 1] - voice.pRight[i]);
                left[k] += l * voice.fLeftGain;
                right[k] += r * voice.fRightGain;
                uPosition += voice.uStep;
            }
            voice.uPosition = uPosition;
        }
    }

    std::vector<Voice> voices;
    std::vector<float> left, right;
};

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Median time of one block of the reference mixer, in ns.
double ReferenceBlockNs(ReferenceMixer& mixer)
{
    std::vector<double> blockNs;
    for (int iRound = 0; iRound < 4; ++iRound)
    {
        mixer.Restart();
        for (uint32_t b = 0; b < kBlocksPerRound; ++b)
        {
            const auto start = SteadyClock::now();
            mixer.RenderBlock();
            blockNs.push_back(std::chrono::duration<double, std::nano>(SteadyClock::now() - start).count());
            benchmark::DoNotOptimize(mixer.left.data());
        }
    }
    return Median(blockNs);
}

void BM_DrumEngineFullLoad(benchmark::State& state)
{
    const auto samples = MakeSamples();
    ReferenceMixer mixer(samples);
    std::vector<double> referenceNs;
    auto pEngine = std::make_unique<Engine>(samples);

    std::vector<double> blockNs;
    blockNs.reserve(1 << 20);
    uint64_t uBusy = 0, uBlocks = 0;
    uint32_t uInRound = kBlocksPerRound;
    for (auto _ : state)
    {
        if (uInRound == kBlocksPerRound)
        {
            state.PauseTiming();
            // The reference runs between the rounds, under the same load of the machine.
            referenceNs.push_back(ReferenceBlockNs(mixer));
            pEngine->Restart();
            uInRound = 0;
            state.ResumeTiming();
        }
        pEngine->PrepareBlock();
        const auto start = SteadyClock::now();
        pEngine->RenderBlock();
        blockNs.push_back(std::chrono::duration<double, std::nano>(SteadyClock::now() - start).count());
        benchmark::DoNotOptimize(pEngine->left.data());
        ++uInRound;
        if ((uBlocks & 15) == 0)
        {
            state.PauseTiming();
            uBusy += pEngine->BusyVoices();
            state.ResumeTiming();
        }
        ++uBlocks;
    }

    const double fReference = Median(referenceNs) / (static_cast<double>(kBlock) * kVoices);
    const double fMedianBlock = Median(blockNs);
    std::sort(blockNs.begin(), blockNs.end());
    double fTotal = 0.0;
    for (double f : blockNs)
        fTotal += f;
    const double fPerBlock = fTotal / static_cast<double>(blockNs.size());
    const double fBusy = static_cast<double>(uBusy) / static_cast<double>((uBlocks + 15) / 16);
    const double fPerFrame = fPerBlock / kBlock;
    state.counters["ns_per_frame"] = fPerFrame;
    state.counters["busy_voices"] = fBusy;
    state.counters["ns_per_voice_frame"] = fPerFrame / fBusy;
    state.counters["worst_block_us"] = blockNs.back() / 1000.0;
    state.counters["p99_block_us"] = blockNs[blockNs.size() * 99 / 100] / 1000.0;
    state.counters["core_percent"] = fPerFrame * 44100.0 / 1e9 * 100.0;
    state.counters["ref_ns_per_voice_frame"] = fReference;
    state.counters["median_ns_per_voice_frame"] = fMedianBlock / kBlock / fBusy;
    state.counters["ratio_to_ref"] = fMedianBlock / kBlock / fBusy / fReference;
}
BENCHMARK(BM_DrumEngineFullLoad)->Unit(benchmark::kMicrosecond)->MinTime(3.0);

// The pitched stereo kernels alone, reading as the full load does: 128 voices over the 32
// samples, one 32-frame run each in turn, with the next run's frames prefetched as the
// engine does. Argument 0: the kernel for AVX; 1: for AVX-512.
void BM_VoiceKernel(benchmark::State& state)
{
    const Util::InstructionSet set = state.range(0) == 0 ? Util::InstructionSet::Avx : Util::InstructionSet::Avx512;
    if (!Util::Has(set))
    {
        state.SkipWithError((std::string("the ") + Util::NameOf(set) + " kernel: " + Util::WhyNot(set)).c_str());
        return;
    }
    const auto samples = MakeSamples();
    std::vector<std::vector<float>> outs(kVoices, std::vector<float>(64));
    std::array<std::array<float, 4>, 256> weights{};
    for (uint32_t r = 0; r < 256; ++r)
    {
        const auto n = DSP::Drum::CatmullRomNumerators(static_cast<int32_t>(r));
        for (uint32_t j = 0; j < 4; ++j)
            weights[r][j] = static_cast<float>(n[j]) * (1.0f / 33554432.0f);
    }
    std::vector<uint64_t> positions(kVoices, uint64_t{1} << 32), steps(kVoices);
    for (uint32_t v = 0; v < kVoices; ++v)
        steps[v] = static_cast<uint64_t>(std::pow(2.0, PitchOf(v) / 1200.0) * 4294967296.0);
    for (auto _ : state)
    {
        for (auto& out : outs)
            std::fill(out.begin(), out.end(), 0.0f);
        for (uint32_t v = 0; v < kVoices; ++v)
        {
            float* pOut = outs[v].data();
            const DSP::Drum::Sample& sample = *samples[v % kDistinctSamples];
            DSP::Drum::VoiceRun run{sample.GetChannel(0),
                                    sample.GetChannel(1),
                                    kSampleFrames - 1,
                                    weights.data(),
                                    pOut,
                                    pOut + 32,
                                    32,
                                    positions[v],
                                    steps[v],
                                    1.0f,
                                    0.0f,
                                    0.5f,
                                    0.5f};
            const bool bDone =
                state.range(0) == 0 ? DSP::Drum::RenderStereoRunAvx(run) : DSP::Drum::RenderRunAvx512<true, true>(run);
            if (!bDone)
            {
                state.SkipWithError("the kernel refused to run where its instruction set may");
                return;
            }
            const uint32_t i = static_cast<uint32_t>(run.uPosition >> 32);
            positions[v] = i + 100 > kSampleFrames ? uint64_t{1} << 32 : run.uPosition;
            for (uint32_t c = 0; c < 2; ++c)
            {
                for (uint32_t n = i - 1; n <= i + 64; n += 16)
                    __builtin_prefetch(sample.GetChannel(c) + n);
            }
        }
        benchmark::DoNotOptimize(outs.data());
    }
    state.counters["ns_per_voice_frame"] =
        benchmark::Counter(32.0 * kVoices * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_VoiceKernel)->Arg(0)->Arg(1);
} // namespace
