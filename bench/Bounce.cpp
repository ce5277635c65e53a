// A song bounced to a 16-bit stereo WAV file, as the drum state bounces it: the engine in
// blocks of 1024 frames (the clock over the block, then the block rendered whole, in pieces
// of 32), every auxiliary pair mixed into the main pair, the WAV encoder writing each
// block. The kit and the song are made here: 16 channels (nine played, seven loaded and
// never played, as in a kit that holds more than a song uses), 120 bpm, 122 bars of 18 hits
// (2196 notes, 244 s and a second of tail).
//
// The reference, timed in the same run: a plain per-voice renderer of the same notes and
// samples, as a simple drum machine renders them: every block, each sounding voice is read
// with linear interpolation at its pitch, shaped by its decay, panned and added into the
// mix, a closed hi-hat cuts the open one, and the same encoder writes the block.
//
// A second benchmark writes one file per channel.
//
// Counters: x_realtime (song seconds per second of rendering, ours), ref_x_realtime and
// ratio_to_ref (ours over the reference's speed, above 1 means faster); both from the
// median of the rounds. unwritten_ratio_to_ref compares the two renders without the file
// (the engine against the plain mixer), ref_write_share is the share of the reference's
// bounce spent writing the file: both renderers write it alike, so that share bounds
// ratio_to_ref from above (by 1 / ref_write_share).

#include "Audio/Encode/WAV/Encoder_wav.h"
#include "Audio/StreamFormat.h"
#include "Util/FilePath.h"
#include "drum/engine/Clock.h"
#include "drum/engine/Controller.h"
#include "drum/engine/Sample.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
using SteadyClock = std::chrono::steady_clock;

constexpr float kRate = 44100.0f;
constexpr uint32_t kBlock = 1024;
constexpr uint32_t kChannels = 16;
constexpr uint32_t kBars = 122;
constexpr uint32_t kStepsPerBar = 64;
constexpr double kTempo = 120.0;

struct Instrument
{
    float fSeconds; // length of the sample
    float fTone;    // Hz of its tonal part (0: noise only)
    float fNoise;   // share of noise
    bool bStereo;
    int32_t iPitch; // cents
    float fDecay;   // 1: none
    float fPan;
    int32_t iChoke;
    std::vector<uint32_t> steps; // steps of the bar it plays on (empty: never)
};

// Kick, snare, closed and open hi-hat, clap, a tom, ride, rim and crash are played; a
// second and third tom, shaker, cowbell, two percussions and an effect are only loaded.
const Instrument kKit[kChannels] = {
    {0.45f, 55.0f, 0.1f, false, 0, 1.0f, 0.0f, 0, {0, 16, 32, 48}},
    {0.35f, 190.0f, 0.7f, true, 0, 1.0f, 0.1f, 0, {16, 48}},
    {0.08f, 0.0f, 1.0f, true, 0, 1.0f, -0.3f, 1, {0, 8, 24, 32, 40, 52, 60}},
    {0.60f, 0.0f, 1.0f, true, 0, 1.0f, -0.3f, 1, {56}},
    {0.30f, 0.0f, 0.9f, true, 0, 1.0f, 0.2f, 0, {48}},
    {0.55f, 110.0f, 0.3f, false, -300, 1.0f, 0.4f, 0, {44}},
    {1.20f, 0.0f, 0.8f, true, 0, 0.6f, 0.5f, 0, {}},
    {0.05f, 800.0f, 0.5f, false, 0, 1.0f, 0.0f, 0, {28}},
    {2.00f, 0.0f, 1.0f, true, 0, 1.0f, -0.5f, 0, {0}},
    {0.60f, 150.0f, 0.3f, false, 200, 1.0f, -0.4f, 0, {}},
    {0.65f, 90.0f, 0.3f, false, -500, 1.0f, 0.6f, 0, {}},
    {0.15f, 0.0f, 1.0f, true, 0, 1.0f, 0.3f, 0, {}},
    {0.30f, 560.0f, 0.1f, false, 0, 1.0f, 0.2f, 0, {}},
    {0.20f, 330.0f, 0.4f, false, 700, 1.0f, -0.2f, 0, {}},
    {0.40f, 240.0f, 0.3f, false, 0, 1.0f, 0.1f, 0, {}},
    {1.00f, 70.0f, 0.5f, true, -1200, 0.5f, 0.0f, 0, {}},
};

std::vector<std::unique_ptr<DSP::Drum::Sample>> MakeKit()
{
    uint32_t uSeed = 3;
    auto noise = [&]() {
        uSeed = uSeed * 1664525u + 1013904223u;
        return static_cast<float>(uSeed >> 8) * (2.0f / 16777216.0f) - 1.0f;
    };
    std::vector<std::unique_ptr<DSP::Drum::Sample>> kit;
    for (const Instrument& instrument : kKit)
    {
        const uint32_t uFrames = static_cast<uint32_t>(instrument.fSeconds * kRate);
        auto pSample = std::make_unique<DSP::Drum::Sample>(instrument.bStereo ? 2 : 1, uFrames);
        for (uint32_t c = 0; c < pSample->m_uChannels; ++c)
        {
            float* p = pSample->GetChannel(c);
            for (uint32_t n = 0; n < uFrames; ++n)
            {
                const float t = static_cast<float>(n) / kRate;
                const float fTone = std::sin(6.2831853f * instrument.fTone * t);
                const float fEnvelope = std::exp(-5.0f * t / instrument.fSeconds);
                p[n] = 0.8f * fEnvelope * ((1.0f - instrument.fNoise) * fTone + instrument.fNoise * noise());
            }
        }
        kit.push_back(std::move(pSample));
    }
    return kit;
}

uint8_t VelocityOf(uint32_t uChannel, uint32_t uStep)
{
    return static_cast<uint8_t>(70 + (uChannel * 31 + uStep * 7) % 57);
}

// The WAV file both renderers write, in a fresh temporary folder.
struct Output
{
    Output()
    {
        char szTemplate[] = "/tmp/tamboro-bounce-XXXXXX";
        const char* pDir = mkdtemp(szTemplate);
        strDir = pDir != nullptr ? pDir : "/tmp";
    }
    ~Output()
    {
        std::remove((strDir + "/bounce.wav").c_str());
        for (uint32_t c = 0; c < kChannels; ++c)
            std::remove((strDir + "/stem" + std::to_string(c) + ".wav").c_str());
        rmdir(strDir.c_str());
    }

    std::unique_ptr<Audio::Encode::WAV::Encoder> Open(const std::string& strName = "bounce") const
    {
        Audio::StreamFormat format;
        format.uChannels = 2;
        format.uBytesPerSample = 2;
        format.uSampleRate = static_cast<uint32_t>(kRate);
        format.bFloat = false;
        format.uChannelMask = 0;
        const std::string strFile = strDir + "/" + strName + ".wav";
        auto pEncoder = std::make_unique<Audio::Encode::WAV::Encoder>(FilePath(strFile.c_str()), format);
        pEncoder->WriteHeader();
        return pEncoder;
    }

    std::string strDir;
};

uint32_t SongFrames()
{
    return static_cast<uint32_t>(kBars * 4 * 60.0 / kTempo * kRate) + static_cast<uint32_t>(kRate);
}

// Ours: the engine as the bounce drives it; with bStems one file per channel, all of them
// from one pass over the song; with iIsolated the one channel alone into its own file (the
// earlier way to one file per channel, a pass per file).
double RenderOurs(const std::vector<std::unique_ptr<DSP::Drum::Sample>>& kit, const Output* pOutput,
                  bool bStems = false, int32_t iIsolated = -1)
{
    DSP::Drum::Clock clock(kRate, kTempo);
    DSP::Drum::Controller controller(kRate, 1);
    clock.SetSyncEnable(false);
    clock.AddListener(&controller);
    for (uint32_t c = 0; c < kChannels; ++c)
    {
        const Instrument& instrument = kKit[c];
        controller.SetChannelSample(c, true, kit[c].get());
        controller.SetChannelPitch(c, instrument.iPitch);
        controller.SetChannelDecay(c, instrument.fDecay);
        controller.SetChannelMixer(c, false, false, instrument.fPan, 0.8f);
        controller.SetChannelChokeGroup(c, instrument.iChoke);
        for (uint32_t uStep : instrument.steps)
            controller.SetStep(c, controller.GetCurrentPattern(),
                               uStep | 0x100 | (static_cast<uint32_t>(VelocityOf(c, uStep)) << 16));
    }
    std::vector<float> left(kBlock), right(kBlock);
    float* pair[2] = {left.data(), right.data()};
    float* const* pairs[7] = {pair, pair, pair, pair, pair, pair, pair};
    std::vector<float> stemData(bStems ? 2 * kChannels * kBlock : 0);
    std::array<std::array<float*, 2>, kChannels> stemPairs{};
    std::array<float* const*, kChannels> stems{};
    for (uint32_t c = 0; c < kChannels && bStems; ++c)
    {
        stemPairs[c] = {stemData.data() + 2 * c * kBlock, stemData.data() + (2 * c + 1) * kBlock};
        stems[c] = stemPairs[c].data();
    }
    controller.SetStemBuffers(bStems ? kChannels : 0, stems.data());
    if (iIsolated >= 0)
        controller.IsolateChannel(static_cast<uint32_t>(iIsolated));

    const auto start = SteadyClock::now();
    std::vector<std::unique_ptr<Audio::Encode::WAV::Encoder>> encoders;
    if (pOutput != nullptr && !bStems)
        encoders.push_back(pOutput->Open(iIsolated >= 0 ? "stem" + std::to_string(iIsolated) : "bounce"));
    for (uint32_t c = 0; c < kChannels && bStems && pOutput != nullptr; ++c)
        encoders.push_back(pOutput->Open("stem" + std::to_string(c)));
    clock.Start();
    controller.SetShuttleState(1);
    const uint32_t uTotal = SongFrames();
    for (uint32_t uDone = 0; uDone < uTotal;)
    {
        const uint32_t uFrames = std::min(kBlock, uTotal - uDone);
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
        controller.SetAuxOutputBuffers(7, pairs);
        clock.Advance(uFrames);
        controller.ProcessBlock(uFrames, pair);
        for (size_t i = 0; i < encoders.size(); ++i)
            encoders[i]->WriteFloatDeinterleaved(uFrames, bStems ? stems[i] : pair);
        uDone += uFrames;
    }
    for (auto& pEncoder : encoders)
        pEncoder->Finish();
    return std::chrono::duration<double>(SteadyClock::now() - start).count();
}

// The reference: a plain per-voice renderer of the same notes.
class PlainRenderer
{
public:
    explicit PlainRenderer(const std::vector<std::unique_ptr<DSP::Drum::Sample>>& kit) : m_Kit(kit)
    {
        // The notes at the frames where the engine's clock plays them (one step is 30
        // ticks, 480 ticks a beat).
        const double fFramesPerTick = kRate * 60.0 / (kTempo * 480.0);
        for (uint32_t uBar = 0; uBar < kBars; ++uBar)
        {
            for (uint32_t uStep = 0; uStep < kStepsPerBar; ++uStep)
            {
                for (uint32_t c = 0; c < kChannels; ++c)
                {
                    const auto& steps = kKit[c].steps;
                    if (std::find(steps.begin(), steps.end(), uStep) == steps.end())
                        continue;
                    const double fTick = 30.0 * (uBar * kStepsPerBar + uStep);
                    m_Notes.push_back(
                        {static_cast<uint64_t>(std::ceil(fTick * fFramesPerTick)), c, VelocityOf(c, uStep)});
                }
            }
        }
    }

    size_t GetNoteCount() const { return m_Notes.size(); }

    // Without pOutput nothing is written: the mixing alone.
    double Render(const Output* pOutput)
    {
        std::vector<float> left(kBlock), right(kBlock);
        const float* pair[2] = {left.data(), right.data()};
        m_Voices.clear();
        m_Voices.reserve(64);
        size_t uNext = 0;

        const auto start = SteadyClock::now();
        auto pEncoder = pOutput != nullptr ? pOutput->Open() : nullptr;
        const uint32_t uTotal = SongFrames();
        for (uint64_t uDone = 0; uDone < uTotal;)
        {
            const uint32_t uFrames = static_cast<uint32_t>(std::min<uint64_t>(kBlock, uTotal - uDone));
            std::fill(left.begin(), left.end(), 0.0f);
            std::fill(right.begin(), right.end(), 0.0f);
            for (; uNext < m_Notes.size() && m_Notes[uNext].uFrame < uDone + uFrames; ++uNext)
                Start(m_Notes[uNext], static_cast<uint32_t>(m_Notes[uNext].uFrame - uDone));
            for (Voice& voice : m_Voices)
                Mix(voice, left.data(), right.data(), uFrames);
            std::erase_if(m_Voices, [](const Voice& voice) { return voice.bDone; });
            if (pEncoder)
                pEncoder->WriteFloatDeinterleaved(uFrames, pair);
            uDone += uFrames;
        }
        if (pEncoder)
            pEncoder->Finish();
        return std::chrono::duration<double>(SteadyClock::now() - start).count();
    }

private:
    struct Note
    {
        uint64_t uFrame;
        uint32_t uChannel;
        uint8_t uVelocity;
    };
    struct Voice
    {
        const DSP::Drum::Sample* pSample;
        uint32_t uChannel;
        uint32_t uDelay;
        double fPosition;
        double fRate;
        float fLeft, fRight;
        float fEnvelope, fDecay;
        bool bDone;
    };

    void Start(const Note& note, uint32_t uDelay)
    {
        const Instrument& instrument = kKit[note.uChannel];
        if (instrument.iChoke != 0)
        {
            for (Voice& voice : m_Voices)
            {
                if (kKit[voice.uChannel].iChoke == instrument.iChoke)
                    voice.bDone = true;
            }
        }
        const float fGain = 0.7f * 0.8f * static_cast<float>(note.uVelocity) / 127.0f;
        const float fDecay = instrument.fDecay == 1.0f ? 0.0f : 1.0f / (instrument.fDecay * kRate);
        m_Voices.push_back({m_Kit[note.uChannel].get(), note.uChannel, uDelay, 0.0,
                            std::pow(2.0, instrument.iPitch / 1200.0), fGain * std::sqrt(0.5f - 0.5f * instrument.fPan),
                            fGain * std::sqrt(0.5f + 0.5f * instrument.fPan), 1.0f, fDecay, false});
    }

    static void Mix(Voice& voice, float* pLeft, float* pRight, uint32_t uFrames)
    {
        const DSP::Drum::Sample& sample = *voice.pSample;
        const float* pL = sample.GetChannel(0);
        const float* pR = sample.m_uChannels > 1 ? sample.GetChannel(1) : pL;
        const double fLast = static_cast<double>(sample.m_uFrames - 1);
        for (uint32_t k = voice.uDelay; k < uFrames && !voice.bDone; ++k)
        {
            if (voice.fPosition >= fLast || voice.fEnvelope <= 0.0f)
            {
                voice.bDone = true;
                break;
            }
            const uint32_t i = static_cast<uint32_t>(voice.fPosition);
            const float t = static_cast<float>(voice.fPosition - i);
            const float l = pL[i] + t * (pL[i + 1] - pL[i]);
            const float r = pR[i] + t * (pR[i + 1] - pR[i]);
            pLeft[k] += l * voice.fLeft * voice.fEnvelope;
            pRight[k] += r * voice.fRight * voice.fEnvelope;
            voice.fPosition += voice.fRate;
            voice.fEnvelope -= voice.fDecay;
        }
        voice.uDelay = 0;
    }

    const std::vector<std::unique_ptr<DSP::Drum::Sample>>& m_Kit;
    std::vector<Note> m_Notes;
    std::vector<Voice> m_Voices;
};

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void BM_BounceSong(benchmark::State& state)
{
    const auto kit = MakeKit();
    const Output output;
    PlainRenderer reference(kit);
    std::vector<double> ours, theirs, oursUnwritten, theirsUnwritten;
    for (auto _ : state)
    {
        const double fOurs = RenderOurs(kit, &output);
        state.SetIterationTime(fOurs);
        ours.push_back(fOurs);
        theirs.push_back(reference.Render(&output));
        oursUnwritten.push_back(RenderOurs(kit, nullptr));
        theirsUnwritten.push_back(reference.Render(nullptr));
    }
    const double fSong = static_cast<double>(SongFrames()) / kRate;
    state.counters["notes"] = static_cast<double>(reference.GetNoteCount());
    state.counters["song_seconds"] = fSong;
    state.counters["x_realtime"] = fSong / Median(ours);
    state.counters["ref_x_realtime"] = fSong / Median(theirs);
    state.counters["ratio_to_ref"] = Median(theirs) / Median(ours);
    // The same two renders without writing the file: the engine against the plain mixer
    // alone, and the share of the reference's bounce that is writing the file.
    state.counters["unwritten_ratio_to_ref"] = Median(theirsUnwritten) / Median(oursUnwritten);
    state.counters["ref_write_share"] = 1.0 - Median(theirsUnwritten) / Median(theirs);
}
BENCHMARK(BM_BounceSong)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);

// One file per channel (16 files) from one pass, timed against a pass per file, the mix
// bounce and the plain renderer in the same run. Counters: x_realtime (ours, all 16 files),
// cost_in_mixes (the sixteen files' time over one mix bounce's), passes_in_mixes (the same
// for a pass per file), ratio_to_passes (a pass per file over one pass; above 1 means
// faster) and ratio_to_ref (the plain renderer's one mix over our sixteen files).
void BM_BounceStems(benchmark::State& state)
{
    const auto kit = MakeKit();
    const Output output;
    PlainRenderer reference(kit);
    std::vector<double> stems, passes, mixes, theirs;
    for (auto _ : state)
    {
        const double fStems = RenderOurs(kit, &output, true);
        state.SetIterationTime(fStems);
        stems.push_back(fStems);
        double fPasses = 0.0;
        for (uint32_t c = 0; c < kChannels; ++c)
            fPasses += RenderOurs(kit, &output, false, static_cast<int32_t>(c));
        passes.push_back(fPasses);
        mixes.push_back(RenderOurs(kit, &output));
        theirs.push_back(reference.Render(&output));
    }
    const double fSong = static_cast<double>(SongFrames()) / kRate;
    state.counters["x_realtime"] = fSong / Median(stems);
    state.counters["cost_in_mixes"] = Median(stems) / Median(mixes);
    state.counters["passes_in_mixes"] = Median(passes) / Median(mixes);
    state.counters["ratio_to_passes"] = Median(passes) / Median(stems);
    state.counters["ratio_to_ref"] = Median(theirs) / Median(stems);
}
BENCHMARK(BM_BounceStems)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
} // namespace
