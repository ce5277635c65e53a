// The spectrogram calculator's windows, transform, colour table and per-frame analyses.
#include "host/display/SpectrogramCalculator.h"

#include "Util/PageAdvice.h"
#include "Util/ProcessorFeatures.h"
#include "dsp/Window.h"
#include "host/display/AudioDisplaySource.h"
#include "host/display/LevelBytes.h"
#include "host/display/MagScale.h"
#include "host/display/SpectrumKernels.h"
#include "Util/Team.h"

#include <algorithm>
#include <cmath>
#include <emmintrin.h>

namespace UI
{
namespace
{
constexpr float kTableTop = float(SpectrogramCalculator::kTableSize - 1); // K = 254

// Rounds to the nearest integer, ties to even.
inline float RoundEven(float x)
{
    return std::nearbyint(x);
}

// Sets v to n zeros in a new allocation whose whole 2 MB pages the kernel is asked to back
// with huge pages: the history rows (several MB a level) are written and read at every frame,
// and their 4 KB page faults and TLB misses cost more than the advice. An advice the kernel
// does not take changes nothing but the speed.
void AssignOnHugePages(std::vector<float>& v, size_t n)
{
    std::vector<float>().swap(v);
    v.reserve(n);
    Util::AdviseHugePages(v.data(), n * sizeof(float));
    v.assign(n, 0.0f);
}

// Band table of the multi-resolution analysis (Hz); level 3 runs to half the rate.
constexpr float kPureFrom[4] = {0.0f, 800.0f, 3200.0f, 12800.0f};
constexpr float kPureTo[4] = {400.0f, 1600.0f, 6400.0f, 0.0f};
constexpr float kFadeTo[3] = {800.0f, 3200.0f, 12800.0f};
} // namespace

// ---- Windows and transforms

uint32_t SpectrogramCalculator::WindowLength(uint32_t uLevel) const
{
    return m_current.iType == 0 ? GetFFTLength() : (4 * GetFFTLength()) >> uLevel;
}

void SpectrogramCalculator::CreateWindows()
{
    const uint32_t uN = GetFFTLength();
    m_windows.resize(kLevels);
    for (uint32_t uLevel = 0; uLevel < kLevels; ++uLevel)
    {
        const uint32_t n = (4 * uN) >> uLevel;
        std::vector<double>& w = m_windows[uLevel];
        w.assign(n, 1.0);
        double* p = w.data();
        switch (m_current.iWindow)
        {
        case 0:
        case 1:
        case 2:
        {
            constexpr double kWidths[3] = {0.2, 0.16, 0.12};
            const double dWidth = kWidths[m_current.iWindow] * double(n);
            for (uint32_t i = 0; i < n; ++i)
            {
                const double x = double(i) + 0.5 - double(n) / 2.0;
                p[i] = std::exp(-x * x / (dWidth * dWidth));
            }
            if (uLevel < m_frameStates.size())
                m_frameStates[uLevel].SetGaussianWidth(float(kWidths[m_current.iWindow]));
            break;
        }
        case 3:
            DSP::Window::HannDouble(n, p);
            break;
        case 4:
            DSP::Window::HammingDouble(n, p);
            break;
        case 5:
            DSP::Window::BlackmanDouble(n, p, -0.16f);
            break;
        case 6:
            DSP::KaiserWindowDouble(p, int32_t(n), 10.0, DSP::kWindowUnscaled);
            break;
        case 7:
            DSP::KaiserWindowDouble(p, int32_t(n), 15.0, DSP::kWindowUnscaled);
            break;
        case 8:
            DSP::KaiserWindowDouble(p, int32_t(n), 20.0, DSP::kWindowUnscaled);
            break;
        case 10:
            DSP::Window::BartlettDouble(n, p);
            break;
        default: // 9 rectangular
            break;
        }
        // Sum of squares = n. Accumulated in double: a single-precision sum drifts by 1e-4
        // over the longest windows (262144 samples).
        double dSquares = 0.0;
        for (uint32_t i = 0; i < n; ++i)
            dSquares += p[i] * p[i];
        if (dSquares > 0.0)
        {
            const double fScale = std::sqrt(double(n) / dSquares);
            for (uint32_t i = 0; i < n; ++i)
                p[i] *= fScale;
        }
    }
}

void SpectrogramCalculator::CreateFFTs()
{
    const auto iOrder = int32_t(5 + m_current.iFFTSize + m_current.iZeroPadding + (m_current.iType == 0 ? 0 : 2));
    m_pTransform = std::make_shared<IPP::FFTImpl<IPP::FFTState_Double, double>>(iOrder);
    m_frameStates.clear();
    m_frameStates.resize(kLevels);
}

bool SpectrogramCalculator::Transform()
{
    if (!m_pTransform || m_pTransform->m_pState == nullptr)
        return false;
    const uint32_t uB = GetBinCount();
    IPP::FFTForwardDouble(m_input.data(), m_output.data(), m_pTransform->m_pState);
    for (uint32_t b = 0; b < uB; ++b)
    {
        const double re = m_output[2 * b];
        const double im = m_output[2 * b + 1];
        m_power[b] = float(re * re + im * im);
    }
    return true;
}

void SpectrogramCalculator::SmoothSpectrum(const float* pSource, float* pDestination, uint32_t n, uint32_t k)
{
    if (n < 2)
        return;
    k = std::min(k, n / 2 - 1);
    const uint32_t M = 2 * k + 1;
    const auto at = [&](int64_t j) -> float {
        if (j < 0)
            j = -j;
        if (j > int64_t(n) - 1)
            j = 2 * int64_t(n) - 1 - j; // mirrored half a bin past the last
        return pSource[j];
    };
    // Direct sums: nothing draws with this smoothing, so clarity wins over the running sum.
    for (uint32_t j = 0; j < n; ++j)
    {
        float fSum = 0.0f;
        for (uint32_t m = 0; m < M; ++m)
        {
            const auto fWeight = float(1.0 - std::cos(2.0 * M_PI * (double(m) + 0.5) / double(M)));
            fSum += at(int64_t(j) - int64_t(k) + int64_t(m)) * fWeight;
        }
        pDestination[j] = fSum / float(M);
    }
}

// ---- Colour table

void SpectrogramCalculator::initColorMap()
{
    MagScale scale("Temp scale for initColorMap()");
    scale.SetRange(float_range{m_current.fAmpLow, m_current.fAmpHigh}, true);
    scale.SetColorMap(uint32_t(m_current.iColorMap));
    m_fTableLow = m_current.fAmpLow;
    m_fTableHigh = m_current.fAmpHigh;
    for (uint32_t i = 0; i < kTableSize; ++i)
    {
        const float fValue = m_fTableLow + float(i) / kTableTop * (m_fTableHigh - m_fTableLow);
        m_colorTable[i] = uint32_t(scale.ValueToColor(fValue)) & 0x00FFFFFFu;
    }
}

uint32_t SpectrogramCalculator::PackRGB(float r, float g, float b)
{
    const auto pack = [](float x) { return uint32_t(int32_t(std::round(x))) & 0xFFu; };
    return pack(r) << 16 | pack(g) << 8 | pack(b);
}

SpectrogramCalculator::LevelMap SpectrogramCalculator::MapForGain(float fGainDb) const
{
    const float fScale = kTableTop / (m_fTableHigh - m_fTableLow);
    return {float(10.0 / M_LN10) * fScale, (fGainDb - m_fTableLow) * fScale};
}

SpectrogramCalculator::LevelMap SpectrogramCalculator::MapForWindow(uint32_t uWindow) const
{
    return MapForGain(20.0f * std::log10(2.0f / float(uWindow)));
}

SpectrogramCalculator::LevelMap SpectrogramCalculator::MapForLevel(uint32_t uLevel) const
{
    // The level spectra already carry one factor 2 / n_L; the other is added here.
    return MapForGain(10.0f * std::log10(2.0f / float(GetLongestWindow() >> uLevel)));
}

float SpectrogramCalculator::PowerToLevel(double dPower, uint32_t uWindow) const
{
    return MapForWindow(uWindow).Level(dPower);
}

uint8_t SpectrogramCalculator::PowerToIndex(double dPower, uint32_t uWindow) const
{
    return MapForWindow(uWindow).Index(dPower);
}

uint32_t SpectrogramCalculator::FrequencyToBin(float fHz) const
{
    const float fBin = RoundEven(fHz * float(GetTransformSize()) / GetSource()->GetSamplingRate());
    const uint32_t uLast = GetBinCount() - 1;
    if (!(fBin > 0.0f))
        return 0;
    return fBin >= float(uLast) ? uLast : uint32_t(fBin);
}

// ---- Per-frame analyses

uint8_t* SpectrogramCalculator::StoreColumn(uint32_t c, uint32_t uFrame)
{
    if (c >= m_store.size() || m_buffered.first > m_buffered.last || uFrame < m_buffered.first ||
        uFrame > m_buffered.last)
        return nullptr;
    const size_t uOffset = size_t(uFrame - m_buffered.first) * GetBinCount();
    if (uOffset + GetBinCount() > m_store[c].size())
        return nullptr;
    return m_store[c].data() + uOffset;
}

uint32_t SpectrogramCalculator::GetLatency() const
{
    const uint32_t uReassign = m_current.bReassignment ? m_uReach : 0;
    return m_current.iType == 2 ? 2 * GetOverlap() + uReassign : uReassign;
}

void SpectrogramCalculator::PrepareAnalysis(uint32_t nch, uint32_t uSourceChannels)
{
    const uint32_t uF = GetTransformSize();
    const uint32_t uB = GetBinCount();
    const uint32_t uW = GetLongestWindow();
    const uint32_t uH = GetHop();
    const uint32_t uOv = GetOverlap();
    m_input.assign(uF, 0.0);
    m_output.assign(2 * size_t(uB), 0.0);
    m_power.assign(uB, 0.0f);

    // The queue of the multi-level analyses: a batch of frames at a time, within about 32 MB
    // of samples; one frame at a time when the reassignment states must see every frame
    // before its spectra are taken.
    m_queued.clear();
    m_uQueueChannels = nch;
    m_uQueueCapacity = 1;
    if (IsMultiLevel() && !m_current.bReassignment)
        m_uQueueCapacity = uint32_t(std::clamp<uint64_t>(
            (uint64_t(32) << 20) / (uint64_t(std::max(1u, nch)) * uW * sizeof(double)), 1, kQueueFrames));
    m_queuedSamples.clear();
    if (IsMultiLevel())
    {
        m_uQueueStride = std::min(uH, uW);
        m_queuedSamples.resize(QueuedRunLength() * nch);
        PrepareLevelWorkers(nch);
    }

    m_uHistoryDelay = 2 * uOv;
    m_uHistorySize = 4 * uOv + 1;
    m_uHistorySlots = m_uHistorySize + m_uQueueCapacity;
    m_history.clear();
    if (m_current.iType == 2)
    {
        m_history.resize(size_t(nch) * kLevels);
        for (std::vector<float>& rows : m_history)
            AssignOnHugePages(rows, size_t(m_uHistorySlots) * uB);
    }
    if (m_current.iType == 2)
    {
        m_pTransience->Setup(uSourceChannels, GetSource()->GetSamplingRate(), 128, uF, 0.01f);
        m_pTransience->SetBandGrouping(1);
        m_pTransience->Prepare(uF);
        const uint32_t uBands = m_pTransience->GetBandCount();
        // The projection of band weights onto bins, flat: per bin its first band, its count
        // of weights (at most 4) and the weights.
        m_projectFirst.assign(uB, 0);
        m_projectCount.assign(uB, 0);
        m_projectWeights.assign(size_t(uB) * 4, 0.0f);
        for (uint32_t j = 0; j < uB; ++j)
        {
            const std::vector<float>& w = m_pTransience->GetBinWeights(j);
            m_projectFirst[j] = m_pTransience->GetBinFirstBand(j);
            m_projectCount[j] = uint32_t(std::min<size_t>(w.size(), 4));
            std::copy_n(w.begin(), m_projectCount[j], m_projectWeights.begin() + ptrdiff_t(j) * 4);
        }
        for (LevelScratch& scratch : m_scratch)
            scratch.bandWeights4.assign(size_t(kLevels) * uBands, 0.0f);
        m_sumRoots.assign(size_t(std::max(nch, uSourceChannels)) * kLevels * uBands, 0.0);
        m_sumSquares.assign(m_sumRoots.size(), 0.0);
        m_bandSums.assign(size_t(nch) * kLevels * m_uHistorySlots * 2 * uBands, 0.0);
        m_queuedBandWeights.assign(size_t(m_uQueueCapacity) * nch * kLevels * uBands, 0.0f);
    }
    m_uReach = 0;
    m_reassigned.clear();
    if (m_current.bReassignment)
    {
        m_uReach = uint32_t(std::floor(double(uW) / (2.0 * uH) + 1.0)) + 1;
        const uint32_t uLevels = m_current.iType == 0 ? 1 : kLevels;
        if (m_frameStates.size() < kLevels)
            m_frameStates.resize(kLevels);
        for (uint32_t uLevel = 0; uLevel < uLevels; ++uLevel)
            m_frameStates[uLevel].Init(nch, uW >> uLevel, uF, uH, m_uReach);
        m_reassigned.assign(size_t(nch) * kLevels, std::vector<float>(uB, 0.0f));
    }
}

void SpectrogramCalculator::PrepareLevelWorkers(uint32_t nch)
{
    if (!m_pTeam)
        m_pTeam = &Util::Team::Process();
    (void)nch;
    const uint32_t uWorkers = m_pTeam->GetSize();
    const uint32_t uF = GetTransformSize();
    const uint32_t uB = GetBinCount();
    const int32_t iOrder = m_pTransform ? m_pTransform->m_iOrder : 0;
    m_scratch.resize(std::max<size_t>(m_scratch.size(), uWorkers));
    for (LevelScratch& scratch : m_scratch)
    {
        if (!scratch.pTransform || scratch.pTransform->m_iOrder != iOrder)
            scratch.pTransform = std::make_unique<IPP::FFTImpl<IPP::FFTState_Double, double>>(iOrder);
        // One input per level when four fit in a few MB: the zeros around each level's window
        // are then written once here instead of at every frame.
        const bool bPerLevel = size_t(uF) * kLevels * sizeof(double) <= (size_t(4) << 20);
        scratch.input.assign(bPerLevel ? size_t(uF) * kLevels : uF, 0.0);
        scratch.bInputPerLevel = bPerLevel;
        scratch.output.assign(2 * size_t(uB), 0.0);
        scratch.power.assign(uB, 0.0f);
        scratch.levelPower.assign(size_t(kLevels) * uB, 0.0f);
        scratch.binWeights.assign(m_current.iType == 2 ? size_t(kLevels) * uB : 0, 0.0f);
        scratch.bandWeights4.clear();
    }
}

void SpectrogramCalculator::AnalyzeFrame(double* const* ppFrame, uint32_t nch, uint32_t n, uint32_t uFrame,
                                         uint32_t uFirstFrame)
{
    if (IsMultiLevel())
    {
        QueueFrame(ppFrame, nch, n, uFrame, uFirstFrame);
        FlushFrames(uFirstFrame);
        return;
    }
    ++m_uAnalysedFrames;
    if (m_current.bReassignment)
        AnalyzeStftReassigned(ppFrame, nch, n, uFrame, uFirstFrame);
    else
        AnalyzeStft(ppFrame, nch, uFrame, uFirstFrame);
}

void SpectrogramCalculator::AnalyzeStft(double* const* ppFrame, uint32_t nch, uint32_t uFrame, uint32_t uFirstFrame)
{
    if (!m_pTransform || (int64_t(1) << m_pTransform->m_iOrder) != int64_t(GetTransformSize()) ||
        m_windows.size() != kLevels || uFrame < uFirstFrame)
        return;
    const uint32_t uN = GetFFTLength();
    const uint32_t uB = GetBinCount();
    const double* pWindow = m_windows[2].data();
    const LevelMap map = MapForWindow(uN);
    for (uint32_t c = 0; c < nch; ++c)
    {
        uint8_t* pColumn = StoreColumn(c, uFrame);
        if (pColumn == nullptr)
            continue;
        for (uint32_t j = 0; j < uN; ++j)
            m_input[j] = pWindow[j] * ppFrame[c][j];
        Transform();
        for (uint32_t b = 0; b < uB; ++b)
            pColumn[b] = map.Index(m_power[b]);
    }
}

void SpectrogramCalculator::FeedFrameStates(double* const* ppFrame, uint32_t nch, uint32_t n)
{
    const uint32_t uW = GetLongestWindow();
    const uint32_t uH = GetHop();
    const uint32_t uLevels = m_current.iType == 0 ? 1 : kLevels;
    std::vector<float*> outputs(nch);
    for (uint32_t uLevel = 0; uLevel < uLevels; ++uLevel)
    {
        // The newest hop of the centred window of this level.
        const uint32_t uX = m_current.iType == 0 ? uW - uH : ((uW / 2) >> uLevel) + uW / 2 - uH;
        for (uint32_t c = 0; c < nch; ++c)
            outputs[c] = m_reassigned[size_t(c) * kLevels + uLevel].data();
        DSP::SpectralFrameState& state = m_frameStates[uLevel];
        if (n == 0)
            for (uint32_t uOffset = uX % uH; uOffset < uX; uOffset += uH)
                state.AnalyzeDouble(ppFrame, outputs.data(), uOffset, 0);
        state.AnalyzeDouble(ppFrame, outputs.data(), uX, 0);
    }
}

void SpectrogramCalculator::AnalyzeStftReassigned(double* const* ppFrame, uint32_t nch, uint32_t n, uint32_t uFrame,
                                                  uint32_t uFirstFrame)
{
    if (m_reassigned.size() < size_t(nch) * kLevels)
        return;
    FeedFrameStates(ppFrame, nch, n);
    if (uFrame < m_uReach || uFrame - m_uReach < uFirstFrame)
        return;
    const uint32_t uB = GetBinCount();
    const LevelMap map = MapForWindow(GetLongestWindow());
    for (uint32_t c = 0; c < nch; ++c)
    {
        uint8_t* pColumn = StoreColumn(c, uFrame - m_uReach);
        if (pColumn == nullptr)
            continue;
        const float* pPower = m_reassigned[size_t(c) * kLevels].data();
        for (uint32_t b = 0; b < uB; ++b)
            pColumn[b] = map.Index(pPower[b]);
    }
}

void SpectrogramCalculator::PowersOfBins(const double* pBins, float fScale, float* pOut, uint32_t n)
{
    // Eight bins at a time on AVX2, then four: each (re, im) squared, the squares of the real
    // and of the imaginary parts of two bins gathered and added, rounded to float and scaled,
    // as one bin at a time does.
    static const SpectrumKernels::PowersFunction fnWide =
        Util::HasAvx2() ? SpectrumKernels::PowersOfBinsAvx2() : nullptr;
    uint32_t b = fnWide != nullptr ? fnWide(pBins, fScale, pOut, n) : 0;
    const __m128 scale = _mm_set1_ps(fScale);
    for (; b + 4 <= n; b += 4)
    {
        __m128d sq[4];
        for (uint32_t k = 0; k < 4; ++k)
        {
            const __m128d v = _mm_loadu_pd(pBins + 2 * (b + k));
            sq[k] = _mm_mul_pd(v, v);
        }
        const __m128d p01 = _mm_add_pd(_mm_unpacklo_pd(sq[0], sq[1]), _mm_unpackhi_pd(sq[0], sq[1]));
        const __m128d p23 = _mm_add_pd(_mm_unpacklo_pd(sq[2], sq[3]), _mm_unpackhi_pd(sq[2], sq[3]));
        const __m128 p = _mm_movelh_ps(_mm_cvtpd_ps(p01), _mm_cvtpd_ps(p23));
        _mm_storeu_ps(pOut + b, _mm_mul_ps(p, scale));
    }
    for (; b < n; ++b)
    {
        const double re = pBins[2 * b];
        const double im = pBins[2 * b + 1];
        pOut[b] = float(re * re + im * im) * fScale;
    }
}

void SpectrogramCalculator::LevelSpectrum(const double* pFrame, uint32_t c, uint32_t uLevel, LevelScratch& scratch,
                                          float* pOut)
{
    const uint32_t uW = GetLongestWindow();
    const uint32_t uLength = uW >> uLevel;
    const uint32_t uB = GetBinCount();
    const float fScale = 2.0f / float(uLength);
    if (m_current.bReassignment)
    {
        const float* pPower = m_reassigned[size_t(c) * kLevels + uLevel].data();
        for (uint32_t b = 0; b < uB; ++b)
            pOut[b] = pPower[b] * fScale;
        return;
    }
    const uint32_t uStart = (uW - uLength) / 2;
    const double* pWindow = m_windows[uLevel].data();
    double* pInput = scratch.input.data();
    if (scratch.bInputPerLevel)
        pInput += size_t(uLevel) * GetTransformSize(); // zero outside the window from the start
    else
    {
        // Zero outside the level's window (beyond W the input is never written).
        std::fill_n(pInput, uStart, 0.0);
        std::fill(pInput + uStart + uLength, pInput + uW, 0.0);
    }
    static const SpectrumKernels::ProductsFunction fnWide = Util::HasAvx2() ? SpectrumKernels::ProductsAvx2() : nullptr;
    const uint32_t uDone = fnWide != nullptr ? fnWide(pWindow, pFrame + uStart, pInput + uStart, uLength) : 0;
    for (uint32_t j = uDone; j < uLength; ++j)
        pInput[uStart + j] = pWindow[j] * pFrame[uStart + j];
    IPP::FFTForwardDouble(pInput, scratch.output.data(), scratch.pTransform->m_pState);
    PowersOfBins(scratch.output.data(), fScale, pOut, uB);
}

size_t SpectrogramCalculator::QueuedRunLength() const
{
    return size_t(m_uQueueCapacity - 1) * m_uQueueStride + GetLongestWindow();
}

double* SpectrogramCalculator::QueuedFrameSamples(uint32_t uSlot, uint32_t c)
{
    return m_queuedSamples.data() + c * QueuedRunLength() + size_t(uSlot) * m_uQueueStride;
}

void SpectrogramCalculator::QueueFrame(double* const* ppFrame, uint32_t nch, uint32_t n, uint32_t uFrame,
                                       uint32_t uFirstFrame)
{
    ++m_uAnalysedFrames;
    if (!m_pTransform || m_pTransform->m_pState == nullptr || m_windows.size() != kLevels || m_scratch.empty() ||
        nch != m_uQueueChannels || (m_current.iType == 2 && m_history.size() < size_t(nch) * kLevels))
        return;
    if (m_current.bReassignment)
    {
        if (m_reassigned.size() < size_t(nch) * kLevels)
            return;
        FeedFrameStates(ppFrame, nch, n);
    }
    const uint32_t uW = GetLongestWindow();
    const auto uSlot = uint32_t(m_queued.size());
    // A frame after the first of a batch is the one before it moved on by a hop.
    const uint32_t uNew = uSlot == 0 || m_uQueueStride == uW ? uW : m_uQueueStride;
    for (uint32_t c = 0; c < nch; ++c)
        std::copy_n(ppFrame[c] + (uW - uNew), uNew, QueuedFrameSamples(uSlot, c) + (uW - uNew));
    m_queued.push_back({n, uFrame});
    if (m_queued.size() >= m_uQueueCapacity)
        FlushFrames(uFirstFrame);
}

void SpectrogramCalculator::FlushFrames(uint32_t uFirstFrame)
{
    if (m_queued.empty())
        return;
    if (m_current.iType == 1)
        FlushMultiResolution(uFirstFrame);
    else if (m_current.iType == 2)
        FlushAdaptivelySparse(uFirstFrame);
    m_queued.clear();
}

void SpectrogramCalculator::FlushMultiResolution(uint32_t uFirstFrame)
{
    const uint32_t nch = m_uQueueChannels;
    const uint32_t uB = GetBinCount();
    const uint32_t uDelay = m_current.bReassignment ? m_uReach : 0;
    const float fNyquist = GetSource()->GetSamplingRate() / 2.0f;
    const uint32_t uLast = uB - 1;
    const LevelMap maps[kLevels] = {MapForLevel(0), MapForLevel(1), MapForLevel(2), MapForLevel(3)};
    uint32_t uFrom[kLevels], uTo[kLevels], uFade[kLevels - 1];
    for (uint32_t r = 0; r < kLevels; ++r)
    {
        uFrom[r] = FrequencyToBin(kPureFrom[r]);
        uTo[r] = r == 3 ? uLast : FrequencyToBin(std::min(kPureTo[r], fNyquist));
        if (r < 3)
            uFade[r] = FrequencyToBin(kFadeTo[r]);
    }

    // One item per frame and channel: its four level spectra, then the column, band by band.
    m_pTeam->Run(uint32_t(m_queued.size()) * nch, [&](uint32_t uItem, uint32_t uWorker) {
        uint8_t* pColumn = DueColumn(uItem, uDelay, uFirstFrame);
        if (pColumn == nullptr)
            return;
        const uint32_t c = uItem % nch;
        LevelScratch& scratch = m_scratch[uWorker];
        const double* pFrame = QueuedFrameSamples(uItem / nch, c);
        for (uint32_t uLevel = 0; uLevel < kLevels; ++uLevel)
            LevelSpectrum(pFrame, c, uLevel, scratch, scratch.levelPower.data() + size_t(uLevel) * uB);
        const auto power = [&](uint32_t r, uint32_t b) { return scratch.levelPower[size_t(r) * uB + b]; };
        const auto level = [&](uint32_t r, uint32_t b) {
            const float P = power(r, b);
            return P > 0.0f ? std::clamp(maps[r].Level(P), 0.0f, kTableTop) : 0.0f;
        };
        for (uint32_t r = 0; r < kLevels; ++r)
        {
            if (uFrom[r] <= uTo[r])
            {
                const uint32_t uCount = uTo[r] - uFrom[r] + 1;
                LevelBytes::Indices(maps[r], scratch.levelPower.data() + size_t(r) * uB + uFrom[r], pColumn + uFrom[r],
                                    uCount);
            }
            if (r == 3)
                break;
            for (uint32_t b = uTo[r] + 1, j = 1; b <= uFade[r]; ++b, ++j)
            {
                const float a = level(r, b);
                const float z = level(r + 1, b);
                const float fMix = (float(j) - 0.5f) / float(uFade[r] - uTo[r]);
                pColumn[b] = uint8_t(RoundEven(a + fMix * (z - a)));
            }
        }
    });
}

void SpectrogramCalculator::BandWeights(uint32_t c, uint32_t b, float* pWeights)
{
    const uint32_t uB = GetBinCount();
    const uint32_t uBands = m_pTransience->GetBandCount();
    const uint32_t uSlots = m_uHistorySlots;
    const auto uFrames = uint32_t(m_queued.size());
    const uint32_t s = std::min(m_pTransience->GetBandFirstBin(b), uB);
    const uint32_t e = std::min(m_pTransience->GetBandEndBin(b), uB);
    if (s >= e)
    {
        for (uint32_t k = 0; k < uFrames; ++k)
            for (uint32_t m = 0; m < kLevels; ++m)
                pWeights[4 * size_t(k) + m] = m == 0 ? 1.0f : 0.0f;
        return;
    }
    // The band's running sums of the four levels, kept here while the frames pass.
    double SA[kLevels], SQ[kLevels];
    const double* pSlotSums[kLevels];
    for (uint32_t m = 0; m < kLevels; ++m)
    {
        SA[m] = m_sumRoots[(size_t(c) * kLevels + m) * uBands + b];
        SQ[m] = m_sumSquares[(size_t(c) * kLevels + m) * uBands + b];
        pSlotSums[m] = m_bandSums.data() + ((size_t(c) * kLevels + m) * uSlots) * 2 * uBands;
    }
    for (uint32_t k = 0; k < uFrames; ++k)
    {
        const uint32_t n = m_queued[k].n;
        const uint32_t uNew = n % uSlots;
        // The sums leave the span with frame n - R + 1; before the pass has that many frames
        // the leaving sums are 0.
        const bool bLeaving = n + 1 >= m_uHistorySize;
        const uint32_t uOld = bLeaving ? (n + 1 - m_uHistorySize) % uSlots : 0;
        double J[kLevels] = {1.0, 0.0, 0.0, 0.0};
        for (uint32_t m = 0; m < kLevels; ++m)
        {
            const double A = pSlotSums[m][(size_t(uNew) * uBands + b) * 2];
            const double Q = pSlotSums[m][(size_t(uNew) * uBands + b) * 2 + 1];
            const double A0 = bLeaving ? pSlotSums[m][(size_t(uOld) * uBands + b) * 2] : 0.0;
            const double Q0 = bLeaving ? pSlotSums[m][(size_t(uOld) * uBands + b) * 2 + 1] : 0.0;
            SA[m] += A;
            SQ[m] += Q;
            const double dRatio = std::max(SA[m], 0.0) / (std::sqrt(std::max(SQ[m], 0.0)) + 1e-15);
            const double I = dRatio * dRatio * dRatio * dRatio * SQ[m];
            SA[m] -= A0;
            SQ[m] -= Q0;
            J[m] = I * ((2.0 - double(m)) * 0.05 * (double(b) - 12.0) * 0.25 + 1.0);
        }
        if (J[0] != 0.0)
        {
            const double dMax = *std::max_element(J, J + kLevels);
            if (dMax != 0.0)
                for (double& x : J)
                    x /= dMax;
        }
        float w[kLevels];
        float fSum = 0.0f;
        for (uint32_t m = 0; m < kLevels; ++m)
        {
            const double j2 = J[m] * J[m];
            const double j4 = j2 * j2;
            w[m] = float(1.0 / (j4 * j4 + 1e-12));
            fSum += w[m];
        }
        for (uint32_t m = 0; m < kLevels; ++m)
            pWeights[4 * size_t(k) + m] = fSum != 0.0f ? w[m] / fSum : w[m];
    }
    for (uint32_t m = 0; m < kLevels; ++m)
    {
        m_sumRoots[(size_t(c) * kLevels + m) * uBands + b] = SA[m];
        m_sumSquares[(size_t(c) * kLevels + m) * uBands + b] = SQ[m];
    }
}

void SpectrogramCalculator::FlushAdaptivelySparse(uint32_t uFirstFrame)
{
    const uint32_t nch = m_uQueueChannels;
    const uint32_t uB = GetBinCount();
    const uint32_t uSlots = m_uHistorySlots;
    const uint32_t uBands = m_pTransience->GetBandCount();
    const uint32_t uDelay = m_uHistoryDelay + (m_current.bReassignment ? m_uReach : 0);
    const auto uItems = uint32_t(m_queued.size()) * nch;
    const LevelMap maps[kLevels] = {MapForLevel(0), MapForLevel(1), MapForLevel(2), MapForLevel(3)};

    // Three steps, each done before the next starts, in one job of the team.
    // 1. Per frame and channel: the four level spectra into the frame's history slot, and
    //    per level and band the sum of the roots (A) and of the powers (Q).
    const auto analyseFrame = [&](uint32_t uItem, uint32_t uWorker) {
        const QueuedFrame& frame = m_queued[uItem / nch];
        const uint32_t c = uItem % nch;
        const uint32_t uSlot = frame.n % uSlots;
        const double* pFrame = QueuedFrameSamples(uItem / nch, c);
        LevelScratch& scratch = m_scratch[uWorker];
        const float* pPowers[kLevels];
        double* pSums[kLevels];
        for (uint32_t m = 0; m < kLevels; ++m)
        {
            float* pNew = m_history[size_t(c) * kLevels + m].data() + size_t(uSlot) * uB;
            LevelSpectrum(pFrame, c, m, scratch, pNew);
            pPowers[m] = pNew;
            pSums[m] = m_bandSums.data() + (((size_t(c) * kLevels + m) * uSlots + uSlot) * uBands) * 2;
        }
        // The four levels' sums run side by side, levels 0 and 1 in one pair of doubles, 2 and
        // 3 in another: each is still summed bin after bin, but they no longer wait for one
        // another. A bin's four powers are gathered once and their square roots taken together.
        for (uint32_t b = 0; b < uBands; ++b)
        {
            const uint32_t s = std::min(m_pTransience->GetBandFirstBin(b), uB);
            const uint32_t e = std::min(m_pTransience->GetBandEndBin(b), uB);
            __m128d A01 = _mm_setzero_pd(), A23 = _mm_setzero_pd(), Q01 = _mm_setzero_pd(), Q23 = _mm_setzero_pd();
            for (uint32_t j = s; j < e; ++j)
            {
                const __m128 P =
                    _mm_movelh_ps(_mm_unpacklo_ps(_mm_load_ss(pPowers[0] + j), _mm_load_ss(pPowers[1] + j)),
                                  _mm_unpacklo_ps(_mm_load_ss(pPowers[2] + j), _mm_load_ss(pPowers[3] + j)));
                const __m128 R = _mm_sqrt_ps(P);
                A01 = _mm_add_pd(A01, _mm_cvtps_pd(R));
                A23 = _mm_add_pd(A23, _mm_cvtps_pd(_mm_movehl_ps(R, R)));
                Q01 = _mm_add_pd(Q01, _mm_cvtps_pd(P));
                Q23 = _mm_add_pd(Q23, _mm_cvtps_pd(_mm_movehl_ps(P, P)));
            }
            alignas(16) double A[kLevels], Q[kLevels];
            _mm_store_pd(A, A01);
            _mm_store_pd(A + 2, A23);
            _mm_store_pd(Q, Q01);
            _mm_store_pd(Q + 2, Q23);
            for (uint32_t m = 0; m < kLevels; ++m)
            {
                pSums[m][2 * b] = A[m];
                pSums[m][2 * b + 1] = Q[m];
            }
        }
    };

    // 2. In frame order, the running sums over the span and from them the band weights. Each
    //    channel's band runs on its own: one item per channel and band, through every queued
    //    frame in order, into a row of its own (no two items write one cache line but at
    //    their ends).
    const size_t uBandRow = size_t(4) * m_uQueueCapacity;
    const auto weighBand = [&](uint32_t uItem) {
        BandWeights(uItem % nch, uItem / nch, m_queuedBandWeights.data() + size_t(uItem) * uBandRow);
    };

    // 3. Per frame and channel whose output is due: the weights projected onto the bins, and
    //    the column of the span's middle frame, V frames back.
    const auto makeColumn = [&](uint32_t uItem, uint32_t uWorker) {
        uint8_t* pColumn = DueColumn(uItem, uDelay, uFirstFrame);
        if (pColumn == nullptr)
            return;
        const QueuedFrame& frame = m_queued[uItem / nch];
        const uint32_t c = uItem % nch;
        LevelScratch& scratch = m_scratch[uWorker];
        // The band weights of the four levels side by side: band k's at [4 k, 4 k + 4).
        float* pBands4 = scratch.bandWeights4.data();
        for (uint32_t k = 0; k < uBands; ++k)
            _mm_storeu_ps(
                pBands4 + 4 * size_t(k),
                _mm_loadu_ps(m_queuedBandWeights.data() + (size_t(k) * nch + c) * uBandRow + 4 * size_t(uItem / nch)));
        const uint32_t uRead = (frame.n - m_uHistoryDelay) % uSlots;
        const float* pRows[kLevels];
        for (uint32_t m = 0; m < kLevels; ++m)
            pRows[m] = m_history[size_t(c) * kLevels + m].data() + size_t(uRead) * uB;
        // The weights of each bin at the four levels: the sum over its bands in band order, as
        // Transience::ProjectBands forms it for each level.
        float* pWeights = scratch.binWeights.data();
        static const SpectrumKernels::ProjectFunction fnWide =
            Util::HasAvx2() ? SpectrumKernels::ProjectBandsAvx2() : nullptr;
        const uint32_t uDone = fnWide != nullptr ? fnWide(pBands4, m_projectFirst.data(), m_projectCount.data(),
                                                          m_projectWeights.data(), pWeights, uB)
                                                 : 0;
        for (uint32_t j = uDone; j < uB; ++j)
        {
            const float* pBand = pBands4 + size_t(m_projectFirst[j]) * 4;
            const float* pWeight = m_projectWeights.data() + size_t(j) * 4;
            __m128 v = _mm_setzero_ps();
            for (uint32_t l = 0; l < m_projectCount[j]; ++l)
                v = _mm_add_ps(v, _mm_mul_ps(_mm_loadu_ps(pBand + 4 * l), _mm_set1_ps(pWeight[l])));
            _mm_storeu_ps(pWeights + 4 * size_t(j), v);
        }
        LevelBytes::WeightedSums(maps, pRows, pWeights, pColumn, uB);
    };

    m_pTeam->RunSteps({uItems, nch * uBands, uItems}, [&](uint32_t uStep, uint32_t uItem, uint32_t uWorker) {
        if (uStep == 0)
            analyseFrame(uItem, uWorker);
        else if (uStep == 1)
            weighBand(uItem);
        else
            makeColumn(uItem, uWorker);
    });
}
} // namespace UI
