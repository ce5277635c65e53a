#pragma once

#include "host/display/PixelRange.h"
#include "host/display/float_range.h"
#include "object/Object.h"

#include <cstdint>

namespace UI
{
// The vertical axis of the spectral views: maps frequencies in Hz to rows of the channel
// lanes (GetChannelLaneRows) and back, through one of four warpings W, in double precision:
//     0 linear   W(f) = f
//     1 mel      W(f) = 1127.01048 * ln(1 + f / 700)
//     2 Bark     W(f) = 26.81 * f / (1960 + f) - 0.53
//     3 log      W(f) = ln(f + 20)
// x counts rows from a lane's low-frequency edge row. The h rows of a lane (lane 0's height;
// all lanes are alike), each widened to a cell reaching 0.4999 beyond it, cover
// x = -0.4999 .. h - 1 + 0.4999, mapped linearly in the warped domain onto W(lo) .. W(hi).
// A bottom-up scale puts the low frequencies at a lane's last row (row = last - x), a
// top-down one at its first (row = first + x).
//
// Changing the visible range or the mode emits sigUserChangedVisibleFreqRange(); the
// channel count, pixel count and full range never signal. One thread per instance.
class FreqScale : public Object
{
    TAMBORO_OBJECT(UI::FreqScale, Object, SIGNALS((sigUserChangedVisibleFreqRange)))

public:
    enum Mode : int32_t
    {
        kLinear = 0,
        kMel = 1,
        kBark = 2,
        kLogarithmic = 3,
    };

    FreqScale(const String& strName, bool bBottomUp);

    bool IsBottomUp() const { return m_bBottomUp; }
    // Stores a different mode and signals.
    void SetMode(int32_t iMode);
    int32_t GetMode() const { return m_iMode; }
    void SetChannelCount(uint32_t uChannels) { m_uChannels = uChannels; }
    uint32_t GetChannelCount() const { return m_uChannels; }
    // A count <= 0 is ignored.
    void SetPixelCount(int32_t iPixels);
    int32_t GetPixelCount() const { return m_iPixels; }

    // Stores the full range and makes the visible range unset; no signal.
    void SetRange(const float_range& range);
    const float_range& GetRange() const { return m_range; }

    // Nothing when bForce is false and the range equals the stored one; a range with
    // lo <= hi narrower than 1 Hz is ignored; otherwise stored as given (inverted too) and
    // signalled.
    void SetVisibleRange(const float_range& range, bool bForce);
    const float_range& GetVisibleRange() const { return m_visible; }
    // The full range becomes the visible range under SetVisibleRange's rules.
    void ResetVisibleRange();

    PixelRange GetLanePixels(uint32_t uLane) const;

    // Hz at x rows from the low edge; bClamp limits it to [lo, hi]. 0 for an unknown mode.
    double PixelToFrequency(double x, bool bClamp) const;
    double LanePixelToFrequency(uint32_t uLane, double fRow, bool bClamp) const;
    // x of a frequency; -0.4999 when W(lo) = W(hi), 0 for an unknown mode.
    double FrequencyToPixelF(double fHz) const;
    // x rounded half away from zero; *pbInRange tells whether it lies in 0..h-1, and
    // bClip limits it there.
    int32_t FrequencyToPixel(double fHz, bool bClip, bool* pbInRange = nullptr) const;
    int32_t LaneFrequencyToPixel(uint32_t uLane, double fHz, bool bClip, bool* pbInRange = nullptr) const;
    double LaneFrequencyToPixelF(uint32_t uLane, double fHz) const;

    // Moves the visible range by dy rows within the full range, keeping its extent in rows
    // when it meets 0 Hz or the full upper end.
    void ScrollByPixels(float dy);
    // A range of the given span (at most the full span) that keeps the anchor at its
    // relative place, moved inside 0 .. full upper; stored under SetVisibleRange's rules.
    void ZoomVisibleRange(float fSpan, float fAnchor, bool bForce);

private:
    // Rows of lane 0.
    int32_t LaneHeight() const;
    double RowToX(uint32_t uLane, double fRow) const;
    double XToRow(uint32_t uLane, double x) const;

    bool m_bBottomUp;
    int32_t m_iMode = kMel;
    uint32_t m_uChannels = 0;
    int32_t m_iPixels = 1;
    float_range m_range;
    float_range m_visible;
};
} // namespace UI
