// The spectrogram calculator's windows, transform, colour table and per-frame analyses.
#include "host/display/SpectrogramCalculator.h"

#include "dsp/Window.h"
#include "host/display/AudioDisplaySource.h"
#include "host/display/MagScale.h"

#include <algorithm>
#include <cmath>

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

inline uint8_t LevelToByte(float v)
{
    if (!(v >= 0.0f))
        return 0;
    return uint8_t(RoundEven(std::min(kTableTop, v)));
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

float SpectrogramCalculator::PowerToLevel(double dPower, uint32_t uWindow) const
{
    // The scale and the offset of a window length change only with the table's range; the
    // last pair is kept, since a column asks for the same length bin after bin.
    if (uWindow != m_levelCache.uWindow || m_fTableLow != m_levelCache.fLow || m_fTableHigh != m_levelCache.fHigh)
    {
        const float fScale = kTableTop / (m_fTableHigh - m_fTableLow);
        m_levelCache = {uWindow, m_fTableLow, m_fTableHigh, float(10.0 / M_LN10) * fScale,
                        (20.0f * std::log10(2.0f / float(uWindow)) - m_fTableLow) * fScale};
    }
    return float(std::log(dPower)) * m_levelCache.fScale + m_levelCache.fOffset;
}

uint8_t SpectrogramCalculator::PowerToIndex(double dPower, uint32_t uWindow) const
{
    if (!(dPower > 0.0))
        return 0;
    return LevelToByte(PowerToLevel(dPower, uWindow));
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
    m_levelPower.assign(kLevels, std::vector<float>(uB, 0.0f));
    m_uHistoryDelay = 2 * uOv;
    m_uHistorySize = 4 * uOv + 1;
    m_uHistorySlot = 0;
    m_history.clear();
    if (m_current.iType == 2 || (m_current.bReassignment && m_current.bReassignHistory))
        m_history.assign(size_t(nch) * kLevels, std::vector<float>(size_t(m_uHistorySize) * uB, 0.0f));
    if (m_current.iType == 2)
    {
        m_pTransience->Setup(uSourceChannels, GetSource()->GetSamplingRate(), 128, uF, 0.01f);
        m_pTransience->SetBandGrouping(1);
        m_pTransience->Prepare(uF);
        const uint32_t uBands = m_pTransience->GetBandCount();
        m_sumRoots.assign(size_t(std::max(nch, uSourceChannels)) * kLevels * uBands, 0.0);
        m_sumSquares.assign(m_sumRoots.size(), 0.0);
        m_bandSums.assign(size_t(nch) * kLevels * m_uHistorySize * 2 * uBands, 0.0);
        m_bandWeights.assign(size_t(kLevels) * uBands, 0.0f);
        m_binWeights.assign(size_t(kLevels) * uB, 0.0f);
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

void SpectrogramCalculator::AnalyzeFrame(double* const* ppFrame, uint32_t nch, uint32_t n, uint32_t uFrame,
                                         uint32_t uFirstFrame)
{
    ++m_uAnalysedFrames;
    switch (m_current.iType)
    {
    case 1:
        AnalyzeMultiResolution(ppFrame, nch, n, uFrame, uFirstFrame);
        break;
    case 2:
        AnalyzeAdaptivelySparse(ppFrame, nch, n, uFrame, uFirstFrame);
        break;
    default:
        if (m_current.bReassignment)
            AnalyzeStftReassigned(ppFrame, nch, n, uFrame, uFirstFrame);
        else
            AnalyzeStft(ppFrame, nch, uFrame, uFirstFrame);
        break;
    }
}

void SpectrogramCalculator::AnalyzeStft(double* const* ppFrame, uint32_t nch, uint32_t uFrame, uint32_t uFirstFrame)
{
    if (!m_pTransform || (int64_t(1) << m_pTransform->m_iOrder) != int64_t(GetTransformSize()) ||
        m_windows.size() != kLevels || uFrame < uFirstFrame)
        return;
    const uint32_t uN = GetFFTLength();
    const uint32_t uB = GetBinCount();
    const double* pWindow = m_windows[2].data();
    for (uint32_t c = 0; c < nch; ++c)
    {
        uint8_t* pColumn = StoreColumn(c, uFrame);
        if (pColumn == nullptr)
            continue;
        for (uint32_t j = 0; j < uN; ++j)
            m_input[j] = pWindow[j] * ppFrame[c][j];
        Transform();
        for (uint32_t b = 0; b < uB; ++b)
            pColumn[b] = PowerToIndex(m_power[b], uN);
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
    const uint32_t uW = GetLongestWindow();
    for (uint32_t c = 0; c < nch; ++c)
    {
        uint8_t* pColumn = StoreColumn(c, uFrame - m_uReach);
        if (pColumn == nullptr)
            continue;
        const float* pPower = m_reassigned[size_t(c) * kLevels].data();
        for (uint32_t b = 0; b < uB; ++b)
            pColumn[b] = PowerToIndex(pPower[b], uW);
    }
}

void SpectrogramCalculator::LevelSpectrum(double* const* ppFrame, uint32_t c, uint32_t uLevel, uint32_t n, float* pOut)
{
    (void)n;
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
    std::fill_n(m_input.data(), uW, 0.0);
    for (uint32_t j = 0; j < uLength; ++j)
        m_input[uStart + j] = pWindow[j] * ppFrame[c][uStart + j];
    Transform();
    for (uint32_t b = 0; b < uB; ++b)
        pOut[b] = m_power[b] * fScale;
}

void SpectrogramCalculator::AnalyzeMultiResolution(double* const* ppFrame, uint32_t nch, uint32_t n, uint32_t uFrame,
                                                   uint32_t uFirstFrame)
{
    if (!m_pTransform || m_pTransform->m_pState == nullptr || m_windows.size() != kLevels)
        return;
    if (m_current.bReassignment)
    {
        if (m_reassigned.size() < size_t(nch) * kLevels)
            return;
        FeedFrameStates(ppFrame, nch, n);
    }
    const uint32_t uDelay = m_current.bReassignment ? m_uReach : 0;
    const bool bDue = n >= uDelay && uFrame >= uDelay && uFrame - uDelay >= uFirstFrame;
    const float fNyquist = GetSource()->GetSamplingRate() / 2.0f;
    const uint32_t uLast = GetBinCount() - 1;
    for (uint32_t c = 0; c < nch; ++c)
    {
        uint8_t* pColumn = bDue ? StoreColumn(c, uFrame - uDelay) : nullptr;
        if (pColumn == nullptr)
            continue;
        for (uint32_t uLevel = 0; uLevel < kLevels; ++uLevel)
            LevelSpectrum(ppFrame, c, uLevel, n, m_levelPower[uLevel].data());
        const auto level = [&](uint32_t r, uint32_t b) {
            const float P = m_levelPower[r][b];
            return P > 0.0f ? std::clamp(PowerToLevel(P, 2), 0.0f, kTableTop) : 0.0f;
        };
        for (uint32_t r = 0; r < kLevels; ++r)
        {
            const uint32_t uFrom = FrequencyToBin(kPureFrom[r]);
            const uint32_t uTo = r == 3 ? uLast : FrequencyToBin(std::min(kPureTo[r], fNyquist));
            for (uint32_t b = uFrom; b <= uTo; ++b)
                pColumn[b] = PowerToIndex(m_levelPower[r][b], 2);
            if (r == 3)
                break;
            const uint32_t uFade = FrequencyToBin(kFadeTo[r]);
            for (uint32_t b = uTo + 1, j = 1; b <= uFade; ++b, ++j)
            {
                const float a = level(r, b);
                const float z = level(r + 1, b);
                const float fMix = (float(j) - 0.5f) / float(uFade - uTo);
                pColumn[b] = uint8_t(RoundEven(a + fMix * (z - a)));
            }
        }
    }
}

void SpectrogramCalculator::AnalyzeAdaptivelySparse(double* const* ppFrame, uint32_t nch, uint32_t n, uint32_t uFrame,
                                                    uint32_t uFirstFrame)
{
    if (!m_pTransform || m_pTransform->m_pState == nullptr || m_windows.size() != kLevels ||
        m_history.size() < size_t(nch) * kLevels)
        return;
    if (m_current.bReassignment)
    {
        if (m_reassigned.size() < size_t(nch) * kLevels)
            return;
        FeedFrameStates(ppFrame, nch, n);
    }
    const uint32_t uB = GetBinCount();
    const uint32_t uR = m_uHistorySize;
    const uint32_t uWrite = m_uHistorySlot;
    const uint32_t uOldest = (uWrite + 1) % uR;
    const uint32_t uBands = m_pTransience->GetBandCount();
    const uint32_t uDelay = m_uHistoryDelay + (m_current.bReassignment ? m_uReach : 0);
    const bool bDue = n >= uDelay && uFrame >= uDelay && uFrame - uDelay >= uFirstFrame;
    const uint32_t uRead = (uWrite + uR - m_uHistoryDelay % uR) % uR;

    for (uint32_t c = 0; c < nch; ++c)
    {
        for (uint32_t m = 0; m < kLevels; ++m)
            LevelSpectrum(ppFrame, c, m, n, m_history[size_t(c) * kLevels + m].data() + size_t(uWrite) * uB);

        for (uint32_t b = 0; b < uBands; ++b)
        {
            const uint32_t s = std::min(m_pTransience->GetBandFirstBin(b), uB);
            const uint32_t e = std::min(m_pTransience->GetBandEndBin(b), uB);
            double J[kLevels] = {1.0, 0.0, 0.0, 0.0};
            if (s >= e)
            {
                for (uint32_t m = 0; m < kLevels; ++m)
                    m_bandWeights[size_t(m) * uBands + b] = m == 0 ? 1.0f : 0.0f;
                continue;
            }
            for (uint32_t m = 0; m < kLevels; ++m)
            {
                const std::vector<float>& ring = m_history[size_t(c) * kLevels + m];
                const float* pNew = ring.data() + size_t(uWrite) * uB;
                double A = 0.0, Q = 0.0;
                for (uint32_t j = s; j < e; ++j)
                {
                    A += double(std::sqrt(pNew[j]));
                    Q += double(pNew[j]);
                }
                // The oldest slot's sums were formed when it was new, from the same values.
                double* pSlotSums = m_bandSums.data() + ((size_t(c) * kLevels + m) * uR) * 2 * uBands;
                const double A0 = pSlotSums[(size_t(uOldest) * uBands + b) * 2];
                const double Q0 = pSlotSums[(size_t(uOldest) * uBands + b) * 2 + 1];
                pSlotSums[(size_t(uWrite) * uBands + b) * 2] = A;
                pSlotSums[(size_t(uWrite) * uBands + b) * 2 + 1] = Q;
                double& SA = m_sumRoots[(size_t(c) * kLevels + m) * uBands + b];
                double& SQ = m_sumSquares[(size_t(c) * kLevels + m) * uBands + b];
                SA += A;
                SQ += Q;
                const double dRatio = std::max(SA, 0.0) / (std::sqrt(std::max(SQ, 0.0)) + 1e-15);
                const double I = dRatio * dRatio * dRatio * dRatio * SQ;
                SA -= A0;
                SQ -= Q0;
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
                m_bandWeights[size_t(m) * uBands + b] = fSum != 0.0f ? w[m] / fSum : w[m];
        }
        const float* bandRows[kLevels];
        float* binRows[kLevels];
        for (uint32_t m = 0; m < kLevels; ++m)
        {
            bandRows[m] = m_bandWeights.data() + size_t(m) * uBands;
            binRows[m] = m_binWeights.data() + size_t(m) * uB;
        }
        m_pTransience->ProjectBands(bandRows, binRows, kLevels);

        uint8_t* pColumn = bDue ? StoreColumn(c, uFrame - uDelay) : nullptr;
        if (pColumn == nullptr)
            continue;
        for (uint32_t b = 0; b < uB; ++b)
        {
            float fValue = 0.0f;
            for (uint32_t m = 0; m < kLevels; ++m)
            {
                const float P = m_history[size_t(c) * kLevels + m][size_t(uRead) * uB + b];
                if (P > 0.0f)
                    fValue += binRows[m][b] * PowerToLevel(P, 2);
            }
            pColumn[b] = LevelToByte(fValue);
        }
    }
    m_uHistorySlot = (uWrite + 1) % uR;
}
} // namespace UI
