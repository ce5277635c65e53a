#include "host/display/FreqRulerLayout.h"
#include "host/display/FreqScale.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// The editor's vertical frequency scale: bottom-up, its visible range the full one.
struct Scale : UI::FreqScale
{
    Scale(int32_t iMode, int32_t iPixels, uint32_t uChannels, float_range full) : UI::FreqScale("Scale", true)
    {
        SetMode(iMode);
        SetPixelCount(iPixels);
        SetChannelCount(uChannels);
        SetRange(full);
        ResetVisibleRange();
    }
};

std::vector<float> Frequencies(const std::vector<UI::FreqRulerLayout::LevelLabel>& labels)
{
    std::vector<float> hz;
    for (const auto& label : labels)
        hz.push_back(label.fHz);
    return hz;
}

// Mel, 0 .. 22050 Hz on 300 pixels: the pairs of levels 0 and 1 lie far enough apart, that of
// level 2 does not; every label has room.
TEST(FreqRulerLayout, AMelAxisIsLabelledFromItsFirstTwoLevels)
{
    const Scale scale(UI::FreqScale::kMel, 300, 1, float_range{0.0f, 22050.0f});
    EXPECT_TRUE(UI::FreqRulerLayout::UsesLevels(scale, true));
    const auto labels = UI::FreqRulerLayout::GetLevelLabels(scale, 0, true);
    EXPECT_EQ(Frequencies(labels), (std::vector<float>{100, 1000, 10000, 500, 2000, 5000, 20000}));
    const std::vector<uint32_t> indices{0, 1, 2, 0, 1, 2, 3};
    for (std::size_t i = 0; i < labels.size(); ++i)
    {
        EXPECT_EQ(labels[i].uIndex, indices[i]) << labels[i].fHz;
        EXPECT_TRUE(labels[i].bLabel) << labels[i].fHz;
        EXPECT_TRUE(labels[i].bMajorTick) << labels[i].fHz;
        EXPECT_EQ(labels[i].iPixel, scale.LaneFrequencyToPixel(0, labels[i].fHz, true)) << labels[i].fHz;
    }
    // Bottom-up: higher frequencies lie at smaller rows.
    EXPECT_GT(labels[0].iPixel, labels[1].iPixel);
    EXPECT_GT(labels[1].iPixel, labels[2].iPixel);
}

// Logarithmic, 20 .. 20000 Hz on 400 pixels: levels 0 to 2 from the logarithmic lists; the
// ends of the range get their ticks but no labels, too near the lane's ends.
TEST(FreqRulerLayout, ALogarithmicAxisTakesItsOwnListsAndLeavesTheLanesEndsUnlabelled)
{
    const Scale scale(UI::FreqScale::kLogarithmic, 400, 1, float_range{20.0f, 20000.0f});
    EXPECT_TRUE(UI::FreqRulerLayout::UsesLevels(scale, true));
    const auto labels = UI::FreqRulerLayout::GetLevelLabels(scale, 0, true);
    EXPECT_EQ(Frequencies(labels), (std::vector<float>{100, 1000, 10000, 20, 50, 500, 2000, 5000, 20000, 30, 70, 300,
                                                       700, 1500, 3000, 7000, 15000}));
    for (const auto& label : labels)
    {
        EXPECT_TRUE(label.bMajorTick) << label.fHz;
        EXPECT_EQ(label.bLabel, label.fHz != 20.0f && label.fHz != 20000.0f) << label.fHz;
    }
    // Horizontal: a label at every frequency, and the pairs measured against 40 pixels.
    const auto across = UI::FreqRulerLayout::GetLevelLabels(scale, 0, false);
    EXPECT_EQ(Frequencies(across), (std::vector<float>{100, 1000, 10000, 20, 50, 500, 2000, 5000, 20000}));
    for (const auto& label : across)
        EXPECT_TRUE(label.bLabel) << label.fHz;
}

TEST(FreqRulerLayout, NearlyLinearAxesKeepTheLinearLayout)
{
    EXPECT_FALSE(UI::FreqRulerLayout::UsesLevels(Scale(UI::FreqScale::kLinear, 300, 1, {0.0f, 22050.0f}), true));
    Scale zoomed(UI::FreqScale::kMel, 300, 1, float_range{0.0f, 22050.0f});
    zoomed.SetVisibleRange(float_range{1000.0f, 1100.0f}, false);
    EXPECT_FALSE(UI::FreqRulerLayout::UsesLevels(zoomed, true));
}

// Two lanes: each is labelled on its own rows, 7 pixels or more inside its ends.
TEST(FreqRulerLayout, EachLaneIsLabelledWithinItsOwnRows)
{
    const Scale scale(UI::FreqScale::kMel, 301, 2, float_range{0.0f, 22050.0f});
    for (uint32_t uLane = 0; uLane < 2; ++uLane)
    {
        const UI::PixelRange lane = scale.GetLanePixels(uLane);
        for (const auto& label : UI::FreqRulerLayout::GetLevelLabels(scale, uLane, true))
        {
            EXPECT_GE(label.iPixel, lane.first);
            EXPECT_LE(label.iPixel, lane.last);
            EXPECT_EQ(label.bLabel, label.iPixel >= lane.first + 7 && label.iPixel <= lane.last - 7) << label.fHz;
        }
    }
}
// Linear, 0 .. 22050 Hz on a vertical lane of 300 pixels: one pixel is about 73.5 Hz, so the
// step is 2000 Hz: labels 0 .. 22000 at the scale's rows, one minor tick midway between
// neighbours (the one after 22000 lies beyond the lane).
TEST(FreqRulerLayout, ALinearAxisIsLabelledEvery2000HzOn300Pixels)
{
    const Scale scale(UI::FreqScale::kLinear, 300, 1, float_range{0.0f, 22050.0f});
    const UI::FreqRulerLayout::LinearLayout layout = UI::FreqRulerLayout::GetLinearLayout(scale, 0, true);
    ASSERT_TRUE(layout.bLaidOut);
    ASSERT_EQ(layout.labels.size(), 12u);
    for (uint32_t i = 0; i < 12; ++i)
    {
        EXPECT_EQ(layout.labels[i].fHz, 2000.0f * float(i));
        EXPECT_EQ(layout.labels[i].nDecimals, 0);
        EXPECT_EQ(layout.labels[i].uIndex, i);
        EXPECT_EQ(layout.labels[i].iPixel, scale.LaneFrequencyToPixel(0, 2000.0 * i, false));
    }
    EXPECT_EQ(layout.majorTicks.size(), 12u);
    ASSERT_EQ(layout.minorTicks.size(), 11u);
    EXPECT_EQ(layout.minorTicks[0], scale.LaneFrequencyToPixel(0, 1000.0, false));
}

// Zoomed into a mel axis the linear layout takes over: 15 pixels at the top of the lane span a
// little more than 5 Hz (the warping widens the pixels as the frequency rises), so the step
// is 10 Hz.
TEST(FreqRulerLayout, AZoomedInWarpedAxisIsLabelledLinearly)
{
    Scale scale(UI::FreqScale::kMel, 300, 1, float_range{0.0f, 22050.0f});
    scale.SetVisibleRange(float_range{1000.0f, 1100.0f}, false);
    ASSERT_FALSE(UI::FreqRulerLayout::UsesLevels(scale, true));
    const UI::FreqRulerLayout::LinearLayout layout = UI::FreqRulerLayout::GetLinearLayout(scale, 0, true);
    ASSERT_FALSE(layout.labels.empty());
    EXPECT_EQ(layout.labels.front().fHz, 1000.0f);
    EXPECT_EQ(layout.labels.back().fHz, 1100.0f);
    EXPECT_EQ(layout.labels.size(), 11u);
    EXPECT_EQ(layout.labels[1].fHz - layout.labels[0].fHz, 10.0f);
}
} // namespace
