#include "dsp/KvResamplerImpl.h"

#include "dsp/ResamplerFilterDesign.h"
#include "dsp/Vec.h"
#include "dsp/VecConvert.h"

#include <algorithm>
#include <cmath>

namespace KvResampler
{
namespace
{
// x + 0.5 truncated toward zero in single precision, saturated to uint32.
uint32_t RoundHalfUp(float x)
{
    const float y = x + 0.5f;
    if (!(y > 0.0f))
        return 0;
    if (y >= 4294967296.0f)
        return UINT32_MAX;
    return uint32_t(y);
}

// Nearest integer, ties to even.
float RoundEven(float x)
{
    return std::nearbyint(x);
}

uint32_t Gcd(uint32_t a, uint32_t b)
{
    while (b != 0)
    {
        const uint32_t t = a % b;
        a = b;
        b = t;
    }
    return a;
}

uint32_t CeilDiv(uint64_t a, uint64_t b)
{
    return uint32_t((a + b - 1) / b);
}
} // namespace

ResamplerEngine::~ResamplerEngine() = default;

KvResamplerImpl::KvResamplerImpl(void* /*pOpaque*/, uint32_t uInputRate, uint32_t uOutputRate, uint32_t uChannels,
                                 bool bFixedInput, uint32_t uBlockSize, const ResamplerParams& params)
    : m_uInputRate(uInputRate)
    , m_uOutputRate(uOutputRate)
    , m_uChannels(uChannels)
    , m_bFixedInput(bFixedInput)
    , m_uBlockSize(std::max<uint32_t>(uBlockSize, 1))
{
    Setup(params);
}

KvResamplerImpl::~KvResamplerImpl() = default;

void KvResamplerImpl::Reinit(uint32_t uInputRate, uint32_t uOutputRate, uint32_t uChannels, bool bFixedInput,
                             uint32_t uBlockSize)
{
    m_uInputRate = uInputRate;
    m_uOutputRate = uOutputRate;
    m_uChannels = uChannels;
    m_bFixedInput = bFixedInput;
    m_uBlockSize = std::max<uint32_t>(uBlockSize, 1);
    Setup(m_params);
}

void KvResamplerImpl::Setup(const ResamplerParams& params)
{
    m_params = params;
    if (m_uInputRate == 0 || m_uOutputRate == 0)
    {
        // Not a conversion: handled as equal rates.
        m_uL = m_uM = 1;
    }
    else
    {
        const uint32_t g = Gcd(m_uInputRate, m_uOutputRate);
        m_uL = m_uOutputRate / g;
        m_uM = m_uInputRate / g;
    }
    const bool bPassThrough = m_uL == 1 && m_uM == 1;
    if (bPassThrough)
    {
        m_uTaps = 4;
    }
    else
    {
        const float fRatio = std::max(1.0f, float(m_uM) / float(m_uL));
        m_uTaps = 4 * RoundHalfUp(float(m_params.uFilterLength) * fRatio) + 4;
    }
    m_bFFTPath = !bPassThrough && m_bFixedInput && m_params.uFilterLength >= 16;
    if (m_bFFTPath)
        SetupFFTPath();
    else
        SetupPolyphase();
    m_outPointers.assign(m_uChannels, nullptr);
    m_historyPointers.assign(m_uChannels, nullptr);
    m_roomPointers.assign(m_uChannels, nullptr);
    m_pDotProducts = DotProductsBest();
    m_pLaneDotProducts = LaneDotProductsBest();
    m_pSpectrumProducts = SpectrumProductsBest();
    Reset();
}

void KvResamplerImpl::SetupPolyphase()
{
    m_pInner.reset();
    m_prototype.clear();
    m_prototype.shrink_to_fit();
    ReleaseUpsampler();
    m_foldLanes.Clear();
    const uint32_t L = m_uL, M = m_uM;
    const bool bPassThrough = L == 1 && M == 1;
    uint32_t T = m_uTaps;

    uint32_t P = L;
    uint32_t r = 1;
    const float fPhase = m_params.fPhase;
    if (fPhase > 0.0f && fPhase < 1.0f)
    {
        const float fLength = float(uint64_t(L) * T) * (float(std::sqrt(fPhase)) * 2.0f + 2.0f);
        r = std::max<uint32_t>(1, uint32_t(uint64_t(RoundEven(fLength)) / (uint64_t(P) * T)));
    }
    if (float(uint64_t(P) * T) * float(r) > float(m_params.uTableLimit))
    {
        const float fTr = float(T) * float(r);
        P = std::max<uint32_t>(1, RoundHalfUp((float(m_params.uTableLimit) + fTr - 1.0f) / fTr));
    }
    const float fDown = RoundEven(float(P) * float(M) / float(L));

    std::vector<double> proto(size_t(P) * T, 0.0);
    if (bPassThrough)
        proto[T - 1] = 1.0;
    else
        DesignFilter(proto, m_params, P, fDown, 4 * P);
    T = uint32_t(proto.size() / P);
    m_uTaps = T;
    m_uPhases = P;

    double dWeighted = 0.0, dSum = 0.0;
    for (size_t i = 0; i < proto.size(); ++i)
    {
        dWeighted += double(i) * proto[i];
        dSum += proto[i];
    }
    m_fCentroid = float(dWeighted / dSum);

    m_nextPhase.resize(L);
    m_advance.resize(L);
    for (uint32_t i = 0; i < L; ++i)
    {
        m_nextPhase[i] = uint32_t((uint64_t(i) + M) % L);
        m_advance[i] = uint32_t((uint64_t(i) + M) / L);
    }

    // With every phase stored, the rows follow the order in which the outputs take the
    // phases (0, M, 2M, … mod L), so consecutive outputs read consecutive memory and the
    // table streams through the cache instead of jumping M rows per output.
    m_phaseRow.assign(P, 0);
    if (P == L)
    {
        uint32_t pc = 0;
        for (uint32_t s = 0; s < L; ++s, pc = m_nextPhase[pc])
            m_phaseRow[pc] = s;
    }
    else
    {
        for (uint32_t j = 0; j < P; ++j)
            m_phaseRow[j] = j;
    }
    m_phaseTable.assign(size_t(P) * T, 0.0);
    for (uint32_t j = 0; j < P; ++j)
        for (uint32_t k = 0; k < T; ++k)
            m_phaseTable[size_t(m_phaseRow[j]) * T + k] = proto[(P - 1 - j) + size_t(k) * P];

    const uint32_t G = m_uBlockSize;
    const int32_t nChannels = int32_t(m_uChannels);
    const uint32_t uMax = GetMaxVariableFrames();
    const uint32_t uInputLength = m_bFixedInput ? G : CeilDiv(uint64_t(G) * M, L);
    // One slot more than the longest call: with a fixed output it stays silent for the
    // sample after the call's input (see the class comment).
    m_history.Allocate(nChannels, int32_t(m_uInputRate), int32_t(uInputLength + 1), int32_t(T - 1), true);
    m_outputConversion.Allocate(nChannels, 0, int32_t(m_bFixedInput ? uMax : G), 0, true);
    const uint32_t uOutputs = m_bFixedInput ? uMax + 1 : G;
    m_scheduleRead.assign(uOutputs, 0);
    m_schedulePhase.assign(uOutputs, 0);

    m_bPhaseTableReduced = P != L;
    m_fPhaseScale = m_bPhaseTableReduced ? float(P) / float(L) : 1.0f;
    BuildFramesPerCallTable();
    BuildLaneTable();
}

void KvResamplerImpl::BuildLaneTable()
{
    m_lanes.Clear();
    m_cycleAdvance.clear();
    m_cyclePhase.clear();
    if (m_bPhaseTableReduced)
        return;
    // Table row s serves the cycle's s-th output, whose phase advances the read position.
    m_cycleAdvance.resize(m_uL);
    m_cyclePhase.resize(m_uL);
    for (uint32_t s = 0, pc = 0; s < m_uL; ++s, pc = m_nextPhase[pc])
    {
        m_cycleAdvance[s] = m_advance[pc];
        m_cyclePhase[s] = pc;
    }
    m_lanes.Build(m_phaseTable.data(), m_uL, m_uTaps, m_cycleAdvance.data());
}

void KvResamplerImpl::BuildFramesPerCallTable()
{
    const uint32_t L = m_uL, M = m_uM, G = m_uBlockSize;
    if (m_bFixedInput)
    {
        // Step the phase counter and read position as processing does: jump the outputs
        // every call has, then single outputs while the next one's T samples are held.
        m_framesPerCall.resize(M);
        const uint64_t uJump = uint64_t(G) * L / M;
        uint64_t uPhase = 0, uRead = 0;
        for (uint32_t k = 0; k < M; ++k)
        {
            const uint64_t uTotal = uPhase + uJump * M;
            uRead += uTotal / L;
            uPhase = uTotal % L;
            uint64_t uCount = uJump;
            while (uRead < G)
            {
                uRead += m_advance[uPhase];
                uPhase = m_nextPhase[uPhase];
                ++uCount;
            }
            m_framesPerCall[k] = uint32_t(uCount);
            uRead -= G;
        }
    }
    else
    {
        m_framesPerCall.resize(L);
        uint64_t p = 0;
        const uint64_t uConsumed = uint64_t(G) * M;
        for (uint32_t k = 0; k < L; ++k)
        {
            m_framesPerCall[k] = uint32_t((uConsumed + p) / L);
            p = (uConsumed + p) % L;
        }
    }
}

void KvResamplerImpl::SetupFFTPath()
{
    const uint32_t T = m_uTaps;
    const uint32_t G = m_uBlockSize;
    const float fDown = (float(m_uInputRate) + float(m_uInputRate)) / float(m_uOutputRate);

    m_prototype.assign(size_t(2) * T, 0.0);
    DesignFilter(m_prototype, m_params, 2, fDown, 4);
    std::reverse(m_prototype.begin(), m_prototype.end());
    m_uUpsamplerTaps = uint32_t((m_prototype.size() + 1) / 2);

    ResamplerParams inner = GetDefaultParams();
    inner.uFilterLength = 8;
    inner.fStopBandAttenuation = 200.0f;
    inner.fBandwidth = fDown >= 1.0f ? std::min(2.0f, fDown) : 1.0f;
    m_pInner =
        std::make_unique<KvResamplerImpl>(nullptr, 2 * m_uInputRate, m_uOutputRate, m_uChannels, true, 2 * G, inner);

    m_outputConversion.Allocate(int32_t(m_uChannels), 0, int32_t(m_pInner->GetMaxVariableFrames()), 0, true);
    // The outer tables belong to the polyphase path.
    m_phaseTable.clear();
    m_phaseRow.clear();
    m_nextPhase.clear();
    m_advance.clear();
    m_framesPerCall.clear();
    m_scheduleRead.clear();
    m_schedulePhase.clear();
    m_lanes.Clear();
    m_cycleAdvance.clear();
    m_cyclePhase.clear();
    m_history.Allocate(0, 0, 1, 0, true);
    m_uPhases = 2;
    m_bPhaseTableReduced = false;
    m_fPhaseScale = 1.0f;
    m_fCentroid = 0.0f;
    BuildFoldedTable();
    if (m_foldLanes.IsEmpty())
        SetupUpsampler();
    else
        ReleaseUpsampler();
}

void KvResamplerImpl::ReleaseUpsampler()
{
    m_pUpsamplerFFT.reset();
    m_pPairFFT.reset();
    m_upsamplerHistory.clear();
    m_upsamplerLanes.Clear();
    for (std::vector<double>* pBuffer :
         {&m_evenSpectrum, &m_oddSpectrum, &m_inputSpectrum, &m_workSpectrum, &m_evenTime, &m_oddTime, &m_evenWhole,
          &m_oddWhole, &m_pairSpectrum, &m_pairEvenSpectrum, &m_pairOddSpectrum, &m_pairEven, &m_pairOdd,
          &m_directWindow})
    {
        pBuffer->clear();
        pBuffer->shrink_to_fit();
    }
}

void KvResamplerImpl::BuildFoldedTable()
{
    m_foldLanes.Clear();
    const KvResamplerImpl& inner = *m_pInner;
    if (inner.m_lanes.IsEmpty())
        return; // the inner table is reduced: the stages stay apart
    // Both stages are linear, so each output is one dot product with the input: inner output j
    // with window start U (in upsampled frames, from the first new one) takes upsampled frame
    // U + t with tap a[t], and upsampled frame V is the sum over k of prototype tap
    // 2 k + (V mod 2) times input V / 2 - k (rounded down). Its window starts n - 1 input frames
    // before U / 2 and is n + Ti / 2 long. The outputs' window starts and parities repeat
    // after the inner cycle, or after two of them when it advances by an odd count.
    const uint32_t Li = inner.m_uL, Ti = inner.m_uTaps, n = m_uUpsamplerTaps;
    const uint32_t Lc = inner.m_uM % 2 != 0 ? 2 * Li : Li;
    const uint32_t Tc = n + Ti / 2;
    std::vector<double> rows(size_t(Lc) * Tc, 0.0);
    std::vector<uint32_t> advance(Lc);
    // The even and the odd taps reversed, oldest input first: upsampled frame V is their dot
    // product with the n inputs from V / 2 - (n - 1).
    std::vector<double> reversed[2];
    for (uint32_t p = 0; p < 2; ++p)
    {
        reversed[p].resize(n);
        for (uint32_t j = 0; j < n; ++j)
            reversed[p][j] = m_prototype[2 * size_t(n - 1 - j) + p];
    }
    // The inner converter's first window starts Ti - 1 frames of silence before the first new one.
    int64_t U = -int64_t(Ti - 1);
    for (uint32_t s = 0; s < Lc; ++s)
    {
        const double* a = inner.m_phaseTable.data() + size_t(s % Li) * Ti;
        double* pRow = rows.data() + size_t(s) * Tc;
        for (uint32_t t = 0; t < Ti; ++t)
        {
            const int64_t V = U + t;
            const double* __restrict pTaps = reversed[V & 1].data();
            double* __restrict pAt = pRow + ((V >> 1) - (U >> 1));
            for (uint32_t j = 0; j < n; ++j)
                pAt[j] += a[t] * pTaps[j];
        }
        const int64_t next = U + inner.m_cycleAdvance[s % Li];
        advance[s] = uint32_t((next >> 1) - (U >> 1));
        U = next;
    }
    m_foldLanes.Build(rows.data(), Lc, Tc, advance.data());
    // The first window starts Tc - 1 frames before the first input frame. A window whose
    // last tap is zero (an even inner window start) may reach one frame past the call's
    // input: room for it, kept silent.
    m_history.Allocate(int32_t(m_uChannels), int32_t(m_uInputRate), int32_t(m_uBlockSize + 1), int32_t(Tc - 1), true);
}

void KvResamplerImpl::FoldedOutputs(double* const* ppOut)
{
    // As many outputs as the inner converter gives for the call's 2 G upsampled frames.
    KvResamplerImpl& inner = *m_pInner;
    const uint32_t nOutputs = inner.GetVariableFrames(0);
    inner.m_uBlockCounter = (inner.m_uBlockCounter + 1) % inner.m_uM;
    const int32_t nAfter = m_history.GetWritePosition();
    for (uint32_t c = 0; c < m_uChannels; ++c)
    {
        m_history.GetChannel(int32_t(c))[nAfter] = 0.0;
        m_historyPointers[c] = m_history.GetChannel(int32_t(c));
    }
    const uint32_t s = m_uFoldCycle;
    m_pLaneDotProducts(m_foldLanes.Job(m_historyPointers.data(), m_uChannels, m_uReadPosition, s, nOutputs, ppOut));
    m_uReadPosition += uint32_t(m_foldLanes.Span(s, nOutputs));
    m_uFoldCycle = m_foldLanes.CycleAfter(s, nOutputs);
    m_history.Discard(int32_t(m_uBlockSize));
    m_uReadPosition -= m_uBlockSize;
}

void KvResamplerImpl::Reset()
{
    m_history.Reset();
    m_uPhaseCounter = 0;
    m_uReadPosition = 0;
    m_uBlockCounter = 0;
    m_uFoldCycle = 0;
    if (m_bFFTPath)
    {
        for (std::vector<double>& history : m_upsamplerHistory)
            std::fill(history.begin(), history.end(), 0.0);
        m_pInner->Reset();
    }
}

uint32_t KvResamplerImpl::GetLatency() const
{
    if (m_bFFTPath)
    {
        const float fOwn = float(m_prototype.size() / 2) * float(m_uOutputRate) / float(2 * uint64_t(m_uInputRate));
        return m_pInner->GetLatency() + RoundHalfUp(fOwn);
    }
    const float fLength = float(uint64_t(m_uPhases) * m_uTaps - 1);
    const float x = std::clamp(1.0f - m_fCentroid / fLength, 0.0f, 1.0f);
    return RoundHalfUp(x * float(m_uTaps) * float(m_uL) / float(m_uM));
}

uint32_t KvResamplerImpl::GetMaxVariableFrames() const
{
    if (m_bFFTPath)
        return m_pInner->GetMaxVariableFrames();
    const uint64_t G = m_uBlockSize;
    return uint32_t(m_bFixedInput ? G * m_uL / m_uM + 1 : G * m_uM / m_uL + 1);
}

uint32_t KvResamplerImpl::GetVariableFrames(uint32_t uAhead) const
{
    if (m_bFFTPath)
        return m_pInner->GetVariableFrames(uAhead);
    if (m_framesPerCall.empty())
        return 0;
    return m_framesPerCall[size_t((uint64_t(m_uBlockCounter) + uAhead) % m_framesPerCall.size())];
}

void KvResamplerImpl::ProcessFloat(const float* const* ppIn, float* const* ppOut)
{
    const uint32_t n = GetVariableFrames(0);
    const uint32_t uIn = m_bFixedInput ? m_uBlockSize : n;
    const uint32_t uOut = m_bFixedInput ? n : m_uBlockSize;
    for (uint32_t c = 0; c < m_uChannels; ++c)
        m_outPointers[c] = m_outputConversion.GetChannel(int32_t(c));
    if (m_bFFTPath && m_foldLanes.IsEmpty())
    {
        // The upsampler converts the input as it takes it in.
        Upsample(ppIn, m_pInner->HistoryRoom());
        m_pInner->ProcessHistoryRoom(m_outPointers.data());
    }
    else
    {
        // Straight into the history.
        double* const* ppRoom = HistoryRoom();
        for (uint32_t c = 0; c < m_uChannels; ++c)
            DSP::Vec::ConvertFloatToDouble(uIn, ppIn[c], ppRoom[c]);
        ProcessHistoryRoom(m_outPointers.data());
    }
    for (uint32_t c = 0; c < m_uChannels; ++c)
        DSP::Vec::ConvertDoubleToFloat(uOut, m_outputConversion.GetChannel(int32_t(c)), ppOut[c]);
}

void KvResamplerImpl::ProcessDouble(const double* const* ppIn, double* const* ppOut)
{
    if (!m_bFFTPath || !m_foldLanes.IsEmpty())
    {
        ProcessPolyphase(ppIn, ppOut);
        return;
    }
    Upsample(ppIn, m_pInner->HistoryRoom());
    m_pInner->ProcessHistoryRoom(ppOut);
}

void KvResamplerImpl::SetupUpsampler()
{
    // Upsampling by 2 without gain (zero stuffing); the prototype's gain of 2 restores the
    // level. Output 2m takes the even taps over x[m - k], output 2m + 1 the odd taps.
    const uint32_t n = uint32_t((m_prototype.size() + 1) / 2);
    m_uUpsamplerTaps = n;
    uint32_t N = 8;
    while (N < 2 * n - 1)
        N *= 2;
    m_uUpsamplerBlock = N - n + 1;
    m_pUpsamplerFFT = std::make_unique<DSP::FFTImpl<double>>(N);
    m_evenTime.assign(N, 0.0);
    m_oddTime.assign(N, 0.0);
    for (size_t i = 0; i < m_prototype.size(); ++i)
        (i % 2 == 0 ? m_evenTime : m_oddTime)[i / 2] = m_prototype[i];
    m_evenSpectrum.assign(N + 2, 0.0);
    m_oddSpectrum.assign(N + 2, 0.0);
    IPP::FFTForwardDouble(m_evenTime.data(), m_evenSpectrum.data(), m_pUpsamplerFFT->m_pState);
    IPP::FFTForwardDouble(m_oddTime.data(), m_oddSpectrum.data(), m_pUpsamplerFFT->m_pState);
    m_inputSpectrum.assign(N + 2, 0.0);
    m_workSpectrum.assign(N + 2, 0.0);
    m_upsamplerHistory.assign(m_uChannels, std::vector<double>(N, 0.0));
    // A pair of channels keeps its history in the first one's, as complex values.
    for (uint32_t c = 0; c + 2 <= m_uChannels; c += 2)
        m_upsamplerHistory[c].assign(2 * size_t(N), 0.0);

    // The whole spectra of the real filters: bin N - k is the conjugate of bin k.
    m_evenWhole.assign(2 * size_t(N), 0.0);
    m_oddWhole.assign(2 * size_t(N), 0.0);
    for (uint32_t k = 0; k < N; ++k)
    {
        const uint32_t h = k <= N / 2 ? k : N - k;
        const double fSign = k <= N / 2 ? 1.0 : -1.0;
        m_evenWhole[2 * k] = m_evenSpectrum[2 * h];
        m_evenWhole[2 * k + 1] = fSign * m_evenSpectrum[2 * h + 1];
        m_oddWhole[2 * k] = m_oddSpectrum[2 * h];
        m_oddWhole[2 * k + 1] = fSign * m_oddSpectrum[2 * h + 1];
    }
    // The same filter for blocks with few new frames (IsDirectBlock), as dot products with
    // the lane kernel: outputs 2 i and 2 i + 1 read the window of inputs i … i + n - 1,
    // oldest first, with the even and the odd taps reversed. The cycle of two outputs is
    // repeated to fill a group.
    std::vector<double> directRows(size_t(kGroupLanes) * n);
    std::vector<uint32_t> directAdvance(kGroupLanes);
    for (uint32_t s = 0; s < kGroupLanes; ++s)
    {
        for (uint32_t k = 0; k < n; ++k)
            directRows[size_t(s) * n + k] = m_prototype[2 * size_t(n - 1 - k) + s % 2];
        directAdvance[s] = s % 2;
    }
    m_upsamplerLanes.Build(directRows.data(), kGroupLanes, n, directAdvance.data());
    m_directWindow.assign(2 * size_t(N), 0.0);
    IPP::FFTState_Complex_Double_Interleaved* pPair = nullptr;
    IPP::FFTInitAllocComplexDouble(&pPair, DSP::FFTImpl<double>::OrderFor(N));
    m_pPairFFT.reset(pPair);
    for (std::vector<double>* pBuffer :
         {&m_pairSpectrum, &m_pairEvenSpectrum, &m_pairOddSpectrum, &m_pairEven, &m_pairOdd})
        pBuffer->assign(2 * size_t(N), 0.0);
}

void KvResamplerImpl::ComplexFFTFree::operator()(IPP::FFTState_Complex_Double_Interleaved* pState) const
{
    IPP::FFTFreeComplexDouble(pState);
}

template <typename Sample>
void KvResamplerImpl::UpsamplePair(uint32_t c0, const Sample* const* ppIn, double* const* ppOut)
{
    // Filtering is linear and the filters are real, so the filtered complex signal holds the
    // two channels' filtered signals as its real and imaginary parts: one forward and two
    // inverse complex transforms serve both channels.
    const uint32_t G = m_uBlockSize;
    const uint32_t N = uint32_t(m_evenTime.size());
    const uint32_t B = m_uUpsamplerBlock;
    const uint32_t nKept = m_uUpsamplerTaps - 1;
    IPP::FFTState_Complex_Double_Interleaved* pState = m_pPairFFT.get();
    // The pair's last inputs as complex values (c0 real, c0 + 1 imaginary), then room.
    double* pHistory = m_upsamplerHistory[c0].data();
    for (uint32_t b = 0; b < G; b += B)
    {
        const uint32_t m = std::min(B, G - b);
        const Sample* __restrict pIn0 = ppIn[c0] + b;
        const Sample* __restrict pIn1 = ppIn[c0 + 1] + b;
        double* __restrict pNew = pHistory + 2 * size_t(nKept);
        for (size_t i = 0; i < m; ++i)
        {
            pNew[2 * i] = double(pIn0[i]);
            pNew[2 * i + 1] = double(pIn1[i]);
        }
        if (IsDirectBlock(m))
        {
            double* __restrict p0 = m_directWindow.data();
            double* __restrict p1 = p0 + (nKept + B);
            for (size_t i = 0; i < nKept + m; ++i)
            {
                p0[i] = pHistory[2 * i];
                p1[i] = pHistory[2 * i + 1];
            }
            const double* ppWindow[2] = {p0, p1};
            double* ppDst[2] = {ppOut[c0] + 2 * b, ppOut[c0 + 1] + 2 * b};
            UpsampleDirect(2, ppWindow, m, ppDst);
            DSP::Vec::MoveDouble(2 * nKept, pHistory + 2 * size_t(m), pHistory);
            continue;
        }
        DSP::Vec::ZeroDouble(2 * (B - m), pNew + 2 * size_t(m));
        IPP::FFTForwardComplexDouble(pHistory, m_pairSpectrum.data(), pState);
        m_pSpectrumProducts(N, m_evenWhole.data(), m_oddWhole.data(), m_pairSpectrum.data(), m_pairEvenSpectrum.data(),
                            m_pairOddSpectrum.data());
        IPP::FFTInverseComplexDouble(m_pairEvenSpectrum.data(), m_pairEven.data(), pState);
        IPP::FFTInverseComplexDouble(m_pairOddSpectrum.data(), m_pairOdd.data(), pState);
        // Only the last B samples of each circular convolution are free of wrap-around.
        const double* __restrict pEven = m_pairEven.data() + 2 * size_t(N - B);
        const double* __restrict pOdd = m_pairOdd.data() + 2 * size_t(N - B);
        double* __restrict pOut0 = ppOut[c0] + 2 * b;
        double* __restrict pOut1 = ppOut[c0 + 1] + 2 * b;
        for (size_t i = 0; i < m; ++i)
        {
            pOut0[2 * i] = pEven[2 * i];
            pOut0[2 * i + 1] = pOdd[2 * i];
            pOut1[2 * i] = pEven[2 * i + 1];
            pOut1[2 * i + 1] = pOdd[2 * i + 1];
        }
        DSP::Vec::MoveDouble(2 * nKept, pHistory + 2 * size_t(m), pHistory);
    }
}

bool KvResamplerImpl::IsDirectBlock(uint32_t m) const
{
    // A transform costs the same however few of the block's frames are new; the dot
    // products cost in proportion to them. Below about half a block they are cheaper.
    return 2 * m <= m_uUpsamplerBlock;
}

void KvResamplerImpl::UpsampleDirect(uint32_t nChannels, const double* const* ppWindow, uint32_t m,
                                     double* const* ppOut)
{
    m_pLaneDotProducts(m_upsamplerLanes.Job(ppWindow, nChannels, 0, 0, 2 * m, ppOut));
}

template <typename Sample>
void KvResamplerImpl::Upsample(const Sample* const* ppIn, double* const* ppOut)
{
    const uint32_t G = m_uBlockSize;
    const uint32_t N = uint32_t(m_evenTime.size());
    const uint32_t B = m_uUpsamplerBlock;
    const uint32_t nKept = m_uUpsamplerTaps - 1;
    IPP::FFTState_Double* pState = m_pUpsamplerFFT->m_pState;
    uint32_t c = 0;
    for (; c + 2 <= m_uChannels; c += 2)
        UpsamplePair(c, ppIn, ppOut);
    for (; c < m_uChannels; ++c)
    {
        double* pHistory = m_upsamplerHistory[c].data();
        for (uint32_t b = 0; b < G; b += B)
        {
            const uint32_t m = std::min(B, G - b);
            for (size_t i = 0; i < m; ++i)
                pHistory[nKept + i] = double(ppIn[c][b + i]);
            if (IsDirectBlock(m))
            {
                const double* ppWindow[1] = {pHistory};
                double* ppDst[1] = {ppOut[c] + 2 * b};
                UpsampleDirect(1, ppWindow, m, ppDst);
                DSP::Vec::MoveDouble(nKept, pHistory + m, pHistory);
                continue;
            }
            DSP::Vec::ZeroDouble(B - m, pHistory + nKept + m);
            IPP::FFTForwardDouble(pHistory, m_inputSpectrum.data(), pState);
            m_pSpectrumProducts(N / 2 + 1, m_evenSpectrum.data(), m_oddSpectrum.data(), m_inputSpectrum.data(),
                                m_workSpectrum.data(), m_inputSpectrum.data());
            IPP::FFTInverseDouble(m_workSpectrum.data(), m_evenTime.data(), pState);
            IPP::FFTInverseDouble(m_inputSpectrum.data(), m_oddTime.data(), pState);
            // Only the last B samples of each circular convolution are free of wrap-around.
            const double* __restrict pEven = m_evenTime.data() + (N - B);
            const double* __restrict pOdd = m_oddTime.data() + (N - B);
            double* __restrict pOut = ppOut[c] + 2 * b;
            for (size_t i = 0; i < m; ++i)
            {
                pOut[2 * i] = pEven[i];
                pOut[2 * i + 1] = pOdd[i];
            }
            DSP::Vec::MoveDouble(nKept, pHistory + m, pHistory);
        }
    }
}

uint32_t KvResamplerImpl::Schedule(uint32_t nSteps, bool bWhileHeld)
{
    const uint32_t T = m_uTaps;
    const uint64_t uHeld = uint64_t(m_history.GetWritePosition());
    uint32_t r = m_uReadPosition, pc = m_uPhaseCounter;
    uint32_t n = 0;
    for (; n < nSteps; ++n)
    {
        if (bWhileHeld && uHeld < uint64_t(r) + T)
            break;
        uint32_t w = pc;
        if (m_bPhaseTableReduced)
            w = std::min(uint32_t(RoundEven(float(pc) * m_fPhaseScale)), m_uPhases - 1);
        m_scheduleRead[n] = r;
        m_schedulePhase[n] = m_phaseRow[w];
        r += m_advance[pc];
        pc = m_nextPhase[pc];
    }
    m_uReadPosition = r;
    m_uPhaseCounter = pc;
    return n;
}

void KvResamplerImpl::LaneOutputs(uint32_t nOutputs, double* const* ppOut)
{
    for (uint32_t c = 0; c < m_uChannels; ++c)
        m_historyPointers[c] = m_history.GetChannel(int32_t(c));
    const uint32_t s = m_phaseRow[m_uPhaseCounter];
    m_pLaneDotProducts(m_lanes.Job(m_historyPointers.data(), m_uChannels, m_uReadPosition, s, nOutputs, ppOut));
    m_uReadPosition += uint32_t(m_lanes.Span(s, nOutputs));
    m_uPhaseCounter = m_cyclePhase[m_lanes.CycleAfter(s, nOutputs)];
}

void KvResamplerImpl::DotProducts(uint32_t nOutputs, double* const* ppOut)
{
    for (uint32_t c = 0; c < m_uChannels; ++c)
        m_historyPointers[c] = m_history.GetChannel(int32_t(c));
    const DotProductJob job{m_historyPointers.data(),
                            m_uChannels,
                            m_phaseTable.data(),
                            m_uTaps,
                            m_scheduleRead.data(),
                            m_schedulePhase.data(),
                            nOutputs,
                            ppOut};
    m_pDotProducts(job);
}

void KvResamplerImpl::ProcessPolyphase(const double* const* ppIn, double* const* ppOut)
{
    m_history.Append(ppIn, int32_t(GetInputFrames()));
    ConvertHeld(ppOut);
}

uint32_t KvResamplerImpl::GetInputFrames() const
{
    return m_bFixedInput ? m_uBlockSize : m_framesPerCall[m_uBlockCounter];
}

void KvResamplerImpl::ConvertHeld(double* const* ppOut)
{
    if (m_bFFTPath)
    {
        FoldedOutputs(ppOut);
        return;
    }
    const uint32_t G = m_uBlockSize;
    if (m_bFixedInput)
    {
        // The outputs whose windows end within the held frames: as many as the call's count.
        if (!m_lanes.IsEmpty())
            LaneOutputs(m_framesPerCall[m_uBlockCounter], ppOut);
        else
            DotProducts(Schedule(uint32_t(m_scheduleRead.size()), true), ppOut);
        m_history.Discard(int32_t(G));
        m_uReadPosition -= G;
        m_uBlockCounter = (m_uBlockCounter + 1) % m_uM;
        return;
    }
    const uint32_t n = m_framesPerCall[m_uBlockCounter];
    // The sample after this call's input is not known yet: it reads as silence.
    const int32_t nAfter = m_history.GetWritePosition();
    for (uint32_t c = 0; c < m_uChannels; ++c)
        m_history.GetChannel(int32_t(c))[nAfter] = 0.0;
    if (!m_lanes.IsEmpty())
    {
        LaneOutputs(G, ppOut);
    }
    else
    {
        Schedule(G, false);
        DotProducts(G, ppOut);
    }
    m_history.Discard(int32_t(n));
    m_uReadPosition -= n;
    m_uBlockCounter = (m_uBlockCounter + 1) % m_uL;
}

double* const* KvResamplerImpl::HistoryRoom()
{
    const int32_t nAt = m_history.GetWritePosition();
    for (uint32_t c = 0; c < m_uChannels; ++c)
        m_roomPointers[c] = m_history.GetChannel(int32_t(c)) + nAt;
    return m_roomPointers.data();
}

void KvResamplerImpl::ProcessHistoryRoom(double* const* ppOut)
{
    m_history.SetWritePosition(m_history.GetWritePosition() + int32_t(GetInputFrames()));
    ConvertHeld(ppOut);
}

bool KvResamplerImpl::GetFilter(double* pDst, uint32_t uCapacity) const
{
    if (m_bFFTPath)
    {
        if (uCapacity < m_prototype.size())
            return false;
        std::copy(m_prototype.begin(), m_prototype.end(), pDst);
        return true;
    }
    const uint32_t P = m_uPhases, T = m_uTaps;
    if (uint64_t(uCapacity) < uint64_t(P) * T)
        return false;
    for (uint32_t j = 0; j < P; ++j)
        for (uint32_t k = 0; k < T; ++k)
            pDst[size_t(k + 1) * P - 1 - j] = m_phaseTable[size_t(m_phaseRow[j]) * T + k];
    return true;
}
} // namespace KvResampler
