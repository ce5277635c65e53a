#pragma once

#include "Util/String.h"

#include <cstdint>
#include <vector>

namespace UI
{
class TimeScale;

// What the time ruler shows in its seconds and samples units, free of windows: the unit
// label's text, the labels (text and column) and the tick columns. The ruler window makes a
// label and a shadow window per label and hides those its text sizes do not fit.
// UI thread (the scale's).
struct TimeRulerLayout
{
    struct Label
    {
        String text;
        int32_t x = 0; // the column of the labelled value, not clipped
    };

    // "hms", "s" while the visible part ends before a minute, "smp", "fr", "?" for others.
    String unitText;
    // False when the visible range is unset or the ruler is 1 pixel wide or less: no labels.
    bool bLaidOut = false;
    std::vector<Label> labels;
    // Columns within 0 .. width - 1.
    std::vector<int32_t> majorTicks;
    std::vector<int32_t> minorTicks;

    // nUnit 0 seconds (at fRate, taken as a whole number of Hz), 1 samples, others as samples
    // with their own unit text (the time-code unit has a layout of its own).
    static TimeRulerLayout Make(const TimeScale& scale, float fRate, int32_t nUnit, int32_t iWidth);
};
} // namespace UI
