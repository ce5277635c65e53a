/*
 * Maps frequencies to pixels and back for a linear, mel, Bark or logarithmic axis, and holds the
 * full and the visible range. Both directions interpolate evenly between the warped ends of the
 * visible range, with x counted from the low-frequency end of a lane; RowToX and XToRow translate
 * between x and the rows of a given lane. Scrolling, zooming and resetting all end in
 * SetVisibleRange, which stores the range and signals the change.
 */
#include "host/display/FreqScale.h"

#include "dsp/Math.h"
#include "host/display/ScaleMath.h"

#include <cmath>
#include <limits>

namespace UI
{
namespace
{
// A pixel reaches this far to either side of its centre. Staying just under 0.5 makes the visible
// ends round to the outer pixels: in a lane of 100 they lie at -0.4999 and 99.4999, which give 0
// and 99.
constexpr double kCellHalf = 0.4999;
// Scales the mel curve so that 1000 Hz warps to about 1000.
constexpr double kMelFactor = 1127.01048;

bool IsKnownMode(int32_t iMode)
{
    return iMode >= FreqScale::kLinear && iMode <= FreqScale::kLogarithmic;
}

double Warp(int32_t iMode, double f)
{
    switch (iMode)
    {
    case FreqScale::kMel:
        return kMelFactor * DSP::Math::Log(1.0 + f / 700.0);
    case FreqScale::kBark:
        return 26.81 * f / (1960.0 + f) - 0.53;
    // The added 20 keeps 0 Hz finite on the logarithmic axis.
    case FreqScale::kLogarithmic:
        return DSP::Math::Log(f + 20.0);
    default:
        return f;
    }
}

double Unwarp(int32_t iMode, double w)
{
    switch (iMode)
    {
    case FreqScale::kMel:
        return 700.0 * (DSP::Math::Exp(w / kMelFactor) - 1.0);
    case FreqScale::kBark:
        // The Bark warping approaches 26.28 as the frequency grows: at or beyond it lies no
        // finite frequency.
        if (w + 0.53 >= 26.81)
            return std::numeric_limits<double>::infinity();
        return 1960.0 / (26.81 / (w + 0.53) - 1.0);
    case FreqScale::kLogarithmic:
        return DSP::Math::Exp(w) - 20.0;
    default:
        return w;
    }
}
} // namespace

FreqScale::FreqScale(const String& strName, bool bBottomUp) : Object(strName), m_bBottomUp(bBottomUp) {}

void FreqScale::SetMode(int32_t iMode)
{
    if (iMode == m_iMode)
        return;
    m_iMode = iMode;
    sigUserChangedVisibleFreqRange();
}

void FreqScale::SetPixelCount(int32_t iPixels)
{
    if (iPixels > 0)
        m_iPixels = iPixels;
}

// Leaves the visible range unset and emits no signal, so a visible range has to be set afterwards,
// for instance through ResetVisibleRange.
void FreqScale::SetRange(const float_range& range)
{
    m_range = range;
    m_visible = float_range{};
}

// bForce bypasses the equality test alone: a range narrower than 1 Hz is refused even then, and
// the old one stays. The range is stored before the signal, so listeners read the new one.
void FreqScale::SetVisibleRange(const float_range& range, bool bForce)
{
    if (!bForce && range == m_visible)
        return;
    if (range.IsNarrowerThan(1.0f))
        return;
    m_visible = range;
    sigUserChangedVisibleFreqRange();
}

void FreqScale::ResetVisibleRange()
{
    SetVisibleRange(m_range, false);
}

PixelRange FreqScale::GetLanePixels(uint32_t uLane) const
{
    return GetChannelLaneRows(uLane, m_uChannels, m_iPixels);
}

int32_t FreqScale::LaneHeight() const
{
    const PixelRange lane = GetLanePixels(0);
    return lane.last - lane.first + 1;
}

// With lane rows 100 to 199 and the low end at the bottom, row 199 is x = 0 and row 100 is x = 99.
// XToRow is the inverse.
double FreqScale::RowToX(uint32_t uLane, double fRow) const
{
    const PixelRange lane = GetLanePixels(uLane);
    return m_bBottomUp ? lane.last - fRow : fRow - lane.first;
}

double FreqScale::XToRow(uint32_t uLane, double x) const
{
    const PixelRange lane = GetLanePixels(uLane);
    return m_bBottomUp ? lane.last - x : lane.first + x;
}

double FreqScale::PixelToFrequency(double x, bool bClamp) const
{
    if (!IsKnownMode(m_iMode))
        return 0.0;
    const double t = (x + kCellHalf) / (LaneHeight() - 1 + 2 * kCellHalf);
    const double wLo = Warp(m_iMode, m_visible.lo);
    const double wHi = Warp(m_iMode, m_visible.hi);
    double f = Unwarp(m_iMode, wLo + t * (wHi - wLo));
    if (bClamp)
    {
        if (f < m_visible.lo)
            f = m_visible.lo;
        else if (f > m_visible.hi)
            f = m_visible.hi;
    }
    return f;
}

double FreqScale::LanePixelToFrequency(uint32_t uLane, double fRow, bool bClamp) const
{
    return PixelToFrequency(RowToX(uLane, fRow), bClamp);
}

double FreqScale::FrequencyToPixelF(double fHz) const
{
    if (!IsKnownMode(m_iMode))
        return 0.0;
    const double wLo = Warp(m_iMode, m_visible.lo);
    const double wHi = Warp(m_iMode, m_visible.hi);
    // Avoids dividing by zero when the visible range is a single point; the result is the low
    // edge.
    if (wHi == wLo)
        return -kCellHalf;
    return (Warp(m_iMode, fHz) - wLo) / (wHi - wLo) * (LaneHeight() - 1 + 2 * kCellHalf) - kCellHalf;
}

int32_t FreqScale::FrequencyToPixel(double fHz, bool bClip, bool* pbInRange) const
{
    const int64_t iLast = LaneHeight() - 1;
    int64_t x = ScaleMath::RoundToInt64(FrequencyToPixelF(fHz));
    // Judged before clipping, so the caller can still learn that the frequency lay outside the
    // lane.
    if (pbInRange)
        *pbInRange = x >= 0 && x <= iLast;
    if (bClip)
        x = x > iLast ? iLast : (x < 0 ? 0 : x);
    return int32_t(uint32_t(uint64_t(x)));
}

int32_t FreqScale::LaneFrequencyToPixel(uint32_t uLane, double fHz, bool bClip, bool* pbInRange) const
{
    return int32_t(XToRow(uLane, FrequencyToPixel(fHz, bClip, pbInRange)));
}

double FreqScale::LaneFrequencyToPixelF(uint32_t uLane, double fHz) const
{
    return XToRow(uLane, FrequencyToPixelF(fHz));
}

// Shifts both edges by pixels, not hertz, so the span in warped units is kept. If one end would
// pass its limit, the other moves only as far as that end could: with 100 to 1100 Hz in a
// bottom-up lane of 100 pixels, dy = -20 would give -100 Hz, so the result is 0 to 1000 Hz.
void FreqScale::ScrollByPixels(float dy)
{
    if (m_visible == m_range)
        return;
    const PixelRange lane = GetLanePixels(0);
    const double c = lane.last + kCellHalf;  // the bottom edge of lane 0
    const double e = lane.first - kCellHalf; // its top edge
    const double A = LanePixelToFrequency(0, c - dy, false);
    const double B = LanePixelToFrequency(0, e - dy, false);
    double lo = m_bBottomUp ? A : B;
    double hi = m_bBottomUp ? B : A;
    if (lo < 0.0)
    {
        const double P = LaneFrequencyToPixelF(0, 0.0);
        lo = 0.0;
        hi = m_bBottomUp ? LanePixelToFrequency(0, e - (c - P), false) : LanePixelToFrequency(0, c - (e - P), false);
    }
    else if (hi > m_range.hi)
    {
        const double P = LaneFrequencyToPixelF(0, m_range.hi);
        hi = m_range.hi;
        lo = m_bBottomUp ? LanePixelToFrequency(0, c - (e - P), false) : LanePixelToFrequency(0, e - (c - P), false);
    }
    auto limit = [this](double f) {
        if (f < m_range.lo)
            return double(m_range.lo);
        return f > m_range.hi ? double(m_range.hi) : f;
    };
    SetVisibleRange(float_range{float(limit(lo)), float(limit(hi))}, false);
}

// Keeps the anchor at the same fraction of the visible range, measured in hertz in every mode.
// Showing 1000 to 3000 Hz, an anchor of 1500 and a span of 1000 give t = 0.25 and thus 1250 to
// 2250 Hz. Near 0 or the upper limit the window slides inward with its span intact.
void FreqScale::ZoomVisibleRange(float fSpan, float fAnchor, bool bForce)
{
    const float fFull = m_range.hi - m_range.lo < 0.0f ? 0.0f : m_range.hi - m_range.lo;
    const float s = fSpan < 0.0f ? 0.0f : (fSpan < fFull ? fSpan : fFull);
    float t = 0.0f;
    if (m_visible.hi != m_visible.lo)
    {
        t = (fAnchor - m_visible.lo) / (m_visible.hi - m_visible.lo);
        t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    }
    const float fBelow = s * t;
    const float fAbove = s - fBelow;
    float_range range;
    if (fBelow >= fAnchor)
        range = float_range{0.0f, s};
    else if (fAnchor >= m_range.hi - fAbove)
        range = float_range{m_range.hi - s, m_range.hi};
    else
        range = float_range{fAnchor - fBelow, fAnchor + fAbove};
    SetVisibleRange(range, bForce);
}
} // namespace UI
