/*
 * Checks the resampler's block sizes, filter tables, latency, accuracy and memory use on both of
 * its routes: the direct polyphase one and the two-stage one, which doubles the rate first and
 * hands over to an inner converter. One side of each call has a fixed number of frames and the
 * other side varies, so callers ask for the variable count before they process. A converter
 * carries its input history and its place in the cycle from call to call; comparisons therefore
 * run two separate instances over the same signal. Expected values come from rate arithmetic,
 * direct convolution, analytic sines or a second converter.
 */
#include "dsp/KvResampler.h"
#include "dsp/KvResamplerImpl.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace
{
using KvResampler::KvResamplerImpl;
using KvResampler::ResamplerParams;
using Signal = std::vector<std::vector<double>>; // [channel][frame]

// G is the frame count of the fixed side, which is the input if bFixedInput is set and the output
// otherwise.
std::unique_ptr<KvResamplerImpl> Make(uint32_t uIn, uint32_t uOut, uint32_t uChannels, bool bFixedInput, uint32_t G,
                                      const ResamplerParams& params)
{
    return std::make_unique<KvResamplerImpl>(nullptr, uIn, uOut, uChannels, bFixedInput, G, params);
}

// Runs calls until nOutput output frames are collected; the input comes from source(c, t).
Signal Convert(KvResamplerImpl& r, uint32_t uChannels, bool bFixedInput, uint32_t G, size_t nOutput,
               const std::function<double(uint32_t, size_t)>& source)
{
    Signal out(uChannels);
    // Either side can be the larger one, so both sets of buffers get the bigger of the two sizes.
    const uint32_t uMax = std::max(G, r.GetMaxVariableFrames());
    std::vector<std::vector<double>> inBlock(uChannels, std::vector<double>(uMax)), outBlock = inBlock;
    std::vector<const double*> pIn(uChannels);
    std::vector<double*> pOut(uChannels);
    size_t t = 0;
    // Whole calls are appended, so the result can be longer than nOutput. With G = 512 fixed
    // output frames, a request for 20000 returns 20480.
    while (out[0].size() < nOutput)
    {
        // Index 0 means the upcoming call. The count has to be read before each call, since
        // processing moves the cycle on.
        const uint32_t n = r.GetVariableFrames(0);
        const uint32_t uIn = bFixedInput ? G : n, uOut = bFixedInput ? n : G;
        for (uint32_t c = 0; c < uChannels; ++c)
        {
            for (uint32_t i = 0; i < uIn; ++i)
                inBlock[c][i] = source(c, t + i);
            pIn[c] = inBlock[c].data();
            pOut[c] = outBlock[c].data();
        }
        // Advances only after all channels are filled, because they share the same time index.
        t += uIn;
        r.ProcessDouble(pIn.data(), pOut.data());
        for (uint32_t c = 0; c < uChannels; ++c)
            out[c].insert(out[c].end(), outBlock[c].begin(), outBlock[c].begin() + uOut);
    }
    return out;
}

TEST(KvResampler, EqualRatesPassTheInputThroughExactly)
{
    for (const bool bFixedInput : {true, false})
        for (const uint32_t uRate : {48000u, 96000u})
        {
            auto r = Make(uRate, uRate, 2, bFixedInput, 100, KvResampler::GetDefaultParams());
            EXPECT_EQ(r->GetLatency(), 0u);
            EXPECT_FALSE(r->IsFFTPath());
            std::mt19937 rng(1);
            std::vector<double> noise(1000);
            for (double& x : noise)
                x = std::uniform_real_distribution<double>(-1, 1)(rng);
            for (uint32_t k = 0; k < 3; ++k)
                EXPECT_EQ(r->GetVariableFrames(k), 100u);
            // The second channel is twice the first, which would expose swapped channels. Doubling
            // is exact in floating point, so the comparison can be exact too.
            const Signal out = Convert(*r, 2, bFixedInput, 100, 1000,
                                       [&](uint32_t c, size_t t) { return t < 1000 ? noise[t] * (c + 1) : 0.0; });
            for (size_t t = 0; t < 1000; ++t)
            {
                ASSERT_EQ(out[0][t], noise[t]);
                ASSERT_EQ(out[1][t], 2 * noise[t]);
            }
        }
}

struct ShapeCase
{
    const char* pName;
    uint32_t uIn, uOut;
    bool bFixedInput;
    float fQuality; // < 0: default parameters
    // L / M is the reduced ratio of output to input rate: 48000 / 44100 divided by 300 gives 160 /
    // 147. T is the number of taps per phase and P the number of stored phases.
    uint32_t L, M, T, P;
    // With a reduced table P is smaller than L: 44100 to 44099 Hz would need 44099 phases but
    // stores 3789.
    bool bReduced, bFFT;
};

class Shape : public ::testing::TestWithParam<ShapeCase>
{
};

TEST_P(Shape, FactorsTapsAndPhasesFollowFromRatesAndParameters)
{
    const ShapeCase& c = GetParam();
    const ResamplerParams params =
        c.fQuality < 0.0f ? KvResampler::GetDefaultParams() : KvResampler::GetQualityParams(c.fQuality);
    auto r = Make(c.uIn, c.uOut, 1, c.bFixedInput, 512, params);
    EXPECT_EQ(r->GetUpFactor(), c.L);
    EXPECT_EQ(r->GetDownFactor(), c.M);
    EXPECT_EQ(r->GetTapsPerPhase(), c.T);
    EXPECT_EQ(r->IsFFTPath(), c.bFFT);
    // Phase count and reduction are compared for the polyphase path alone; the two-stage row
    // carries a 0 that is not checked.
    if (!c.bFFT)
    {
        EXPECT_EQ(r->GetPhaseCount(), c.P);
        EXPECT_EQ(r->IsPhaseTableReduced(), c.bReduced);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rates, Shape,
    ::testing::Values(ShapeCase{"Up44to48", 44100, 48000, false, -1.0f, 160, 147, 132, 160, false, false},
                      ShapeCase{"Down96to44", 96000, 44100, false, -1.0f, 147, 320, 284, 147, false, false},
                      ShapeCase{"Reduced44to44099", 44100, 44099, false, -1.0f, 44099, 44100, 132, 3789, true, false},
                      ShapeCase{"QualityHalfFixedInput", 44100, 48000, true, 0.5f, 160, 147, 216, 0, false, true},
                      ShapeCase{"QualityZero", 44100, 48000, true, 0.0f, 160, 147, 4, 160, false, false}),
    [](const ::testing::TestParamInfo<ShapeCase>& paramInfo) { return std::string(paramInfo.param.pName); });

TEST(KvResampler, UpsamplingByFortyFourToFortyEightHasThePlannedTablesAndCycle)
{
    auto r = Make(44100, 48000, 2, false, 512, KvResampler::GetDefaultParams());
    // The prototype has 160 x 132 = 21120 taps, which delays by 21119 / 320 = 66.0 input frames.
    // Times 160 / 147 that is 71.8 output frames, rounded to 72.
    EXPECT_EQ(r->GetLatency(), 72u);
    std::vector<double> filter(21120, -1.0);
    // One element too few must be refused, and the -1 in front shows that the buffer's start was
    // left alone.
    EXPECT_FALSE(r->GetFilter(filter.data(), 21119));
    EXPECT_EQ(filter[0], -1.0);
    EXPECT_TRUE(r->GetFilter(filter.data(), 21120));
    EXPECT_NEAR(filter[10559], filter[10560], 1e-15); // symmetric prototype

    // 512 output frames need 512 x 147 / 160 = 470.4 input frames, so calls alternate between 470
    // and 471.
    EXPECT_EQ(r->GetMaxVariableFrames(), 471u);
    uint32_t uTotal = 0;
    for (uint32_t k = 0; k < 160; ++k)
    {
        const uint32_t n = r->GetVariableFrames(k);
        EXPECT_TRUE(n == 470 || n == 471) << k;
        uTotal += n;
    }
    // Over a cycle of L = 160 calls the fractions cancel: 512 x 147 = 75264 input frames. Call 160
    // then starts the same pattern again.
    EXPECT_EQ(uTotal, 75264u);
    EXPECT_EQ(r->GetVariableFrames(160), r->GetVariableFrames(0));
}

TEST(KvResampler, QualityHalfTakesTheTwoStagePathWithAShortInnerConverter)
{
    const ResamplerParams params = KvResampler::GetQualityParams(0.5f);
    EXPECT_EQ(params.uFilterLength, 53u);
    EXPECT_EQ(params.fStopBandAttenuation, 150.0f);
    auto r = Make(44100, 48000, 1, true, 8192, params);
    // The outer filter holds two phases of 216 taps, hence 432.
    std::vector<double> filter(432);
    EXPECT_FALSE(r->GetFilter(filter.data(), 431));
    EXPECT_TRUE(r->GetFilter(filter.data(), 432));
    // GetInner hands out the engine interface; the cast is needed to reach the factors and
    // parameters of the implementation.
    const auto* pInner = dynamic_cast<const KvResamplerImpl*>(r->GetInner());
    ASSERT_NE(pInner, nullptr);
    // The inner converter starts from the doubled rate: 88200 to 48000 Hz, divided by 600, is 147
    // to 80.
    EXPECT_EQ(pInner->GetUpFactor(), 80u);
    EXPECT_EQ(pInner->GetDownFactor(), 147u);
    EXPECT_EQ(pInner->GetTapsPerPhase(), 64u);
    EXPECT_FALSE(pInner->IsFFTPath());
    // Equals the inner rate ratio, 88200 / 48000 = 1.8375.
    EXPECT_FLOAT_EQ(pInner->GetParams().fBandwidth, 1.8375f);
    EXPECT_EQ(pInner->GetParams().fStopBandAttenuation, 200.0f);
}

// The two-stage path's first stage is the long filter over the input stuffed with zeros:
// its result, computed directly and fed to a converter like the inner one, gives the same
// output (to rounding). Blocks longer than one transform block, and three channels (two
// share their transforms, the third has its own).
namespace
{
void ExpectTwoStageEqualsFilteredInputThroughInner(uint32_t uOutRate, const ResamplerParams& params)
{
    const uint32_t G = 512, uChannels = 3, nCalls = 6;
    auto r = Make(44100, uOutRate, uChannels, true, G, params);
    ASSERT_TRUE(r->IsFFTPath());
    // The first stage doubles the rate, so its filter has two phases of T taps each.
    std::vector<double> filter(2 * r->GetTapsPerPhase());
    ASSERT_TRUE(r->GetFilter(filter.data(), uint32_t(filter.size())));
    const auto& inner = dynamic_cast<const KvResamplerImpl&>(*r->GetInner());
    // 48000 Hz needs 80 inner phases and keeps the full table; the other rate used, 48011 Hz,
    // shares no such large divisor with 88200 and gets a reduced one.
    ASSERT_EQ(inner.IsPhaseTableReduced(), uOutRate != 48000);
    // The reference takes the doubled signal in blocks of 2 G, which span the same time as G input
    // frames. Both converters therefore move through their cycles in step.
    auto reference = Make(2 * 44100, uOutRate, uChannels, true, 2 * G, inner.GetParams());

    std::mt19937 rng(3);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    Signal x(uChannels, std::vector<double>(size_t(G) * nCalls));
    for (auto& channel : x)
        for (double& f : channel)
            f = value(rng);
    Signal y(uChannels, std::vector<double>(2 * x[0].size()));
    for (uint32_t c = 0; c < uChannels; ++c)
        for (size_t t = 0; t < y[c].size(); ++t)
        {
            // Convolves the filter with x after a zero is put behind each sample. Only taps with i
            // of the same parity as t meet a real sample: for t = 5, taps 1, 3 and 5 meet x[2],
            // x[1] and x[0]. Stopping at i <= t treats everything before the start as silence, and
            // the wider sum keeps rounding well below the tolerance.
            long double f = 0.0L;
            for (size_t i = t % 2; i < filter.size() && i <= t; i += 2)
                f += static_cast<long double>(filter[i]) * x[c][(t - i) / 2];
            y[c][t] = double(f);
        }

    const uint32_t uMax = r->GetMaxVariableFrames();
    Signal out(uChannels, std::vector<double>(uMax)), expected = out;
    for (uint32_t k = 0; k < nCalls; ++k)
    {
        std::vector<const double*> pIn, pY;
        std::vector<double*> pOut, pExpected;
        for (uint32_t c = 0; c < uChannels; ++c)
        {
            pIn.push_back(x[c].data() + size_t(k) * G);
            pY.push_back(y[c].data() + size_t(k) * 2 * G);
            pOut.push_back(out[c].data());
            pExpected.push_back(expected[c].data());
        }
        // Both counts must agree before the calls, since n limits the comparison for both outputs.
        const uint32_t n = r->GetVariableFrames(0);
        ASSERT_EQ(reference->GetVariableFrames(0), n);
        r->ProcessDouble(pIn.data(), pOut.data());
        reference->ProcessDouble(pY.data(), pExpected.data());
        for (uint32_t c = 0; c < uChannels; ++c)
            for (uint32_t j = 0; j < n; ++j)
                ASSERT_NEAR(out[c][j], expected[c][j], 1e-12) << uOutRate << " Hz, phase " << params.fPhase << ", call "
                                                              << k << ", channel " << c << ", frame " << j;
    }
}
} // namespace

TEST(KvResampler, TwoStagePathEqualsTheFilteredZeroStuffedInputThroughTheInnerConverter)
{
    // 44.1 to 48 kHz folds the stages into one table; to 48.011 kHz the inner converter's
    // table is reduced and the stages run apart (transforms, and dot products for short blocks).
    // A minimum-phase filter has no symmetry that would hide its taps taken in the wrong order.
    ResamplerParams minimumPhase = KvResampler::GetDefaultParams();
    minimumPhase.fPhase = 0.0f;
    for (const ResamplerParams& params : {KvResampler::GetDefaultParams(), minimumPhase})
    {
        for (const uint32_t uOutRate : {48000u, 48011u})
        {
            ExpectTwoStageEqualsFilteredInputThroughInner(uOutRate, params);
            // A failed ASSERT returns only from the helper, so the loop has to look for it and
            // stop by itself.
            if (HasFatalFailure())
                return;
        }
    }
}

TEST(KvResampler, FloatCallsGiveTheDoubleResultsRounded)
{
    // Float input is converted where each path takes it in (the two-stage path's shared pair
    // and its single channel, the polyphase history); the results are the double path's.
    struct Case
    {
        bool bFixedInput;
        ResamplerParams params;
    };
    ResamplerParams shortFilter = KvResampler::GetDefaultParams();
    // Eight is short enough to keep the fixed-input case on the polyphase path, while the default
    // length takes the two-stage path.
    shortFilter.uFilterLength = 8;
    for (const Case& c : {Case{true, KvResampler::GetDefaultParams()}, Case{true, shortFilter},
                          Case{false, KvResampler::GetDefaultParams()}})
    {
        const uint32_t G = 512, uChannels = 3;
        // Two instances with equal settings are needed because each call changes the converter's
        // history.
        auto r = Make(44100, 48000, uChannels, c.bFixedInput, G, c.params);
        auto reference = Make(44100, 48000, uChannels, c.bFixedInput, G, c.params);
        std::mt19937 rng(23);
        std::uniform_real_distribution<float> value(-1.0f, 1.0f);
        const uint32_t uMax = std::max(G, r->GetMaxVariableFrames());
        std::vector<std::vector<float>> in(uChannels, std::vector<float>(uMax)), out = in;
        Signal inDouble(uChannels, std::vector<double>(uMax)), outDouble = inDouble;
        std::vector<const float*> pIn;
        std::vector<float*> pOut;
        std::vector<const double*> pInDouble;
        std::vector<double*> pOutDouble;
        // The pointers are gathered once and stay valid because none of the buffers is resized
        // afterwards.
        for (uint32_t ch = 0; ch < uChannels; ++ch)
        {
            pIn.push_back(in[ch].data());
            pOut.push_back(out[ch].data());
            pInDouble.push_back(inDouble[ch].data());
            pOutDouble.push_back(outDouble[ch].data());
        }
        for (uint32_t k = 0; k < 5; ++k)
        {
            const uint32_t n = r->GetVariableFrames(0);
            const uint32_t uIn = c.bFixedInput ? G : n, uOut = c.bFixedInput ? n : G;
            // The samples are drawn as floats and widened without loss, so both converters see
            // identical values and the rounded results can be compared exactly.
            for (uint32_t ch = 0; ch < uChannels; ++ch)
                for (uint32_t i = 0; i < uIn; ++i)
                    inDouble[ch][i] = in[ch][i] = value(rng);
            r->ProcessFloat(pIn.data(), pOut.data());
            reference->ProcessDouble(pInDouble.data(), pOutDouble.data());
            for (uint32_t ch = 0; ch < uChannels; ++ch)
                for (uint32_t j = 0; j < uOut; ++j)
                    ASSERT_EQ(out[ch][j], float(outDouble[ch][j]))
                        << (r->IsFFTPath() ? "two-stage" : "polyphase") << ", call " << k << ", channel " << ch
                        << ", frame " << j;
        }
    }
}

class FixedInputCycle : public ::testing::TestWithParam<uint32_t>
{
};

// The output counts predicted ahead are the counts the calls produce, and a cycle of M
// calls yields L * G frames. Output j reads its window from input j M / L (rounded down),
// so after k calls the outputs whose windows lie within the input are ceil(k G L / M).
TEST_P(FixedInputCycle, PredictedCountsAreProduced)
{
    ResamplerParams params = KvResampler::GetDefaultParams();
    params.uFilterLength = GetParam();
    const uint32_t G = 64;
    auto r = Make(44100, 48000, 1, true, G, params);
    // All 147 counts are read before the first call, so this tests looking ahead and not just the
    // next count.
    std::vector<uint32_t> predicted(147);
    for (uint32_t k = 0; k < 147; ++k)
        predicted[k] = r->GetVariableFrames(k);
    // The 8 extra frames keep at least one NaN behind the longest predicted output, which ends the
    // counting loop below.
    std::vector<double> in(G, 0.5), out(r->GetMaxVariableFrames() + 8);
    const double* pIn = in.data();
    double* pOut = out.data();
    uint32_t uTotal = 0;
    for (uint32_t k = 0; k < 147; ++k)
    {
        // NaN marks frames that the call does not write; the first one left gives the number
        // produced.
        std::fill(out.begin(), out.end(), NAN);
        r->ProcessDouble(&pIn, &pOut);
        uint32_t n = 0;
        while (!std::isnan(out[n]))
            ++n;
        ASSERT_EQ(n, predicted[k]) << "call " << k;
        uTotal += n;
        // Adding 146 before the division by 147 rounds up. After the first call 64 x 160 / 147 =
        // 69.7, so 70 frames must be out.
        ASSERT_EQ(uTotal, ((k + 1) * uint64_t(G) * 160 + 146) / 147) << "call " << k;
    }
    EXPECT_EQ(uTotal, 160u * G);
}

// At these rates length 8 runs the polyphase path and length 32 the two-stage path, so both
// predictions are covered.
INSTANTIATE_TEST_SUITE_P(Lengths, FixedInputCycle, ::testing::Values(8u, 32u));

struct SineCase
{
    const char* pName;
    bool bFixedInput;
    double dHz;
};

class SineAccuracy : public ::testing::TestWithParam<SineCase>
{
};

// The delay of a symmetric prototype of P x T taps is (P T - 1) / (2 P) input samples.
double DelayInInputFrames(const KvResamplerImpl& r)
{
    if (!r.IsFFTPath())
        return (double(r.GetPhaseCount()) * r.GetTapsPerPhase() - 1.0) / (2.0 * r.GetPhaseCount());
    // The inner converter counts its delay in frames of the doubled rate, as the outer filter
    // does. The two are added there and halved to get back to input frames. The recursion ends at
    // a converter that is polyphase.
    const auto& inner = dynamic_cast<const KvResamplerImpl&>(*r.GetInner());
    // The outer filter is symmetric with 2 T taps, so its centre lies (2 T - 1) / 2 doubled-rate
    // frames in.
    const double dOuter = (2.0 * r.GetTapsPerPhase() - 1.0) / 2.0;
    return (dOuter + DelayInInputFrames(inner)) / 2.0;
}

TEST_P(SineAccuracy, ResampledSineMatchesTheAnalyticSine)
{
    const SineCase& c = GetParam();
    const uint32_t G = 512;
    auto r = Make(44100, 48000, 1, c.bFixedInput, G, KvResampler::GetDefaultParams());
    const double dDelay = DelayInInputFrames(*r);
    // The reported latency is the delay in output frames, rounded.
    EXPECT_EQ(r->GetLatency(), uint32_t(std::lround(dDelay * 48000.0 / 44100.0)));

    // Radians per input frame.
    const double w = 2.0 * M_PI * c.dHz / 44100.0;
    const double A = 0.5;
    // Float samples in and out, as the users pass them.
    const size_t nOut = 24000;
    // The variable side reaches 471 frames for a fixed output and 558 for a fixed input, both well
    // inside G + 600.
    std::vector<float> in(G + 600), out(G + 600);
    float* pIn = in.data();
    float* pOut = out.data();
    std::vector<float> result;
    size_t t = 0;
    while (result.size() < nOut)
    {
        const uint32_t n = r->GetVariableFrames(0);
        const uint32_t uIn = c.bFixedInput ? G : n, uOut = c.bFixedInput ? n : G;
        // The phase comes from the absolute frame index, so the sine runs on across block borders
        // without accumulated error.
        for (uint32_t i = 0; i < uIn; ++i)
            in[i] = float(A * std::sin(w * double(t + i)));
        t += uIn;
        r->ProcessFloat(&pIn, &pOut);
        result.insert(result.end(), out.begin(), out.begin() + uOut);
    }
    double dWorst = 0.0;
    // The first 2000 frames are skipped because the filter windows still reach into the silence
    // before the start there.
    for (size_t j = 2000; j < nOut; ++j)
    {
        // Output j stands at input time j x 147 / 160, and the filter shows the signal dDelay
        // frames late. For j = 2000 that is 1837.5 minus the delay.
        const double dTime = double(j) * 147.0 / 160.0 - dDelay;
        dWorst = std::max(dWorst, std::abs(result[j] - A * std::sin(w * dTime)));
    }
    // -120 dB against the amplitude allows a largest error of 5e-7 at A = 0.5.
    EXPECT_LT(20.0 * std::log10(dWorst / A), -120.0);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, SineAccuracy,
    ::testing::Values(SineCase{"FixedOutput1k", false, 1000.0}, SineCase{"FixedOutput15k", false, 15000.0},
                      SineCase{"FixedInputFFTPath1k", true, 1000.0}, SineCase{"FixedInputFFTPath15k", true, 15000.0}),
    [](const ::testing::TestParamInfo<SineCase>& paramInfo) { return std::string(paramInfo.param.pName); });

TEST(KvResampler, ToneAboveTheTargetNyquistDropsByTheStopBand)
{
    const uint32_t G = 256;
    const ResamplerParams params = KvResampler::GetDefaultParams();
    auto r = Make(96000, 44100, 1, false, G, params);
    // 30 kHz is valid at 96 kHz but lies above 22.05 kHz, half the target rate, so whatever comes
    // out is an alias.
    const double w = 2.0 * M_PI * 30000.0 / 96000.0;
    const Signal out = Convert(*r, 1, false, G, 20000, [&](uint32_t, size_t t) { return std::sin(w * double(t)); });
    double dSum = 0.0;
    // Leaves out the first 1000 frames, where the sudden start of the tone spreads energy over
    // other frequencies.
    for (size_t j = 1000; j < out[0].size(); ++j)
        dSum += out[0][j] * out[0][j];
    // Divides by the real length, since Convert may return more than the 20000 frames asked for.
    const double dRms = std::sqrt(dSum / double(out[0].size() - 1000));
    // The square root of 0.5 is the RMS of the unit sine at the input, which makes the level
    // relative to it.
    EXPECT_LT(20.0 * std::log10(dRms / std::sqrt(0.5)), -params.fStopBandAttenuation);
}

TEST(KvResampler, FactoryRefusesZeroRatesAndIgnoresANullTarget)
{
    // A non-null marker proves that the factory itself writes null on refusal; it is never
    // dereferenced.
    KvResampler::ResamplerEngine* p = reinterpret_cast<KvResampler::ResamplerEngine*>(1);
    KvResampler::CreateResampler(nullptr, &p, 0, 48000, 2, true, 512, KvResampler::GetDefaultParams());
    EXPECT_EQ(p, nullptr);
    p = reinterpret_cast<KvResampler::ResamplerEngine*>(1);
    KvResampler::CreateResampler(nullptr, &p, 44100, 0, 2, true, 512, KvResampler::GetDefaultParams());
    EXPECT_EQ(p, nullptr);
    // There is nowhere to put a result here, so the test is that the call returns.
    KvResampler::CreateResampler(nullptr, nullptr, 44100, 48000, 2, true, 512, KvResampler::GetDefaultParams());
    KvResampler::CreateResampler(nullptr, &p, 44100, 48000, 2, false, 512, KvResampler::GetDefaultParams());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetVariableFrames(0), 558u); // ceil(512 * 160 / 147)
    // An engine made by the factory goes back through this function, which must also accept null.
    KvResampler::DestroyResampler(p);
    KvResampler::DestroyResampler(nullptr);
}

TEST(KvResampler, ProcessingAllocatesNothing)
{
    for (const bool bFixedInput : {true, false})
    {
        auto r = Make(44100, 48000, 2, bFixedInput, 256, KvResampler::GetDefaultParams());
        // 400 frames cover the larger variable count, ceil(256 x 160 / 147) = 279.
        std::vector<std::vector<float>> in(2, std::vector<float>(400, 0.1f)), out = in;
        std::vector<const float*> pIn = {in[0].data(), in[1].data()};
        std::vector<float*> pOut = {out[0].data(), out[1].data()};
        r->ProcessFloat(pIn.data(), pOut.data());
        // Construction, buffers and one first call come before the counter; the four calls after
        // it must leave the count at zero.
        TestSupport::AllocationCounter counter;
        for (int i = 0; i < 4; ++i)
            r->ProcessFloat(pIn.data(), pOut.data());
        EXPECT_EQ(counter.Count(), 0u);
    }
}
} // namespace

TEST(KvResampler, OutputDoesNotDependOnTheCallSize)
{
    // Calls of 37 frames start and end inside the groups of outputs that 512 frames keep
    // whole; every output frame is the same sum either way, to the bit. (Upsampling with a
    // fixed output is left out: there a call's last output may meet the silence that stands
    // for the next call's first input.)
    // Length 8 keeps a fixed input on the polyphase path; 32 takes the two-stage path, whose
    // stages are folded into one table.
    struct Case
    {
        uint32_t uIn, uOut;
        bool bFixedInput;
        uint32_t uFilterLength;
    };
    // The list covers fixed input and fixed output, and rates going down and up.
    for (const Case c : {Case{96000, 44100, false, 8}, Case{48000, 32000, false, 8}, Case{44100, 48000, true, 8},
                         Case{48000, 32000, true, 8}, Case{44100, 48000, true, 32}})
    {
        ResamplerParams params = KvResampler::GetDefaultParams();
        params.uFilterLength = c.uFilterLength;
        std::mt19937 random(3);
        std::vector<double> noise(40000);
        for (double& f : noise)
            f = std::uniform_real_distribution<double>(-1.0, 1.0)(random);
        // The noise can run out: 20000 outputs from 96 to 44.1 kHz take about 43537 inputs, and
        // the rest of them are zeros for both converters.
        const auto source = [&](uint32_t uChannel, size_t t) {
            return t < noise.size() ? noise[t] * (1 + uChannel) : 0.0;
        };
        // The two converters differ in block size alone, 512 against 37.
        auto whole = Make(c.uIn, c.uOut, 2, c.bFixedInput, 512, params);
        auto pieces = Make(c.uIn, c.uOut, 2, c.bFixedInput, 37, params);
        const Signal a = Convert(*whole, 2, c.bFixedInput, 512, 20000, source);
        const Signal b = Convert(*pieces, 2, c.bFixedInput, 37, 20000, source);
        // The results differ in length, for example 20480 and 20017 frames with a fixed output, so
        // only the 20000 that both surely have are compared.
        for (uint32_t ch = 0; ch < 2; ++ch)
            for (size_t j = 0; j < 20000; ++j)
                ASSERT_EQ(a[ch][j], b[ch][j]) << c.uIn << " to " << c.uOut << ", length " << c.uFilterLength
                                              << ", channel " << ch << ", frame " << j;
    }
}
