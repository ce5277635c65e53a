#pragma once

#include "Util/String.h"

#include <cstdint>
#include <vector>

namespace UI
{
class AmpScale;

// What the amplitude ruler shows, free of windows: per channel lane the labels (text, row and
// index within the lane) and the tick rows. The ruler window makes the label windows and hides
// those its text sizes do not fit. UI thread (the scale's).
struct AmpRulerLayout
{
    struct Label
    {
        String text;
        int32_t y = 0; // the row of the labelled value, not clipped
        uint32_t uLane = 0;
        uint32_t uIndex = 0; // within its lane: the label window's number
        float fValue = 0.0f;
    };

    bool bLaidOut = false;
    std::vector<Label> labels;
    // Rows within their lanes.
    std::vector<int32_t> majorTicks;
    std::vector<int32_t> minorTicks;

    // uMode: 0 decibels, 1 sample values, 2 16-bit values, 3 percent, others empty texts.
    static AmpRulerLayout Make(const AmpScale& scale, uint32_t uMode, int32_t iRulerHeight);
};
} // namespace UI
