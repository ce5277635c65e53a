/*
 * Checks how a scale maps amplitude values to pixel rows and back, with the rows divided among
 * channel lanes. The tests set the pixel count, channel count and visible range before they ask
 * for a mapping, and larger values lie on smaller rows. When zero lies inside the visible range,
 * its row is rounded to a whole row first and other values are measured from there. The later
 * tests cover storing, limiting and scrolling the visible range, and when its signal goes out.
 */
#include "host/display/AmpScale.h"

#include "SignalCounter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The separator rows come off first and the rest is divided with the fraction dropped: 202 rows
// less 2 leave 200, so three lanes get 66 rows each. A lane index past the end, or a scale without
// channels, gives {1, 0}, whose first row comes after its last.
TEST(AmpScale, DividesTheHeightIntoLanesSeparatedByOneRow)
{
    struct Case
    {
        int32_t iPixels;
        uint32_t uChannels;
        uint32_t uLane;
        UI::PixelRange rows;
    };
    const Case cases[] = {
        {201, 2, 0, {0, 99}}, {201, 2, 1, {101, 200}},                          // row 100 empty
        {202, 3, 0, {0, 65}}, {202, 3, 1, {67, 132}},  {202, 3, 2, {134, 199}}, // rows 200 and 201 belong to no lane
        {202, 3, 3, {1, 0}},  {100, 1, 0, {0, 99}},    {100, 0, 0, {1, 0}},
    };
    for (const Case& c : cases)
    {
        UI::AmpScale scale("s");
        scale.SetPixelCount(c.iPixels);
        scale.SetChannelCount(c.uChannels);
        EXPECT_EQ(scale.GetLanePixels(c.uLane), c.rows)
            << c.iPixels << " rows, " << c.uChannels << " channels, lane " << c.uLane;
    }
}

// One lane of rows 0..99 showing -1..1.
struct OneLane : ::testing::Test
{
    OneLane()
    {
        scale.SetPixelCount(100);
        scale.SetChannelCount(1);
        scale.SetRange(float_range{-1.0f, 1.0f});
        scale.SetVisibleRange(float_range{-1.0f, 1.0f}, false);
    }
    UI::AmpScale scale{"EditorView AmpScale"};
};

// Rows 0 to 99 make 99 steps for a span of 2, so one unit is 49.5 rows. Counted from row 50, the
// value 1 lies at 0.5, which rounds to the even 0.
TEST_F(OneLane, PutsZeroExactlyOnARowAndRoundsTiesToEven)
{
    struct Case
    {
        double fValue;
        int32_t iRow;
        double fRow;
    };
    // The zero row is 49.5 rounded to the even 50; -1 falls one row below the lane.
    for (const Case& c : {Case{0.0, 50, 50.0}, Case{1.0, 0, 0.5}, Case{-1.0, 100, 99.5}, Case{0.5, 25, 25.25}})
    {
        EXPECT_EQ(scale.ValueToPixel(0, c.fValue, false), c.iRow) << c.fValue;
        EXPECT_DOUBLE_EQ(scale.ValueToPixelF(0, c.fValue, false), c.fRow) << c.fValue;
    }
    EXPECT_DOUBLE_EQ(scale.PixelToValue(0, 50.0, false), 0.0);
    EXPECT_DOUBLE_EQ(scale.PixelToValue(0, 0.0, false), 100.0 / 99.0);
}

// A clipped value comes back as row 0 whichever side it left by, so the flag has to be read to
// tell it from a real top row. Unclipped, the row runs on past the lane: 50 - 1.5 * 49.5 = -24.25,
// giving -24.
TEST_F(OneLane, ClippingFlagsValuesAndRowsOutsideTheRange)
{
    bool bInRange = true;
    EXPECT_EQ(scale.ValueToPixel(0, 1.5, true, &bInRange), 0);
    EXPECT_FALSE(bInRange);
    EXPECT_DOUBLE_EQ(scale.ValueToPixelF(0, -1.01, true, &bInRange), 0.0);
    EXPECT_FALSE(bInRange);
    EXPECT_EQ(scale.ValueToPixel(0, 1.5, false, &bInRange), -24);
    EXPECT_TRUE(bInRange);
    EXPECT_EQ(scale.ValueToPixel(0, -1.0, true, &bInRange), 100);
    EXPECT_TRUE(bInRange);

    // A clipped row at or beyond the lane's last row gives the end of the range exactly; by the
    // plain formula row 99 would read -49 / 49.5, about -0.99.
    EXPECT_DOUBLE_EQ(scale.PixelToValue(0, 120.0, true), -1.0);
    EXPECT_DOUBLE_EQ(scale.PixelToValue(0, 99.0, true), -1.0);
    EXPECT_DOUBLE_EQ(scale.PixelToValue(0, -3.0, true), 1.0);
}

TEST_F(OneLane, ARangeWithoutZeroMapsThePlainLine)
{
    scale.SetVisibleRange(float_range{0.5f, 1.0f}, false);
    EXPECT_DOUBLE_EQ(scale.ValueToPixelF(0, 1.0, false), 0.0);
    EXPECT_DOUBLE_EQ(scale.ValueToPixelF(0, 0.5, false), 99.0);
    // Without a zero row the result is cut, not rounded; ties to even would give 50 here.
    EXPECT_EQ(scale.ValueToPixel(0, 0.75, false), 49); // 49.5 truncated
    EXPECT_DOUBLE_EQ(scale.PixelToValue(0, 99.0, false), 0.5);
    EXPECT_DOUBLE_EQ(scale.PixelToValue(0, 0.0, false), 1.0);
}

TEST_F(OneLane, AZeroWideRangeMapsEveryValueToOneRow)
{
    scale.SetVisibleRange(float_range{0.0f, 0.0f}, false);
    EXPECT_EQ(scale.ValueToPixel(0, 0.3, false), 0);
    EXPECT_DOUBLE_EQ(scale.ValueToPixelF(0, -0.3, false), 0.0);
    EXPECT_TRUE(std::isfinite(scale.PixelToValue(0, 40.0, false)));
}

TEST_F(OneLane, EachLaneRoundsItsOwnZeroRow)
{
    scale.SetPixelCount(201);
    scale.SetChannelCount(2);
    // Lane 1 spans rows 101..200: its zero row 150.5 rounds to the even 150, so there +1
    // falls one row above the lane where in lane 0 -1 falls one row below it.
    EXPECT_EQ(scale.ValueToPixel(1, 0.0, false), 150);
    // 150 - 49.5 = 100.5 rounds to the even 100, and 150 + 49.5 = 199.5 to the even 200.
    EXPECT_EQ(scale.ValueToPixel(1, 1.0, false), 100);
    EXPECT_EQ(scale.ValueToPixel(1, -1.0, false), 200);
    EXPECT_DOUBLE_EQ(scale.PixelToValue(1, 150.0, false), 0.0);
}

TEST(AmpScale, StoresAnyVisibleRangeAndSignalsChanges)
{
    UI::AmpScale scale("s");
    DisplayTest::SignalCounter counter;
    ASSERT_TRUE(counter.Listen(&scale, "2sigUserChangedVisibleAmpRange()"));
    scale.SetRange(float_range{-1.0f, 1.0f});
    EXPECT_EQ(scale.GetVisibleRange(), float_range{});
    scale.SetVisibleRange(float_range{0.8f, -0.2f}, false); // inverted: stored as given
    EXPECT_EQ(scale.GetVisibleRange(), (float_range{0.8f, -0.2f}));
    scale.SetVisibleRange(float_range{0.8f, -0.2f}, false);
    EXPECT_EQ(counter.count, 1);
    // With true as the second argument the signal goes out even though the range is unchanged.
    scale.SetVisibleRange(float_range{0.8f, -0.2f}, true);
    EXPECT_EQ(counter.count, 2);
    scale.SetRange(float_range{-2.0f, 2.0f});
    scale.SetChannelCount(4);
    scale.SetPixelCount(300);
    EXPECT_EQ(counter.count, 2);
}

// A span that would stick out is shifted, not cut: 0.5 around 0.9 would be 0.65 to 1.15 and
// becomes 0.5 to 1. A negative span counts as zero width at the centre.
TEST(AmpScale, VisibleSpansStayInsideTheFullRange)
{
    struct Case
    {
        float fSpan;
        float fCentre;
        float_range expected;
    };
    const Case cases[] = {
        {0.5f, 0.0f, {-0.25f, 0.25f}}, {0.5f, 0.9f, {0.5f, 1.0f}},  {0.5f, -0.9f, {-1.0f, -0.5f}},
        {5.0f, 0.3f, {-1.0f, 1.0f}},   {-1.0f, 0.3f, {0.3f, 0.3f}},
    };
    for (const Case& c : cases)
    {
        UI::AmpScale scale("s");
        scale.SetRange(float_range{-1.0f, 1.0f});
        scale.SetVisibleSpan(c.fSpan, c.fCentre, false);
        EXPECT_EQ(scale.GetVisibleRange(), c.expected) << c.fSpan << " at " << c.fCentre;
    }
}

TEST(AmpScale, ScrollingMovesTheMaterialByRowsAndStopsAtTheFullRange)
{
    UI::AmpScale scale("s");
    scale.SetPixelCount(101);
    scale.SetChannelCount(1);
    scale.SetRange(float_range{-1.0f, 1.0f});
    DisplayTest::SignalCounter counter;
    counter.Listen(&scale, "2sigUserChangedVisibleAmpRange()");

    // The whole range on show: nothing to scroll.
    scale.SetVisibleRange(float_range{-1.0f, 1.0f}, false);
    scale.ScrollByPixels(10.0f);
    EXPECT_EQ(scale.GetVisibleRange(), (float_range{-1.0f, 1.0f}));

    // 0.5 over 100 rows: ten rows are 0.05.
    scale.SetVisibleRange(float_range{0.0f, 0.5f}, false);
    scale.ScrollByPixels(10.0f);
    EXPECT_NEAR(scale.GetVisibleRange().lo, 0.05f, 1e-6f);
    EXPECT_NEAR(scale.GetVisibleRange().hi, 0.55f, 1e-6f);
    scale.ScrollByPixels(-20.0f);
    EXPECT_NEAR(scale.GetVisibleRange().lo, -0.05f, 1e-6f);
    // Forty rows are 0.2, so the limit is reached after a few calls; the rest push against it, and
    // the range must keep its width of 0.5.
    for (int i = 0; i < 100; ++i)
        scale.ScrollByPixels(40.0f);
    EXPECT_EQ(scale.GetVisibleRange(), (float_range{0.5f, 1.0f}));
    for (int i = 0; i < 100; ++i)
        scale.ScrollByPixels(-40.0f);
    EXPECT_EQ(scale.GetVisibleRange(), (float_range{-1.0f, -0.5f}));
    const int nSignals = counter.count;
    scale.ScrollByPixels(-40.0f);
    EXPECT_EQ(counter.count, nSignals);
}
} // namespace
