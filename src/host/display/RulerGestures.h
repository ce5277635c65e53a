#pragma once

#include "host/display/float_range.h"

#include <cstdint>

namespace UI
{
class MagScale;

// The arithmetic of the rulers' drags, wheels and auto-scroll, free of windows: the ruler
// windows hand their pointer positions to these and set what they answer on their scales.
// Pure functions; UI thread (the scales').
namespace RulerGestures
{
// How fast a drag held outside a ruler scrolls, signed: negative before its start (the
// coordinate along the axis below 0), positive at or beyond its length, 0 beside it or inside.
// Before the start full speed is reached at the distance of the ruler's start edge from the
// screen's, taken between 30 and 200 pixels; after the end at 200 pixels.
float AutoScrollFactor(int32_t iCoordinate, int32_t iLength, int32_t iScreenStart);

// The time ruler's drag: the first visible sample that keeps the anchor sample (grabbed at
// the press) under column x of a ruler W wide, for a view of uCount samples; within 0 ..
// total - count, or the current first when the clip is no longer than the view.
uint64_t DragFirstSample(uint64_t uAnchor, int32_t x, int32_t iWidth, uint64_t uCount, uint64_t uTotal,
                         uint64_t uCurrentFirst);

// The time ruler's wheel: the new visible sample count after iNotches (positive narrows) at
// 1.2 per notch, rounded half away from zero; zooming out always widens by one sample or
// more; 0 means nothing to do.
uint64_t WheelSampleCount(uint64_t uCount, int32_t iNotches);

// The magnitude ruler's drag by iDelta rows: the range moves with the pointer; at -200 or
// 10 dB it stops and keeps its span, both ends within -200 .. 10.
float_range DragMagnitudeRange(const MagScale& scale, int32_t iDelta);
} // namespace RulerGestures
} // namespace UI
