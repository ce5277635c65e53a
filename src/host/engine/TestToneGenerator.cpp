/*
 * Renders a test signal block by block: a sine, pink or white noise, or a two-channel sample. The
 * setters only store parameters; Render turns them into audio, first having PrepareSample convert
 * the sample if its rate or content is out of date. Gain, frequency, phase, filter state and
 * sample position carry over between blocks, so that consecutive blocks join smoothly. Reset
 * clears the running state and makes the next block start directly at the target gain and
 * frequency.
 */
#include "host/engine/TestToneGenerator.h"

#include "dsp/Math.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Travik
{
namespace
{
constexpr double kTwoPi = 6.283185307179586476925286766559;
constexpr int32_t kSampleRate = 44100;

float ModeFrequency(int iMode, float fCustom)
{
    switch (iMode)
    {
    case TestToneGenerator::kSine261:
        return 261.625f;
    case TestToneGenerator::kSine440:
        return 440.0f;
    case TestToneGenerator::kSine1000:
        return 1000.0f;
    case TestToneGenerator::kSine2000:
        return 2000.0f;
    case TestToneGenerator::kSineCustom:
        return fCustom;
    default:
        // Modes without a sine report 0 Hz, which Render also stores as the previous frequency. A
        // sine that follows a noise block without a Reset therefore sweeps up from 0 Hz across its
        // first block.
        return 0.0f;
    }
}
} // namespace

TestToneGenerator::TestToneGenerator()
    : m_fTargetGain(DSP::Math::DbToGain(-12.0f))
    , m_pResampler(std::make_unique<KvResampler::KvResamplerImpl>(nullptr, 1000, 1000, 1, true, 16,
                                                                  KvResampler::GetDefaultParams()))
{
    // Rate 0 matches no real output rate, so Render sees M as 0 and plays silence in the sample
    // mode until a sample has been prepared.
    m_prepared.Allocate(2, 0, 16, 0, true);
    // The same sequence as rand() after its default seed of 1.
    initstate_r(1, m_randomState, sizeof m_randomState, &m_random);
}

TestToneGenerator::~TestToneGenerator() = default;

void TestToneGenerator::SetSample(uint32_t uLeftFrames, const int16_t* pLeft, uint32_t uRightFrames,
                                  const int16_t* pRight)
{
    m_uLeftFrames = uLeftFrames;
    m_pLeft = pLeft;
    m_uRightFrames = uRightFrames;
    m_pRight = pRight;
    // Forces a new conversion even when the output rate stays the same.
    m_bSampleChanged = true;
}

void TestToneGenerator::SetSignal(int iMode, float fLevel, float fCustomFrequency)
{
    m_iMode = iMode;
    m_fLevel = fLevel;
    m_fCustomFrequency = fCustomFrequency;
    // The previous gain is left alone, so the next block ramps from it to this one.
    m_fTargetGain = DSP::Math::DbToGain(fLevel);
}

void TestToneGenerator::Reset()
{
    // Makes Render take the target values as its starting values too. The random state is not
    // rewound, so noise continues its sequence after a reset.
    m_bFirstBlock = true;
    m_uSamplePosition = 0;
    for (float& b : m_pink)
        b = 0.0f;
    m_dPhase = 0.0;
}

int32_t TestToneGenerator::NextRandom()
{
    int32_t iValue = 0;
    random_r(&m_random, &iValue);
    return iValue;
}

void TestToneGenerator::PrepareSample(float fRate)
{
    const int32_t iRate = int32_t(std::lround(fRate));
    // Prepared already for this rate and sample, or nothing to prepare.
    if ((m_prepared.GetRate() == iRate && !m_bSampleChanged) || !m_pLeft || !m_pRight)
        return;
    m_bSampleChanged = false;
    // The longer channel sets the common length, so both fit.
    const uint32_t N = std::max(m_uLeftFrames, m_uRightFrames);
    if (N == 0 || iRate <= 0)
        return;

    DSP::DataTail source;
    source.Allocate(2, kSampleRate, int32_t(N), 0, true);
    // Scales 16-bit values to the range -1 to just under 1: -32768 becomes -1.0 and 16384 becomes
    // 0.5.
    for (uint32_t i = 0; i < m_uLeftFrames; ++i)
        source.GetChannel(0)[i] = float(m_pLeft[i]) / 32768.0f;
    for (uint32_t i = 0; i < m_uRightFrames; ++i)
        source.GetChannel(1)[i] = float(m_pRight[i]) / 32768.0f;
    if (iRate == kSampleRate)
    {
        m_prepared = source;
        return;
    }

    KvResampler::ResamplerParams params = KvResampler::GetDefaultParams();
    params.uFilterLength = 4;
    m_pResampler =
        std::make_unique<KvResampler::KvResamplerImpl>(nullptr, kSampleRate, uint32_t(iRate), 2, true, N, params);
    // The length at the new rate, rounded, plus one frame. For example, 100 frames at 48000 Hz
    // give 108.84, rounded to 109, so 110.
    const int32_t nLength = int32_t(std::llround(double(N) * fRate / kSampleRate)) + 1;
    // The one call yields this many frames; room for them all, in case they are more.
    const int32_t nProduced = int32_t(m_pResampler->GetVariableFrames(0));
    DSP::DataTail converted;
    // Taking the larger length gives the resampler room for its whole output and keeps the copy of
    // nLength frames below within bounds.
    converted.Allocate(2, iRate, std::max(nLength, nProduced), 0, true);
    m_pResampler->ProcessFloat(source.GetChannelPointers(), converted.GetChannelPointers());
    m_prepared.Allocate(2, iRate, nLength, 0, true);
    for (int32_t c = 0; c < 2; ++c)
        for (int32_t i = 0; i < nLength; ++i)
            m_prepared.GetChannel(c)[i] = converted.GetChannel(c)[i];
}

void TestToneGenerator::Render(float fRate, uint32_t uChannels, uint32_t uFrames, float* const* ppBuffers)
{
    PrepareSample(fRate);
    const int32_t iRate = int32_t(std::lround(fRate));

    const float f = ModeFrequency(m_iMode, m_fCustomFrequency);
    const double dInc1 = kTwoPi * f / fRate;
    // The phase step of the last block's frequency at the current rate; the step moves from this
    // to dInc1 across the block.
    const double dInc0 = m_bFirstBlock ? dInc1 : kTwoPi * m_fPreviousFrequency / fRate;
    const float g0 = m_bFirstBlock ? m_fTargetGain : m_fPreviousGain;
    const float g1 = m_fTargetGain;
    // A sine at or above half the sample rate would alias, so it is silenced; its phase still
    // advances.
    const bool bAudible = fRate / 2.0f > f;
    const uint32_t M = m_prepared.GetRate() == iRate ? uint32_t(m_prepared.GetLength()) : 0;

    for (uint32_t i = 0; i < uFrames; ++i)
    {
        // Ramps are taken at the middle of each frame. With 4 frames and a gain going from 0 to 1,
        // the gains are 0.125, 0.375, 0.625 and 0.875.
        const double t = double(i) + 0.5;
        const float fGain = g0 + float(t) * (g1 - g0) / float(uFrames);
        switch (m_iMode)
        {
        case kSample:
            if (M == 0)
            {
                for (uint32_t c = 0; c < uChannels; ++c)
                    ppBuffers[c][i] = 0.0f;
            }
            else if (const uint32_t k = uint32_t(uint64_t(m_uSamplePosition) % (2ull * M)); k < M)
            {
                if (uChannels > 0)
                    ppBuffers[0][i] = fGain * m_prepared.GetChannel(0)[k];
            }
            else if (uChannels > 0)
                ppBuffers[uChannels > 1 ? 1 : 0][i] = fGain * m_prepared.GetChannel(1)[k - M];
            break;
        case kSine261:
        case kSine440:
        case kSine1000:
        case kSine2000:
        case kSineCustom:
        {
            const float fValue = bAudible ? fGain * float(DSP::Math::Sin(m_dPhase)) : 0.0f;
            for (uint32_t c = 0; c < uChannels; ++c)
                ppBuffers[c][i] = fValue;
            // Adding up a changing step, rather than computing the phase from the frame number,
            // keeps the waveform continuous while the frequency glides.
            m_dPhase += dInc0 + (dInc1 - dInc0) * t / double(uFrames);
            break;
        }
        case kPinkNoise:
        {
            // Paul Kellet's refined pink-noise filter.
            const float w = float(NextRandom()) / 2147483648.0f - 0.5f;
            float* b = m_pink;
            b[0] = 0.99886f * b[0] + 0.0555179f * w;
            b[1] = 0.99332f * b[1] + 0.0750759f * w;
            b[2] = 0.969f * b[2] + 0.153852f * w;
            b[3] = 0.8665f * b[3] + 0.3104856f * w;
            b[4] = 0.55f * b[4] + 0.5329522f * w;
            b[5] = -0.7616f * b[5] - 0.016898f * w;
            const float fPink = b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + 0.5362f * w;
            // Updated after the sum, so b[6] contributes the previous frame's noise.
            b[6] = 0.115926f * w;
            for (uint32_t c = 0; c < uChannels; ++c)
                ppBuffers[c][i] = fGain * 0.25f * fPink;
            break;
        }
        case kWhiteNoise:
            // Triangular distribution, independent per channel.
            for (uint32_t c = 0; c < uChannels; ++c)
            {
                const int32_t a = NextRandom();
                const int32_t b = NextRandom();
                // Both values are non-negative 31-bit numbers, so the difference cannot overflow
                // and the quotient stays between -1 and 1.
                ppBuffers[c][i] = fGain * float(a - b) / 2147483648.0f;
            }
            break;
        default:
            for (uint32_t c = 0; c < uChannels; ++c)
                ppBuffers[c][i] = 0.0f;
            break;
        }
        // Advances in every mode, so switching to the sample without a Reset enters its cycle
        // wherever the count stands.
        ++m_uSamplePosition;
    }

    m_fPreviousGain = m_fTargetGain;
    m_fPreviousFrequency = f;
    // Removes whole turns so that the phase stays small and precise in long runs; a phase of 7.0
    // becomes about 0.717, the same point of the sine.
    m_dPhase -= std::trunc(m_dPhase / kTwoPi) * kTwoPi;
    m_bFirstBlock = false;
}
} // namespace Travik
