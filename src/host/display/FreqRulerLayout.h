#pragma once

#include <cstdint>
#include <vector>

namespace UI
{
class FreqScale;

// What the frequency ruler labels on a warped axis, free of windows. Pure functions of the
// scale; UI thread (the scale's).
namespace FreqRulerLayout
{
// True when the axis is warped strongly enough for the level layout: one pixel at its
// high-frequency end covers more than four times the hertz of one at its low end. Never for
// the linear mode. t, the last pixel measured, is lane 0's length - 1 (vertical) or the pixel
// count - 1 (horizontal).
bool UsesLevels(const FreqScale& scale, bool bVertical);

// One frequency of the level lists that lies in the visible range.
struct LevelLabel
{
    float fHz = 0.0f;
    // Its index in its level's list: the label window's number.
    uint32_t uIndex = 0;
    // Its pixel in the lane, clipped to the lane.
    int32_t iPixel = 0;
    // Its pixel lies in the lane: a major tick.
    bool bMajorTick = false;
    // A label is made: always when horizontal; when vertical, only 7 pixels or more inside
    // the lane's ends.
    bool bLabel = false;
};

// The frequencies of the level layout for one lane, level by level (0 coarsest) and in list
// order: a level is used while its pair of frequencies lies at least 15 (vertical) or 40
// (horizontal) pixels apart, and the first level that falls short ends the list. Mel and Bark
// axes take their lists, the logarithmic axis its own. Labels that would overlap one made
// before are the caller's to drop (it knows the text sizes).
std::vector<LevelLabel> GetLevelLabels(const FreqScale& scale, uint32_t uLane, bool bVertical);

// The linear layout of one lane (vertical) or of the whole axis (horizontal, through lane 0):
// labels stepped by 1, 2 or 5 times a power of ten, the step measured where one pixel covers
// the most hertz (15 pixels vertical, 40 horizontal), and the ticks.
struct LinearLayout
{
    struct Label
    {
        float fHz = 0.0f;
        int32_t nDecimals = 0;
        uint32_t uIndex = 0; // within the lane
        int32_t iPixel = 0;  // not clipped
    };
    // False for a lane too short (under 2 pixels): nothing to show.
    bool bLaidOut = false;
    std::vector<Label> labels;
    std::vector<int32_t> majorTicks;
    std::vector<int32_t> minorTicks;
};
LinearLayout GetLinearLayout(const FreqScale& scale, uint32_t uLane, bool bVertical);
} // namespace FreqRulerLayout
} // namespace UI
