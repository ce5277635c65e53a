/*
 * Decides which settings a spectrogram pass runs with, and whether frames must be computed again
 * or the image only redrawn. Requested settings wait in m_pending while m_current holds those in
 * effect; the two may differ when the automatic resolution picks its own transform size, zero
 * padding and overlap. ApplySettings stores a request and reports what has to be redone. Calculate
 * settles m_current before it compares frame ranges, because hop and frame count follow from it.
 * m_computed tells which frames can be reused, and m_bOverBudget reduces a pass to clearing the
 * image.
 */
#include "host/display/SpectrogramCalculator.h"

#include "host/display/AudioDisplaySource.h"
#include "Util/Team.h"

#include <algorithm>
#include <cmath>

namespace UI
{
const char* const SpectrogramCalculator::kOutOfMemoryCaption = "Spectrogram error";
const char* const SpectrogramCalculator::kOutOfMemoryText =
    "Out of memory when trying to allocate memory for a spectrogram.";

namespace
{
// An empty range is one with first > last, which is the test used throughout; {0, 0} would mean
// one element.
constexpr Travik::SampleRange kEmptyRange{1, 0};

// Main-lobe widths of the windows, in bins, for the automatic resolution.
constexpr float kLobeWidths[SpectrogramSettings::kWindowCount] = {5.0f, 5.5f, 6.0f, 3.5f, 3.5f, 5.0f,
                                                                  5.0f, 5.5f, 6.0f, 2.0f, 3.0f};

// NaN counts as different from everything, itself included.
bool FloatDiffers(float a, float b)
{
    return !(a == b);
}

// Marks are only ever set, so several differences add up.
struct Marks
{
    bool bRecalculate = false;
    bool bRerender = false;
    bool bTransform = false;
    bool bWindows = false;
    bool bColors = false;
    // Forces m_pending into m_current even under automatic resolution. Size, zero padding and
    // overlap leave it unset, because there the automatic choice in m_current must survive such a
    // change.
    bool bTakeOver = false;
};

// The consequences of the differences between two records.
void Compare(const SpectrogramSettings& a, const SpectrogramSettings& b, Marks& m)
{
    if (a.iType != b.iType)
        m.bRecalculate = m.bRerender = m.bTransform = m.bTakeOver = true;
    if (a.bBilinear != b.bBilinear)
        m.bRerender = m.bTakeOver = true;
    if (a.iFreqScaleMode != b.iFreqScaleMode)
        m.bRerender = true;
    if (a.bReassignment != b.bReassignment)
        m.bRecalculate = m.bTakeOver = true;
    if (a.bAutoResolution != b.bAutoResolution)
        m.bRecalculate = m.bTransform = m.bWindows = m.bTakeOver = true;
    if (FloatDiffers(a.fAmpLow, b.fAmpLow) || FloatDiffers(a.fAmpHigh, b.fAmpHigh))
        m.bRecalculate = m.bRerender = m.bColors = m.bTakeOver = true;
    if (a.iFFTSize != b.iFFTSize)
        m.bRecalculate = m.bRerender = m.bTransform = m.bWindows = true;
    if (a.iZeroPadding != b.iZeroPadding)
        m.bRecalculate = m.bRerender = m.bTransform = true;
    if (a.iOverlap != b.iOverlap)
        m.bRecalculate = m.bRerender = true;
    if (a.iWindow != b.iWindow)
        m.bRecalculate = m.bRerender = m.bWindows = m.bTakeOver = true;
    if (a.iColorMap != b.iColorMap)
        m.bRerender = m.bColors = m.bTakeOver = true;
    if (FloatDiffers(a.fBudget, b.fBudget))
        m.bRecalculate = m.bTakeOver = true;
}

// Compare sets its transform, window and colour marks only together with one of the two tested
// here, so these two suffice. The preview and history fields carry no mark and are compared
// directly.
bool Differs(const SpectrogramSettings& a, const SpectrogramSettings& b)
{
    Marks m;
    Compare(a, b, m);
    return m.bRecalculate || m.bRerender || a.iFreqScaleMode != b.iFreqScaleMode ||
           FloatDiffers(a.fPreviewThreshold, b.fPreviewThreshold) || a.bPreview != b.bPreview ||
           a.bReassignHistory != b.bReassignHistory;
}
} // namespace

SpectrogramCalculator::SpectrogramCalculator(AudioDisplaySource* pSource, const SpectrogramSettings& settings)
    : AudioCalculator(pSource)
    , m_current(settings)
    , m_pending(settings)
    , m_computed(kEmptyRange)
    , m_buffered(kEmptyRange)
    , m_pTransience(std::make_unique<DSP::Transience>())
{
    // Both records fall back to the defaults together, so that they start out equal.
    if (!m_current.IsValid())
        m_current = m_pending = SpectrogramSettings();
    initColorMap();
    if (IsWithinBudget())
    {
        CreateFFTs();
        CreateWindows();
        m_bOverBudget = false;
    }
    else
        m_bOverBudget = true;
}

SpectrogramCalculator::~SpectrogramCalculator() = default;

// Type 0 advances by length / overlap, the others by half of that: 1024 samples at overlap 4 give
// 256 or 128. The lower bound of 1 keeps the divisions by the hop valid.
uint32_t SpectrogramCalculator::GetHop() const
{
    const uint32_t uN = GetFFTLength();
    const uint32_t uHop = m_current.iType == 0 ? uN / GetOverlap() : uN / (2 * GetOverlap());
    return std::max(1u, uHop);
}

uint32_t SpectrogramCalculator::GetFrameCount() const
{
    const uint64_t uTotal = GetTotalSamples();
    const uint64_t uHop = GetHop();
    // Rounds up so that a partial last hop still gets a frame: 1000 samples at hop 256 give 4. The
    // cap keeps the result within 32 bits.
    return uint32_t(std::min<uint64_t>((uTotal + uHop - 1) / uHop, UINT32_MAX - 1));
}

Travik::SampleRange SpectrogramCalculator::GetVisibleFrames() const
{
    const Travik::SampleRange visible = GetVisibleSamples();
    const uint32_t uFrames = GetFrameCount();
    if (visible.first > visible.last || uFrames == 0)
        return kEmptyRange;
    const uint32_t uHop = GetHop();
    const auto uEnd = uint64_t(std::ceil(float(visible.last) / float(uHop)));
    // The start rounds down and the end up, so partly visible frames are included: samples 300 to
    // 1000 at hop 256 give frames 1 to 4, less if the source has fewer.
    return Travik::SampleRange{visible.first / uHop, std::min<uint64_t>(uFrames - 1, uEnd)};
}

Travik::SampleRange SpectrogramCalculator::GetDirtyFrames() const
{
    const Travik::SampleRange dirty = GetDirty();
    const uint32_t uFrames = GetFrameCount();
    if (dirty.first > dirty.last || uFrames == 0)
        return kEmptyRange;
    const Travik::SampleRange visible = GetVisibleSamples();
    const uint32_t uHop = GetHop();
    // The end ignores dirty.last: work runs on to the last visible frame, or to the very last
    // frame if nothing is visible.
    uint64_t uEnd = uFrames - 1;
    if (visible.first <= visible.last)
        uEnd = std::min<uint64_t>(uEnd, uint64_t(std::ceil(float(visible.last) / float(uHop))));
    // The first frame whose window reaches the dirty sample, less the frames whose columns
    // draw on later frames (the adaptively sparse span, reassigned energy).
    const uint64_t uHalf = GetLongestWindow() / 2;
    // With dirty.first 5000, a longest window of 2048 and hop 256 this is (5000 - 1024) / 256 =
    // 15. Type 2 at overlap 4 then steps back 8 more, to 7. The comparisons guard the unsigned
    // subtractions against wrapping.
    uint64_t uFirst = dirty.first > uHalf ? (dirty.first - uHalf) / uHop : 0;
    uint64_t uSpread = m_current.iType == 2 ? 2 * GetOverlap() : 0;
    if (m_current.bReassignment)
        uSpread += uint64_t(std::floor(double(GetLongestWindow()) / (2.0 * uHop) + 1.0)) + 1;
    uFirst = uFirst > uSpread ? uFirst - uSpread : 0;
    // If the dirty part starts behind the visible end, the range shrinks to the single frame
    // uFirst instead of turning empty.
    return Travik::SampleRange{uFirst, std::max<uint64_t>(uFirst, uEnd)};
}

// Estimates the cost from m_current, so new settings must be in place before the call. A transform
// size of 4096 with type 2, overlap 4 and no reassignment costs 65536 + 65536 = 131072, which fits
// a budget factor of 1.
bool SpectrogramCalculator::IsWithinBudget() const
{
    const double c = double(GetTransformSize());
    double dCost = c * (m_current.bReassignment ? 32.0 : 16.0);
    if (m_current.iType == 2)
        dCost += c * double(GetOverlap()) * 4.0;
    return float(dCost) <= 300000.0f * m_current.fBudget;
}

bool SpectrogramCalculator::UsesAutoResolution()
{
    if (!m_current.bAutoResolution)
        return false;
    const Travik::SampleRange visible = GetVisibleSamples();
    const double dCount = visible.first > visible.last ? 0.0 : double(visible.last - visible.first + 1);
    // Less than ten seconds must be visible, at 48000 Hz fewer than 480000 samples. An empty view
    // counts as zero and passes.
    return dCount < 10.0 * double(GetSource()->GetSamplingRate());
}

bool SpectrogramCalculator::IsPreview()
{
    // A threshold of 1000 or more, or NaN, turns the preview off.
    if (!m_current.bPreview || !(m_current.fPreviewThreshold < 1000.0f))
        return false;
    const Travik::SampleRange visible = GetVisibleSamples();
    if (visible.first > visible.last)
        return false;
    const double dSeconds = double(visible.last - visible.first + 1) / double(GetSource()->GetSamplingRate());
    return dSeconds > double(m_current.fPreviewThreshold);
}

void SpectrogramCalculator::Rebuild(bool bTransform, bool bWindows)
{
    if (IsWithinBudget())
    {
        if (bTransform)
            CreateFFTs();
        if (bWindows)
            CreateWindows();
        m_bOverBudget = false;
    }
    else
        m_bOverBudget = true;
}

void SpectrogramCalculator::ApplySettings(const std::vector<uint8_t>& bytes, bool& bRecalculate, bool& bRerender)
{
    bRecalculate = false;
    bRerender = false;
    SpectrogramSettings incoming;
    // Rejected bytes leave both records untouched and both results false.
    if (!incoming.FromBytes(bytes) || !incoming.IsValid())
        return;

    Marks m;
    Compare(m_pending, incoming, m);
    if (m.bRecalculate)
        m_computed = kEmptyRange;
    m_pending = incoming;
    if (!m_pending.bAutoResolution || m.bTakeOver)
    {
        Marks again;
        // m_current may hold an automatic choice that the first comparison, between two requests,
        // cannot see. If that choice is replaced here, its differences must be marked too, or the
        // old transforms would stay in use.
        Compare(m_current, m_pending, again);
        m.bRecalculate |= again.bRecalculate;
        m.bRerender |= again.bRerender;
        m.bTransform |= again.bTransform;
        m.bWindows |= again.bWindows;
        m.bColors |= again.bColors;
        m_current = m_pending;
    }
    if (m.bColors)
        initColorMap();
    if (IsWithinBudget())
    {
        if (m.bTransform)
            CreateFFTs();
        if (m.bWindows)
            CreateWindows();
        m_bOverBudget = false;
    }
    else
        m_bOverBudget = true;
    bRecalculate = m.bRecalculate;
    bRerender = m.bRerender;
}

void SpectrogramCalculator::ClearImage(ImageData& image)
{
    // The stride counts elements, not bytes. Negative sizes must be caught before the casts, which
    // would turn them into huge counts.
    if (image.Data() != nullptr && image.height > 0 && image.stride > 0)
        std::fill_n(image.Data(), size_t(image.stride) * size_t(image.height), 0u);
}

int32_t SpectrogramCalculator::Calculate(ImageData& image)
{
    const Travik::SampleRange visible = GetVisibleSamples();
    if (visible.first > visible.last || m_bOverBudget)
    {
        ClearImage(image);
        if (!ReportProgress(100.0f, true) || !ReportRenderProgress(100.0f, image.width, true) ||
            !ReportProgress(100.0f, false) || !ReportRenderProgress(100.0f, image.width, false))
            return kStopped;
        const Travik::SampleRange dirty = GetDirty();
        // Dirty samples that remain make the pass count as stopped, not done.
        return dirty.first <= dirty.last ? kStopped : kDone;
    }

    bool bChanged = false;
    const bool bPreview = IsPreview();
    if (UsesAutoResolution() && !bPreview)
        bChanged = RunAutoResolution();
    else if (Differs(m_pending, m_current))
    {
        m_current = m_pending;
        m_computed = kEmptyRange;
        initColorMap();
        Rebuild(true, true);
        bChanged = true;
    }
    // Tested again because the settings just taken over may have changed the cost.
    if (m_bOverBudget)
    {
        ClearImage(image);
        ReportProgress(100.0f, false);
        ReportRenderProgress(100.0f, image.width, false);
        const Travik::SampleRange dirty = GetDirty();
        return dirty.first <= dirty.last ? kStopped : kDone;
    }

    if (!bPreview)
    {
        const Travik::SampleRange dirty = GetDirty();
        const Travik::SampleRange frames = GetVisibleFrames();
        // Computed frames are reused only if they cover the whole visible range.
        const bool bInside = m_computed.first <= m_computed.last && frames.first <= frames.last &&
                             frames.first >= m_computed.first && frames.last <= m_computed.last;
        if (bChanged || dirty.first <= dirty.last || !bInside)
        {
            if (!ReportProgress(100.0f, true) || !ReportRenderProgress(100.0f, image.width, true))
                return kStopped;
            return CalculateDirtyRange(image);
        }
    }

    const uint32_t nch = uint32_t(std::max(0, GetSource()->GetChannelCount()));
    m_iNextColumn = 0;
    if (!ReportProgress(100.0f, true) || !ReportProgress(100.0f, false) ||
        !ReportRenderProgress(100.0f, image.width, true))
        return kStopped;
    if (bPreview)
        return RenderPreview(image, nch);
    return Render(image, nch, 0, -1, &m_iNextColumn);
}

bool SpectrogramCalculator::RunAutoResolution()
{
    const float fRate = GetSource()->GetSamplingRate();
    const float fDuration = float(GetFFTLength()) / fRate;
    const PixelRange lane = GetFreqScale().GetLanePixels(0);
    const int32_t iRows = lane.IsEmpty() ? 0 : lane.last - lane.first + 1;
    const double dRow = 0.6 * iRows;
    const double f0 = GetFreqScale().PixelToFrequency(dRow, true);
    const double dLobe = kLobeWidths[m_current.iWindow];
    // The pixels one bin of 1 / fDuration Hz covers at 60 percent of the lane's rows, weighted by
    // the squared lobe width.
    const double a = std::fabs(GetFreqScale().FrequencyToPixelF(f0) -
                               GetFreqScale().FrequencyToPixelF(f0 + 1.0 / double(fDuration))) *
                     dLobe * dLobe;
    const Travik::SampleRange frames = GetVisibleFrames();
    const double dFrames = frames.first > frames.last ? 0.0 : double(frames.last - frames.first + 1);
    // A zero a would make r infinite, and the first loop below would never end.
    if (dFrames == 0.0 || a == 0.0 || !std::isfinite(a))
        return false;
    // The image width of the own time scale.
    const double t = double(GetOverlap()) * double(GetTimeScale().GetPixelCount()) / dFrames;
    double r = t / a;
    int32_t n = m_current.iFFTSize;
    // One step in n doubles or halves the window, which scales t and 1 / a alike, so r moves by a
    // factor of 4. From r = 9 it goes to 2.25 and 0.5625, with n down by two and g = 0.25. The
    // accepted band from 0.5 to 2 is as wide as one step, so a settled size doesn't flip back.
    while (r > 2.0)
    {
        r *= 0.25;
        --n;
    }
    while (r < 0.5)
    {
        r *= 4.0;
        ++n;
    }
    n = std::clamp(n, 0, 6);
    const float g = float(std::pow(2.0, double(n - m_current.iFFTSize)));
    int32_t p = m_pending.iZeroPadding;
    // Starts at the requested padding and raises it until a bin spans at most 3 units: a = 20 and
    // g = 2 give 10, 5, 2.5, so p goes from 0 to 2. The overlap below follows the same scheme
    // along time.
    while (p < 7 && a / (double(1 << p) * g) > 3.0)
        ++p;
    int32_t o = m_pending.iOverlap;
    while (o < 7 && t * g / double(1 << o) > 3.0)
        ++o;
    // With an unchanged size all three values match m_current, so the next test returns false and
    // computed frames stay usable.
    if (g == 1.0f || n == 0)
    {
        p = m_current.iZeroPadding;
        o = m_current.iOverlap;
    }
    if (n == m_current.iFFTSize && p == m_current.iZeroPadding && o == m_current.iOverlap)
        return false;
    m_current.iFFTSize = n;
    m_current.iZeroPadding = p;
    m_current.iOverlap = o;
    m_computed = kEmptyRange;
    Rebuild(true, true);
    return true;
}
} // namespace UI
