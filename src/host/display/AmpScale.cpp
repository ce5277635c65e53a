/*
 * Maps amplitudes to pixel rows and back, and moves or resizes the visible range. The mappings
 * derive everything from the channel count, pixel count and visible range at the time of the call,
 * so nothing has to be refreshed after a change. Scrolling and span changes compute a new range,
 * fit it into the full range and pass it to SetVisibleRange, the one place that signals.
 */
#include "host/display/AmpScale.h"

#include "host/display/ScaleMath.h"

#include <cmath>

namespace UI
{
AmpScale::AmpScale(const String& strName) : Object(strName) {}

void AmpScale::SetPixelCount(int32_t iPixels)
{
    // The count starts at 1 and therefore stays positive.
    if (iPixels > 0)
        m_iPixels = iPixels;
}

void AmpScale::SetRange(const float_range& range)
{
    m_range = range;
    // The caller has to set a visible range afterwards, since the old one is dropped silently.
    m_visible = float_range{};
}

void AmpScale::SetVisibleRange(const float_range& range, bool bForce)
{
    if (!bForce && range == m_visible)
        return;
    // Stored before the signal, so that slots reading the scale see the new range.
    m_visible = range;
    sigUserChangedVisibleAmpRange();
}

PixelRange AmpScale::GetLanePixels(uint32_t uLane) const
{
    return GetChannelLaneRows(uLane, m_uChannels, m_iPixels);
}

double AmpScale::ZeroRow(const PixelRange& lane) const
{
    const double lo = m_visible.lo;
    const double hi = m_visible.hi;
    const double a = lane.first;
    const double b = lane.last;
    // Rows 0 to 99 showing -1 to 1 give 49.5, which rounds to the even row 50. The test for lo ==
    // hi avoids a division by zero.
    const double z = lo == hi ? a : a + (0.0 - hi) / (lo - hi) * (b - a);
    return ScaleMath::RoundHalfEven(z);
}

double AmpScale::ToRowF(const PixelRange& lane, double fValue) const
{
    const double lo = m_visible.lo;
    const double hi = m_visible.hi;
    const double a = lane.first;
    const double b = lane.last;
    // Rounding the zero row shifts the whole lane by up to half a row: in that example the value 1
    // lands at 0.5, not 0.
    if (HoldsZero())
        return lo == hi ? ZeroRow(lane) : ZeroRow(lane) + (a - b) / (hi - lo) * fValue;
    return lo == hi ? a : a + (fValue - hi) / (lo - hi) * (b - a);
}

double AmpScale::ValueToPixelF(uint32_t uLane, double fValue, bool bClip, bool* pbInRange) const
{
    const bool bOutside = bClip && IsOutside(fValue);
    if (pbInRange)
        *pbInRange = !bOutside;
    if (bOutside)
        return 0.0;
    return ToRowF(GetLanePixels(uLane), fValue);
}

int32_t AmpScale::ValueToPixel(uint32_t uLane, double fValue, bool bClip, bool* pbInRange) const
{
    const bool bOutside = bClip && IsOutside(fValue);
    if (pbInRange)
        *pbInRange = !bOutside;
    if (bOutside)
        return 0;
    const PixelRange lane = GetLanePixels(uLane);
    const double lo = m_visible.lo;
    const double hi = m_visible.hi;
    if (HoldsZero())
    {
        if (lo == hi)
            return int32_t(ZeroRow(lane));
        // The offset is rounded apart from the zero row, so equal distances above and below zero
        // cover the same number of rows.
        const double fOffset = ScaleMath::RoundHalfEven(double(lane.last - lane.first) / (hi - lo) * fValue);
        return int32_t(ScaleMath::RoundToInt64(ZeroRow(lane) - fOffset));
    }
    // Truncates first: with 0.5 to 1 on rows 0 to 99, the value 0.75 gives 49.5 and so row 49.
    return int32_t(ScaleMath::RoundToInt64(std::trunc(ToRowF(lane, fValue))));
}

double AmpScale::PixelToValue(uint32_t uLane, double fRow, bool bClip) const
{
    const PixelRange lane = GetLanePixels(uLane);
    const double lo = m_visible.lo;
    const double hi = m_visible.hi;
    if (bClip)
    {
        if (fRow >= lane.last)
            return lo;
        if (fRow <= lane.first)
            return hi;
    }
    const double a = lane.first;
    const double b = lane.last;
    if (a == b)
        return hi;
    if (HoldsZero())
        return (hi - lo) / (b - a) * (double(ValueToPixel(uLane, 0.0, false)) - fRow);
    return hi + (fRow - a) / (b - a) * (lo - hi);
}

void AmpScale::ScrollByPixels(float dy)
{
    if (m_visible == m_range)
        return;
    const PixelRange lane = GetLanePixels(0);
    const int32_t iRows = lane.last - lane.first;
    const float fSpan = m_visible.hi - m_visible.lo;
    // Rows grow downwards and values upwards: moving the material by dy rows moves the
    // range by -dy rows' worth of value.
    const float fPerRow = iRows > 0 ? fSpan / float(iRows) : fSpan;
    float_range moved{m_visible.lo + dy * fPerRow, m_visible.hi + dy * fPerRow};
    const float fKeep = fSpan < 0.0f ? 0.0f : fSpan;
    // Stops at the end it would pass and keeps the span: -0.5 to 0.5 moved by 0.8 within -1 to 1
    // becomes 0 to 1.
    if (moved.lo < m_range.lo)
        moved = float_range{m_range.lo, m_range.lo + fKeep};
    else if (moved.hi > m_range.hi)
        moved = float_range{m_range.hi - fKeep, m_range.hi};
    SetVisibleRange(moved, false);
}

void AmpScale::SetVisibleSpan(float fSpan, float fCentre, bool bForce)
{
    const float fFull = m_range.hi < m_range.lo ? 0.0f : m_range.hi - m_range.lo;
    // A NaN span fails both comparisons and so gives the full span.
    const float s = fSpan < 0.0f ? 0.0f : (fSpan < fFull ? fSpan : fFull);
    float_range range{fCentre - s / 2.0f, fCentre + s / 2.0f};
    // As s is at most the full span, shifting one end inside brings the other in too. A span of
    // 0.5 centred on -0.9 within -1 to 1 becomes -1 to -0.5.
    if (range.lo < m_range.lo)
        range = float_range{m_range.lo, m_range.lo + s};
    else if (range.hi > m_range.hi)
        range = float_range{m_range.hi - s, m_range.hi};
    SetVisibleRange(range, bForce);
}
} // namespace UI
