// The controller's voices: triggering, choke groups, MIDI note-ons and the rendering of
// one voice into its channel's render buffers.
#include "drum/engine/Controller.h"

#include "drum/engine/Float4.h"
#include "drum/engine/MIDIMessage.h"
#include "drum/engine/Sample.h"
#include "drum/engine/VoiceKernel.h"
#include "dsp/Math.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace DSP::Drum
{
namespace
{
constexpr float kHeadroom = 0.7f;
constexpr float kChokeDecayStep = 0.00453f; // a choked voice fades out in about 221 samples
constexpr float kShortestDecay = 0.001f;    // seconds
constexpr int32_t kLowestCents = -3900;
constexpr int32_t kHighestCents = 9299;

// A sample the voices can read: frames, channels and a pointer for each.
bool IsPlayable(const Sample& sample)
{
    return sample.m_uFrames != 0 && sample.m_uChannels != 0 && sample.m_ChannelData.size() >= sample.m_uChannels;
}

// A 32.32 fixed-point read position in frames.
double FramePosition(uint64_t uPosition)
{
    return static_cast<double>(uPosition >> 32) + static_cast<uint32_t>(uPosition) / 4294967296.0;
}

// Far from the end the quotient (frames left / rate) is known to reach uFrames + 1 without
// the division: the frames left exceed uFrames + 1 times the rate by more than the product's
// rounding, and a rounded quotient never falls below an integer the exact one exceeds.
bool ReachesPastFrames(double fLeft, uint32_t uFrames, float fRate)
{
    return fLeft > (uFrames + 1.0) * fRate * (1.0 + 0x1p-40);
}

// The envelope after uFrames frames of its fall.
float FallenEnvelope(float fEnvelope, uint32_t uFrames, float fDecayStep)
{
    return std::max(fEnvelope - static_cast<float>(uFrames) * fDecayStep, 0.0f);
}

// Asks the cache for the frames the voice will read in its next piece. With a hundred
// voices each reading a few cache lines per piece, the hardware's stream detection cannot
// follow them all; one piece of lead time hides the memory latency.
void PrefetchNextPiece(const Sample& sample, uint64_t uPosition, float fRate)
{
    constexpr uint32_t kFloatsPerLine = 64 / sizeof(float);
    const uint32_t uFirst = static_cast<uint32_t>(uPosition >> 32);
    const uint32_t uLast =
        std::min(sample.m_uFrames - 1, uFirst + static_cast<uint32_t>(fRate * Controller::kMaxFrames) + 3);
    const uint32_t uStart = uFirst == 0 ? 0 : uFirst - 1;
    for (uint32_t c = 0; c < sample.m_uChannels && c < 2; ++c)
    {
        const float* p = sample.m_ChannelData[c];
        for (uint32_t i = uStart; i <= uLast; i += kFloatsPerLine)
            __builtin_prefetch(p + i);
        __builtin_prefetch(p + uLast);
    }
}

float PanGain(float fPosition)
{
    return static_cast<float>(Math::Sqrt(std::clamp(static_cast<double>(fPosition), 0.0, 1.0)));
}

void StartVoice(Voice& voice, const EngineChannel& channel, float fVelocityGain, float fSampleRate)
{
    voice.m_pSample = channel.m_pSample;
    voice.m_uPosition = 0;
    voice.m_iChokeCountdown = Voice::kNotChoked;
    voice.m_fEnvelope = 1.0f;
    const float fDecay = channel.m_fDecay;
    if (fDecay == 1.0f)
        voice.m_fDecayStep = 0.0f;
    else
        voice.m_fDecayStep = 1.0f / ((fDecay > 0.0f ? fDecay : kShortestDecay) * fSampleRate);
    voice.m_fVelocityGain = fVelocityGain;
    voice.m_fLeftGain = PanGain(0.5f - 0.5f * channel.m_fPan);
    voice.m_fRightGain = PanGain(0.5f + 0.5f * channel.m_fPan);
}
} // namespace

void Controller::TriggerChannel(uint32_t uChannel, uint8_t uVelocity, uint32_t uSampleOffset)
{
    if (uChannel >= kChannels)
        return;
    EngineChannel& channel = *m_Channels[uChannel];
    if (channel.m_bMute || channel.m_bSilencedBySolo)
        return;

    Choke(channel.m_iChokeGroup, static_cast<int32_t>(uSampleOffset));
    channel.m_uFlash = std::max(channel.m_uFlash, uVelocity);

    // The oldest slot of the ring is taken, playing or not (and even for a channel
    // without a sample, whose voice is then free at once).
    Voice& voice = m_Voices[m_uNextVoice];
    voice.m_iChannel = static_cast<int32_t>(uChannel);
    voice.m_bIsChannel = true;
    voice.m_uStartDelay = uSampleOffset;
    StartVoice(voice, channel, m_GainTable[std::min<uint32_t>(uVelocity, 127)], m_fSampleRate);
    MarkBusy(m_uNextVoice);
    m_uNextVoice = (m_uNextVoice + 1) % kVoices;
}

void Controller::TriggerPreview(uint8_t uVelocity)
{
    Voice& voice = m_Voices[m_uNextVoice];
    voice.m_iChannel = 0;
    voice.m_bIsChannel = false;
    voice.m_uStartDelay = 0;
    StartVoice(voice, *m_pPreview, m_GainTable[std::min<uint32_t>(uVelocity, 127)], m_fSampleRate);
    MarkBusy(m_uNextVoice);
    m_uNextVoice = (m_uNextVoice + 1) % kVoices;
}

void Controller::Choke(int32_t iGroup, int32_t iCountdown)
{
    if (iGroup == 0)
        return;
    for (Voice& voice : m_Voices)
    {
        if (voice.m_bIsChannel && m_Channels[static_cast<uint32_t>(voice.m_iChannel)]->m_iChokeGroup == iGroup)
            voice.m_iChokeCountdown = iCountdown;
    }
}

void Controller::HandleMIDI(uint32_t uCount, const uint32_t* pWords, const uint32_t* pOffsets)
{
    for (uint32_t e = 0; e < uCount; ++e)
    {
        const MIDI::MIDIMessage message = MIDI::UnpackMessage(pWords[e]);
        const uint8_t uNote = message.uData1;
        const uint8_t uVelocity = message.uData2;
        if (message.uStatus != MIDI::kNoteOn || uVelocity == 0)
            continue;
        for (uint32_t c = 0; c < kChannels; ++c)
        {
            if (m_Channels[c]->m_uNote == uNote)
                TriggerChannel(c, uVelocity, pOffsets[e]);
        }
    }
}

void Controller::StopAllVoices()
{
    for (Voice& voice : m_Voices)
        voice.m_pSample = nullptr;
}

float Controller::PlaybackRate(int32_t iCents) const
{
    // 2^(cents / 1200) from the table, exact in octaves: 0 cents plays at 1, ±1200 at 2
    // and 0.5. Outside the table's reach the rate is that of a pitch of -4.25 octaves.
    if (iCents < kLowestCents || iCents > kHighestCents)
        return 1.0f / (m_PitchTable[300] * 110.0f);
    static constexpr float kOctaves[] = {1.0f / 16, 1.0f / 8, 1.0f / 4, 1.0f / 2, 1.0f,  2.0f,
                                         4.0f,      8.0f,     16.0f,    32.0f,    64.0f, 128.0f};
    const int32_t iShifted = iCents + 4 * 1200; // positive over the whole reach
    return m_PitchTable[static_cast<uint32_t>(iShifted % 1200)] * kOctaves[iShifted / 1200];
}

namespace
{
// out[k] += x[i + k × uStride] × envelope(k) × gain, for the frames of a voice whose read
// position stays on whole frames.
template <bool StereoSample, bool StereoOut, bool Store>
void RenderWholeSteps(const float* pL, const float* pR, float* pLeft, float* pRight, uint32_t uCount, uint32_t i,
                      uint32_t uStride, float fEnvelope, float fDecayStep, float fGainL, float fGainR)
{
    const Float4 envelope = SplatFloat4(fEnvelope), decay = SplatFloat4(fDecayStep), zero = SplatFloat4(0.0f);
    const Float4 gainL = SplatFloat4(fGainL), gainR = SplatFloat4(fGainR);
    Float4 frames = {0.0f, 1.0f, 2.0f, 3.0f};
    uint32_t k = 0;
    for (; k + 4 <= uCount; k += 4, frames += SplatFloat4(4.0f))
    {
        const Float4 env = MaxFloat4(envelope - frames * decay, zero);
        Float4 sL, sR;
        if (uStride == 1)
        {
            sL = LoadFloat4(pL + i + k);
            sR = LoadFloat4(pR + i + k);
        }
        else
        {
            const uint32_t j = i + k * uStride;
            sL = Float4{pL[j], pL[j + uStride], pL[j + 2 * uStride], pL[j + 3 * uStride]};
            sR = Float4{pR[j], pR[j + uStride], pR[j + 2 * uStride], pR[j + 3 * uStride]};
        }
        WriteFrames<Store>(pLeft + k, sL * env * gainL);
        if constexpr (StereoOut)
            WriteFrames<Store>(pRight + k, (StereoSample ? sR : sL) * env * gainR);
    }
    for (; k < uCount; ++k)
    {
        const float fEnv = std::max(fEnvelope - static_cast<float>(k) * fDecayStep, 0.0f);
        const float sL = pL[i + k * uStride];
        WriteFrame<Store>(pLeft[k], sL * fEnv * fGainL);
        if constexpr (StereoOut)
            WriteFrame<Store>(pRight[k], (StereoSample ? pR[i + k * uStride] : sL) * fEnv * fGainR);
    }
}
} // namespace

template <bool StereoSample, bool StereoOut, bool Store>
void RenderRunLanes(VoiceRun& run)
{
    if constexpr (StereoSample && StereoOut)
    {
        if (RenderStereoRunAvx<Store>(run))
            return;
    }

    const float* pL = run.pL;
    const float* pR = run.pR;
    const uint32_t uLast = run.uLast;
    const uint64_t uStep = run.uStep;
    uint64_t uPos = run.uPosition;
    auto renderFrame = [&](uint32_t k) {
        RenderClampedFrame<StereoSample, StereoOut, Store>(run, uPos, k);
        uPos += uStep;
    };

    const Float4 envelope = SplatFloat4(run.fEnvelope), decay = SplatFloat4(run.fDecayStep), zero = SplatFloat4(0.0f);
    uint32_t k = run.uFirst;
    Float4 frames = SplatFloat4(static_cast<float>(k)) + Float4{0.0f, 1.0f, 2.0f, 3.0f}; // k to k + 3, kept as floats
    for (; k + 4 <= run.uCount; k += 4, frames += SplatFloat4(4.0f))
    {
        const uint64_t p0 = uPos, p1 = p0 + uStep, p2 = p1 + uStep, p3 = p2 + uStep;
        const uint32_t i0 = static_cast<uint32_t>(p0 >> 32), i3 = static_cast<uint32_t>(p3 >> 32);
        if (i0 == 0 || i3 + 2 > uLast)
        {
            // A neighbour lies outside the sample: frame by frame with clamped indexes.
            for (uint32_t j = 0; j < 4; ++j)
                renderFrame(k + j);
            continue;
        }
        const uint32_t i1 = static_cast<uint32_t>(p1 >> 32), i2 = static_cast<uint32_t>(p2 >> 32);
        const Float4 w0 = LoadFloat4(run.pWeights[static_cast<uint32_t>(p0) >> 24].data());
        const Float4 w1 = LoadFloat4(run.pWeights[static_cast<uint32_t>(p1) >> 24].data());
        const Float4 w2 = LoadFloat4(run.pWeights[static_cast<uint32_t>(p2) >> 24].data());
        const Float4 w3 = LoadFloat4(run.pWeights[static_cast<uint32_t>(p3) >> 24].data());
        uPos = p3 + uStep;

        const Float4 env = MaxFloat4(envelope - frames * decay, zero);
        const Float4 sL = SumLanesFloat4(w0 * LoadFloat4(pL + i0 - 1), w1 * LoadFloat4(pL + i1 - 1),
                                         w2 * LoadFloat4(pL + i2 - 1), w3 * LoadFloat4(pL + i3 - 1));
        WriteFrames<Store>(run.pLeft + k, sL * env * SplatFloat4(run.fGainL));
        if constexpr (StereoOut)
        {
            Float4 sR = sL;
            if constexpr (StereoSample)
                sR = SumLanesFloat4(w0 * LoadFloat4(pR + i0 - 1), w1 * LoadFloat4(pR + i1 - 1),
                                    w2 * LoadFloat4(pR + i2 - 1), w3 * LoadFloat4(pR + i3 - 1));
            WriteFrames<Store>(run.pRight + k, sR * env * SplatFloat4(run.fGainR));
        }
    }
    for (; k < run.uCount; ++k)
        renderFrame(k);
    run.uPosition = uPos;
}

template void RenderRunLanes<true, true, false>(VoiceRun&);
template void RenderRunLanes<false, true, false>(VoiceRun&);
template void RenderRunLanes<false, false, false>(VoiceRun&);
template void RenderRunLanes<true, true, true>(VoiceRun&);
template void RenderRunLanes<false, true, true>(VoiceRun&);
template void RenderRunLanes<false, false, true>(VoiceRun&);

// Renders uCount frames of the voice from its read position, with the envelope
// max(fEnvelope - k × fDecayStep, 0) at frame k, added into pLeft (and pRight), or with
// Store written as 0 + value over whatever they held.
//   s = c0·x[i−1] + c1·x[i] + c2·x[i+1] + c3·x[i+2] (neighbours clamped into the sample)
//   out += s × envelope × (0.7 × velocity gain × pan gain)
template <bool StereoSample, bool StereoOut, bool Store>
void Controller::RenderRun(Voice& voice, float* pLeft, float* pRight, uint32_t uCount, uint64_t uStep, float fEnvelope,
                           float fDecayStep)
{
    VoiceRun run = RunOf<StereoSample>(voice, pLeft, pRight, uCount, uStep, fEnvelope, fDecayStep);
    if (IsWholeSteps(run))
    {
        // A whole-frame step (no pitch, or whole octaves up) on a whole frame: the weights
        // are 0, 1, 0, 0 and the interpolation gives the sample itself.
        RenderWholeSteps<StereoSample, StereoOut, Store>(
            run.pL, run.pR, pLeft, pRight, uCount, static_cast<uint32_t>(run.uPosition >> 32),
            static_cast<uint32_t>(uStep >> 32), fEnvelope, fDecayStep, run.fGainL, run.fGainR);
        voice.m_uPosition = run.uPosition + uStep * uCount;
        return;
    }

    if (!RenderRunAvx512<StereoSample, StereoOut, Store>(run))
        RenderRunLanes<StereoSample, StereoOut, Store>(run);
    voice.m_uPosition = run.uPosition;
}

template <bool StereoSample>
VoiceRun Controller::RunOf(const Voice& voice, float* pLeft, float* pRight, uint32_t uCount, uint64_t uStep,
                           float fEnvelope, float fDecayStep) const
{
    const Sample& sample = *voice.m_pSample;
    const float* pL = sample.m_ChannelData[0];
    const float* pR = StereoSample ? sample.m_ChannelData[1] : pL;
    const float fGainL = kHeadroom * voice.m_fVelocityGain * voice.m_fLeftGain;
    const float fGainR = kHeadroom * voice.m_fVelocityGain * voice.m_fRightGain;
    return {pL,
            pR,
            sample.m_uFrames - 1,
            m_Interpolation.data(),
            pLeft,
            pRight,
            uCount,
            voice.m_uPosition,
            uStep,
            fEnvelope,
            fDecayStep,
            fGainL,
            fGainR};
}

bool Controller::IsWholeSteps(const VoiceRun& run)
{
    return static_cast<uint32_t>(run.uPosition) == 0 && static_cast<uint32_t>(run.uStep) == 0;
}

template <bool StereoSample, bool StereoOut>
void Controller::RenderPieces(Voice& voice, float* pLeft, float* pRight, uint64_t uStep, const float* pEnvelopes,
                              uint32_t uPieces, uint32_t uStore)
{
    VoiceRun run = RunOf<StereoSample>(voice, pLeft, pRight, kMaxFrames, uStep, pEnvelopes[0], voice.m_fDecayStep);
    if (!IsWholeSteps(run) && RenderPiecesAvx512<StereoSample, StereoOut>(run, pEnvelopes, uPieces, uStore))
    {
        voice.m_uPosition = run.uPosition;
        return;
    }
    for (uint32_t p = 0; p < uPieces; ++p)
    {
        float* pL = pLeft + p * kMaxFrames;
        float* pR = StereoOut ? pRight + p * kMaxFrames : nullptr;
        if ((uStore >> p & 1) != 0)
            RenderRun<StereoSample, StereoOut, true>(voice, pL, pR, kMaxFrames, uStep, pEnvelopes[p],
                                                     voice.m_fDecayStep);
        else
            RenderRun<StereoSample, StereoOut, false>(voice, pL, pR, kMaxFrames, uStep, pEnvelopes[p],
                                                      voice.m_fDecayStep);
    }
}

uint32_t Controller::RenderPlainPieces(Voice& voice, const VoiceStep& step, uint32_t uMaxPieces, float* pLeft,
                                       float* pRight, uint32_t uWritten)
{
    // Whole pieces in which the voice plays on as it played: started, far from its sample's
    // end, no choke fade starting. Each is what RenderVoice renders for it: the frames from
    // the piece's envelope, which then falls by 32 steps (the voice ends after the piece
    // where it reaches 0).
    if (voice.m_uStartDelay != 0 || uMaxPieces == 0)
        return 0;
    const Sample& sample = *voice.m_pSample;
    if (!IsPlayable(sample))
        return 0;

    float envelopes[kSpanPieces];
    uint64_t uPosition = voice.m_uPosition;
    float fEnvelope = voice.m_fEnvelope;
    int32_t iCountdown = voice.m_iChokeCountdown;
    constexpr int32_t kPiece = static_cast<int32_t>(kMaxFrames);
    uint32_t uPieces = 0;
    while (uPieces < std::min(uMaxPieces, kSpanPieces) && fEnvelope != 0.0f)
    {
        // RenderVoice's test that the piece does not reach the end, without the division.
        if (!ReachesPastFrames(sample.m_uFrames - FramePosition(uPosition), kMaxFrames, step.fRate))
            break;
        if (iCountdown >= 0 && iCountdown < kPiece)
            break;
        envelopes[uPieces++] = fEnvelope;
        fEnvelope = FallenEnvelope(fEnvelope, kMaxFrames, voice.m_fDecayStep);
        if (iCountdown >= 0)
            iCountdown -= kPiece;
        uPosition += step.uStep * kMaxFrames;
    }
    if (uPieces == 0)
        return 0;

    const uint32_t uStore = ~uWritten & ((uint32_t{1} << uPieces) - 1);
    if (pRight == nullptr)
        RenderPieces<false, false>(voice, pLeft, pRight, step.uStep, envelopes, uPieces, uStore);
    else if (sample.m_uChannels >= 2)
        RenderPieces<true, true>(voice, pLeft, pRight, step.uStep, envelopes, uPieces, uStore);
    else
        RenderPieces<false, true>(voice, pLeft, pRight, step.uStep, envelopes, uPieces, uStore);
    voice.m_fEnvelope = fEnvelope;
    voice.m_iChokeCountdown = iCountdown;
    if (fEnvelope == 0.0f)
        voice.m_pSample = nullptr;
    return uPieces;
}

uint32_t Controller::RenderVoiceSpan(Voice& voice, const VoiceStep& step, uint32_t uFrames, float* pLeft, float* pRight,
                                     uint32_t uWritten)
{
    // Runs of plain whole pieces in one call each, every other piece on its own.
    uint32_t uSounding = 0;
    for (uint32_t uOffset = 0; uOffset < uFrames && !voice.IsFree();)
    {
        const uint32_t uPiece = uOffset / kMaxFrames;
        float* pL = pLeft + uOffset;
        float* pR = pRight != nullptr ? pRight + uOffset : nullptr;
        if (const uint32_t uPieces =
                RenderPlainPieces(voice, step, (uFrames - uOffset) / kMaxFrames, pL, pR, uWritten >> uPiece);
            uPieces != 0)
        {
            uSounding |= ((uint32_t{1} << uPieces) - 1) << uPiece;
            uOffset += uPieces * kMaxFrames;
            continue;
        }
        const uint32_t uBit = uint32_t{1} << uPiece;
        if (RenderVoice(voice, step, std::min(kMaxFrames, uFrames - uOffset), pL, pR, false, (uWritten & uBit) == 0))
            uSounding |= uBit;
        uOffset += kMaxFrames;
    }
    return uSounding;
}

Controller::VoiceStep Controller::StepOf(const Voice& voice) const
{
    const float fRate =
        PlaybackRate(voice.m_bIsChannel ? m_Channels[static_cast<uint32_t>(voice.m_iChannel)]->m_iPitch : 0);
    const uint32_t uWhole = static_cast<uint32_t>(fRate);
    const double fFraction = (static_cast<double>(fRate) - uWhole) * 4294967296.0;
    const uint32_t uFraction = fFraction >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(fFraction);
    return {fRate, (static_cast<uint64_t>(uWhole) << 32) | uFraction};
}

bool Controller::RenderVoice(Voice& voice, const VoiceStep& step, uint32_t uFrames, float* pLeft, float* pRight,
                             bool bReadAhead, bool bStore)
{
    if (voice.m_uStartDelay >= uFrames)
    {
        voice.m_uStartDelay -= uFrames;
        return false;
    }
    const uint32_t d = voice.m_uStartDelay;
    voice.m_uStartDelay = 0;

    const Sample& sample = *voice.m_pSample;
    if (!IsPlayable(sample))
    {
        voice.m_pSample = nullptr;
        return false;
    }

    const float fRate = step.fRate;
    const uint64_t uStep = step.uStep;

    // Output samples until the read position passes the end of the sample.
    const double fLeft = sample.m_uFrames - FramePosition(voice.m_uPosition);
    const uint32_t uSpan = uFrames - d;
    uint32_t uRemaining = uSpan + 1;
    if (!ReachesPastFrames(fLeft, uSpan, fRate))
    {
        const double fRemaining = fLeft / fRate;
        uRemaining = fRemaining >= uSpan + 1.0 ? uSpan + 1 : (fRemaining > 0.0 ? static_cast<uint32_t>(fRemaining) : 0);
    }
    if (uRemaining == 0)
    {
        voice.m_pSample = nullptr;
        return false;
    }
    const uint32_t n = std::min(uSpan, uRemaining);

    // The choke fade starts at the frame where the countdown reaches 0.
    uint32_t uSwitch = n;
    if (voice.m_iChokeCountdown >= 0 && static_cast<uint32_t>(voice.m_iChokeCountdown) < n)
        uSwitch = static_cast<uint32_t>(voice.m_iChokeCountdown);
    if (voice.m_iChokeCountdown >= 0)
        voice.m_iChokeCountdown = voice.m_iChokeCountdown >= static_cast<int32_t>(n)
                                      ? voice.m_iChokeCountdown - static_cast<int32_t>(n)
                                      : Voice::kNotChoked;

    if (bStore && (d != 0 || n != uFrames))
    {
        // The frames before the voice's start and after its end hold zeros, as if cleared.
        for (float* p : {pLeft, pRight})
        {
            if (p != nullptr)
            {
                std::fill_n(p, d, 0.0f);
                std::fill(p + d + n, p + uFrames, 0.0f);
            }
        }
    }
    pLeft += d;
    if (pRight != nullptr)
        pRight += d;
    const bool bStereoSample = sample.m_uChannels >= 2;
    auto render = [&](auto store, uint32_t uStart, uint32_t uCount, float fEnvelope, float fDecayStep) {
        constexpr bool Store = decltype(store)::value;
        float* pL = pLeft + uStart;
        float* pR = pRight != nullptr ? pRight + uStart : nullptr;
        if (pR == nullptr)
            RenderRun<false, false, Store>(voice, pL, pR, uCount, uStep, fEnvelope, fDecayStep);
        else if (bStereoSample)
            RenderRun<true, true, Store>(voice, pL, pR, uCount, uStep, fEnvelope, fDecayStep);
        else
            RenderRun<false, true, Store>(voice, pL, pR, uCount, uStep, fEnvelope, fDecayStep);
    };
    auto run = [&](uint32_t uStart, uint32_t uCount, float fEnvelope, float fDecayStep) {
        if (uCount == 0)
            return;
        if (bStore)
            render(std::true_type(), uStart, uCount, fEnvelope, fDecayStep);
        else
            render(std::false_type(), uStart, uCount, fEnvelope, fDecayStep);
    };

    float fEnvelope = voice.m_fEnvelope;
    run(0, uSwitch, fEnvelope, voice.m_fDecayStep);
    fEnvelope = FallenEnvelope(fEnvelope, uSwitch, voice.m_fDecayStep);
    if (uSwitch < n)
    {
        voice.m_fDecayStep = kChokeDecayStep;
        run(uSwitch, n - uSwitch, fEnvelope, kChokeDecayStep);
        fEnvelope = FallenEnvelope(fEnvelope, n - uSwitch, kChokeDecayStep);
    }
    voice.m_fEnvelope = fEnvelope;

    if (uRemaining <= uSpan || fEnvelope == 0.0f)
    {
        voice.m_pSample = nullptr;
        return true;
    }
    if (bReadAhead)
        PrefetchNextPiece(sample, voice.m_uPosition, fRate);
    return true;
}
} // namespace DSP::Drum
