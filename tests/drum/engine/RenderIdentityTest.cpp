// The engine's output, bit for bit, in scenes that touch every path of the voices and the
// channel chain: the fingerprints were taken from the straightforward engine, so that every
// faster path (idle channels, the unpitched kernel, the routing) proves it renders the same.
// They were taken again, from the straightforward engine's sources built alone, when a slot
// given a new sample began to start from silent filters.

#include "drum/engine/Clock.h"
#include "drum/engine/Controller.h"
#include "drum/engine/Sample.h"

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using DrumTest::StepOn;
using DSP::Drum::Controller;
using DSP::Drum::Sample;

namespace
{
// A small deterministic generator (the scene must not depend on the library's
// distributions).
struct Lcg
{
    uint32_t uState;
    float Next()
    {
        uState = uState * 1664525u + 1013904223u;
        return static_cast<float>(uState >> 8) * (1.0f / 8388608.0f) - 1.0f;
    }
};

std::vector<std::unique_ptr<Sample>> MakeSamples()
{
    std::vector<std::unique_ptr<Sample>> samples;
    Lcg random{7};
    // Stereo noise with a decay, a mono sine sweep, a one-frame click, a ten-frame stereo
    // burst, long stereo noise and a short mono tone.
    samples.push_back(DrumTest::MakeSample(
        2, 3000, [&](uint32_t, uint32_t n) { return random.Next() * std::exp(-static_cast<float>(n) / 800.0f); }));
    samples.push_back(DrumTest::MakeSample(1, 20000, [](uint32_t, uint32_t n) {
        return 0.8f * std::sin(0.00002f * static_cast<float>(n) * static_cast<float>(n));
    }));
    samples.push_back(DrumTest::MakeSample(1, 1, [](uint32_t, uint32_t) { return 1.0f; }));
    samples.push_back(DrumTest::MakeSample(
        2, 10, [](uint32_t c, uint32_t n) { return c == 0 ? 0.9f : -0.7f + 0.1f * static_cast<float>(n); }));
    samples.push_back(DrumTest::MakeSample(2, 60000, [&](uint32_t, uint32_t) { return 0.5f * random.Next(); }));
    samples.push_back(DrumTest::MakeSample(
        1, 500, [](uint32_t, uint32_t n) { return 0.6f * std::sin(0.05f * static_cast<float>(n)); }));
    return samples;
}

struct ChannelSetup
{
    uint32_t uSample;
    int32_t iPitch;
    float fDecay;
    float fPan;
    float fVolume;
    float fHighPass;
    float fLowPass;
    int32_t iBitDepth;
    int32_t iChoke;
    int32_t iBus;
};

// Unpitched and pitched voices, pitches at and beyond the table's ends, no decay, the
// shortest, long ones, every bit depth, two choke groups, every bus and one beyond them.
// clang-format off
const ChannelSetup kChannels[] = {
    {0, 0, 1.0f, 0.0f, 0.8f, 20.0f, 19000.0f, 0, 0, 0},
    {1, 0, 0.3f, -0.5f, 1.0f, 20.0f, 19000.0f, 0, 0, 0},
    {2, 0, 1.0f, 1.0f, 0.8f, 0.0f, 19000.0f, 0, 0, 0},
    {3, 700, 1.0f, -1.0f, 0.7f, 500.0f, 12000.0f, 1, 0, 1},
    {4, -1200, 0.05f, 0.3f, 0.9f, 20.0f, 3000.0f, 0, 1, 0},
    {5, 1200, 1.0f, 0.0f, 0.8f, 13000.0f, 19000.0f, 2, 1, 2},
    {0, -3900, 2.0f, 0.2f, 0.8f, 20.0f, 19000.0f, 0, 0, 3},
    {1, 9299, 1.0f, -0.2f, 0.6f, 3000.0f, 0.0f, 3, 0, 4},
    {4, 10000, 0.0f, 0.0f, 0.8f, 20.0f, 19000.0f, 0, 2, 5},
    {5, -50, 1.0f, 0.7f, 0.0f, 20.0f, 19000.0f, 0, 2, 6},
    {0, 0, 0.5f, -0.7f, 0.8f, 100.0f, 15000.0f, 0, 0, 7},
    {1, 2400, 1.0f, 0.0f, 0.8f, 20.0f, 19000.0f, 1, 0, 9},
    {4, 0, 1.0f, 0.4f, 0.5f, 20.0f, 19000.0f, 0, 0, 0},
    {3, -2400, 0.8f, 0.0f, 0.8f, 8000.0f, 500.0f, 0, 0, 0},
    {2, 0, 1.0f, 0.0f, 1.0f, 20.0f, 19000.0f, 0, 3, 1},
    {4, 300, 1.0f, -0.1f, 0.8f, 20.0f, 19000.0f, 0, 3, 0},
};
// clang-format on
constexpr uint32_t kSceneChannels = sizeof(kChannels) / sizeof(kChannels[0]);

uint64_t Fingerprint(const std::vector<float>& signal)
{
    uint64_t h = 14695981039346656037ull;
    for (float f : signal)
    {
        uint32_t u;
        std::memcpy(&u, &f, sizeof u);
        for (uint32_t b = 0; b < 4; ++b)
        {
            h ^= (u >> (8 * b)) & 0xFF;
            h *= 1099511628211ull;
        }
    }
    return h;
}

// How a scene hands its host blocks to the controller: a piece of at most 32 frames at a
// time, or each block whole (the voices rendered ahead over spans of pieces). uHostBlock,
// when not 0, replaces every block size of the script.
struct Rendering
{
    bool bWholeBlocks = false;
    uint32_t uHostBlock = 0;
};

// Renders the scene as the drum element does (the clock over a host block, then the
// block's pieces), with the auxiliary pairs handed over; returns every main output and
// then the fourteen auxiliary buffers.
class Scene
{
public:
    Scene(uint32_t uConfiguration, float fSampleRate, Rendering rendering = {})
        : m_Rendering(rendering)
        , m_Samples(MakeSamples())
        , m_Clock(fSampleRate, 120.0)
        , m_Controller(fSampleRate, uConfiguration)
    {
        m_Clock.SetSyncEnable(false);
        m_Clock.AddListener(&m_Controller);
        m_Signals.assign(m_Controller.GetOutputCount() + 14, {});
        for (uint32_t c = 0; c < kSceneChannels; ++c)
        {
            const ChannelSetup& s = kChannels[c];
            m_Controller.SetChannelSample(c, true, m_Samples[s.uSample].get());
            m_Controller.SetChannelPitch(c, s.iPitch);
            m_Controller.SetChannelDecay(c, s.fDecay);
            m_Controller.SetChannelMixer(c, false, false, s.fPan, s.fVolume);
            m_Controller.SetChannelFilters(c, s.fHighPass, s.fLowPass);
            m_Controller.SetChannelBitDepth(c, s.iBitDepth);
            m_Controller.SetChannelChokeGroup(c, s.iChoke);
            m_Controller.SetChannelBus(c, s.iBus);
            m_Controller.SetChannelNote(c, static_cast<uint8_t>(36 + c % 5));
            // A beat per channel: some steps on, in several velocities.
            for (uint32_t uStep = c % 3; uStep < 64; uStep += 5 + c % 7)
                m_Controller.SetStep(c, m_Controller.GetCurrentPattern(),
                                     StepOn(uStep, 40 + (uStep * 13 + c * 7) % 88));
        }
    }

    void Render(uint32_t uFrames, uint32_t uBlock)
    {
        if (m_Rendering.uHostBlock != 0)
            uBlock = m_Rendering.uHostBlock;
        const uint32_t uOutputs = m_Controller.GetOutputCount();
        std::vector<std::vector<float>> block(m_Signals.size(), std::vector<float>(uBlock));
        std::vector<float*> pointers(uOutputs);
        std::vector<std::array<float*, 2>> pairs(7);
        std::vector<float**> pairPointers(7);
        for (uint32_t k = 0; k < 7; ++k)
        {
            pairs[k] = {block[uOutputs + 2 * k].data(), block[uOutputs + 2 * k + 1].data()};
            pairPointers[k] = pairs[k].data();
        }
        for (uint32_t uDone = 0; uDone < uFrames;)
        {
            const uint32_t n = std::min(uBlock, uFrames - uDone);
            for (auto& buffer : block)
                std::fill(buffer.begin(), buffer.end(), 0.0f);
            m_Controller.SetAuxOutputBuffers(7, pairPointers.data());
            m_Clock.Advance(n);
            if (m_Rendering.bWholeBlocks)
            {
                for (uint32_t i = 0; i < uOutputs; ++i)
                    pointers[i] = block[i].data();
                m_Controller.ProcessBlock(n, pointers.data());
            }
            for (uint32_t uOffset = 0; uOffset < n && !m_Rendering.bWholeBlocks;)
            {
                const uint32_t uPiece = std::min(32u, n - uOffset);
                for (uint32_t i = 0; i < uOutputs; ++i)
                    pointers[i] = block[i].data() + uOffset;
                m_Controller.Process(uPiece, pointers.data(), uOffset);
                uOffset += uPiece;
            }
            for (size_t i = 0; i < block.size(); ++i)
                m_Signals[i].insert(m_Signals[i].end(), block[i].begin(), block[i].begin() + n);
            uDone += n;
        }
    }

    // The script: the pattern plays, stops and rings out into long silence; then single
    // triggers, MIDI, the preview, a crowd of triggers that wraps the ring of voices, and
    // settings changed on sounding and on idle channels; in host blocks of several sizes.
    void Play(float fSampleRate)
    {
        const auto seconds = [&](double f) { return static_cast<uint32_t>(f * fSampleRate); };
        m_Clock.Start();
        m_Controller.SetShuttleState(1);
        Render(seconds(2.5), 512);
        Render(seconds(0.5), 100);
        m_Clock.Stop();
        m_Controller.SetShuttleState(0);
        Render(seconds(1.5), 512);

        m_Controller.TriggerChannel(0, 127, 7);
        m_Controller.TriggerChannel(6, 90, 500);
        m_Controller.SetChannelSample(0, false, m_Samples[1].get());
        m_Controller.TriggerPreview(100);
        const uint32_t words[] = {0x90240000u | (100u << 8), 0x90260000u | (60u << 8), 0x80240000u};
        const uint32_t offsets[] = {3, 40, 41};
        m_Controller.HandleMIDI(3, words, offsets);
        Render(seconds(0.6), 64);

        for (uint32_t r = 0; r < 9; ++r)
        {
            for (uint32_t c = 0; c < kSceneChannels; ++c)
                m_Controller.TriggerChannel(c, static_cast<uint8_t>(20 + 7 * r + c), (r * 37 + c * 5) % 300);
        }
        Render(seconds(0.4), 333);
        m_Controller.SetChannelFilters(2, 4000.0f, 9000.0f); // sounding
        m_Controller.SetChannelFilters(13, 20.0f, 19000.0f); // idle
        m_Controller.SetChannelMixer(12, true, false, 0.0f, 0.8f);
        m_Controller.SetChannelPitch(4, 0);
        m_Controller.TriggerChannel(4, 127, 0);
        m_Controller.TriggerChannel(13, 127, 31);
        Render(seconds(1.2), 256);
        m_Controller.SetChannelSample(5, true, nullptr);
        m_Controller.TriggerChannel(1, 127, 0);
        Render(seconds(0.5), 32);
        m_Controller.SetChannelSample(5, true, m_Samples[0].get());
        m_Controller.TriggerChannel(5, 127, 0);
        Render(seconds(0.5), 512);
    }

    std::vector<uint64_t> Fingerprints() const
    {
        std::vector<uint64_t> prints;
        for (const auto& signal : m_Signals)
            prints.push_back(Fingerprint(signal));
        return prints;
    }

private:
    Rendering m_Rendering;
    std::vector<std::unique_ptr<Sample>> m_Samples;
    DSP::Drum::Clock m_Clock;
    Controller m_Controller;
    std::vector<std::vector<float>> m_Signals;
};

struct SceneCase
{
    uint32_t uConfiguration;
    float fSampleRate;
    std::vector<uint64_t> prints; // main outputs, then the auxiliary buffers
};

std::string Hex(const std::vector<uint64_t>& prints)
{
    std::string s;
    char buffer[32];
    for (uint64_t u : prints)
    {
        std::snprintf(buffer, sizeof buffer, "0x%016" PRIx64 "ull, ", u);
        s += buffer;
    }
    return s;
}
} // namespace

TEST(RenderIdentity, EveryOutputMatchesTheStraightforwardEngineBitForBit)
{
    // clang-format off
    const SceneCase cases[] = {
        {1, 44100.0f, {
            0x044269e5dadafcc6ull, 0x926d39e26603d2ceull, 0xc4afd5e27955699eull,
            0x73373436b921cef3ull, 0x90986e265cbf0c2dull, 0x90986e265cbf0c2dull,
            0xaf9db72c23d7f380ull, 0xa8e372c8eb1d02edull, 0xdc54855c4a043cc5ull,
            0xdc54855c4a043cc5ull, 0x9f4d2b982ac4a12bull, 0x92c7c4c64c19cecdull,
            0xdc54855c4a043cc5ull, 0xdc54855c4a043cc5ull, 0xb1b0a99dec65c1d5ull,
            0x0f604dcc3a630c36ull,}},
        {0, 44100.0f, {
            0x044269e5dadafcc6ull, 0xc4afd5e27955699eull, 0xdc54855c4a043cc5ull,
            0x90986e265cbf0c2dull, 0xdc54855c4a043cc5ull, 0xaf9db72c23d7f380ull,
            0xdc54855c4a043cc5ull, 0xdc54855c4a043cc5ull, 0xdc54855c4a043cc5ull,
            0x9f4d2b982ac4a12bull, 0xdc54855c4a043cc5ull, 0xdc54855c4a043cc5ull,
            0xdc54855c4a043cc5ull, 0xb1b0a99dec65c1d5ull, 0xdc54855c4a043cc5ull,}},
        {2, 44100.0f, {
            0x044269e5dadafcc6ull, 0x926d39e26603d2ceull, 0xeca89bbb407fb2c9ull,
            0xfb6f96b9e6354cc9ull, 0xeca89bbb407fb2c9ull, 0xfb6f96b9e6354cc9ull,
            0xc4afd5e27955699eull, 0x73373436b921cef3ull, 0x90986e265cbf0c2dull,
            0x90986e265cbf0c2dull, 0xaf9db72c23d7f380ull, 0xa8e372c8eb1d02edull,
            0xdc54855c4a043cc5ull, 0xdc54855c4a043cc5ull, 0x9f4d2b982ac4a12bull,
            0x92c7c4c64c19cecdull, 0xdc54855c4a043cc5ull, 0xdc54855c4a043cc5ull,
            0xb1b0a99dec65c1d5ull, 0x0f604dcc3a630c36ull,}},
        {1, 22050.0f, {
            0x6329e8b8c6a26c7aull, 0x65b926fe5013c5acull, 0xd734a5c181df6fe8ull,
            0x02f8056be4616d70ull, 0x41976885d9551d75ull, 0x41976885d9551d75ull,
            0x9f4cc97bb0b184bbull, 0x9f7cb86f02c112d9ull, 0x41976885d9551d75ull,
            0x41976885d9551d75ull, 0x9b1e49a3fe2730eaull, 0xfdae033b71ec272eull,
            0x41976885d9551d75ull, 0x41976885d9551d75ull, 0x9112427580df9436ull,
            0x0d76dc3c3c0e3c11ull,}},
        {1, 96000.0f, {
            0x2fa8c7b1abff62e3ull, 0xe40dc15d5c671bf7ull, 0xcce911352be67983ull,
            0x25ab56485fc3d1b5ull, 0x1bb8069983e3620dull, 0x1bb8069983e3620dull,
            0x2f8480085ddd5496ull, 0xfb6d95cad00960ecull, 0x9012ec7b0bb57b25ull,
            0x9012ec7b0bb57b25ull, 0xd027fd68713eafefull, 0x537c949b1cb97e07ull,
            0x9012ec7b0bb57b25ull, 0x9012ec7b0bb57b25ull, 0x851d812b87d38257ull,
            0xedbc06a30127af0full,}},
    };
    // clang-format on
    for (const SceneCase& c : cases)
    {
        for (const bool bWholeBlocks : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "configuration " << c.uConfiguration << " at " << c.fSampleRate
                                            << (bWholeBlocks ? ", whole blocks" : ", piece by piece"));
            Scene scene(c.uConfiguration, c.fSampleRate, {bWholeBlocks, 0});
            scene.Play(c.fSampleRate);
            const std::vector<uint64_t> prints = scene.Fingerprints();
            EXPECT_EQ(prints, c.prints) << Hex(prints);
        }
    }
}

// Host blocks longer than one span of pieces (and ending inside a piece): a whole block
// renders its voices span by span, and gives what its pieces one at a time give.
TEST(RenderIdentity, LongBlocksRenderedWholeEqualTheirPiecesOneAtATime)
{
    for (const uint32_t uConfiguration : {0u, 1u, 2u})
    {
        for (const uint32_t uHostBlock : {Controller::kSpanFrames + 1, 1500u, 4096u})
        {
            SCOPED_TRACE(testing::Message() << "configuration " << uConfiguration << ", blocks of " << uHostBlock);
            Scene pieces(uConfiguration, 44100.0f, {false, uHostBlock});
            Scene whole(uConfiguration, 44100.0f, {true, uHostBlock});
            pieces.Play(44100.0f);
            whole.Play(44100.0f);
            EXPECT_EQ(whole.Fingerprints(), pieces.Fingerprints());
        }
    }
}

namespace
{
// Blocks of 200 frames in which what decides the routing changes between blocks: a
// sounding channel's bus, fresh auxiliary buffers, auxiliary pairs that are the main
// outputs (as the bounce hands them), a pair that shares one side with them, absent pairs,
// an absent main output and outputs that are one buffer. Returns
// everything written, block after block.
std::vector<float> RenderChangingRoutes(uint32_t uConfiguration, bool bWholeBlocks)
{
    constexpr uint32_t kBlock = 200;
    const auto samples = MakeSamples();
    DSP::Drum::Clock clock(44100.0, 120.0);
    Controller controller(44100.0f, uConfiguration);
    clock.SetSyncEnable(false);
    clock.AddListener(&controller);
    // More channels than one chain group, most of them on Main.
    constexpr uint32_t kSounding = 20;
    for (uint32_t c = 0; c < kSounding; ++c)
    {
        controller.SetChannelSample(c, true, samples[c == 3 ? 5 : c % 2 == 0 ? 0 : 4].get());
        controller.SetChannelFilters(c, 20.0f + 300.0f * static_cast<float>(c % 8), 19000.0f);
        controller.SetChannelBus(c, static_cast<int32_t>(c < 3 ? c : 0));
    }
    const uint32_t uOutputs = controller.GetOutputCount();
    std::vector<std::vector<float>> mains(uOutputs, std::vector<float>(kBlock));
    std::vector<std::vector<float>> aux(28, std::vector<float>(kBlock));
    std::vector<float> written;
    for (uint32_t b = 0; b < 40; ++b)
    {
        for (auto& buffer : mains)
            std::fill(buffer.begin(), buffer.end(), 0.0f);
        for (auto& buffer : aux)
            std::fill(buffer.begin(), buffer.end(), 0.0f);
        std::vector<float*> outputs(uOutputs);
        for (uint32_t i = 0; i < uOutputs; ++i)
            outputs[i] = b % 5 == 4 && i == 1 ? nullptr : mains[b % 7 == 6 && i > 0 ? 0 : i].data();
        float* mainPair[2] = {mains[0].data(), mains[uOutputs > 1 ? 1 : 0].data()};
        std::array<std::array<float*, 2>, 7> pairs{};
        std::array<float**, 7> pairPointers{};
        for (uint32_t k = 0; k < 7; ++k)
        {
            const uint32_t uSet = 14 * (b % 2);
            pairs[k] = {aux[uSet + 2 * k].data(), aux[uSet + 2 * k + 1].data()};
            pairPointers[k] = b % 4 == 2 ? mainPair : b % 4 == 3 && k != 1 ? nullptr : pairs[k].data();
        }
        // A pair whose left side is the main left output: channel 1 on it adds into the
        // main output between channels 0 and 3 to 19, which are on Main.
        float* halfPair[2] = {mains[0].data(), pairs[0][1]};
        if (b % 4 == 1)
            pairPointers[0] = halfPair;
        controller.SetAuxOutputBuffers(7, pairPointers.data());
        controller.SetChannelBus(1, static_cast<int32_t>(b % 4 == 1 ? 1 : b % 3 == 0 ? 0 : b % 3 == 1 ? 2 : 7));
        if (b % 3 == 0)
        {
            for (uint32_t c = 0; c < kSounding; ++c)
                controller.TriggerChannel(c, static_cast<uint8_t>(60 + 3 * c), (17 * c) % kBlock);
        }
        clock.Advance(kBlock);
        if (bWholeBlocks)
            controller.ProcessBlock(kBlock, outputs.data());
        for (uint32_t uOffset = 0; uOffset < kBlock && !bWholeBlocks; uOffset += 32)
        {
            std::vector<float*> piece(uOutputs);
            for (uint32_t i = 0; i < uOutputs; ++i)
                piece[i] = outputs[i] != nullptr ? outputs[i] + uOffset : nullptr;
            controller.Process(std::min(32u, kBlock - uOffset), piece.data(), uOffset);
        }
        for (const auto& buffer : mains)
            written.insert(written.end(), buffer.begin(), buffer.end());
        for (const auto& buffer : aux)
            written.insert(written.end(), buffer.begin(), buffer.end());
    }
    return written;
}
} // namespace

TEST(RenderIdentity, WholeBlocksFollowRoutingThatChangesBetweenBlocks)
{
    for (const uint32_t uConfiguration : {0u, 1u, 2u})
    {
        SCOPED_TRACE(testing::Message() << "configuration " << uConfiguration);
        const std::vector<float> pieces = RenderChangingRoutes(uConfiguration, false);
        const std::vector<float> whole = RenderChangingRoutes(uConfiguration, true);
        ASSERT_EQ(whole.size(), pieces.size());
        EXPECT_EQ(std::memcmp(whole.data(), pieces.data(), whole.size() * sizeof(float)), 0);
        EXPECT_NE(Fingerprint(pieces), Fingerprint(std::vector<float>(pieces.size())));
    }
}
