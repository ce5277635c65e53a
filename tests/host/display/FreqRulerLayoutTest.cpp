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
} // namespace
