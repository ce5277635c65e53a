/*
 * Turns pointer positions and wheel notches into scroll speeds, sample positions, sample counts
 * and decibel ranges. Nothing is stored here: DragMagnitudeRange just reads the scale, and the
 * caller sets the result.
 */
#include "host/display/RulerGestures.h"

#include "dsp/Math.h"
#include "host/display/MagScale.h"
#include "host/display/ScaleMath.h"

#include <algorithm>

namespace UI::RulerGestures
{
float AutoScrollFactor(int32_t iCoordinate, int32_t iLength, int32_t iScreenStart)
{
    if (iCoordinate < 0)
    {
        // With the ruler's start 60 pixels from the screen's, a coordinate of -30 gives -0.5.
        const float D = float(std::clamp(iScreenStart, 30, 200));
        return -std::min(1.0f, float(-iCoordinate) / D);
    }
    if (iCoordinate >= iLength)
    {
        const float s = std::min(1.0f, float(iCoordinate - iLength) / 200.0f);
        return s > 0.0f ? s : 0.0f;
    }
    return 0.0f;
}

uint64_t DragFirstSample(uint64_t uAnchor, int32_t x, int32_t iWidth, uint64_t uCount, uint64_t uTotal,
                         uint64_t uCurrentFirst)
{
    // Also keeps the unsigned uTotal - uCount below from wrapping.
    if (uTotal <= uCount || iWidth <= 0)
        return uCurrentFirst;
    // With anchor 1000, x = 100, width 400 and 2000 samples, the column lies 500 samples in, so
    // the view starts at 500.
    const double dFirst = double(uAnchor) - double(x) / double(iWidth) * double(uCount);
    const double dClamped = std::clamp(dFirst, 0.0, double(uTotal - uCount));
    return uint64_t(ScaleMath::RoundToInt64(dClamped));
}

uint64_t WheelSampleCount(uint64_t uCount, int32_t iNotches)
{
    if (iNotches == 0)
        return 0;
    const double dFactor = DSP::Math::Pow(double(1.2f), double(-iNotches));
    const int64_t iLength = ScaleMath::RoundToInt64(double(uCount) * dFactor);
    uint64_t uLength = iLength > 0 ? uint64_t(iLength) : 0;
    // Small counts can round back to themselves: 2 x 1.2 = 2.4 gives 2, which would stall zooming
    // out, so it becomes 3.
    if (iNotches < 0 && uLength <= uCount)
        uLength = uCount + 1;
    return uLength;
}

float_range DragMagnitudeRange(const MagScale& scale, int32_t iDelta)
{
    const float n1 = float(scale.GetPixelCount() - 1);
    const float fDelta = float(iDelta);
    float_range range{scale.PixelToValue(n1 + 0.4999f - fDelta, false), scale.PixelToValue(-0.4999f - fDelta, false)};
    if (range.lo < MagScale::kScrollFloor)
    {
        // t is the row where the floor lies on the unmoved scale. Going up n1 + 0.9998 rows, the
        // full distance between the edges, finds the hi that keeps the span; the ceiling case
        // mirrors this.
        const float t = scale.ValueToPixelF(MagScale::kScrollFloor, false);
        range.lo = MagScale::kScrollFloor;
        range.hi = scale.PixelToValue(t - n1 - 0.9998f, false);
    }
    else if (range.hi > MagScale::kScrollCeiling)
    {
        const float t = scale.ValueToPixelF(MagScale::kScrollCeiling, false);
        range.hi = MagScale::kScrollCeiling;
        range.lo = scale.PixelToValue(t + n1 + 0.9998f, false);
    }
    range.lo = std::clamp(range.lo, MagScale::kScrollFloor, MagScale::kScrollCeiling);
    range.hi = std::clamp(range.hi, MagScale::kScrollFloor, MagScale::kScrollCeiling);
    return range;
}
} // namespace UI::RulerGestures
