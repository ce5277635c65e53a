#pragma once

#include "Util/String.h"

#include <cstdint>
#include <vector>

namespace UI
{
class MagScale;

// What the magnitude ruler shows, free of windows: its labels (text and row) and tick rows
// over the scale's pixels 0 .. n - 1, one lane without gaps. The ruler window makes the label
// windows and hides those its text sizes do not fit. UI thread (the scale's).
struct MagRulerLayout
{
    struct Label
    {
        String text;
        int32_t y = 0; // the row of the labelled value, not clipped
        float fDecibels = 0.0f;
    };

    // False when the range is unset or the ruler is 1 pixel high or less: no labels.
    bool bLaidOut = false;
    std::vector<Label> labels;
    // Rows within 0 .. n - 1.
    std::vector<int32_t> majorTicks;
    std::vector<int32_t> minorTicks;

    static MagRulerLayout Make(const MagScale& scale, int32_t iRulerHeight);
};
} // namespace UI
