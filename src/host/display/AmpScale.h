#pragma once

#include "host/display/PixelRange.h"
#include "host/display/float_range.h"
#include "object/Object.h"

#include <cstdint>

namespace UI
{
// The vertical axis of the waveform views: divides the pixel height into one lane per
// channel (GetChannelLaneRows) and maps sample values to rows within a lane and back.
//
// Within a lane of rows a..b and the visible range (lo, hi) the top row shows hi and the
// bottom row lo; rows are not widened. When the range holds 0, the row of value 0 is fixed
// first, so that 0 always falls exactly on a row:
//     Z = roundeven(a + (0 - hi) / (lo - hi) * (b - a))           (a when lo = hi)
//     ValueToPixelF(v) = Z + (a - b) / (hi - lo) * v
//     ValueToPixel(v)  = Z - roundeven((b - a) / (hi - lo) * v)
//     PixelToValue(y)  = (hi - lo) / (b - a) * (Z - y)
// Otherwise the mapping is the plain line through (a, hi) and (b, lo), ValueToPixel
// truncating toward zero. A zero-wide range maps every value to Z (or a), and a lane of one
// row maps back to hi.
//
// Changing the visible range emits sigUserChangedVisibleAmpRange(); the channel count, pixel
// count and full range never signal. One thread per instance; no locks.
class AmpScale : public Object
{
    TAMBORO_OBJECT(UI::AmpScale, Object, SIGNALS((sigUserChangedVisibleAmpRange)))

public:
    explicit AmpScale(const String& strName);

    // A count <= 0 is ignored.
    void SetPixelCount(int32_t iPixels);
    int32_t GetPixelCount() const { return m_iPixels; }
    void SetChannelCount(uint32_t uChannels) { m_uChannels = uChannels; }
    uint32_t GetChannelCount() const { return m_uChannels; }

    // Stores the full range and makes the visible range unset; no signal.
    void SetRange(const float_range& range);
    const float_range& GetRange() const { return m_range; }

    // Stores the range as given (no ordering check, no clamping) and signals; nothing when
    // it equals the stored one and bForce is false.
    void SetVisibleRange(const float_range& range, bool bForce);
    const float_range& GetVisibleRange() const { return m_visible; }

    PixelRange GetLanePixels(uint32_t uLane) const;

    // With bClip a value outside [lo, hi] gives row 0 and *pbInRange false; otherwise the
    // flag is true.
    double ValueToPixelF(uint32_t uLane, double fValue, bool bClip, bool* pbInRange = nullptr) const;
    int32_t ValueToPixel(uint32_t uLane, double fValue, bool bClip, bool* pbInRange = nullptr) const;
    // With bClip a row at or below the lane's bottom gives lo, at or above its top hi.
    double PixelToValue(uint32_t uLane, double fRow, bool bClip) const;

    // Moves the visible range so that the material moves by dy rows (negative: up), at most
    // to the ends of the full range, keeping the span; signals when the range changes.
    // Nothing when the visible range is the full range.
    void ScrollByPixels(float dy);

    // A range of the given span (0 for a negative span, at most the full span) centred on
    // fCentre, moved inside the full range; signals when it changes or with bForce.
    // Single precision.
    void SetVisibleSpan(float fSpan, float fCentre, bool bForce);

private:
    bool HoldsZero() const { return m_visible.lo <= 0.0f && 0.0f <= m_visible.hi; }
    // The row of value 0 in a lane of rows a..b.
    double ZeroRow(const PixelRange& lane) const;
    // The unclipped row of fValue, in floating point.
    double ToRowF(const PixelRange& lane, double fValue) const;
    bool IsOutside(double fValue) const { return fValue < m_visible.lo || fValue > m_visible.hi; }

    uint32_t m_uChannels = 0;
    int32_t m_iPixels = 1;
    float_range m_range;
    float_range m_visible;
};
} // namespace UI
