#include "host/display/AmpRulerLayout.h"
#include "host/display/AmpScale.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct AmpRulerLayoutTest : ::testing::Test
{
    UI::AmpScale scale{"Scale"};

    void Set(uint32_t uChannels, int32_t iRows, float_range visible)
    {
        scale.SetPixelCount(iRows);
        scale.SetChannelCount(uChannels);
        scale.SetRange(float_range{-1.0f, 1.0f});
        scale.SetVisibleRange(visible, false);
    }
};

// -1 .. 1 on a lane of 200 rows: a step of 0.5 with one decimal, in each of the four units,
// the labels at the scale's rows of their values, top to bottom from -1 up.
TEST_F(AmpRulerLayoutTest, OneLaneFromMinusOneToOneInEachUnit)
{
    Set(1, 200, float_range{-1.0f, 1.0f});
    const char* const expected[4][5] = {{"0.0", "-6.0", "-oo", "-6.0", "0.0"},
                                        {"-1.0", "-0.5", "0.0", "0.5", "1.0"},
                                        {"-32767", "-16384", "0", "16384", "32767"},
                                        {"-100", "-50", "0", "50", "100"}};
    for (uint32_t uMode = 0; uMode < 4; ++uMode)
    {
        const UI::AmpRulerLayout layout = UI::AmpRulerLayout::Make(scale, uMode, 200);
        ASSERT_TRUE(layout.bLaidOut);
        ASSERT_EQ(layout.labels.size(), 5u);
        for (std::size_t j = 0; j < 5; ++j)
        {
            EXPECT_STREQ(layout.labels[j].text.GetCString(), expected[uMode][j]) << uMode << " " << j;
            EXPECT_EQ(layout.labels[j].y, scale.ValueToPixel(0, layout.labels[j].fValue, false));
            EXPECT_EQ(layout.labels[j].uIndex, j);
        }
        // Four minor ticks between neighbours, none after the last label.
        EXPECT_EQ(layout.minorTicks.size(), 16u);
    }
    // An unknown unit: empty texts, the same labels and ticks.
    const UI::AmpRulerLayout unknown = UI::AmpRulerLayout::Make(scale, 4, 200);
    ASSERT_EQ(unknown.labels.size(), 5u);
    EXPECT_STREQ(unknown.labels[0].text.GetCString(), "");
}

// Two lanes: labelled each on its own rows, their windows numbered from 0 in each.
TEST_F(AmpRulerLayoutTest, EveryLaneHasItsOwnLabelsNumberedFromZero)
{
    Set(2, 201, float_range{-1.0f, 1.0f});
    const UI::AmpRulerLayout layout = UI::AmpRulerLayout::Make(scale, 1, 201);
    ASSERT_EQ(layout.labels.size(), 10u);
    for (std::size_t j = 0; j < 10; ++j)
    {
        EXPECT_EQ(layout.labels[j].uLane, j / 5);
        EXPECT_EQ(layout.labels[j].uIndex, j % 5);
    }
    const UI::PixelRange second = scale.GetLanePixels(1);
    for (std::size_t j = 5; j < 10; ++j)
        EXPECT_NEAR(layout.labels[j].y, second.first + (1.0f - layout.labels[j].fValue) * 0.5f * 99.0f, 1.0f);
}

// A range pinned to one value by the wheel, or an unset one: no labels at all.
TEST_F(AmpRulerLayoutTest, AnUnsetOrPinnedRangeHasNoLabels)
{
    Set(1, 200, float_range{0.5f, 0.5f});
    EXPECT_TRUE(UI::AmpRulerLayout::Make(scale, 0, 200).labels.empty());
    Set(1, 200, float_range{1.0f, 0.0f});
    EXPECT_FALSE(UI::AmpRulerLayout::Make(scale, 0, 200).bLaidOut);
}
} // namespace
