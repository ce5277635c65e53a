#include "drum/engine/EngineChannel.h"

#include "drum/engine/DenormalGuard.h"
#include "drum/engine/Float4.h"
#include "dsp/Math.h"
#include "dsp/Vec.h"

#include <algorithm>
#include <cmath>

namespace DSP::Drum
{
namespace
{
// The cut-offs are limited to just under Nyquist: above it the coefficient leaves the
// unit circle and the filter runs away (a 19 kHz low-pass below 38 kHz sample rate).
constexpr double kMaxCutoffPerRate = 0.49;

struct OnePole
{
    float fGain;
    float fCoefficient;
};

// c = cos(w) / (sin(w) + 1) for the normalised frequency of fCutoff, limited below Nyquist.
double PoleFor(double fCutoff, float fSampleRate)
{
    const double fLimit = kMaxCutoffPerRate * fSampleRate;
    if (fCutoff > fLimit)
        fCutoff = fLimit;
    const double w = fCutoff * 6.2831855 / fSampleRate;
    return Math::Cos(w) / (Math::Sin(w) + 1.0);
}

// 20 × 650^(h / 13000): 20 Hz to 13 kHz on an exponential sweep.
OnePole HighPassFor(float fSetting, float fSampleRate)
{
    const float fExponent = fSetting * 7.6923076e-5f * 6.4769726f + 2.9957323f;
    const double c = PoleFor(Math::Exp(static_cast<double>(fExponent)), fSampleRate);
    return {static_cast<float>((c + 1.0) * 0.5), static_cast<float>(c)};
}

// 30 × (19000 / 30)^(l / 19000): 30 Hz to 19 kHz.
OnePole LowPassFor(float fSetting, float fSampleRate)
{
    const float fExponent = fSetting * 5.2631578e-5f * 6.4509964f + 3.4011974f;
    const double c = PoleFor(Math::Exp(static_cast<double>(fExponent)), fSampleRate);
    return {static_cast<float>((1.0 - c) * 0.5), static_cast<float>(c)};
}

Float4 FlushTiny(Float4 v)
{
    const Float4 fLimit = SplatFloat4(1e-10f);
    return (v > -fLimit && v < fLimit) ? SplatFloat4(0.0f) : v;
}

float BitDepthScale(int32_t iIndex)
{
    switch (iIndex)
    {
    case 2:
        return 128.0f; // 8 bits
    case 3:
        return 8.0f; // 4 bits
    default:
        return 2048.0f; // 12 bits
    }
}

// Per lane of a group: where the render buffers are, the guard offsets of this piece,
// the settings, and where the result goes.
struct Lane
{
    const float* pBuffers[2];
    const float* pGuard[2];
    float* pDestinations[2];
    float fVolume;
    int32_t iBitDepth;
};

// The chain over up to 32 frames of four channels at once, lane l = channel l, with the
// four-frame blocks transposed in and out of the lanes. Per lane and sample:
//   x = buffer + guard
//   hp = gHP × (x − x1) + cHP × hp1;   lp = gLP × (hp + hp1) + cLP × lp1
//   destination += quantised(lp) × volume
template <uint32_t Sides>
void ProcessLanes(const Lane (&lanes)[4], const Float4 (&gains)[4], Float4 (&history)[2][3], uint32_t uFrames)
{
    const Float4 hg = gains[0], hc = gains[1], lg = gains[2], lc = gains[3];
    Float4 signal[Sides][EngineChannel::kMaxFrames];
    const uint32_t uBlocks = (uFrames + 3) / 4;

    for (uint32_t s = 0; s < Sides; ++s)
    {
        for (uint32_t b = 0; b < uBlocks; ++b)
        {
            Float4 v[4];
            for (uint32_t l = 0; l < 4; ++l)
                v[l] = LoadFloat4(lanes[l].pBuffers[s] + 4 * b) + LoadFloat4(lanes[l].pGuard[s] + 4 * b);
            TransposeFloat4(v[0], v[1], v[2], v[3]);
            for (uint32_t j = 0; j < 4; ++j)
                signal[s][4 * b + j] = v[j];
        }
    }

    Float4 x1[Sides], hp1[Sides], lp1[Sides];
    for (uint32_t s = 0; s < Sides; ++s)
    {
        x1[s] = history[s][0];
        hp1[s] = history[s][1];
        lp1[s] = history[s][2];
    }
    for (uint32_t k = 0; k < uFrames; ++k)
    {
        for (uint32_t s = 0; s < Sides; ++s)
        {
            const Float4 x = signal[s][k];
            const Float4 hp = hg * (x - x1[s]) + hc * hp1[s];
            const Float4 lp = lg * (hp + hp1[s]) + lc * lp1[s];
            signal[s][k] = lp;
            x1[s] = x;
            hp1[s] = hp;
            lp1[s] = lp;
        }
    }
    for (uint32_t s = 0; s < Sides; ++s)
    {
        history[s][0] = FlushTiny(x1[s]);
        history[s][1] = FlushTiny(hp1[s]);
        history[s][2] = FlushTiny(lp1[s]);
    }

    // Back out of the lanes, frame block by frame block, lane by lane: the channels reach a
    // shared destination in their order.
    for (uint32_t b = 0; b < uBlocks; ++b)
    {
        const uint32_t uValid = std::min(4u, uFrames - 4 * b);
        for (uint32_t s = 0; s < Sides; ++s)
        {
            Float4 v[4] = {signal[s][4 * b], signal[s][4 * b + 1], signal[s][4 * b + 2], signal[s][4 * b + 3]};
            TransposeFloat4(v[0], v[1], v[2], v[3]);
            for (uint32_t l = 0; l < 4; ++l)
            {
                float* pDestination = lanes[l].pDestinations[s];
                if (pDestination == nullptr)
                    continue;
                Float4 out = v[l];
                if (lanes[l].iBitDepth != 0)
                {
                    for (uint32_t j = 0; j < 4; ++j)
                        out[j] = EngineChannel::QuantiseToBitDepth(out[j], lanes[l].iBitDepth);
                }
                out *= SplatFloat4(lanes[l].fVolume);
                pDestination += 4 * b;
                if (uValid == 4)
                {
                    StoreFloat4(pDestination, LoadFloat4(pDestination) + out);
                }
                else
                {
                    for (uint32_t j = 0; j < uValid; ++j)
                        pDestination[j] += out[j];
                }
            }
        }
    }
}
} // namespace

EngineChannel::EngineChannel(float fSampleRate, uint32_t uOutputs)
    : m_fSampleRate(fSampleRate)
    , m_uOutputs(uOutputs)
    , m_RenderData(static_cast<size_t>(uOutputs) * kMaxFrames, 0.0f)
{
    ResetSteps();
    ComputeFilters();
}

void EngineChannel::ResetParameters()
{
    m_bMute = false;
    m_bSolo = false;
    m_bSilencedBySolo = false;
    m_uNote = kDefaultNote;
    m_iChokeGroup = 0;
    m_iOutputBus = 0;
    m_uFlash = 0;
    m_fPan = 0.0f;
    m_fVolume = kDefaultVolume;
    m_fDecay = 1.0f;
    m_iPitch = 0;
    m_iBitDepth = 0;
}

void EngineChannel::ResetSteps()
{
    for (Pattern& pattern : m_Steps)
    {
        for (uint32_t i = 0; i < kSteps; ++i)
            pattern[i] = i | kDefaultStepWord;
    }
}

void EngineChannel::SetPan(float fPan)
{
    if (fPan == m_fPan)
        return;
    m_fPan = std::clamp(fPan, -1.0f, 1.0f);
}

void EngineChannel::SetVolume(float fVolume)
{
    if (fVolume == m_fVolume)
        return;
    m_fVolume = std::clamp(fVolume, 0.0f, 1.0f);
}

void EngineChannel::SetHighPass(float fSetting)
{
    if (fSetting == m_fHighPass)
        return;
    m_fHighPass = fSetting;
    ComputeFilters();
}

void EngineChannel::SetLowPass(float fSetting)
{
    if (fSetting == m_fLowPass)
        return;
    m_fLowPass = fSetting;
    ComputeFilters();
}

void EngineChannel::ComputeFilters()
{
    const OnePole highPass = HighPassFor(m_fHighPass, m_fSampleRate);
    m_fHighPassGain = highPass.fGain;
    m_fHighPassCoefficient = highPass.fCoefficient;
    const OnePole lowPass = LowPassFor(m_fLowPass, m_fSampleRate);
    m_fLowPassGain = lowPass.fGain;
    m_fLowPassCoefficient = lowPass.fCoefficient;
}

void EngineChannel::ClearRenderBuffers()
{
    Vec::ZeroFloat(static_cast<uint32_t>(m_RenderData.size()), m_RenderData.data());
}

void EngineChannel::PostProcessSilentBuffers(uint32_t uFirst, float* const* ppDestinations, uint32_t uFrames)
{
    for (uint32_t j = uFirst; j < m_uOutputs; ++j)
    {
        float* pBuffer = GetRenderBuffer(j);
        DenormalGuard::Apply(pBuffer, j, m_uDenormalCounter, uFrames);
        Vec::ScaleFloat(uFrames, pBuffer, m_fVolume);
        if (ppDestinations[j] != nullptr)
            Vec::AddFloat(uFrames, pBuffer, ppDestinations[j]);
    }
}

void EngineChannel::PostProcessGroup(EngineChannel* const* ppChannels, float* const (*ppDestinations)[2],
    uint32_t uCount, uint32_t uSides, uint32_t uFrames)
{
    // Lanes without a channel run on a silent scratch buffer and go nowhere.
    alignas(16) static const float kSilence[kMaxFrames + DenormalGuard::kPeriod] = {};
    Lane lanes[4];
    float gains[4][4] = {};
    float fHistory[2][3][4] = {};

    for (uint32_t l = 0; l < 4; ++l)
    {
        Lane& lane = lanes[l];
        if (l >= uCount)
        {
            lane = {{kSilence, kSilence}, {kSilence, kSilence}, {nullptr, nullptr}, 0.0f, 0};
            continue;
        }
        EngineChannel& channel = *ppChannels[l];
        lane.fVolume = channel.m_fVolume;
        lane.iBitDepth = channel.m_iBitDepth;
        for (uint32_t s = 0; s < 2; ++s)
        {
            const bool bSide = s < uSides;
            lane.pBuffers[s] = bSide ? channel.GetRenderBuffer(s) : kSilence;
            lane.pGuard[s] = bSide ? DenormalGuard::Offsets(s) + channel.m_uDenormalCounter : kSilence;
            lane.pDestinations[s] = bSide ? ppDestinations[l][s] : nullptr;
        }
        gains[0][l] = channel.m_fHighPassGain;
        gains[1][l] = channel.m_fHighPassCoefficient;
        gains[2][l] = channel.m_fLowPassGain;
        gains[3][l] = channel.m_fLowPassCoefficient;
        for (uint32_t s = 0; s < uSides; ++s)
        {
            fHistory[s][0][l] = channel.m_InputHistory[s];
            fHistory[s][1][l] = channel.m_HighPassHistory[s];
            fHistory[s][2][l] = channel.m_LowPassHistory[s];
        }
    }

    const Float4 coefficients[4] = {LoadFloat4(gains[0]), LoadFloat4(gains[1]), LoadFloat4(gains[2]), LoadFloat4(gains[3])};
    Float4 history[2][3];
    for (uint32_t s = 0; s < 2; ++s)
    {
        for (uint32_t h = 0; h < 3; ++h)
            history[s][h] = LoadFloat4(fHistory[s][h]);
    }

    if (uSides > 1)
        ProcessLanes<2>(lanes, coefficients, history, uFrames);
    else
        ProcessLanes<1>(lanes, coefficients, history, uFrames);

    for (uint32_t s = 0; s < uSides; ++s)
    {
        for (uint32_t h = 0; h < 3; ++h)
            StoreFloat4(fHistory[s][h], history[s][h]);
    }
    for (uint32_t l = 0; l < uCount; ++l)
    {
        EngineChannel& channel = *ppChannels[l];
        for (uint32_t s = 0; s < uSides; ++s)
        {
            channel.m_InputHistory[s] = fHistory[s][0][l];
            channel.m_HighPassHistory[s] = fHistory[s][1][l];
            channel.m_LowPassHistory[s] = fHistory[s][2][l];
        }
        channel.m_uDenormalCounter = static_cast<uint8_t>(channel.m_uDenormalCounter + uFrames);
    }
}

float EngineChannel::QuantiseToBitDepth(float x, int32_t iIndex)
{
    if (iIndex == 0)
        return x;
    const float d = BitDepthScale(iIndex);
    const float y = d * x;
    const float q = y >= 0.0f ? std::trunc(y + 0.5f) : std::trunc(y - 0.5f);
    return q / d;
}

} // namespace DSP::Drum
