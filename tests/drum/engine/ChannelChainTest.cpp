/*
 * Drives the drum engine's channel chain and compares it with values worked out independently: an
 * analytic transfer function, a scalar recurrence, a portable kernel or a hand-computed level.
 * Samples go in through GetRenderBuffer, RunChainGroup processes a group of channels in pieces of
 * up to 32 frames, and GetContribution holds the result. Filter memory and the guard's phase carry
 * over from piece to piece, so the order and length of the pieces affect the expected numbers.
 * Later tests go through a whole Controller for routing, level and silence, and the last one
 * checks the silent shortcut against a twin channel.
 */
#include "drum/engine/ChannelChainLanes.h"
#include "drum/engine/Controller.h"
#include "drum/engine/DenormalGuard.h"
#include "drum/engine/EngineChannel.h"

#include "EngineTestSupport.h"
#include "support/KernelSets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <bit>
#include <complex>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

using DSP::Drum::Controller;
using DSP::Drum::EngineChannel;

namespace
{
using Complex = std::complex<long double>;

// The pole of the one-pole sections, from the design formula in long double.
long double Pole(long double fCutoff, long double fRate)
{
    const long double w = 2.0L * M_PIl * fCutoff / fRate;
    // Falls from 1 at a cutoff of zero through 0 at a quarter of the rate to -1 at Nyquist, so its
    // magnitude stays below 1 for cutoffs strictly between zero and Nyquist.
    return std::cos(w) / (std::sin(w) + 1.0L);
}

// |H(e^jw)| of high-pass then low-pass for the two settings.
double ChainGain(double fHighSetting, double fLowSetting, double fFrequency, double fRate)
{
    // The settings are positions on an exponential scale, not cutoffs in Hz. High-pass 0 gives 20
    // Hz, 6500 gives 20 × √650, about 510 Hz, and 13000 gives 13000 Hz.
    const long double ch = Pole(20.0L * std::pow(650.0L, fHighSetting / 13000.0L), fRate);
    // The same mapping from 30 Hz to 19000 Hz: a low-pass setting of 9500 lands at about 755 Hz.
    const long double cl = Pole(30.0L * std::pow(19000.0L / 30.0L, fLowSetting / 19000.0L), fRate);
    const Complex z1 = std::polar(1.0L, -2.0L * M_PIl * fFrequency / fRate); // z^-1
    // The factor (ch + 1) / 2 normalises the high-pass to a gain of 1 at Nyquist, where z1 is -1;
    // at DC z1 is 1 and the gain is zero.
    const Complex hp = (ch + 1.0L) * 0.5L * (1.0L - z1) / (1.0L - ch * z1);
    // The mirror image: unity gain at DC and a zero at Nyquist.
    const Complex lp = (1.0L - cl) * 0.5L * (1.0L + z1) / (1.0L - cl * z1);
    return static_cast<double>(std::abs(hp * lp));
}

// Runs a unit sine through the channel's filters in 32-frame pieces and measures the
// steady-state amplitude over the last 8192 samples (a whole number of periods).
double MeasuredGain(EngineChannel& channel, double fFrequency, double fRate)
{
    // The first three quarters, 24576 frames, let the filters' start-up transient die away before
    // anything is measured.
    const uint32_t uTotal = 4 * 8192;
    double a = 0.0, b = 0.0;
    EngineChannel* pChannel = &channel;
    // Unity volume leaves the filters as the thing measured, since the volume is applied after
    // them.
    channel.SetVolume(1.0f);
    for (uint32_t uStart = 0; uStart < uTotal; uStart += 32)
    {
        for (uint32_t k = 0; k < 32; ++k)
        {
            const double fPhase = 2.0 * M_PI * fFrequency * (uStart + k) / fRate;
            channel.GetRenderBuffer(0)[k] = static_cast<float>(std::sin(fPhase));
            // The right side carries a cosine so that both sides are busy, but the measurement
            // reads the left side alone.
            channel.GetRenderBuffer(1)[k] = static_cast<float>(std::cos(fPhase));
        }
        EngineChannel::RunChainGroup(&pChannel, 1, 2, 32);
        if (uStart < uTotal - 8192)
            continue;
        const float* left = channel.GetContribution(0);
        for (uint32_t k = 0; k < 32; ++k)
        {
            // The phase is computed from the absolute frame exactly as for the input, so the
            // window correlates against the same sine that was fed in.
            const double fPhase = 2.0 * M_PI * fFrequency * (uStart + k) / fRate;
            a += left[k] * std::sin(fPhase);
            b += left[k] * std::cos(fPhase);
        }
    }
    // An output of amplitude A and phase φ gives a = 4096 A cos φ and b = 4096 A sin φ, so the
    // hypotenuse is 4096 A whatever the filters' phase shift, and the scaling returns A.
    return 2.0 * std::hypot(a, b) / 8192.0;
}
} // namespace

TEST(ChannelChain, FilterGainMatchesTheTransferFunctionOfItsCoefficients)
{
    struct Setting
    {
        float fHigh, fLow;
    };
    const double fRate = 44100.0;
    for (const Setting& s :
         {Setting{20, 19000}, Setting{6500, 19000}, Setting{20, 9500}, Setting{3000, 14000}, Setting{13000, 30}})
    {
        // Bins of the 8192-sample window: at 44100 Hz they are about 21.5, 538, 5383 and 16150 Hz.
        // Whole bins keep the sine and cosine sums orthogonal, so nothing leaks into the measured
        // amplitude.
        for (int iBin : {4, 100, 1000, 3000})
        {
            // A new channel for each frequency starts with fresh filter memory.
            EngineChannel channel(static_cast<float>(fRate), 2);
            channel.SetHighPass(s.fHigh);
            channel.SetLowPass(s.fLow);
            const double f = fRate * iBin / 8192.0;
            const double fExpected = ChainGain(s.fHigh, s.fLow, f, fRate);
            // The relative part allows 0.2 %, and the absolute part keeps the tolerance usable
            // where the gain is almost zero, as with high-pass 13000 against low-pass 30.
            EXPECT_NEAR(MeasuredGain(channel, f, fRate), fExpected, 1e-4 + 2e-3 * fExpected)
                << s.fHigh << "/" << s.fLow << " at " << f << " Hz";
        }
    }
}

// Feeds the same noise to a plain scalar model and to RunChainGroup, for every group size and for
// one or two sides. Both keep their state across the pieces, so an error in one piece's final
// state also shows up in the pieces after it.
TEST(ChannelChain, ChannelsProcessedTogetherMatchTheScalarChainBitForBit)
{
    // The scalar chain of one channel, as plain code: guard, filters, bit depth, volume.
    struct Reference
    {
        // Per side: the previous guarded input, the previous high-pass output and the previous
        // low-pass output.
        float x1[2] = {}, hp1[2] = {}, lp1[2] = {};
        // Eight bits wrap at 256, which is the period of the guard's sign pattern.
        uint8_t uCounter = 0;
    };
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    for (uint32_t uCount = 1; uCount <= EngineChannel::kGroupSize; ++uCount)
    {
        for (uint32_t uSides : {1u, 2u})
        {
            // Held by pointer so that the addresses collected in pointers stay valid while this
            // vector grows.
            std::vector<std::unique_ptr<EngineChannel>> channels;
            std::vector<EngineChannel*> pointers;
            std::vector<Reference> reference(uCount);
            for (uint32_t c = 0; c < uCount; ++c)
            {
                channels.push_back(std::make_unique<EngineChannel>(48000.0f, 2));
                EngineChannel& ch = *channels.back();
                // Every channel gets its own filters, volume and bit depth, so lanes that were
                // mixed up would give different numbers.
                ch.SetHighPass(100.0f + 1500.0f * c);
                ch.SetLowPass(19000.0f - 2000.0f * c);
                ch.SetVolume(0.3f + 0.1f * c);
                ch.m_iBitDepth = static_cast<int32_t>(c % 4);
                pointers.push_back(&ch);
            }
            // Lengths such as 1, 5, 17 and 31 are not multiples of four and exercise the tail of a
            // vector loop. The sum before the second of the final five pieces is 122, so the guard
            // changes sign inside that piece, at its frame 6.
            for (uint32_t uFrames : {1u, 5u, 17u, 32u, 31u, 4u, 32u, 32u, 32u, 32u, 32u})
            {
                std::vector<std::vector<float>> expected(2 * uCount, std::vector<float>(uFrames));
                for (uint32_t c = 0; c < uCount; ++c)
                {
                    EngineChannel& ch = *channels[c];
                    Reference& ref = reference[c];
                    for (uint32_t s = 0; s < 2; ++s)
                    {
                        // All 32 frames of both sides are filled even if fewer are run, so frames
                        // past the piece hold noise. Every seventh sample is scaled to at most
                        // 1e-12, well below the guard.
                        for (uint32_t k = 0; k < 32; ++k)
                            ch.GetRenderBuffer(s)[k] = noise(random) * (k % 7 == 0 ? 1e-12f : 1.0f);
                        if (s >= uSides)
                            continue;
                        // The two sides use different guard levels, so swapped sides would be
                        // noticed even in near silence.
                        const float fGuard = s == 0 ? 1e-10f : 2e-10f;
                        for (uint32_t k = 0; k < uFrames; ++k)
                        {
                            // The guard is positive for 128 frames and negative for the next 128,
                            // counted across pieces and not from the start of each one.
                            const float x =
                                ch.GetRenderBuffer(s)[k] + (((ref.uCounter + k) % 256) < 128 ? fGuard : -fGuard);
                            // The order of the floating-point operations is part of the
                            // expectation: a regrouped formula could round differently and break
                            // the exact comparison below.
                            const float hp =
                                ch.GetHighPassGain() * (x - ref.x1[s]) + ch.GetHighPassCoefficient() * ref.hp1[s];
                            const float lp =
                                ch.GetLowPassGain() * (hp + ref.hp1[s]) + ch.GetLowPassCoefficient() * ref.lp1[s];
                            // The memory is updated after both formulas, because the low-pass
                            // still needs the previous high-pass output.
                            ref.x1[s] = x;
                            ref.hp1[s] = hp;
                            ref.lp1[s] = lp;
                            // Quantising comes before the volume, and the low-pass memory keeps
                            // the unquantised value, so the bit depth does not feed back into the
                            // filter.
                            expected[2 * c + s][k] =
                                EngineChannel::QuantiseToBitDepth(lp, ch.m_iBitDepth) * ch.m_fVolume;
                        }
                        // Tiny memory is set to zero once at the end of a piece, not per frame.
                        // Splitting the same audio into other pieces can therefore change the
                        // result slightly.
                        for (float* p : {&ref.x1[s], &ref.hp1[s], &ref.lp1[s]})
                        {
                            if (*p > -1e-10f && *p < 1e-10f)
                                *p = 0.0f;
                        }
                    }
                    // The counter advances once per piece, after both sides, as they share the
                    // same phase.
                    ref.uCounter = static_cast<uint8_t>(ref.uCounter + uFrames);
                }
                EngineChannel::RunChainGroup(pointers.data(), uCount, uSides, uFrames);
                for (uint32_t c = 0; c < uCount; ++c)
                {
                    for (uint32_t s = 0; s < uSides; ++s)
                    {
                        for (uint32_t k = 0; k < uFrames; ++k)
                            ASSERT_EQ(channels[c]->GetContribution(s)[k], expected[2 * c + s][k])
                                << uCount << " lanes, " << uSides << " sides, " << uFrames << " frames, channel " << c
                                << " side " << s << " frame " << k;
                    }
                }
            }
        }
    }
}

// The parameter picks the instruction set whose kernel is compared with the portable one.
class ChannelChainKernel : public ::testing::TestWithParam<TestSupport::KernelSet>
{
};

TEST_P(ChannelChainKernel, TheLanesGiveTheBaselineChainsBits)
{
    // Sixteen lanes of every kind (bit depths, volumes, guard phases, large and tiny states)
    // through the baseline chain and through the set's: the eight-lane AVX chain twice or
    // the sixteen-lane AVX-512 one. Contributions and final states must be the same bits. A
    // set that may not run here is refused by its chain, and the test skips.
    using DSP::Drum::ChainLane;
    using DSP::Drum::Float4;
    struct Run
    {
        // Laid out as lane, side, frame. The -7 marks frames that have not been written: one that
        // a single chain left out would differ from the other run.
        std::vector<float> contributions = std::vector<float>(16 * 2 * 32, -7.0f);
        // Indexed by group of four lanes, side and filter memory; the lane within the group is the
        // element of the Float4.
        Float4 history[4][2][3];
    };
    std::mt19937 random(19);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    std::vector<float> input(16 * 2 * 32);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = noise(random) * (i % 5 == 0 ? 1e-11f : 1.0f);
    Float4 coefficients[4][4];
    Float4 history[4][2][3];
    for (uint32_t g = 0; g < 4; ++g)
    {
        for (uint32_t i = 0; i < 4; ++i)
        {
            // This channel serves as a calculator for coefficients. Varying rate and settings
            // together gives each of the sixteen lanes its own set.
            EngineChannel channel(44100.0f + 4000.0f * i, 2);
            channel.SetHighPass(800.0f * (4 * g + i));
            channel.SetLowPass(19000.0f - 1100.0f * (4 * g + i));
            coefficients[g][0][i] = channel.GetHighPassGain();
            coefficients[g][1][i] = channel.GetHighPassCoefficient();
            coefficients[g][2][i] = channel.GetLowPassGain();
            coefficients[g][3][i] = channel.GetLowPassCoefficient();
            for (uint32_t s = 0; s < 2; ++s)
            {
                // A third of the entries are scaled to at most 1e-9, so their magnitudes can fall
                // on either side of the 1e-10 limit under which memory is cleared.
                for (uint32_t h = 0; h < 3; ++h)
                    history[g][s][h][i] = noise(random) * ((g + h) % 3 == 0 ? 1e-9f : 0.5f);
            }
        }
    }

    for (uint32_t uSides : {1u, 2u})
    {
        for (uint32_t uFrames : {1u, 5u, 17u, 32u})
        {
            const auto run = [&](const std::function<bool(const ChainLane*, Run&)>& chain, Run& out) {
                // The chain updates the history in place, so each run starts from its own copy of
                // the same initial state.
                std::memcpy(out.history, history, sizeof history);
                ChainLane lanes[16];
                for (uint32_t l = 0; l < 16; ++l)
                {
                    ChainLane& lane = lanes[l];
                    for (uint32_t s = 0; s < 2; ++s)
                    {
                        lane.pBuffers[s] = input.data() + (2 * l + s) * 32;
                        // The pointer into the offsets and uCounter below must describe the same
                        // phase. Lane 7, for example, starts at 259 % 256 = 3.
                        lane.pGuard[s] = DSP::Drum::DenormalGuard::Offsets(s) + (l * 37) % 256;
                        lane.pContributions[s] = out.contributions.data() + (2 * l + s) * 32;
                    }
                    lane.volume = DSP::Drum::SplatFloat4(0.05f + 0.06f * l);
                    lane.iBitDepth = static_cast<int32_t>(l % 5);
                    lane.uCounter = (l * 37) % 256;
                }
                return chain(lanes, out);
            };
            Run portable, wide;
            run(
                [&](const ChainLane* pLanes, Run& out) {
                    DSP::Drum::ProcessLanesPortable(uSides, 4, pLanes, coefficients, out.history, uFrames);
                    return true;
                },
                portable);
            const bool bRan = run(
                [&](const ChainLane* pLanes, Run& out) {
                    // The sixteen-lane chain takes all four groups in one call; the other branch
                    // covers them in two halves.
                    if (*GetParam().set == Util::InstructionSet::Avx512)
                        return DSP::Drum::ProcessSixteenLanesAvx512(uSides, pLanes, coefficients, out.history, uFrames);
                    // The second half starts eight lanes on, which is two groups of four, hence +
                    // 8 for the lanes but + 2 for coefficients and history. If the first call
                    // refuses, the second is not made.
                    return DSP::Drum::ProcessEightLanesAvx(uSides, pLanes, coefficients, out.history, uFrames) &&
                           DSP::Drum::ProcessEightLanesAvx(uSides, pLanes + 8, coefficients + 2, out.history + 2,
                                                           uFrames);
                },
                wide);
            // A refusal has to agree with what the machine is expected to run, so a kernel that
            // wrongly refuses fails here and does not pass as a skip.
            ASSERT_EQ(bRan, TestSupport::Runs(GetParam())) << Util::WhyNot(*GetParam().set);
            if (!bRan)
                GTEST_SKIP() << TestSupport::WhyNotTested(GetParam());
            for (uint32_t l = 0; l < 16; ++l)
            {
                for (uint32_t s = 0; s < uSides; ++s)
                {
                    const size_t uAt = (2 * l + s) * 32;
                    for (uint32_t k = 0; k < uFrames; ++k)
                        ASSERT_EQ(std::bit_cast<uint32_t>(wide.contributions[uAt + k]),
                                  std::bit_cast<uint32_t>(portable.contributions[uAt + k]))
                            << uSides << " sides, " << uFrames << " frames, lane " << l << " side " << s << " frame "
                            << k;
                }
            }
            // The whole history is compared, including the right side in one-sided runs, so the
            // wide chain must leave that side in the same state as the portable one.
            EXPECT_EQ(std::memcmp(wide.history, portable.history, sizeof history), 0)
                << uSides << " sides, " << uFrames << " frames";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EverySet, ChannelChainKernel,
                         ::testing::Values(TestSupport::kAvxKernels, TestSupport::kAvx512Kernels),
                         TestSupport::KernelSetName);

TEST(ChannelChain, TheBitDepthGridRoundsHalvesAwayFromZero)
{
    struct Case
    {
        int32_t iIndex;
        float fIn, fOut;
    };
    // Index 3 has steps of 1/8, index 2 of 1/128 and index 1 of 1/2048. So 0.3125 is 2.5 steps and
    // goes to 3, or 0.375, while 0.7 is 89.6 steps of 1/128 and goes to 90. Index 0 passes the
    // value through, 9 acts like 1, and 3.0 shows that nothing is clipped at full scale.
    for (const Case& c : {Case{3, 0.30f, 0.25f}, Case{3, -0.30f, -0.25f}, Case{3, 0.3125f, 0.375f},
                          Case{3, -0.3125f, -0.375f}, Case{3, 0.0624f, 0.0f}, Case{2, 0.5f / 128.0f, 1.0f / 128.0f},
                          Case{2, 0.7f, 90.0f / 128.0f}, Case{1, 0.1f, 205.0f / 2048.0f},
                          Case{9, 0.1f, 205.0f / 2048.0f}, Case{0, 0.123456f, 0.123456f}, Case{3, 3.0f, 3.0f}})
    {
        EXPECT_EQ(EngineChannel::QuantiseToBitDepth(c.fIn, c.iIndex), c.fOut) << c.iIndex << " " << c.fIn;
        EXPECT_EQ(EngineChannel::QuantiseToBitDepth(-c.fIn, c.iIndex), -c.fOut) << c.iIndex << " " << c.fIn;
    }
}

namespace
{
// One piece through the whole controller with auxiliary buffers; returns the peak of
// every main output and of every auxiliary buffer outside and inside the piece's place.
struct RoutingResult
{
    std::vector<float> main;
    std::vector<float> aux;        // within the piece's frames
    std::vector<float> auxOutside; // the rest of the block
};

// Triggers channel 0 on the given bus and renders a single 32-frame piece that sits 64 frames into
// a 128-frame block.
RoutingResult RouteOnePiece(uint32_t uConfiguration, int32_t iBus, bool bWithAux = true)
{
    // Made once and kept for the whole program, because the controller is given a raw pointer to
    // it.
    static const auto pSine = DrumTest::MakeSample(
        2, 4000, [](uint32_t, uint32_t n) { return static_cast<float>(std::sin(2.0 * M_PI * n / 44.1)); });
    Controller controller(44100.0f, uConfiguration);
    controller.SetChannelSample(0, true, pSine.get());
    controller.SetChannelBus(0, iBus);
    controller.TriggerChannel(0, 127, 0);

    const uint32_t uBlock = 128, uOffset = 64;
    std::vector<std::vector<float>> aux(14, std::vector<float>(uBlock, 0.0f));
    // Two levels of pointers: pairPointers points into pairs, which points into aux. All three
    // have their final size from the start, so nothing moves while the controller uses them.
    std::vector<std::array<float*, 2>> pairs(7);
    std::vector<float**> pairPointers(7);
    for (uint32_t k = 0; k < 7; ++k)
    {
        pairs[k] = {aux[2 * k].data(), aux[2 * k + 1].data()};
        pairPointers[k] = pairs[k].data();
    }
    if (bWithAux)
        controller.SetAuxOutputBuffers(7, pairPointers.data());

    // The main outputs hold just the piece and are written from their first frame, whereas the
    // auxiliary pointers refer to the start of the block and need uOffset.
    std::vector<std::vector<float>> outputs(controller.GetOutputCount(), std::vector<float>(32));
    std::vector<float*> outputPointers;
    for (auto& output : outputs)
        outputPointers.push_back(output.data());
    controller.Process(32, outputPointers.data(), uOffset);

    auto peak = [](const float* p, uint32_t n) {
        float f = 0.0f;
        for (uint32_t i = 0; i < n; ++i)
            f = std::max(f, std::abs(p[i]));
        return f;
    };
    RoutingResult result;
    for (auto& output : outputs)
        result.main.push_back(peak(output.data(), 32));
    for (auto& buffer : aux)
    {
        result.aux.push_back(peak(buffer.data() + uOffset, 32));
        // Covers frames 0 to 63 and 96 to 127, where the piece must not have left anything.
        result.auxOutside.push_back(
            std::max(peak(buffer.data(), uOffset), peak(buffer.data() + uOffset + 32, uBlock - uOffset - 32)));
    }
    return result;
}

std::vector<uint32_t> Sounding(const std::vector<float>& peaks)
{
    std::vector<uint32_t> sounding;
    for (uint32_t i = 0; i < peaks.size(); ++i)
    {
        // The threshold lies far above the denormal guard of about 1e-10, so a silent output does
        // not count as sounding.
        if (peaks[i] > 1e-3f)
            sounding.push_back(i);
    }
    return sounding;
}
} // namespace

TEST(ChannelChain, TheOutputBusRoutesToMainOrToAnAuxiliaryPairAtTheBlockOffset)
{
    struct Case
    {
        const char* pName;
        uint32_t uConfiguration;
        int32_t iBus;
        std::vector<uint32_t> main;
        std::vector<uint32_t> aux;
    };
    // Bus n from 1 to 7 maps to auxiliary buffers 2(n - 1) and 2(n - 1) + 1, so bus 3 plays on 4
    // and 5. The mono configuration fills just the first of the pair, and buses outside that range
    // fall back to the main outputs.
    for (const Case& c : {Case{"stereo main", 1, 0, {0, 1}, {}}, Case{"stereo bus 3", 1, 3, {}, {4, 5}},
                          Case{"stereo bus 7", 1, 7, {}, {12, 13}}, Case{"bus 8 plays on main", 1, 8, {0, 1}, {}},
                          Case{"bus -1 plays on main", 1, -1, {0, 1}, {}}, Case{"mono bus 2", 0, 2, {}, {2}},
                          Case{"mono main", 0, 0, {0}, {}}, Case{"six outputs bus 7", 2, 7, {}, {12, 13}},
                          Case{"six outputs main", 2, 0, {0, 1}, {}}, Case{"24 outputs bus 6", 24, 6, {}, {10, 11}}})
    {
        SCOPED_TRACE(c.pName);
        const RoutingResult result = RouteOnePiece(c.uConfiguration, c.iBus);
        EXPECT_EQ(Sounding(result.main), c.main);
        EXPECT_EQ(Sounding(result.aux), c.aux);
        EXPECT_TRUE(Sounding(result.auxOutside).empty());
    }
}

// With bus 2 selected and no buffers set, the channel must not fall back to the main outputs.
TEST(ChannelChain, AnAuxiliaryChannelIsDroppedWhenNoBuffersWereHandedOver)
{
    const RoutingResult result = RouteOnePiece(1, 2, false);
    EXPECT_TRUE(Sounding(result.main).empty());
    EXPECT_TRUE(Sounding(result.aux).empty());
}

TEST(ChannelChain, ADefaultChannelPlaysAFullScaleSineAtAbout0396)
{
    // 1.0 × 0.7 head-room × √0.5 pan × 0.8 volume, times the filters' gain at 1 kHz.
    const auto pSine = DrumTest::MakeSample(
        1, 44100, [](uint32_t, uint32_t n) { return static_cast<float>(std::sin(2.0 * M_PI * 1000.0 * n / 44100.0)); });
    DrumTest::OfflineEngine engine;
    engine.controller.SetChannelSample(0, true, pSine.get());
    engine.controller.TriggerChannel(0, 127, 0);
    engine.Render(8192);
    float fPeak = 0.0f;
    // The first 4096 frames are skipped so that the onset does not influence the peak.
    for (size_t i = 4096; i < 8192; ++i)
        fPeak = std::max(fPeak, std::abs(engine.outputs[0][i]));
    const double fExpected = 0.7 * std::sqrt(0.5) * 0.8 * ChainGain(20, 19000, 1000.0, 44100.0);
    EXPECT_NEAR(fPeak, fExpected, 2e-3);
    // Pins the level as a plain number too, so a mistake shared by the formula and the engine
    // would still be caught.
    EXPECT_NEAR(fPeak, 0.396, 0.01);
}

TEST(ChannelChain, SilenceCarriesTheAlternatingDenormalGuard)
{
    Controller controller(44100.0f, 1);
    std::vector<float> left, right;
    // Ten pieces make 320 frames, enough to see the sign change at 128 and again at 256, which
    // proves that the phase runs on between calls.
    for (int i = 0; i < 10; ++i)
    {
        float l[32], r[32];
        float* outputs[] = {l, r};
        controller.Process(32, outputs, 0);
        left.insert(left.end(), l, l + 32);
        right.insert(right.end(), r, r + 32);
    }
    for (size_t k = 0; k < left.size(); ++k)
    {
        const float fSign = (k % 256) < 128 ? 1.0f : -1.0f;
        ASSERT_EQ(left[k], fSign * 1e-10f) << k;
        ASSERT_EQ(right[k], fSign * 2e-10f) << k;
    }
}

TEST(ChannelChain, APieceLongerThan32FramesDoesNothing)
{
    Controller controller(44100.0f, 1);
    // The value 7 reveals any write: an oversized piece must leave the buffer untouched, not even
    // clearing it.
    std::vector<float> left(33, 7.0f), right(33, 7.0f);
    float* outputs[] = {left.data(), right.data()};
    controller.Process(33, outputs, 0);
    EXPECT_EQ(left, std::vector<float>(33, 7.0f));
}

TEST(ChannelChain, FiltersStayStableAtLowSampleRates)
{
    // Below 38 kHz the 19 kHz low-pass lies above Nyquist; its coefficients are taken
    // from just under Nyquist, so the output stays finite and bounded.
    std::mt19937 random(3);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    // At 37999 Hz, Nyquist is 18999.5 Hz, just under the top low-pass cutoff. At 8000 and 22050 Hz
    // the 13 kHz high-pass lies above Nyquist as well.
    for (float fRate : {8000.0f, 22050.0f, 32000.0f, 37999.0f})
    {
        const auto pNoise = DrumTest::MakeSample(2, 20000, [&](uint32_t, uint32_t) { return noise(random); });
        DrumTest::OfflineEngine engine(1, fRate);
        engine.controller.SetChannelSample(0, true, pNoise.get());
        engine.controller.SetChannelFilters(0, 13000.0f, 19000.0f);
        engine.controller.TriggerChannel(0, 127, 0);
        engine.Render(20000);
        const EngineChannel& channel = engine.controller.GetChannel(0);
        // A one-pole section decays only while the magnitude of its feedback coefficient is below
        // 1.
        EXPECT_LT(std::abs(channel.GetLowPassCoefficient()), 1.0f) << fRate;
        EXPECT_LT(std::abs(channel.GetHighPassCoefficient()), 1.0f) << fRate;
        for (float f : engine.outputs[0])
            ASSERT_TRUE(std::isfinite(f) && std::abs(f) < 2.0f) << fRate;
    }
}

TEST(ChannelChain, ASilentChannelSettlesIntoReplayedPiecesThatEqualItsChain)
{
    for (uint32_t uSides : {1u, 2u})
    {
        SCOPED_TRACE(uSides);
        // Twins: one always runs its chain, the other replays silent pieces when it can.
        EngineChannel running(44100.0f, 2), replaying(44100.0f, 2);
        EngineChannel* pRunning = &running;
        EngineChannel* pReplaying = &replaying;
        uint32_t uReplayedLate = 0, uPieces = 0;
        for (uint32_t uPiece = 0; uPiece < 2000; ++uPiece)
        {
            if (uPiece == 1200)
            {
                // New settings: nothing remembered applies until the chain ran with them.
                running.SetVolume(0.5f);
                replaying.SetVolume(0.5f);
                EXPECT_FALSE(replaying.ReplaySilentPiece(uSides, 32));
            }
            for (EngineChannel* pChannel : {pRunning, pReplaying})
            {
                // Both twins begin each piece alike, but only the very first is filled and marked
                // as sounding; the rest is the decay into silence.
                pChannel->BeginPiece();
                if (uPiece == 0)
                {
                    for (uint32_t k = 0; k < 32; ++k)
                        pChannel->GetRenderBuffer(0)[k] = pChannel->GetRenderBuffer(1)[k] = 0.9f;
                    pChannel->MarkSounding();
                }
            }
            // Pieces of 32 frames, with a stretch of shorter ones.
            const uint32_t uFrames = uPiece >= 400 && uPiece < 500 ? 7 : 32;
            EngineChannel::RunChainGroup(&pRunning, 1, uSides, uFrames);
            // Replay is tried first and the chain runs only when it declines, so each piece is
            // processed by exactly one of them.
            const bool bReplayed = replaying.ReplaySilentPiece(uSides, uFrames);
            if (!bReplayed)
                EngineChannel::RunChainGroup(&pReplaying, 1, uSides, uFrames);
            for (uint32_t s = 0; s < uSides; ++s)
            {
                for (uint32_t k = 0; k < uFrames; ++k)
                    ASSERT_EQ(replaying.GetContribution(s)[k], running.GetContribution(s)[k])
                        << "piece " << uPiece << " side " << s << " frame " << k;
            }
            // Two windows of 400 pieces, one well after the short pieces and one well after the
            // volume change at 1200. Pieces outside them may take either path.
            if ((uPiece >= 800 && uPiece < 1200) || uPiece >= 1600)
            {
                ++uPieces;
                uReplayedLate += bReplayed ? 1 : 0;
            }
        }
        // Settled within half a second of silence: from then on every piece is replayed.
        EXPECT_EQ(uReplayedLate, uPieces);
    }
}
