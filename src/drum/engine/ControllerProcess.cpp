// The controller's piece processing: clearing, the denormal guard, the voices, and each
// channel's filters, bit depth, volume and routing.
#include "drum/engine/Controller.h"

#include "drum/engine/ControllerMix.h"
#include "drum/engine/DenormalGuard.h"
#include "drum/engine/Float4.h"
#include "dsp/Vec.h"

#include <algorithm>
#include <cstring>

namespace DSP::Drum
{
void Controller::Process(uint32_t uFrames, float* const* ppOutputs, uint32_t uBlockOffset)
{
    if (uFrames > kMaxFrames || m_uOutputs == 0)
        return;

    BeginOutputs(uFrames, ppOutputs);
    RenderVoices(uFrames);
    PostProcess(uFrames, ppOutputs, uBlockOffset);
}

void Controller::ProcessBlock(uint32_t uFrames, float* const* ppOutputs)
{
    if (m_uOutputs == 0)
        return;

    UpdateActive();
    PrepareBlockRoutes(ppOutputs);
    for (uint32_t uSpan = 0; uSpan < uFrames; uSpan += kSpanFrames)
    {
        const uint32_t uSpanFrames = std::min(kSpanFrames, uFrames - uSpan);
        RenderSpan(uSpanFrames);
        ProcessSpan(uSpanFrames, ppOutputs, uSpan);
    }
}

void Controller::BeginOutputs(uint32_t uFrames, float* const* ppOutputs)
{
    for (uint32_t i = 0; i < m_uOutputs; ++i)
    {
        if (ppOutputs[i] != nullptr)
            Vec::ZeroFloat(uFrames, ppOutputs[i]);
    }
    for (uint32_t i = 0; i < m_uOutputs; ++i)
    {
        if (ppOutputs[i] != nullptr)
            DenormalGuard::Apply(ppOutputs[i], i, m_uDenormalCounter, uFrames);
    }
    m_uDenormalCounter = static_cast<uint8_t>(m_uDenormalCounter + uFrames);
}

void Controller::UpdateActive()
{
    // Only channels that hold a sample are rendered and post-processed.
    if (!m_bActiveChanged)
        return;
    m_bActiveChanged = false;
    m_uActive = 0;
    for (uint32_t c = 0; c < kChannels; ++c)
    {
        if (m_Channels[c]->m_pSample == nullptr)
            continue;
        m_ActiveIndex[m_uActive] = c;
        m_Active[m_uActive++] = m_Channels[c].get();
    }
    if (m_pPreview->m_pSample != nullptr)
    {
        m_ActiveIndex[m_uActive] = kChannels;
        m_Active[m_uActive++] = m_pPreview.get();
    }
}

void Controller::RenderVoices(uint32_t uFrames)
{
    if (uFrames > kMaxFrames || m_uOutputs == 0)
        return;

    UpdateActive();
    for (uint32_t a = 0; a < m_uActive; ++a)
        m_Active[a]->BeginPiece();

    // The busy voices in voice order (the order in which they add into a channel).
    for (uint32_t w = 0; w < kBusyWords; ++w)
    {
        for (uint64_t uBits = m_uBusy[w]; uBits != 0; uBits &= uBits - 1)
        {
            const uint32_t v = 64 * w + static_cast<uint32_t>(__builtin_ctzll(uBits));
            Voice& voice = m_Voices[v];
            if (!voice.IsFree())
            {
                EngineChannel& channel = ChannelOf(voice);
                float* pRight = m_uOutputs >= 2 ? channel.GetRenderBuffer(1) : nullptr;
                if (RenderVoice(voice, StepOf(voice), uFrames, channel.GetRenderBuffer(0), pRight, true))
                    channel.MarkSounding();
            }
            if (voice.IsFree())
                m_uBusy[w] &= ~(uint64_t{1} << (v % 64));
        }
    }
}

void Controller::RenderSpan(uint32_t uFrames)
{
    // Nothing is cleared: the first voice to write into a channel's piece in this span
    // writes the whole piece (its frames as 0 + value, zeros around them), and a piece no
    // voice wrote is never read. Only a short last piece's tail, which the chain's
    // four-frame blocks read past its frames, is kept at zero.
    m_SpanSounding.fill(0);
    if (const uint32_t uTail = uFrames % kMaxFrames; uTail != 0)
    {
        for (uint32_t c = 0; c <= kChannels; ++c)
        {
            for (uint32_t j = 0; j < 2; ++j)
                std::fill(SpanBuffer(c, j) + uFrames, SpanBuffer(c, j) + uFrames - uTail + kMaxFrames, 0.0f);
        }
    }

    // Voice by voice, piece by piece: every frame of a channel still receives its voices
    // in voice order, and each piece of a voice is rendered as Process renders it.
    for (uint32_t w = 0; w < kBusyWords; ++w)
    {
        for (uint64_t uBits = m_uBusy[w]; uBits != 0; uBits &= uBits - 1)
        {
            const uint32_t v = 64 * w + static_cast<uint32_t>(__builtin_ctzll(uBits));
            Voice& voice = m_Voices[v];
            if (!voice.IsFree())
            {
                const uint32_t c = voice.m_bIsChannel ? static_cast<uint32_t>(voice.m_iChannel) : kChannels;
                float* pLeft = SpanBuffer(c, 0);
                float* pRight = m_uOutputs >= 2 ? SpanBuffer(c, 1) : nullptr;
                m_SpanSounding[c] |= RenderVoiceSpan(voice, StepOf(voice), uFrames, pLeft, pRight, m_SpanSounding[c]);
            }
            if (voice.IsFree())
                m_uBusy[w] &= ~(uint64_t{1} << (v % 64));
        }
    }
}

namespace
{
bool OnAuxPair(int32_t iBus)
{
    // An auxiliary pair takes the first two outputs; any other bus is Main.
    return iBus >= 1 && iBus <= static_cast<int32_t>(Controller::kAuxPairs);
}

// MixPiece for any piece: a short one frame by frame, in the same order.
void MixInto(float* pDestination, const float* pInitial, const float* const* ppSources, uint32_t uSources,
             uint32_t uFrames)
{
    static_assert(EngineChannel::kMaxFrames == 32);
    if (uFrames == EngineChannel::kMaxFrames)
    {
        if (!MixPieceAvx(pDestination, pInitial, ppSources, uSources))
            MixPiece<Float4>(pDestination, pInitial, ppSources, uSources);
        return;
    }
    for (uint32_t k = 0; k < uFrames; ++k)
    {
        float f = pInitial[k];
        for (uint32_t i = 0; i < uSources; ++i)
            f += ppSources[i][k];
        pDestination[k] = f;
    }
}
} // namespace

void Controller::PostProcess(uint32_t uFrames, float* const* ppOutputs, uint32_t uBlockOffset)
{
    if (uFrames > kMaxFrames || m_uOutputs == 0)
        return;

    // Channel by channel the chain is guard, filters, bit depth, volume, routing. Silent
    // pieces that ran before are replayed; the other chains run a group of channels at a time;
    // then every destination receives its channels' contributions in channel order.
    const uint32_t uSides = m_uOutputs == 1 ? 1 : 2;

    // The destinations: the main outputs, then the auxiliary buffers.
    float* destinations[2 + kAuxBuffers];
    uint32_t uDestinations = 0;
    for (uint32_t j = 0; j < uSides; ++j)
        destinations[uDestinations++] = ppOutputs[j];
    for (uint32_t j = 0; j < kAuxBuffers; ++j)
        destinations[uDestinations++] = m_AuxOutputs[j] != nullptr ? m_AuxOutputs[j] + uBlockOffset : nullptr;
    RouteChannels(destinations, uDestinations, uSides);
    RunChains(uSides, uFrames, ppOutputs);

    // Every destination is read and written once, taking its channels in their order.
    uint32_t uSourceCount[2 + kAuxBuffers] = {};
    for (uint32_t a = 0; a < m_uActive; ++a)
    {
        for (uint32_t j = 0; j < uSides; ++j)
        {
            const uint8_t d = m_Routes[a][j];
            if (d != kNoRoute)
                m_Sources[d][uSourceCount[d]++] = m_Active[a]->GetContribution(j);
        }
    }
    for (uint32_t d = 0; d < uDestinations; ++d)
    {
        if (uSourceCount[d] != 0)
            MixInto(destinations[d], destinations[d], m_Sources[d].data(), uSourceCount[d], uFrames);
    }
    if (m_uStems != 0)
        WriteStems(uSides, uFrames, uBlockOffset);
}

void Controller::RouteChannels(float* const* ppDestinations, uint32_t uDestinations, uint32_t uSides)
{
    uint8_t target[2 + kAuxBuffers];
    for (uint32_t d = 0; d < uDestinations; ++d)
    {
        target[d] = static_cast<uint8_t>(d);
        for (uint32_t e = 0; e < d; ++e)
        {
            if (ppDestinations[e] == ppDestinations[d])
            {
                target[d] = static_cast<uint8_t>(e);
                break;
            }
        }
    }
    for (uint32_t a = 0; a < m_uActive; ++a)
    {
        const int32_t iBus = m_Active[a]->m_iOutputBus;
        for (uint32_t j = 0; j < uSides; ++j)
        {
            const uint32_t d = OnAuxPair(iBus) ? uSides + 2 * static_cast<uint32_t>(iBus) - 2 + j : j;
            m_Routes[a][j] = ppDestinations[d] != nullptr ? target[d] : kNoRoute;
        }
    }
}

void Controller::RunChains(uint32_t uSides, uint32_t uFrames, float* const* ppOutputs)
{
    // Outputs beyond the first two take the guard of the channels on Main (their render
    // buffers beyond two hold no voice); silent pieces that ran before are replayed.
    uint32_t uRun = 0;
    for (uint32_t a = 0; a < m_uActive; ++a)
    {
        EngineChannel& channel = *m_Active[a];
        if (m_uOutputs > 2 && !OnAuxPair(channel.m_iOutputBus))
            channel.PostProcessSilentBuffers(2, ppOutputs, uFrames);
        if (channel.IsSounding() || !channel.ReplaySilentPiece(uSides, uFrames))
            m_Run[uRun++] = &channel;
    }
    for (uint32_t r = 0; r < uRun; r += EngineChannel::kGroupSize)
        EngineChannel::RunChainGroup(&m_Run[r], std::min(EngineChannel::kGroupSize, uRun - r), uSides, uFrames);
}

void Controller::PrepareBlockRoutes(float* const* ppOutputs)
{
    const uint32_t uSides = m_uOutputs == 1 ? 1 : 2;
    uint32_t uDestinations = 0;
    for (uint32_t j = 0; j < uSides; ++j)
        m_BlockDestinations[uDestinations++] = ppOutputs[j];
    for (uint32_t j = 0; j < kAuxBuffers; ++j)
        m_BlockDestinations[uDestinations++] = m_AuxOutputs[j];
    m_uBlockDestinations = uDestinations;
    RouteChannels(m_BlockDestinations.data(), uDestinations, uSides);

    m_BlockSourceCount.fill(0);
    for (uint32_t a = 0; a < m_uActive; ++a)
    {
        for (uint32_t j = 0; j < uSides; ++j)
        {
            const uint8_t d = m_Routes[a][j];
            if (d != kNoRoute)
                m_BlockSources[d][m_BlockSourceCount[d]++] = static_cast<uint16_t>(2 * a + j);
        }
    }

    OrderSpanChannels();

    // A main output that no other output shares holds nothing but the guard until its
    // sources are added: its first write can start from the guard instead of zeros.
    for (uint32_t j = 0; j < 2; ++j)
    {
        m_bGuardOnFirstWrite[j] = j < uSides && ppOutputs[j] != nullptr;
        for (uint32_t i = 0; i < m_uOutputs && m_bGuardOnFirstWrite[j]; ++i)
        {
            if (i != j && ppOutputs[i] == ppOutputs[j])
                m_bGuardOnFirstWrite[j] = false;
        }
    }
}

void Controller::OrderSpanChannels()
{
    // Channels with the same routes together, each set in channel order, the sets in the
    // order of their first channel.
    const uint32_t uSides = m_uOutputs >= 2 ? 2 : 1;
    std::array<bool, kChannels + 1> placed{};
    uint32_t n = 0;
    for (uint32_t a = 0; a < m_uActive; ++a)
    {
        if (placed[a])
            continue;
        for (uint32_t b = a; b < m_uActive; ++b)
        {
            if (!placed[b] && m_Routes[b][0] == m_Routes[a][0] && (uSides < 2 || m_Routes[b][1] == m_Routes[a][1]))
            {
                placed[b] = true;
                m_SpanPosition[b] = static_cast<uint8_t>(n);
                m_SpanOrder[n++] = static_cast<uint8_t>(b);
            }
        }
    }
}

void Controller::ProcessSpan(uint32_t uFrames, float* const* ppOutputs, uint32_t uBlockOffset)
{
    const uint8_t uCounter = m_uDenormalCounter;
    BeginSpanOutputs(uFrames, ppOutputs, uBlockOffset);

    // A group at a time: the next active channels (in m_SpanOrder) up to kGroupSize whose
    // chains must run (a voice in the span, or a piece that cannot be replayed) run over the
    // whole span at once, the silent ones between them replay; then that stretch of channels
    // adds into its destinations. A destination takes its sources in channel order, stretch
    // after stretch, so each frame sums the same values in the same order as one mix would.
    const uint32_t uSides = m_uOutputs >= 2 ? 2 : 1;
    const uint32_t uPieces = (uFrames + kMaxFrames - 1) / kMaxFrames;
    constexpr uint32_t kGroupSize = EngineChannel::kGroupSize;
    EngineChannel* group[kGroupSize];
    float* buffers[kGroupSize][2];
    uint32_t sounding[kGroupSize];
    uint32_t nextSource[2 + kAuxBuffers] = {};
    for (uint32_t uFirst = 0; uFirst < m_uActive;)
    {
        uint32_t uLanes = 0;
        uint32_t uEnd = uFirst;
        for (; uEnd < m_uActive && uLanes < kGroupSize; ++uEnd)
        {
            const uint32_t a = m_SpanOrder[uEnd];
            EngineChannel& channel = *m_Active[a];
            const uint32_t c = m_ActiveIndex[a];
            SpanContributions& pieces = m_SpanContributions[a];
            if (m_SpanSounding[c] == 0 && channel.ReplaySilentSpan(uSides, uFrames, pieces.pPieces))
                continue;
            for (uint32_t s = 0; s < 2; ++s)
            {
                buffers[uLanes][s] = SpanBuffer(c, s);
                for (uint32_t p = 0; p < uPieces; ++p)
                    pieces.pPieces[p][s] = buffers[uLanes][s] + p * kMaxFrames;
            }
            sounding[uLanes] = m_SpanSounding[c];
            group[uLanes++] = &channel;
        }
        if (uLanes != 0)
            EngineChannel::RunChainSpan(group, uLanes, uSides, uFrames, buffers, sounding, buffers);
        MixSpanChannels(uFirst, uEnd, uFrames, uBlockOffset, uCounter, nextSource);
        uFirst = uEnd;
    }

    // A main output whose first write carries the guard but that takes no source.
    for (uint32_t d = 0; d < 2; ++d)
    {
        if (!m_bGuardOnFirstWrite[d] || m_BlockSourceCount[d] != 0)
            continue;
        for (uint32_t uOffset = 0; uOffset < uFrames; uOffset += kMaxFrames)
            std::copy_n(DenormalGuard::Offsets(d) + static_cast<uint8_t>(uCounter + uOffset),
                        std::min(kMaxFrames, uFrames - uOffset), m_BlockDestinations[d] + uBlockOffset + uOffset);
    }
}

void Controller::BeginSpanOutputs(uint32_t uFrames, float* const* ppOutputs, uint32_t uBlockOffset)
{
    float* pieceOutputs[kMaxOutputs];
    const uint32_t uOutputs = std::min(m_uOutputs, kMaxOutputs);
    for (uint32_t uOffset = 0; uOffset < uFrames; uOffset += kMaxFrames)
    {
        const uint32_t uPiece = std::min(kMaxFrames, uFrames - uOffset);
        // As BeginOutputs clears them, but for those whose first write carries the guard
        // (0 + guard is the guard).
        const uint8_t uCounter = m_uDenormalCounter;
        for (uint32_t i = 0; i < uOutputs; ++i)
        {
            const bool bCleared = ppOutputs[i] != nullptr && !(i < 2 && m_bGuardOnFirstWrite[i]);
            pieceOutputs[i] = bCleared ? ppOutputs[i] + uBlockOffset + uOffset : nullptr;
            if (bCleared)
                Vec::ZeroFloat(uPiece, pieceOutputs[i]);
        }
        for (uint32_t i = 0; i < uOutputs; ++i)
        {
            if (pieceOutputs[i] != nullptr)
                DenormalGuard::Apply(pieceOutputs[i], i, uCounter, uPiece);
        }
        m_uDenormalCounter = static_cast<uint8_t>(uCounter + uPiece);
        if (m_uOutputs <= 2)
            continue;
        for (uint32_t a = 0; a < m_uActive; ++a)
        {
            EngineChannel& channel = *m_Active[a];
            if (!OnAuxPair(channel.m_iOutputBus))
                channel.PostProcessSilentBuffers(2, pieceOutputs, uPiece, uOffset);
        }
    }

    ZeroStems(uFrames, uBlockOffset);
}

void Controller::MixSpanChannels(uint32_t uFirst, uint32_t uEnd, uint32_t uFrames, uint32_t uBlockOffset,
                                 uint8_t uCounter, uint32_t* pNextSource)
{
    // Per destination the next sources of its list (channel order) whose chains have run: a
    // source of a later stretch holds back the ones after it until that stretch, so that
    // every destination still adds its sources in channel order, whatever the order of the
    // stretches (the contributions stay in the span buffers until the span ends).
    const float* sources[2 * (kChannels + 1)];
    static_assert(kChannels + 1 <= 256, "span positions are bytes");
    for (uint32_t d = 0; d < m_uBlockDestinations; ++d)
    {
        const uint32_t uBegin = pNextSource[d];
        uint32_t uStop = uBegin;
        while (uStop < m_BlockSourceCount[d] && m_SpanPosition[m_BlockSources[d][uStop] / 2] < uEnd)
            ++uStop;
        pNextSource[d] = uStop;
        if (uStop == uBegin)
            continue;
        for (uint32_t uOffset = 0, p = 0; uOffset < uFrames; uOffset += kMaxFrames, ++p)
        {
            for (uint32_t i = uBegin; i < uStop; ++i)
            {
                const uint32_t uSource = m_BlockSources[d][i];
                sources[i - uBegin] = m_SpanContributions[uSource / 2].pPieces[p][uSource % 2];
            }
            float* pDestination = m_BlockDestinations[d] + uBlockOffset + uOffset;
            const bool bGuard = uBegin == 0 && d < 2 && m_bGuardOnFirstWrite[d];
            const float* pInitial =
                bGuard ? DenormalGuard::Offsets(d) + static_cast<uint8_t>(uCounter + uOffset) : pDestination;
            MixInto(pDestination, pInitial, sources, uStop - uBegin, std::min(kMaxFrames, uFrames - uOffset));
        }
    }

    const uint32_t uSides = m_uOutputs >= 2 ? 2 : 1;
    for (uint32_t uPosition = uFirst; uPosition < uEnd; ++uPosition)
    {
        const uint32_t a = m_SpanOrder[uPosition];
        const uint32_t c = m_ActiveIndex[a]; // the preview channel has no stem
        if (c >= m_uStems || m_ppStems[c] == nullptr)
            continue;
        for (uint32_t j = 0; j < uSides; ++j)
        {
            float* pStem = m_ppStems[c][j];
            if (pStem == nullptr || m_Routes[a][j] == kNoRoute)
                continue;
            for (uint32_t uOffset = 0, p = 0; uOffset < uFrames; uOffset += kMaxFrames, ++p)
                std::copy_n(m_SpanContributions[a].pPieces[p][j], std::min(kMaxFrames, uFrames - uOffset),
                            pStem + uBlockOffset + uOffset);
        }
    }
}

void Controller::ZeroStems(uint32_t uFrames, uint32_t uBlockOffset)
{
    for (uint32_t c = 0; c < m_uStems; ++c)
    {
        float* const* pStem = m_ppStems[c];
        for (uint32_t j = 0; j < 2 && pStem != nullptr; ++j)
        {
            if (pStem[j] != nullptr)
                std::fill_n(pStem[j] + uBlockOffset, uFrames, 0.0f);
        }
    }
}

void Controller::WriteStems(uint32_t uSides, uint32_t uFrames, uint32_t uBlockOffset)
{
    ZeroStems(uFrames, uBlockOffset);
    for (uint32_t a = 0; a < m_uActive; ++a)
    {
        const uint32_t c = m_ActiveIndex[a]; // the preview channel has no stem
        if (c >= m_uStems || m_ppStems[c] == nullptr)
            continue;
        for (uint32_t j = 0; j < uSides; ++j)
        {
            float* pStem = m_ppStems[c][j];
            if (pStem != nullptr && m_Routes[a][j] != kNoRoute)
                std::copy_n(m_Active[a]->GetContribution(j), uFrames, pStem + uBlockOffset);
        }
    }
}
} // namespace DSP::Drum
