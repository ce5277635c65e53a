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

// The nearest step of the grid, halves away from zero.
float Quantise(float x, float d)
{
    const float y = d * x;
    const float q = y >= 0.0f ? std::trunc(y + 0.5f) : std::trunc(y - 0.5f);
    return q / d;
}

// Both filters over up to 32 frames of four channels at once, lane l = channel l, with the
// four-frame blocks transposed in and out of the lanes. Per lane and sample:
//   hp = gHP × (x − x1) + cHP × hp1;   lp = gLP × (hp + hp1) + cLP × lp1
template <uint32_t Sides>
void FilterLanes(float* const (&pBuffers)[4][2], const Float4 (&gains)[4], Float4 (&history)[2][3], uint32_t uFrames)
{
    const Float4 hg = gains[0], hc = gains[1], lg = gains[2], lc = gains[3];
    Float4 lanes[Sides][EngineChannel::kMaxFrames];
    const uint32_t uBlocks = (uFrames + 3) / 4;

    for (uint32_t s = 0; s < Sides; ++s)
    {
        for (uint32_t b = 0; b < uBlocks; ++b)
        {
            Float4 a = LoadFloat4(pBuffers[0][s] + 4 * b), c1 = LoadFloat4(pBuffers[1][s] + 4 * b);
            Float4 c2 = LoadFloat4(pBuffers[2][s] + 4 * b), c3 = LoadFloat4(pBuffers[3][s] + 4 * b);
            TransposeFloat4(a, c1, c2, c3);
            lanes[s][4 * b] = a;
            lanes[s][4 * b + 1] = c1;
            lanes[s][4 * b + 2] = c2;
            lanes[s][4 * b + 3] = c3;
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
            const Float4 x = lanes[s][k];
            const Float4 hp = hg * (x - x1[s]) + hc * hp1[s];
            const Float4 lp = lg * (hp + hp1[s]) + lc * lp1[s];
            lanes[s][k] = lp;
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

    // Back out of the lanes. Frames past uFrames carry their unfiltered values back.
    for (uint32_t s = 0; s < Sides; ++s)
    {
        for (uint32_t b = 0; b < uBlocks; ++b)
        {
            Float4 a = lanes[s][4 * b], c1 = lanes[s][4 * b + 1], c2 = lanes[s][4 * b + 2], c3 = lanes[s][4 * b + 3];
            TransposeFloat4(a, c1, c2, c3);
            StoreFloat4(pBuffers[0][s] + 4 * b, a);
            StoreFloat4(pBuffers[1][s] + 4 * b, c1);
            StoreFloat4(pBuffers[2][s] + 4 * b, c2);
            StoreFloat4(pBuffers[3][s] + 4 * b, c3);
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

void EngineChannel::AddDenormalGuard(uint32_t uFrames)
{
    for (uint32_t j = 0; j < m_uOutputs; ++j)
        DenormalGuard::Apply(GetRenderBuffer(j), j, m_uDenormalCounter, uFrames);
    m_uDenormalCounter = static_cast<uint8_t>(m_uDenormalCounter + uFrames);
}

void EngineChannel::FilterGroup(EngineChannel* const* ppChannels, uint32_t uCount, uint32_t uSides, uint32_t uFrames)
{
    // Lanes without a channel filter a silent scratch buffer with zero coefficients.
    alignas(16) float scratch[2][kMaxFrames] = {};
    float* pBuffers[4][2];
    float gains[4][4] = {};
    Float4 history[2][3];
    float fHistory[2][3][4] = {};

    for (uint32_t l = 0; l < 4; ++l)
    {
        if (l < uCount)
        {
            EngineChannel& channel = *ppChannels[l];
            pBuffers[l][0] = channel.GetRenderBuffer(0);
            pBuffers[l][1] = uSides > 1 ? channel.GetRenderBuffer(1) : scratch[1];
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
        else
        {
            pBuffers[l][0] = scratch[0];
            pBuffers[l][1] = scratch[1];
        }
    }

    const Float4 lanes[4] = {LoadFloat4(gains[0]), LoadFloat4(gains[1]), LoadFloat4(gains[2]), LoadFloat4(gains[3])};
    for (uint32_t s = 0; s < 2; ++s)
    {
        for (uint32_t h = 0; h < 3; ++h)
            history[s][h] = LoadFloat4(fHistory[s][h]);
    }

    if (uSides > 1)
        FilterLanes<2>(pBuffers, lanes, history, uFrames);
    else
        FilterLanes<1>(pBuffers, lanes, history, uFrames);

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
    }
}

void EngineChannel::ApplyBitDepth(uint32_t uSides, uint32_t uFrames)
{
    if (m_iBitDepth == 0)
        return;
    const float d = BitDepthScale(m_iBitDepth);
    for (uint32_t s = 0; s < uSides; ++s)
    {
        float* pBuffer = GetRenderBuffer(s);
        for (uint32_t k = 0; k < uFrames; ++k)
            pBuffer[k] = Quantise(pBuffer[k], d);
    }
}

void EngineChannel::ApplyVolume(uint32_t uFrames)
{
    for (uint32_t j = 0; j < m_uOutputs; ++j)
        Vec::ScaleFloat(uFrames, GetRenderBuffer(j), m_fVolume);
}
} // namespace DSP::Drum
