#include "host/display/WaveformCalculator.h"

#include "UI/AlphaMask.h"
#include "UI/PixelOps.h"
#include "dsp/Vec.h"
#include "host/display/AudioDisplaySource.h"
#include "host/display/WaveformPhaseKernels.h"
#include "Util/Team.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace UI
{
namespace
{
// Nearest integer, ties to even (the rounding mode is never changed in this program).
inline int64_t RoundEven(double x) noexcept
{
    return int64_t(std::nearbyint(x));
}

// Half up, for the summary's block bounds (never negative).
inline uint64_t RoundHalfUp(float x) noexcept
{
    return uint64_t(std::floor(double(x) + 0.5));
}

// Extremes under construction. A single value is below the minimum or above the maximum,
// never both; a pair may be both, and then both ends move.
struct Extremes
{
    float fMin;
    float fMax;

    void Fold(float v) noexcept
    {
        if (v < fMin)
            fMin = v;
        else if (v > fMax)
            fMax = v;
    }
    void FoldPair(float lo, float hi) noexcept
    {
        if (lo < fMin)
            fMin = lo;
        if (hi > fMax)
            fMax = hi;
    }
};

// Folds the curve between the samples pk[0] and pk[1] in q steps (pk[-M] .. pk[M + 1] are
// readable): the values one step in from either sample are compared with the two samples,
// and only where the curve leaves their range are the steps between traced too; then the
// two samples themselves.
void FoldInterval(const WaveformInterpolator& interpolator, const float* pk, uint32_t M, uint32_t q, Extremes& e)
{
    const float fM = float(M);
    const float fStep = 1.0f / float(q);
    const auto I = [&](float t) { return interpolator.Interpolate(pk - M, fM + t); };
    const float a = I(fStep);
    const float b = I(1.0f - fStep);
    const float rawLo = std::min(pk[0], pk[1]);
    const float rawHi = std::max(pk[0], pk[1]);
    if (std::min(a, b) < rawLo || std::max(a, b) > rawHi)
    {
        e.FoldPair(std::min(a, b), std::max(a, b));
        for (uint32_t j = 2; j + 2 <= q; ++j)
            e.Fold(I(float(j) * fStep));
    }
    e.FoldPair(rawLo, rawHi);
}

// Folds into e the extremes of kBlockSize intervals from s[0] on, each traced in eighths with
// the steps taken from the seven runs in pPhases (step j of interval k at
// pPhases[(j - 1) * kBlockSize + k]): the two samples, and the steps where the curve one step
// in leaves the samples' range. Four intervals per vector.
void RunExtremes(const float* s, const float* pPhases, Extremes& e)
{
    using Float4 = float __attribute__((vector_size(16)));
    using Int4 = int32_t __attribute__((vector_size(16)));
    constexpr uint32_t B = WaveformCalculator::kBlockSize;
    const auto Load = [](const float* p) {
        Float4 v;
        std::memcpy(&v, p, sizeof v);
        return v;
    };
    const auto Min = [](Float4 a, Float4 b) { return a < b ? a : b; };
    const auto Max = [](Float4 a, Float4 b) { return a > b ? a : b; };
    const float fInf = std::numeric_limits<float>::infinity();
    Float4 lo = {fInf, fInf, fInf, fInf};
    Float4 hi = -lo;
    for (uint32_t k = 0; k < B; k += 4)
    {
        const Float4 p0 = Load(s + k);
        const Float4 p1 = Load(s + k + 1);
        const Float4 rawLo = Min(p0, p1);
        const Float4 rawHi = Max(p0, p1);
        const Float4 a = Load(pPhases + k);
        const Float4 b = Load(pPhases + 6 * B + k);
        Float4 stepLo = Min(a, b);
        Float4 stepHi = Max(a, b);
        const Int4 leaves = (stepLo < rawLo) | (stepHi > rawHi);
        for (uint32_t j = 1; j < 6; ++j)
        {
            const Float4 v = Load(pPhases + j * B + k);
            stepLo = Min(stepLo, v);
            stepHi = Max(stepHi, v);
        }
        lo = Min(lo, leaves ? Min(stepLo, rawLo) : rawLo);
        hi = Max(hi, leaves ? Max(stepHi, rawHi) : rawHi);
    }
    for (int32_t i = 0; i < 4; ++i)
        e.FoldPair(lo[i], hi[i]);
}

uint32_t ChannelCount(AudioDisplaySource* pSource)
{
    const int32_t n = pSource ? pSource->GetChannelCount() : 0;
    return n > 0 ? uint32_t(n) : 0;
}

void FillRows(ImageData& image, int32_t iFirst, int32_t iLast, Color colour)
{
    for (int32_t y = iFirst; y <= iLast; ++y)
        std::fill_n(image.Row(y), image.width, colour);
}

// Blends the colour at transparency t onto one pixel, by the rule of the UI core's blend
// of two transparent layers.
void BlendOne(ImageData& image, int32_t x, int32_t y, Color colour, uint32_t t)
{
    const uint32_t pixel = (t << 24) | (colour & 0x00FFFFFFu);
    BlendBlitVariant(&pixel, 1, Rect{0, 0, 0, 0}, image.Data(), image.stride, Point{x, y});
}

uint32_t EdgeTransparency(float fCovered)
{
    return uint32_t(RoundEven(double(255.0f - 255.0f * fCovered)));
}
} // namespace

WaveformCalculator::WaveformCalculator(AudioDisplaySource* pSource, const WaveformSettings& settings)
    : AudioCalculator(pSource)
    , m_settings(settings)
{
    if (settings.iInterpolationOrder < 0)
        throw std::invalid_argument("WaveformCalculator: negative interpolation order");
    m_interpolator.Init(kPhases, uint32_t(settings.iInterpolationOrder));
}

void WaveformCalculator::ApplySettings(const std::vector<uint8_t>& bytes, bool& bRecalculate, bool& bRerender)
{
    bRecalculate = false;
    bRerender = false;
    WaveformSettings settings = m_settings;
    if (!settings.FromBytes(bytes))
        return;
    const int32_t iOrder = settings.iInterpolationOrder;
    if (iOrder < 0 || uint32_t(iOrder) > WaveformInterpolator::kMaxOrder)
        return;
    if (iOrder != m_settings.iInterpolationOrder)
    {
        m_interpolator.Init(kPhases, uint32_t(iOrder));
        bRerender = true;
    }
    m_settings = settings;
}

WaveformCalculator::~WaveformCalculator() = default;

void WaveformCalculator::ResetInterpolator()
{
    m_interpolator.Init(kPhases, uint32_t(m_settings.iInterpolationOrder));
}

int32_t WaveformCalculator::Calculate(ImageData& image)
{
    const bool bHasPixels = image.Data() && image.width > 0 && image.height > 0;
    if (m_settings.bAnalog && bHasPixels)
        FillRows(image, 0, image.height - 1, kClear);
    if (!ReportRenderProgress(100.0f, image.width, true))
        return kStopped;
    if (!GetDirty().IsEmpty())
    {
        const int32_t r = CalculateDirtyRange(image);
        if (r != kDone)
            return r;
    }
    if (image.width < 0 || image.height < 0 || int64_t(image.width) * image.height <= 1)
        return kDone;
    if (GetVisibleSamples().IsEmpty())
    {
        if (bHasPixels)
            FillRows(image, 0, image.height - 1, kClear);
        return kDone;
    }
    int32_t r = ComputeDrawData(image.width);
    if (r != kDone)
        return r;
    r = DrawLanes(image);
    if (!ReportRenderProgress(100.0f, image.width, false))
        return kStopped;
    return r;
}

bool WaveformCalculator::ReadWindow(uint32_t uChannels, uint32_t uFrames, uint32_t uLead, uint32_t n)
{
    return ReadWindowInto(uChannels, uFrames, uLead, n, m_window, m_channels);
}

bool WaveformCalculator::ReadWindowInto(uint32_t uChannels, uint32_t uFrames, uint32_t uLead, uint32_t n,
                                        std::vector<float>& window, std::vector<std::vector<float>>& channels)
{
    window.assign(std::size_t(uChannels) * uFrames, 0.0f);
    float* pRead = window.data() + std::size_t(uLead) * uChannels;
    if (n > 0 && !GetSource()->ReadInterleavedFloat(n, pRead))
        return false;
    // A float file may hold NaN or infinities: they would become wild rows.
    for (std::size_t i = 0; i < std::size_t(n) * uChannels; ++i)
        if (!std::isfinite(pRead[i]))
            pRead[i] = 0.0f;
    channels.resize(uChannels);
    std::vector<float*> pointers(uChannels);
    for (uint32_t ch = 0; ch < uChannels; ++ch)
    {
        channels[ch].resize(uFrames);
        pointers[ch] = channels[ch].data();
    }
    if (uChannels == 1)
        std::copy(window.begin(), window.end(), channels[0].begin());
    else if (uChannels > 1)
        DSP::Vec::DeinterleaveFloat(uChannels, uFrames, window.data(), pointers.data());
    return true;
}

int32_t WaveformCalculator::CalculateDirtyRange(ImageData&)
{
    if (!ReportProgress(100.0f, true))
        return kStopped;

    if (AudioCalculator* pSibling = GetSibling())
    {
        const auto* pWaveform = dynamic_cast<const WaveformCalculator*>(pSibling);
        if (!pWaveform)
            return kFailed;
        m_blockSummary = pWaveform->m_blockSummary;
        ReportProgress(100.0f, false);
        return kDone;
    }

    const uint64_t total = GetTotalSamples();
    const uint64_t nb = std::max<uint64_t>(1, total / kBlockSize);
    const uint64_t lastBlock = nb - 1;
    uint64_t first = GetDirty().first / kBlockSize;
    // One block beyond the last dirty one.
    uint64_t last = std::min(lastBlock, GetDirty().last / kBlockSize + 1);
    const uint32_t K = ChannelCount(GetSource());

    // A clip that became much shorter is summarised anew.
    if (!m_blockSummary.empty() && m_blockSummary[0].size() > 2 * nb)
    {
        m_blockSummary.clear();
        first = 0;
        last = lastBlock;
    }
    m_blockSummary.resize(K);
    for (std::vector<WaveformMinMax>& channel : m_blockSummary)
        channel.resize(std::size_t(nb));

    const uint64_t nBlocks = first <= last ? last - first + 1 : 0;
    if (m_settings.bAnalog)
        return AnalogSummary(K, total, first, nBlocks);

    const uint32_t uFrames = kBlockSize;
    GetSource()->Seek(first * kBlockSize);
    for (uint64_t b = first, i = 0; i < nBlocks; ++b, ++i)
    {
        const uint64_t pos = b * kBlockSize;
        // Of the whole update; a single block counts from 0 like the others.
        if (!ReportProgress(float(double(i) * 100.0 / double(nBlocks)), false))
            return kStopped;
        const uint64_t nLeft = total > pos ? total - pos : 0;
        const auto n = uint32_t(std::min<uint64_t>(uFrames, nLeft));
        if (!ReadWindow(K, uFrames, 0, n))
            return kStopped;
        for (uint32_t ch = 0; ch < K; ++ch)
        {
            WaveformMinMax& entry = m_blockSummary[ch][std::size_t(b)];
            DSP::Vec::MinMaxFloat(kBlockSize, m_channels[ch].data(), &entry.fMin, &entry.fMax);
        }
    }
    ReportProgress(100.0f, false);
    return kDone;
}

int32_t WaveformCalculator::AnalogSummary(uint32_t K, uint64_t total, uint64_t first, uint64_t nBlocks)
{
    // The clip is read a run of blocks at a time, with the interpolator's margin on either
    // side, and the blocks of a run are traced on all processors while one of them reads the
    // next run. Block b's window holds the frames b * 256 - M .. b * 256 + 255 + M, of which
    // those outside the clip are silence.
    const uint32_t M = m_interpolator.GetHalfLength();
    const uint32_t uFrames = 2 * M + kBlockSize;
    if (!m_pTeam)
        m_pTeam = &Util::Team::Process();
    m_analogScratch.resize(m_pTeam->GetSize());
    m_analogDoubles.resize(m_pTeam->GetSize());
    for (std::vector<float>& scratch : m_analogScratch)
        scratch.resize(uFrames + 7 * kBlockSize);
    for (std::vector<double>& scratch : m_analogDoubles)
        scratch.resize(uFrames);

    // The frames a run reads: from uFrom, uRead of them.
    const auto RunFrames = [&](uint64_t i, uint64_t& uFrom, uint32_t& uRead) {
        const uint64_t b0 = first + i;
        const uint64_t nRun = std::min<uint64_t>(kAnalogRunBlocks, nBlocks - i);
        uFrom = b0 * kBlockSize > M ? b0 * kBlockSize - M : 0;
        const uint64_t uTo = std::min<uint64_t>(total, (b0 + nRun) * kBlockSize + M);
        uRead = uint32_t(uTo > uFrom ? uTo - uFrom : 0);
    };
    const auto ReadRun = [&](uint64_t i, std::vector<float>& window, std::vector<std::vector<float>>& channels) {
        uint64_t uFrom = 0;
        uint32_t uRead = 0;
        RunFrames(i, uFrom, uRead);
        GetSource()->Seek(uFrom);
        return ReadWindowInto(K, uRead, 0, uRead, window, channels);
    };

    if (nBlocks > 0 && !ReadRun(0, m_window, m_channels))
        return kStopped;
    for (uint64_t i = 0; i < nBlocks; i += kAnalogRunBlocks)
    {
        if (!ReportProgress(float(double(i) * 100.0 / double(nBlocks)), false))
            return kStopped;
        const uint64_t b0 = first + i;
        const uint64_t nRun = std::min<uint64_t>(kAnalogRunBlocks, nBlocks - i);
        uint64_t uFrom = 0;
        uint32_t uRead = 0;
        RunFrames(i, uFrom, uRead);
        // Item 0 reads the next run, if there is one; the others trace one block of a channel.
        const bool bNext = i + kAnalogRunBlocks < nBlocks;
        const uint32_t uReader = bNext ? 1 : 0;
        bool bNextRead = true;
        m_pTeam->Run(uint32_t(nRun) * K + uReader, [&](uint32_t uItem, uint32_t uWorker) {
            if (uItem < uReader)
            {
                bNextRead = ReadRun(i + kAnalogRunBlocks, m_nextWindow, m_nextChannels);
                return;
            }
            uItem -= uReader;
            const uint64_t b = b0 + uItem / K;
            const uint32_t ch = uItem % K;
            const uint64_t pos = b * kBlockSize;
            const uint32_t uLead = pos <= M ? uint32_t(M - pos) : 0;
            // The frames to the end of the clip from the window's first one in it.
            const uint64_t uStart = pos + uLead - M;
            const uint64_t nLeft = total > uStart ? total - uStart : 0;
            const auto n = uint32_t(std::min<uint64_t>(uFrames - uLead, nLeft));
            float* w = m_analogScratch[uWorker].data();
            double* wd = m_analogDoubles[uWorker].data();
            // Window index t is frame pos - M + t.
            const float* pRun = m_channels[ch].data() + (uStart - uFrom);
            std::fill_n(w, uLead, 0.0f);
            std::copy_n(pRun, n, w + uLead);
            std::fill(w + uLead + n, w + uFrames, 0.0f);
            for (uint32_t t = 0; t < uFrames; ++t)
                wd[t] = double(w[t]);
            m_blockSummary[ch][std::size_t(b)] = AnalogBlockExtremes(w, wd, M, w + uFrames);
        });
        if (!bNextRead)
            return kStopped;
        if (bNext)
        {
            std::swap(m_window, m_nextWindow);
            std::swap(m_channels, m_nextChannels);
        }
    }
    ReportProgress(100.0f, false);
    return kDone;
}

WaveformMinMax WaveformCalculator::AnalogBlockExtremes(const float* w, const double* wd, uint32_t M,
                                                       float* pPhases) const
{
    const auto I = [&](float t) { return m_interpolator.Interpolate(w, t); };
    const float fMargin = float(M);
    const float fBefore = I(fMargin - 0.125f);
    Extremes e{std::min(w[M], fBefore), std::max(w[M], fBefore)};
    // The curve just before the block.
    e.Fold(I(fMargin - 0.25f));
    e.Fold(I(fMargin - 0.375f));
    // Every interval in eighths, the last one ending at the next block's first sample. The
    // curve at step j of interval k is the interpolator at M + j / 8 from w + k: the same
    // phase and taps for every k, so each step is one run of sliding dot products.
    constexpr uint32_t q = 8;
    const uint32_t uTaps = m_interpolator.GetOrder() + 1;
    if (uTaps <= 2)
    {
        for (uint32_t k = 0; k < kBlockSize; ++k)
            FoldInterval(m_interpolator, w + M + k, M, q, e);
    }
    else
    {
        const float fStep = 1.0f / float(q);
        for (uint32_t j = 1; j < q; ++j)
        {
            const float x = fMargin + float(j) * fStep;
            const auto i = std::ptrdiff_t(RoundEven(double(x) - 0.5));
            const float f = x - float(i);
            const auto uPhase = uint32_t(RoundEven(double(f * float(m_interpolator.GetPhaseCount()))));
            WaveformKernels::SlidingDotProducts(wd + i + m_interpolator.GetStartOffset(uPhase),
                                                m_interpolator.GetTaps(uPhase), uTaps, kBlockSize,
                                                pPhases + size_t(j - 1) * kBlockSize);
        }
        const auto at = [&](uint32_t j, uint32_t k) { return pPhases[size_t(j - 1) * kBlockSize + k]; };
        // Four intervals at a time: the extremes of what FoldInterval would fold. Min and max
        // do not depend on the order of folding, but for the sign of a zero extreme; then
        // the intervals are folded again one by one, in order.
        const Extremes before = e;
        RunExtremes(w + M, pPhases, e);
        if (e.fMin == 0.0f || e.fMax == 0.0f)
        {
            e = before;
            for (uint32_t k = 0; k < kBlockSize; ++k)
            {
                const float* pk = w + M + k;
                const float a = at(1, k);
                const float b = at(q - 1, k);
                const float rawLo = std::min(pk[0], pk[1]);
                const float rawHi = std::max(pk[0], pk[1]);
                if (std::min(a, b) < rawLo || std::max(a, b) > rawHi)
                {
                    e.FoldPair(std::min(a, b), std::max(a, b));
                    for (uint32_t j = 2; j + 2 <= q; ++j)
                        e.Fold(at(j, k));
                }
                e.FoldPair(rawLo, rawHi);
            }
        }
    }
    // The curve just after the block.
    const float fEnd = fMargin + float(kBlockSize - 1);
    for (const float f : {0.125f, 0.25f, 0.375f})
        e.Fold(I(fEnd + f));
    return WaveformMinMax{e.fMin, e.fMax};
}

int32_t WaveformCalculator::ComputeDrawData(int32_t iWidth)
{
    const Travik::SampleRange visible = GetVisibleSamples();
    if (visible.IsEmpty() || iWidth < 1)
        return kFailed;
    const uint64_t N = visible.last - visible.first + 1;
    const auto W = uint32_t(iWidth);
    const uint32_t K = ChannelCount(GetSource());
    m_columns.assign(K, {});
    m_samplePoints.assign(K, {});
    m_curvePoints.assign(K, {});

    if (double(N) / double(W) >= kSummarySamplesPerColumn)
    {
        const uint64_t fb = visible.first / kBlockSize;
        const uint64_t eb = (visible.last + 1) / kBlockSize;
        const float fBlocks = float(eb - fb);
        for (uint32_t ch = 0; ch < K; ++ch)
        {
            // A summary copied from a sibling may hold fewer channels or blocks.
            static const std::vector<WaveformMinMax> kNone;
            const std::vector<WaveformMinMax>& summary = ch < m_blockSummary.size() ? m_blockSummary[ch] : kNone;
            std::vector<WaveformMinMax>& columns = m_columns[ch];
            columns.assign(W, WaveformMinMax{1e12f, -1e12f});
            for (uint32_t x = 0; x < W; ++x)
            {
                const uint64_t b0 = RoundHalfUp(float(x) / float(W) * fBlocks + float(fb));
                const uint64_t b1 =
                    std::min<uint64_t>(RoundHalfUp(float(x + 1) / float(W) * fBlocks + float(fb)), summary.size());
                for (uint64_t b = b0; b < b1; ++b)
                {
                    columns[x].fMin = std::min(columns[x].fMin, summary[std::size_t(b)].fMin);
                    columns[x].fMax = std::max(columns[x].fMax, summary[std::size_t(b)].fMax);
                }
            }
        }
        return kDone;
    }

    // Raw path: fewer than 1024 samples per column, so N < 1024 W fits the reads' counts.
    const float fN = float(N);
    const float fW = float(W);
    const float pps = fW / fN;
    const bool bInterp = pps > 0.25f;
    const bool bAnalog = m_settings.bAnalog;
    m_iPointRadius = pps > 20.0f ? 2 : (pps > 8.0f ? 1 : 0);
    const uint32_t M = bInterp || bAnalog ? m_interpolator.GetHalfLength() : 0;
    const uint64_t nFrames = N + 2 * uint64_t(M);
    if (nFrames > UINT32_MAX)
        return kFailed;
    const uint32_t uLead = visible.first <= M ? uint32_t(M - visible.first) : 0;
    AudioDisplaySource& source = *GetSource();
    source.Seek(visible.first - M + uLead);
    const uint64_t uLength = source.GetLength();
    const uint64_t uPosition = source.GetPosition();
    // Frames beyond the clip stay silent.
    const uint64_t nLeft = uPosition < uLength ? uLength - uPosition : 0;
    if (!ReadWindow(K, uint32_t(nFrames), uLead, uint32_t(std::min<uint64_t>(nFrames - uLead, nLeft))))
        return kFailed;

    const float fM = float(M);
    for (uint32_t ch = 0; ch < K; ++ch)
    {
        const float* c = m_channels[ch].data();
        const float* s = c + M; // sample 0 of the visible range
        if (!(bAnalog && bInterp))
        {
            std::vector<WaveformMinMax>& columns = m_columns[ch];
            columns.resize(W);
            // Sub-steps of the analog trace: always quarters at four samples per column and more.
            const auto q = uint32_t(std::clamp<int64_t>(2 * RoundEven(double(4.0f * pps)), 4, 32));
            for (uint32_t x = 0; x < W; ++x)
            {
                const auto s1 = uint64_t(RoundEven(double(float(x + 1) * fN / fW - 0.5f)));
                const uint64_t e = std::min<uint64_t>(s1, N - 1);
                const auto s0 =
                    std::min<uint64_t>(uint64_t(RoundEven(double(std::max(0.0f, float(x) * fN / fW - 0.5f)))), e);
                const auto n = uint32_t(e - s0 + 1);
                if (!bAnalog)
                {
                    columns[x] = WaveformMinMax{DSP::Vec::MinFloat(n, s + s0), DSP::Vec::MaxFloat(n, s + s0)};
                    continue;
                }
                Extremes ex{s[s0], s[s0]};
                for (uint64_t k = s0; k < e; ++k)
                    FoldInterval(m_interpolator, s + k, M, q, ex);
                columns[x] = WaveformMinMax{ex.fMin, ex.fMax};
            }
        }
        if (bAnalog)
            continue;
        if (pps > 3.0f)
        {
            std::vector<WaveformSamplePoint>& dots = m_samplePoints[ch];
            dots.resize(std::size_t(N));
            for (uint64_t i = 0; i < N; ++i)
                dots[i] = WaveformSamplePoint{int32_t(RoundEven(double(SampleToPixel(float(i), W, fN)))), s[i]};
        }
        if (bInterp)
        {
            const auto p = uint32_t(std::clamp<int64_t>(RoundEven(double(8.0f * pps)), 4, 32));
            std::vector<WaveformCurvePoint>& curve = m_curvePoints[ch];
            curve.resize(std::size_t(p * N + 1));
            for (uint64_t j = 0; j < curve.size(); ++j)
            {
                const float t = float(j) / float(p) - 0.5f;
                curve[j] = WaveformCurvePoint{SampleToPixel(t, W, fN), m_interpolator.Interpolate(c, fM + t)};
            }
        }
    }
    return kDone;
}

int32_t WaveformCalculator::DrawLanes(ImageData& image)
{
    if (!image.Data() || image.width <= 0)
        return kFailed;
    const uint32_t K = ChannelCount(GetSource());
    if (m_columns.size() != K || m_curvePoints.size() != K || m_samplePoints.size() != K)
        return kFailed;
    const Color colour = m_settings.bAnalog ? kAnalogColor : kPlainColor;
    for (uint32_t ch = 0; ch < K; ++ch)
    {
        const PixelRange lane = GetLanePixels(ch);
        if (lane.last < lane.first || lane.first < 0 || lane.last >= image.height)
            return kFailed;
        FillRows(image, lane.first, lane.last, kClear);
        if (m_columns[ch].empty())
            continue;
        bool bZeroShown = false;
        const int32_t iZero = AmpToPixel(ch, 0.0f, true, &bZeroShown);
        if (bZeroShown && lane.first <= iZero && iZero <= lane.last)
            FillRows(image, iZero, iZero, kZeroLine);
        if (m_columns[ch].size() != std::size_t(image.width))
            return kFailed;
        if (m_curvePoints[ch].size() < 2)
            DrawBars(image, ch, lane, colour);
        else
            DrawCurve(image, ch, lane);
        DrawDots(image, ch, lane);
    }
    return kDone;
}

void WaveformCalculator::DrawBars(ImageData& image, uint32_t uChannel, const PixelRange& lane, Color colour) const
{
    // The lane's visible amplitudes: PixelToAmp clips to them.
    const float fLo = PixelToAmp(uChannel, lane.last);
    const float fHi = PixelToAmp(uChannel, lane.first == 0 ? 0 : lane.first - 1);
    const auto Limit = [&](float v) { return v < fLo ? fLo : (v > fHi ? fHi : v); };
    const std::vector<WaveformMinMax>& columns = m_columns[uChannel];
    for (int32_t x = 0; x < image.width; ++x)
    {
        // A column that no block reached (a short sibling summary) shows nothing.
        if (!(columns[std::size_t(x)].fMin <= columns[std::size_t(x)].fMax))
            continue;
        const float yMin = AmpToPixelF(uChannel, Limit(columns[std::size_t(x)].fMin), false);
        const float yMax = AmpToPixelF(uChannel, Limit(columns[std::size_t(x)].fMax), false);
        if (!std::isfinite(yMin) || !std::isfinite(yMax))
            continue;
        const float fRowMin = std::floor(yMin);
        const float fRowMax = std::ceil(yMax);
        const auto rowMin = int32_t(fRowMin);
        const auto rowMax = int32_t(fRowMax);
        for (int32_t y = std::max(rowMax, 0); y <= std::min(rowMin, image.height - 1); ++y)
            image.Row(y)[x] = colour;
        // The ends are covered in part: blended by how much of the pixel the bar reaches.
        if (lane.first + 1 <= rowMax && rowMax <= lane.last + 1)
            BlendOne(image, x, rowMax - 1, colour, EdgeTransparency(fRowMax - yMax));
        if (lane.first - 1 <= rowMin && rowMin <= lane.last - 1)
            BlendOne(image, x, rowMin + 1, colour, EdgeTransparency(yMin - fRowMin));
    }
}

void WaveformCalculator::DrawCurve(ImageData& image, uint32_t uChannel, const PixelRange& lane) const
{
    const int32_t H = lane.last - lane.first + 1;
    const std::vector<WaveformCurvePoint>& points = m_curvePoints[uChannel];
    std::vector<float> xs(points.size());
    std::vector<float> ys(points.size());
    // Far-off values are held a few lane heights away, which keeps the stroke's slope.
    const auto fLow = float(lane.first - 4 * H);
    const auto fHigh = float(lane.last + 4 * H);
    for (std::size_t i = 0; i < points.size(); ++i)
    {
        xs[i] = points[i].fX + 0.5f;
        const float y = AmpToPixelF(uChannel, points[i].fValue, false) - float(lane.first) + 0.5f;
        ys[i] = std::clamp(y, fLow, fHigh);
    }
    static const SharedPtr<String> kName(new String("Waveform Curve"));
    AlphaMask mask(kName, Size{image.width, H});
    mask.DrawPolygon(xs.data(), ys.data(), uint32_t(points.size()), 1.25f, false);
    const Image curve = mask.ToImage(kPlainColor);
    BlendBlitVariant(curve->Data(), curve->stride, Rect{0, image.width - 1, 0, H - 1}, image.Data(), image.stride,
                     Point{0, lane.first});
}

void WaveformCalculator::DrawDots(ImageData& image, uint32_t uChannel, const PixelRange& lane) const
{
    const float fHi = PixelToAmp(uChannel, lane.first - 10);
    const float fLo = PixelToAmp(uChannel, lane.last + 10);
    const int32_t r = m_iPointRadius;
    for (const WaveformSamplePoint& dot : m_samplePoints[uChannel])
    {
        if (!(fLo <= dot.fValue && dot.fValue <= fHi))
            continue;
        const auto y = int32_t(RoundEven(double(AmpToPixelF(uChannel, dot.fValue, false))));
        for (int32_t yy = std::max(y - r, lane.first); yy <= std::min(y + r, lane.last); ++yy)
            for (int32_t xx = std::max(dot.iX - r, 0); xx <= std::min(dot.iX + r, image.width - 1); ++xx)
                image.Row(yy)[xx] = kDotColor;
    }
}
} // namespace UI
