/*
 * Checks which labels and minor ticks a magnitude ruler gets for a given decibel range, and on
 * which rows they land. A MagScale is given its pixel count and range first, and the layout is
 * then made from it. Rows count downwards from the highest level, so a smaller y means more
 * decibels, while the labels are listed from the lowest level up.
 */
#include "host/display/MagRulerLayout.h"
#include "host/display/MagScale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// Scale and layout get the same row count n, so the rows in the layout can be compared with the
// scale's own geometry.
UI::MagRulerLayout Make(UI::MagScale& scale, float lo, float hi, int32_t n = 300)
{
    scale.SetPixelCount(n);
    scale.SetRange(float_range{lo, hi}, false);
    return UI::MagRulerLayout::Make(scale, n);
}

bool Has(const std::vector<int32_t>& rows, int32_t y)
{
    return std::find(rows.begin(), rows.end(), y) != rows.end();
}

// -120 .. 0 dB on 300 rows: labels every 10 dB read without sign, minor ticks every 2 dB
// (5 rows), none beyond the lane.
TEST(MagRulerLayout, MinusOneTwentyToZeroIsLabelledEveryTenDecibelsWithoutSign)
{
    UI::MagScale scale("Scale");
    const UI::MagRulerLayout layout = Make(scale, -120.0f, 0.0f);
    ASSERT_TRUE(layout.bLaidOut);
    std::vector<std::string> texts;
    for (const auto& label : layout.labels)
        texts.push_back(label.text.GetCString());
    EXPECT_EQ(texts, (std::vector<std::string>{"120", "110", "100", "90", "80", "70", "60", "50", "40", "30", "20",
                                               "10", "0"}));
    for (const auto& label : layout.labels)
        EXPECT_NEAR(label.y, (0.0f - label.fDecibels) * 2.5f, 1.0f) << label.fDecibels;
    // Thirteen labels leave 12 gaps of 10 dB with 4 ticks in each: 12 x 4 = 48.
    EXPECT_EQ(layout.minorTicks.size(), 48u);
    // At 2.5 rows per dB this is 295 rows below the top of the range, which lies almost half a row
    // above row 0: just under 294.5, so row 294.
    EXPECT_TRUE(Has(layout.minorTicks, 294)); // -118 dB
    EXPECT_TRUE(Has(layout.minorTicks, 289)); // -116 dB
    for (const int32_t y : layout.minorTicks)
        EXPECT_TRUE(y >= 0 && y <= 299) << y;
}

// -125 .. -3 dB: the last label is -10 dB, and the minor ticks above it at -8, -6 and -4 dB
// are still made.
TEST(MagRulerLayout, MinorTicksFollowTheLastLabelToo)
{
    UI::MagScale scale("Scale");
    const UI::MagRulerLayout layout = Make(scale, -125.0f, -3.0f);
    ASSERT_FALSE(layout.labels.empty());
    EXPECT_EQ(layout.labels.back().fDecibels, -10.0f);
    const int32_t yLast = layout.labels.back().y;
    const auto above =
        std::count_if(layout.minorTicks.begin(), layout.minorTicks.end(), [&](int32_t y) { return y < yLast; });
    // The next tick, at -2 dB, would lie past the upper end of -3 dB.
    EXPECT_EQ(above, 3);
}

TEST(MagRulerLayout, AThreeDecibelRangeStepsByAFifthWithOneHalfTick)
{
    UI::MagScale scale("Scale");
    const UI::MagRulerLayout layout = Make(scale, -3.0f, 0.0f);
    ASSERT_GE(layout.labels.size(), 2u);
    // Labels 15 rows apart would be 3 x 15 / 300 = 0.15 dB apart, which goes up to the round step
    // 0.2: from -3.0 to -2.8, shown without its sign.
    EXPECT_STREQ(layout.labels[1].text.GetCString(), "2.8");
    // One minor tick between two labels.
    const int32_t y0 = layout.labels[0].y, y1 = layout.labels[1].y;
    EXPECT_EQ(
        std::count_if(layout.minorTicks.begin(), layout.minorTicks.end(), [&](int32_t y) { return y < y0 && y > y1; }),
        1);
}

TEST(MagRulerLayout, AShortRulerHasNoLabels)
{
    UI::MagScale scale("Scale");
    scale.SetPixelCount(300);
    scale.SetRange(float_range{-120.0f, 0.0f}, false);
    // Called directly because the helper would shorten the scale as well; here the scale keeps 300
    // rows and just the ruler's length is 1.
    EXPECT_FALSE(UI::MagRulerLayout::Make(scale, 1).bLaidOut);
}
} // namespace
