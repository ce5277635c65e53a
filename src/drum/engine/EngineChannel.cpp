/*
 * Turns a drum channel's settings into filter coefficients and runs the rendered buffers through
 * guard, high-pass, low-pass, bit depth and volume, up to sixteen channels side by side. The
 * channels keep their state in rows; GatherLanes transposes it into SIMD lanes, RunLanes picks a
 * kernel by group count, and ScatterStates brings the histories back. A piece without voices is
 * stored with its start state, end state and output, so that an identical later piece is replayed
 * instead of computed. PostProcessSilentBuffers has to come before the chain or the replay,
 * because both of those advance the guard counter it reads.
 */
#include "drum/engine/EngineChannel.h"

#include "drum/engine/ChannelChainLanes.h"
#include "drum/engine/DenormalGuard.h"
#include "drum/engine/Float4.h"
#include "dsp/Math.h"
#include "dsp/Vec.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace DSP::Drum
{
namespace
{
// The cut-offs are limited to just under Nyquist: above it the coefficient leaves the
// unit circle and the filter runs away (a 19 kHz low-pass below 38 kHz sample rate).
constexpr double kMaxCutoffPerRate = 0.49;

// One filter's pair of numbers: the gain scales the input difference (high-pass) or sum
// (low-pass), the coefficient feeds the previous output back. Its magnitude has to stay below one
// or the recursion grows.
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
    // At a quarter of the sample rate w is pi / 2 and the coefficient is about 0; below that it is
    // positive, above it negative. At the limit of 0.49 w is about 3.079 and the coefficient about
    // -0.94, still inside the unit circle.
    const double w = fCutoff * 6.2831855 / fSampleRate;
    return Math::Cos(w) / (Math::Sin(w) + 1.0);
}

// 20 × 650^(h / 13000): 20 Hz to 13 kHz on an exponential sweep.
OnePole HighPassFor(float fSetting, float fSampleRate)
{
    // The constants are 1 / 13000, ln 650 and ln 20, so the sweep is linear in the exponent:
    // setting 0 gives 20 Hz, 6500 about 510 Hz, 13000 gives 13 kHz.
    const float fExponent = fSetting * 7.6923076e-5f * 6.4769726f + 2.9957323f;
    const double c = PoleFor(Math::Exp(static_cast<double>(fExponent)), fSampleRate);
    // With (c + 1) / 2 the gain at Nyquist is one: there x - x1 is twice the input and the
    // feedback divides by 1 + c. A constant input gives a difference of zero, so it dies away.
    return {static_cast<float>((c + 1.0) * 0.5), static_cast<float>(c)};
}

// 30 × (19000 / 30)^(l / 19000): 30 Hz to 19 kHz.
OnePole LowPassFor(float fSetting, float fSampleRate)
{
    // The same sweep from ln 30 with ln(19000 / 30) as its span: setting 9500, the middle, gives
    // about 755 Hz.
    const float fExponent = fSetting * 5.2631578e-5f * 6.4509964f + 3.4011974f;
    const double c = PoleFor(Math::Exp(static_cast<double>(fExponent)), fSampleRate);
    // With (1 - c) / 2 a constant input passes at unity, since the sum of two equal samples
    // doubles it and the feedback divides by 1 - c.
    return {static_cast<float>((1.0 - c) * 0.5), static_cast<float>(c)};
}

// Works lane by lane: a value strictly between -1e-10 and 1e-10 becomes zero, others stay. A NaN
// fails both comparisons and is kept.
Float4 FlushTiny(Float4 v)
{
    const Float4 fLimit = SplatFloat4(1e-10f);
    return (v > -fLimit && v < fLimit) ? SplatFloat4(0.0f) : v;
}

// The chain over up to 32 frames of 4 × Groups channels at once, lane l of group g =
// channel 4g + l, with the four-frame blocks transposed in and out of the lanes. The
// groups' recursions are independent, so running them side by side hides the latency of
// each. Per lane and sample:
//   x = buffer + guard
//   hp = gHP × (x − x1) + cHP × hp1;   lp = gLP × (hp + hp1) + cLP × lp1
//   contribution = quantised(lp) × volume
template <uint32_t Sides, uint32_t Groups>
void ProcessLanes(const ChainLane* pLanes, const Float4 (*pCoefficients)[4], Float4 (*pHistory)[2][3], uint32_t uFrames)
{
    constexpr uint32_t kChains = Sides * Groups;
    Float4 signal[kChains][EngineChannel::kMaxFrames];
    // Rounded up to whole blocks: 30 frames make 8 blocks, so buffers and guard must be readable
    // up to the next multiple of four. The filter loop stops at uFrames; the spare frames of the
    // last block reach EmitLane unfiltered.
    const uint32_t uBlocks = (uFrames + 3) / 4;

    for (uint32_t g = 0; g < Groups; ++g)
    {
        const ChainLane* lanes = pLanes + 4 * g;
        for (uint32_t s = 0; s < Sides; ++s)
        {
            Float4* pSignal = signal[g * Sides + s];
            for (uint32_t b = 0; b < uBlocks; ++b)
            {
                Float4 v0 = LoadFloat4(lanes[0].pBuffers[s] + 4 * b) + LoadFloat4(lanes[0].pGuard[s] + 4 * b);
                Float4 v1 = LoadFloat4(lanes[1].pBuffers[s] + 4 * b) + LoadFloat4(lanes[1].pGuard[s] + 4 * b);
                Float4 v2 = LoadFloat4(lanes[2].pBuffers[s] + 4 * b) + LoadFloat4(lanes[2].pGuard[s] + 4 * b);
                Float4 v3 = LoadFloat4(lanes[3].pBuffers[s] + 4 * b) + LoadFloat4(lanes[3].pGuard[s] + 4 * b);
                // Before the transpose v0 holds four successive frames of one channel; after it,
                // frame 4b of four channels, which is what the recursion needs to advance them
                // together.
                TransposeFloat4(v0, v1, v2, v3);
                pSignal[4 * b] = v0;
                pSignal[4 * b + 1] = v1;
                pSignal[4 * b + 2] = v2;
                pSignal[4 * b + 3] = v3;
            }
        }
    }

    // Local copies for the length of the call, indexed like signal by g * Sides + s. Both sides of
    // a group share its coefficients but have their own histories.
    Float4 hg[kChains], hc[kChains], lg[kChains], lc[kChains], x1[kChains], hp1[kChains], lp1[kChains];
    for (uint32_t g = 0; g < Groups; ++g)
    {
        for (uint32_t s = 0; s < Sides; ++s)
        {
            const uint32_t c = g * Sides + s;
            hg[c] = pCoefficients[g][0];
            hc[c] = pCoefficients[g][1];
            lg[c] = pCoefficients[g][2];
            lc[c] = pCoefficients[g][3];
            x1[c] = pHistory[g][s][0];
            hp1[c] = pHistory[g][s][1];
            lp1[c] = pHistory[g][s][2];
        }
    }
    for (uint32_t k = 0; k < uFrames; ++k)
    {
        for (uint32_t c = 0; c < kChains; ++c)
        {
            const Float4 x = signal[c][k];
            const Float4 hp = hg[c] * (x - x1[c]) + hc[c] * hp1[c];
            // The low-pass takes the high-pass output as its input, so hp1 serves both filters and
            // must still hold the previous frame here. The three histories are therefore replaced
            // after both outputs are computed.
            const Float4 lp = lg[c] * (hp + hp1[c]) + lc[c] * lp1[c];
            signal[c][k] = lp;
            x1[c] = x;
            hp1[c] = hp;
            lp1[c] = lp;
        }
    }
    for (uint32_t g = 0; g < Groups; ++g)
    {
        for (uint32_t s = 0; s < Sides; ++s)
        {
            const uint32_t c = g * Sides + s;
            // Flushed once per call, not per sample, so the exact state depends on where the
            // pieces end. Cutting the same audio into other piece lengths may give slightly
            // different bits.
            pHistory[g][s][0] = FlushTiny(x1[c]);
            pHistory[g][s][1] = FlushTiny(hp1[c]);
            pHistory[g][s][2] = FlushTiny(lp1[c]);
        }
    }

    // Back out of the lanes, frame block by frame block.
    for (uint32_t b = 0; b < uBlocks; ++b)
    {
        for (uint32_t g = 0; g < Groups; ++g)
        {
            const ChainLane* lanes = pLanes + 4 * g;
            for (uint32_t s = 0; s < Sides; ++s)
            {
                const Float4* pSignal = signal[g * Sides + s];
                Float4 v0 = pSignal[4 * b], v1 = pSignal[4 * b + 1], v2 = pSignal[4 * b + 2], v3 = pSignal[4 * b + 3];
                // The transpose is its own inverse: v0 is again four successive frames of lane 0,
                // ready for that lane's own volume, bit depth and destination.
                TransposeFloat4(v0, v1, v2, v3);
                EmitLane(lanes[0], s, 4 * b, v0);
                EmitLane(lanes[1], s, 4 * b, v1);
                EmitLane(lanes[2], s, 4 * b, v2);
                EmitLane(lanes[3], s, 4 * b, v3);
            }
        }
    }
}
} // namespace

EngineChannel::EngineChannel(float fSampleRate, uint32_t uOutputs)
    : m_fSampleRate(fSampleRate)
    , m_uOutputs(uOutputs)
    , m_RenderData(static_cast<size_t>(uOutputs) * kMaxFrames, 0.0f)
    , m_SilentPieces(kSilentPieces)
{
    // The coefficients start as zeros, which would silence the channel, so they are computed once
    // here. The setters recompute them when a setting changes.
    ComputeFilters();
}

// The current pattern and the sample stay as well. Silent pieces remembered earlier need no
// clearing: volume and bit depth are part of their key, so a record made under other values does
// not match.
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
    m_fDecay = DecayRange.fallback;
    m_iPitch = 0;
    m_iBitDepth = 0;
}

void EngineChannel::ResetFilterState()
{
    std::memset(m_fState, 0, sizeof m_fState);
    // The guard restarts along with the histories, so after a reset the chain begins from one
    // fixed state and phase. Remembered pieces may stay, since both are compared before a replay.
    m_uDenormalCounter = 0;
}

void EngineChannel::ResetSteps()
{
    // Without steps of its own the channel plays the shared defaults, which must not be written
    // through it.
    if (m_pOwnSteps != nullptr)
        ClearSteps(*m_pOwnSteps);
}

void EngineChannel::ClearSteps(Steps& steps)
{
    for (Pattern& pattern : steps)
    {
        for (uint32_t i = 0; i < kSteps; ++i)
            pattern[i] = i | kDefaultStepWord;
    }
}

std::unique_ptr<EngineChannel::Steps> EngineChannel::MakeDefaultSteps()
{
    // Left uninitialised on purpose: ClearSteps writes all 100 × 64 words (25,600 bytes) before
    // the pointer is handed out.
    auto pSteps = std::make_unique_for_overwrite<Steps>();
    ClearSteps(*pSteps);
    return pSteps;
}

void EngineChannel::SetPan(float fPan)
{
    // A value that is not a number changes nothing: it would reach every later sample.
    if (fPan == m_fPan || std::isnan(fPan))
        return;
    m_fPan = PanRange.Clamp(fPan);
}

void EngineChannel::SetVolume(float fVolume)
{
    // NaN compares unequal to everything, itself included, so the equality test alone would let it
    // through.
    if (fVolume == m_fVolume || std::isnan(fVolume))
        return;
    m_fVolume = VolumeRange.Clamp(fVolume);
}

void EngineChannel::SetHighPass(float fSetting)
{
    // A NaN here would enter the coefficients and from them the filter history, where feedback
    // would keep it. The histories are not cleared on a change, so a sweep continues from the
    // running state.
    if (fSetting == m_fHighPass || std::isnan(fSetting))
        return;
    m_fHighPass = fSetting;
    ComputeFilters();
}

void EngineChannel::SetLowPass(float fSetting)
{
    if (fSetting == m_fLowPass || std::isnan(fSetting))
        return;
    m_fLowPass = fSetting;
    ComputeFilters();
}

void EngineChannel::ComputeFilters()
{
    const OnePole highPass = HighPassFor(m_fHighPass, m_fSampleRate);
    const OnePole lowPass = LowPassFor(m_fLowPass, m_fSampleRate);
    // This order is shared by the getters, by the lane transpose and by the key of the silent
    // pieces; changing it means changing all of them.
    m_fCoefficients[0] = highPass.fGain;
    m_fCoefficients[1] = highPass.fCoefficient;
    m_fCoefficients[2] = lowPass.fGain;
    m_fCoefficients[3] = lowPass.fCoefficient;
}

void EngineChannel::ZeroRenderBuffers()
{
    m_bWritten = false;
    // A few hundred bytes: stored inline rather than through a library call.
    float* p = m_RenderData.data();
    // The size is a multiple of kMaxFrames, so steps of four leave no remainder. All outputs are
    // cleared, not just the two the chain processes.
    for (size_t i = 0; i < m_RenderData.size(); i += 4)
        StoreFloat4(p + i, SplatFloat4(0.0f));
}

void EngineChannel::PostProcessSilentBuffers(uint32_t uFirst, float* const* ppDestinations, uint32_t uFrames,
                                             uint32_t uAhead)
{
    // Wraps at 256 like the counter itself: 240 + 32 gives 16. The member is left alone, so the
    // chain that follows starts at the same place.
    const uint8_t uCounter = static_cast<uint8_t>(m_uDenormalCounter + uAhead);
    // The buffers hold zeros: guard, volume and routing leave the scaled offset.
    for (uint32_t j = uFirst; j < m_uOutputs; ++j)
    {
        float* pDestination = ppDestinations[j];
        if (pDestination == nullptr)
            continue;
        // The counter can be near 255 if earlier pieces were short, so the table must be readable
        // for a piece's length beyond that index.
        const float* pGuard = DenormalGuard::Offsets(j) + uCounter;
        for (uint32_t k = 0; k < uFrames; ++k)
            pDestination[k] += (0.0f + pGuard[k]) * m_fVolume;
    }
}

void EngineChannel::RememberSilentPiece(uint32_t uSides, uint32_t uFrames, uint8_t uCounter, const float (*fStart)[4],
                                        const float (*fEnd)[4], const float* const* ppContributions)
{
    // One slot per 32 counter values: 64 and 70 both land in slot 2 and replace each other. The
    // full counter is stored, so a lookup can tell them apart.
    SilentPiece& piece = m_SilentPieces[uCounter / kMaxFrames];
    piece.bValid = true;
    piece.uCounter = uCounter;
    piece.uFrames = uFrames;
    piece.uSides = uSides;
    piece.iBitDepth = m_iBitDepth;
    piece.fVolume = m_fVolume;
    std::memcpy(piece.fCoefficients, m_fCoefficients, sizeof m_fCoefficients);
    std::memcpy(piece.fStart, fStart, sizeof piece.fStart);
    std::memcpy(piece.fEnd, fEnd, sizeof piece.fEnd);
    // With one side the second output row keeps older data. uSides is part of the key, so such a
    // record cannot answer a request for two sides.
    for (uint32_t s = 0; s < uSides; ++s)
        std::copy_n(ppContributions[s], uFrames, piece.fOutput[s]);
}

// All or nothing: the pieces are replayed in turn, each one starting from the end state of the one
// before. The returned pointers lead into the remembered pieces and hold until their slots are
// written again. A span of 80 frames needs records of 32, 32 and 16 frames; the length has to
// match too.
bool EngineChannel::ReplaySilentSpan(uint32_t uSides, uint32_t uFrames, const float* (*ppContributions)[2])
{
    alignas(16) float fState[2][4];
    std::memcpy(fState, m_fState, sizeof m_fState);
    const uint8_t uCounter = m_uDenormalCounter;
    for (uint32_t uOffset = 0, p = 0; uOffset < uFrames; uOffset += kMaxFrames, ++p)
    {
        if (!ReplaySilentPiece(uSides, std::min(kMaxFrames, uFrames - uOffset)))
        {
            // Earlier pieces may already have moved the state and the counter. Both go back, so
            // that the caller can run the chain over the whole span from its start.
            std::memcpy(m_fState, fState, sizeof m_fState);
            m_uDenormalCounter = uCounter;
            return false;
        }
        ppContributions[p][0] = m_pContribution[0];
        ppContributions[p][1] = m_pContribution[1];
    }
    return true;
}

void ProcessLanesPortable(uint32_t uSides, uint32_t uGroups, const ChainLane* pLanes, const Float4 (*pCoefficients)[4],
                          Float4 (*pHistory)[2][3], uint32_t uFrames)
{
    // Two groups side by side at most: more would not fit the sixteen SSE registers.
    for (uint32_t g = 0; g < uGroups; g += 2)
    {
        const ChainLane* lanes = pLanes + 4 * g;
        // Three groups run as a pair and then a single one. The sizes are template arguments, so
        // each combination has fixed loop counts.
        const bool bPair = uGroups - g > 1;
        if (uSides > 1)
            bPair ? ProcessLanes<2, 2>(lanes, pCoefficients + g, pHistory + g, uFrames)
                  : ProcessLanes<2, 1>(lanes, pCoefficients + g, pHistory + g, uFrames);
        else
            bPair ? ProcessLanes<1, 2>(lanes, pCoefficients + g, pHistory + g, uFrames)
                  : ProcessLanes<1, 1>(lanes, pCoefficients + g, pHistory + g, uFrames);
    }
}

namespace
{
constexpr uint32_t kGroups = EngineChannel::kGroupSize / 4;
// Serves as input, guard, state row and coefficient row for whatever has no channel or is not in
// use.
alignas(16) const float kSilence[EngineChannel::kMaxFrames] = {};

// Four channels' rows of coefficients and of state become lanes by one transpose each (only
// the groups and sides in use).
void TransposeIn(uint32_t uGroups, uint32_t uSides, const float* const* ppCoefficients,
                 const float* const (*ppState)[2], Float4 (*pCoefficientLanes)[4], Float4 (*pHistory)[2][3])
{
    for (uint32_t g = 0; g < uGroups; ++g)
    {
        const uint32_t l = 4 * g;
        // Loads four rows for each group in use, so the pointer arrays must be filled to a
        // multiple of four even when fewer channels run.
        Float4 a = LoadFloat4(ppCoefficients[l]), b = LoadFloat4(ppCoefficients[l + 1]);
        Float4 c = LoadFloat4(ppCoefficients[l + 2]), d = LoadFloat4(ppCoefficients[l + 3]);
        TransposeFloat4(a, b, c, d);
        pCoefficientLanes[g][0] = a;
        pCoefficientLanes[g][1] = b;
        pCoefficientLanes[g][2] = c;
        pCoefficientLanes[g][3] = d;
        for (uint32_t s = 0; s < uSides; ++s)
        {
            a = LoadFloat4(ppState[l][s]), b = LoadFloat4(ppState[l + 1][s]);
            c = LoadFloat4(ppState[l + 2][s]), d = LoadFloat4(ppState[l + 3][s]);
            TransposeFloat4(a, b, c, d);
            pHistory[g][s][0] = a;
            pHistory[g][s][1] = b;
            // The fourth vector is dropped: it holds the zeros that pad each state row.
            pHistory[g][s][2] = c;
        }
    }
}

// And back: row i of the result is lane 4g + i's state row (its fourth value zero).
void StateRows(const Float4 (*pHistory)[2][3], uint32_t g, uint32_t s, Float4* pRows)
{
    pRows[0] = pHistory[g][s][0];
    pRows[1] = pHistory[g][s][1];
    pRows[2] = pHistory[g][s][2];
    // The padding must be a true zero, because MatchesSilentPiece compares the whole row as bytes
    // and anything else here would prevent a replay.
    pRows[3] = SplatFloat4(0.0f);
    TransposeFloat4(pRows[0], pRows[1], pRows[2], pRows[3]);
}

// Up to eight channels run as one or two groups; more run all four groups, in sixteen lanes
// where the processor has them.
uint32_t GroupsFor(uint32_t uCount)
{
    // 5 channels give 2 groups, 8 give 2, and 9 already give 4, with lanes 9 to 15 idle. No
    // channels give 0.
    return uCount > 8 ? kGroups : (uCount + 3) / 4;
}

void RunLanes(uint32_t uGroups, uint32_t uSides, const ChainLane* pLanes, const Float4 (*pCoefficientLanes)[4],
              Float4 (*pHistory)[2][3], uint32_t uFrames)
{
    // A kernel that returns false must have left the history untouched, since the next one starts
    // from it.
    if (uGroups > 2 && ProcessSixteenLanesAvx512(uSides, pLanes, pCoefficientLanes, pHistory, uFrames))
        return;
    for (uint32_t g = 0; g < uGroups; g += 2)
    {
        // A single leftover group skips the eight-lane kernel and goes to the portable one, as
        // does a pair which that kernel declines.
        if (uGroups - g < 2 ||
            !ProcessEightLanesAvx(uSides, pLanes + 4 * g, pCoefficientLanes + g, pHistory + g, uFrames))
            ProcessLanesPortable(uSides, std::min(uGroups - g, 2u), pLanes + 4 * g, pCoefficientLanes + g, pHistory + g,
                                 uFrames);
    }
}

} // namespace

uint32_t EngineChannel::GatherLanes(EngineChannel* const* ppChannels, uint32_t uCount, uint32_t uSides,
                                    ChainLane* pLanes, float* pSink, Float4 (*pCoefficientLanes)[4],
                                    Float4 (*pHistory)[2][3])
{
    const float* pCoefficients[kGroupSize];
    const float* pState[kGroupSize][2];
    // Fills all sixteen lanes whatever uCount is, so that the wider kernels find valid pointers.
    // Volume and bit depth are taken here; the callers then set buffers, guard, contributions and
    // counter for the real lanes. Idle lanes and unused sides share one sink, which must hold
    // kMaxFrames floats and outlive the run.
    for (uint32_t l = 0; l < kGroupSize; ++l)
    {
        // A lane without a channel runs on silence, from a zero state with zero coefficients.
        const EngineChannel* pChannel = l < uCount ? ppChannels[l] : nullptr;
        pLanes[l] = {{kSilence, kSilence},
                     {kSilence, kSilence},
                     {pSink, pSink},
                     SplatFloat4(pChannel != nullptr ? pChannel->m_fVolume : 0.0f),
                     pChannel != nullptr ? pChannel->m_iBitDepth : 0,
                     0};
        for (uint32_t s = 0; s < 2; ++s)
            pState[l][s] = pChannel != nullptr && s < uSides ? pChannel->m_fState[s] : kSilence;
        pCoefficients[l] = pChannel != nullptr ? pChannel->m_fCoefficients : kSilence;
    }
    const uint32_t uGroups = GroupsFor(uCount);
    TransposeIn(uGroups, uSides, pCoefficients, pState, pCoefficientLanes, pHistory);
    return uGroups;
}

void EngineChannel::ScatterStates(EngineChannel* const* ppChannels, uint32_t uCount, uint32_t uSides, uint32_t uGroups,
                                  const Float4 (*pHistory)[2][3])
{
    for (uint32_t g = 0; g < uGroups; ++g)
    {
        for (uint32_t s = 0; s < uSides; ++s)
        {
            Float4 rows[4];
            StateRows(pHistory, g, s, rows);
            // The second condition stops at the last real channel: with 6 channels, group 1 stores
            // lanes 4 and 5 and drops 6 and 7. A side not in use keeps its old row.
            for (uint32_t i = 0; i < 4 && 4 * g + i < uCount; ++i)
                StoreFloat4(ppChannels[4 * g + i]->m_fState[s], rows[i]);
        }
    }
}

void EngineChannel::RunChainGroup(EngineChannel* const* ppChannels, uint32_t uCount, uint32_t uSides, uint32_t uFrames)
{
    alignas(16) float sink[kMaxFrames];
    ChainLane lanes[kGroupSize];
    Float4 coefficientLanes[kGroups][4];
    Float4 history[kGroups][2][3];
    const uint32_t uGroups = GatherLanes(ppChannels, uCount, uSides, lanes, sink, coefficientLanes, history);
    for (uint32_t l = 0; l < uCount; ++l)
    {
        EngineChannel& channel = *ppChannels[l];
        // Start state and counter are saved before the chain, because ScatterStates and the
        // advance below overwrite them and a silent piece needs both as its key.
        std::memcpy(channel.m_fPieceStart, channel.m_fState, sizeof channel.m_fState);
        channel.m_uPieceCounter = channel.m_uDenormalCounter;
        // No voice wrote into the piece: its input is the zeros BeginPiece left.
        channel.m_bPieceSilent = !channel.m_bSounding;
        ChainLane& lane = lanes[l];
        lane.uCounter = channel.m_uDenormalCounter;
        for (uint32_t s = 0; s < uSides; ++s)
        {
            lane.pBuffers[s] = channel.GetRenderBuffer(s);
            lane.pGuard[s] = DenormalGuard::Offsets(s) + channel.m_uDenormalCounter;
            lane.pContributions[s] = channel.m_fContribution[s];
        }
    }
    RunLanes(uGroups, uSides, lanes, coefficientLanes, history, uFrames);
    ScatterStates(ppChannels, uCount, uSides, uGroups, history);

    for (uint32_t l = 0; l < uCount; ++l)
    {
        EngineChannel& channel = *ppChannels[l];
        // Wraps at 256, the guard's period. From here on the key has to come from m_uPieceCounter.
        channel.m_uDenormalCounter = static_cast<uint8_t>(channel.m_uDenormalCounter + uFrames);
        channel.m_pContribution[0] = channel.m_fContribution[0];
        channel.m_pContribution[1] = uSides > 1 ? channel.m_fContribution[1] : nullptr;
        if (channel.m_bPieceSilent)
        {
            const float* contributions[2] = {channel.m_fContribution[0], channel.m_fContribution[1]};
            // m_fState is the end state by now, which is why the states are scattered before this
            // loop.
            channel.RememberSilentPiece(uSides, uFrames, channel.m_uPieceCounter, channel.m_fPieceStart,
                                        channel.m_fState, contributions);
        }
    }
}

// pSounding has one bit per piece, so a span may hold at most 32 pieces, or 1024 frames. Results
// go to ppContributions alone; what GetContribution returns is not updated.
void EngineChannel::RunChainSpan(EngineChannel* const* ppChannels, uint32_t uCount, uint32_t uSides, uint32_t uFrames,
                                 const float* const (*ppInputs)[2], const uint32_t* pSounding,
                                 float* const (*ppContributions)[2])
{
    alignas(16) float sink[kMaxFrames];
    ChainLane lanes[kGroupSize];
    Float4 coefficientLanes[kGroups][4];
    Float4 history[kGroups][2][3];
    // Set up once (the channel objects are not touched again until the span ends); each
    // piece then only points the lanes at its frames.
    const uint32_t uGroups = GatherLanes(ppChannels, uCount, uSides, lanes, sink, coefficientLanes, history);
    // The counters advance locally and return to the channels after the last piece.
    uint8_t counters[kGroupSize];
    for (uint32_t l = 0; l < uCount; ++l)
        counters[l] = ppChannels[l]->m_uDenormalCounter;
    const float* guards[2] = {DenormalGuard::Offsets(0), DenormalGuard::Offsets(1)};
    for (uint32_t uOffset = 0; uOffset < uFrames; uOffset += kMaxFrames)
    {
        const uint32_t uPiece = std::min(kMaxFrames, uFrames - uOffset);
        // The piece at offset 64 is piece 2 and tests bit 2, value 4.
        const uint32_t uBit = uint32_t{1} << (uOffset / kMaxFrames);
        uint32_t uSilentLanes = 0;
        for (uint32_t l = 0; l < uCount; ++l)
        {
            const uint8_t uCounter = counters[l];
            const bool bSounding = (pSounding[l] & uBit) != 0;
            if (!bSounding)
                uSilentLanes |= uint32_t{1} << l;
            ChainLane& lane = lanes[l];
            lane.uCounter = uCounter;
            // For piece 31 the shift drops the bit out of the word, so nothing is prefetched.
            const bool bNextSounding = (pSounding[l] & (uBit << 1)) != 0;
            for (uint32_t s = 0; s < uSides; ++s)
            {
                lane.pBuffers[s] = bSounding ? ppInputs[l][s] + uOffset : kSilence;
                lane.pGuard[s] = guards[s] + uCounter;
                lane.pContributions[s] = ppContributions[l][s] + uOffset;
                // The lane's next piece, so that its chain does not wait for it.
                if (bNextSounding)
                {
                    __builtin_prefetch(ppInputs[l][s] + uOffset + kMaxFrames);
                    // Sixteen floats fill a 64-byte cache line, so two prefetches cover the 32
                    // frames of a piece.
                    __builtin_prefetch(ppInputs[l][s] + uOffset + kMaxFrames + 16);
                }
            }
        }
        Float4 start[kGroups][2][3];
        // RunLanes updates history in place, so the start has to be copied first; the copy is
        // skipped when all lanes have voices.
        if (uSilentLanes != 0)
            std::memcpy(start, history, sizeof history);
        RunLanes(uGroups, uSides, lanes, coefficientLanes, history, uPiece);

        // A piece without voices is remembered for its replay, with the lane's state at its
        // start and end (a side not in use keeps the channel's row, as RunChainGroup leaves it).
        for (uint32_t g = 0; g < uGroups && (uSilentLanes >> (4 * g)) != 0; ++g)
        {
            if (((uSilentLanes >> (4 * g)) & 0xF) == 0)
                continue;
            alignas(16) float fStart[4][2][4], fEnd[4][2][4];
            for (uint32_t s = 0; s < 2; ++s)
            {
                Float4 startRows[4] = {}, endRows[4] = {};
                if (s < uSides)
                {
                    StateRows(start, g, s, startRows);
                    StateRows(history, g, s, endRows);
                }
                for (uint32_t i = 0; i < 4 && 4 * g + i < uCount; ++i)
                {
                    const float* pKept = ppChannels[4 * g + i]->m_fState[s];
                    // The channel's own row is still the one from before the span, and for an
                    // unused side that is also its final one. A replay compares and restores both
                    // sides, so both need real values.
                    StoreFloat4(fStart[i][s], s < uSides ? startRows[i] : LoadFloat4(pKept));
                    StoreFloat4(fEnd[i][s], s < uSides ? endRows[i] : LoadFloat4(pKept));
                }
            }
            for (uint32_t i = 0; i < 4; ++i)
            {
                const uint32_t l = 4 * g + i;
                if ((uSilentLanes & (uint32_t{1} << l)) == 0)
                    continue;
                const float* contributions[2] = {ppContributions[l][0] + uOffset,
                                                 uSides > 1 ? ppContributions[l][1] + uOffset : nullptr};
                // counters[l] still names the start of this piece; it is advanced after all groups
                // are stored.
                ppChannels[l]->RememberSilentPiece(uSides, uPiece, counters[l], fStart[i], fEnd[i], contributions);
            }
        }
        for (uint32_t l = 0; l < uCount; ++l)
            counters[l] = static_cast<uint8_t>(counters[l] + uPiece);
    }
    for (uint32_t l = 0; l < uCount; ++l)
        ppChannels[l]->m_uDenormalCounter = counters[l];
    // Until here the channels held their state from before the span, which the rows of an unused
    // side above rely on.
    ScatterStates(ppChannels, uCount, uSides, uGroups, history);
}

float EngineChannel::QuantiseToBitDepth(float x, int32_t iIndex)
{
    if (iIndex == 0)
        return x;
    const float d = BitDepthScale(iIndex);
    const float y = d * x;
    // Adding half a step away from zero before truncating rounds halves outward. With index 3 the
    // scale is 8: 0.3 becomes 2.4, then 2, giving 0.25; -0.3125 becomes -2.5, then -3, giving
    // -0.375. Nothing is clamped, so values beyond ±1 stay beyond it.
    const float q = y >= 0.0f ? std::trunc(y + 0.5f) : std::trunc(y - 0.5f);
    return q / d;
}

} // namespace DSP::Drum
