/*
 * Checks the conversion between frequencies and pixel rows in UI::FreqScale, and how its visible
 * range is set, scrolled and zoomed. The parameterised tests run the same conversions under each
 * of the four warpings, where only the ends of the range and the round trip can be stated in
 * common; the plain tests pin down exact values, lane layout, signals and limits. Rows count from
 * the low-frequency edge in the plain conversions, while the Lane methods give rows on screen and
 * take the bottom-up direction into account.
 */
#include "host/display/FreqScale.h"

#include "SignalCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
// A scale showing its whole range.
struct Scale : UI::FreqScale
{
    // ResetVisibleRange has to come last: SetRange unsets the visible range, and without the reset
    // the scale would show nothing.
    Scale(int32_t iMode, int32_t iPixels, uint32_t uChannels, float_range full, bool bBottomUp = true)
        : UI::FreqScale("EditorView FreqScale", bBottomUp)
    {
        SetMode(iMode);
        SetPixelCount(iPixels);
        SetChannelCount(uChannels);
        SetRange(full);
        ResetVisibleRange();
    }
};

class EveryMode : public ::testing::TestWithParam<int32_t>
{
};

TEST_P(EveryMode, TheWidenedEdgeRowsMapToTheEndsOfTheVisibleRange)
{
    // Lanes of 101 rows showing 0 .. 22050 Hz.
    Scale scale(GetParam(), 101, 1, float_range{0.0f, 22050.0f});
    // Whole numbers are the middles of rows, so 101 rows reach from about half a row before 0 to
    // half a row after 100. The margin is 0.4999 and not 0.5 so that the ends still round to rows
    // 0 and 100 instead of 101.
    EXPECT_NEAR(scale.PixelToFrequency(-0.4999, false), 0.0, 1e-6);
    EXPECT_NEAR(scale.PixelToFrequency(100.4999, false), 22050.0, 1e-6);
    EXPECT_NEAR(scale.FrequencyToPixelF(0.0), -0.4999, 1e-9);
    EXPECT_NEAR(scale.FrequencyToPixelF(22050.0), 100.4999, 1e-9);
}

TEST_P(EveryMode, FrequencyAndRowAreInverses)
{
    Scale scale(GetParam(), 300, 2, float_range{0.0f, 22050.0f});
    scale.SetVisibleRange(float_range{50.0f, 12000.0f}, false);
    // Starts at the low edge and steps by 3.7 so that positions between the middles of rows are
    // tried too, not just whole rows.
    for (double x = -0.4999; x < 149.5; x += 3.7)
        EXPECT_NEAR(scale.FrequencyToPixelF(scale.PixelToFrequency(x, false)), x, 1e-7) << x;
    // Rising rows from the low edge give rising frequencies.
    EXPECT_LT(scale.PixelToFrequency(10.0, false), scale.PixelToFrequency(11.0, false));
}

TEST_P(EveryMode, ClampingKeepsFrequenciesInsideTheVisibleRange)
{
    Scale scale(GetParam(), 101, 1, float_range{0.0f, 22050.0f});
    scale.SetVisibleRange(float_range{100.0f, 5000.0f}, false);
    EXPECT_DOUBLE_EQ(scale.PixelToFrequency(-20.0, true), 100.0);
    EXPECT_DOUBLE_EQ(scale.PixelToFrequency(500.0, true), 5000.0);
    bool bInRange = true;
    // The flag tells whether the frequency itself was in view, even though the returned row has
    // been clamped. Both ends belong to the range: 5000 Hz below counts as inside.
    EXPECT_EQ(scale.FrequencyToPixel(20000.0, true, &bInRange), 100);
    EXPECT_FALSE(bInRange);
    EXPECT_EQ(scale.FrequencyToPixel(50.0, true, &bInRange), 0);
    EXPECT_FALSE(bInRange);
    EXPECT_EQ(scale.FrequencyToPixel(5000.0, false, &bInRange), 100);
    EXPECT_TRUE(bInRange);
}

INSTANTIATE_TEST_SUITE_P(Warpings, EveryMode,
                         ::testing::Values(UI::FreqScale::kLinear, UI::FreqScale::kMel, UI::FreqScale::kBark,
                                           UI::FreqScale::kLogarithmic));

TEST(FreqScale, MelWarpsByTheStandardFormula)
{
    // With the visible range 0 .. 700 Hz the mel position of 350 Hz is ln 1.5 / ln 2 of the way.
    Scale scale(UI::FreqScale::kMel, 101, 1, float_range{0.0f, 700.0f});
    // Mel goes with ln(1 + f / 700), which makes the fraction 0.4055 / 0.6931 = 0.585. The lane
    // spans 100.9998 rows from -0.4999, so the expected position is about 58.58, above the linear
    // middle of 50.
    const double fExpected = std::log(1.5) / std::log(2.0) * 100.9998 - 0.4999;
    EXPECT_NEAR(scale.FrequencyToPixelF(350.0), fExpected, 1e-9);
}

TEST(FreqScale, BottomUpPutsLowFrequenciesAtTheLastRowOfEveryLane)
{
    Scale up(UI::FreqScale::kLinear, 201, 2, float_range{0.0f, 22050.0f});
    // One row is left between the lanes: (201 - 1) / 2 = 100 rows each, 0..99 and 101..200, with
    // row 100 in neither.
    EXPECT_EQ(up.GetLanePixels(1), (UI::PixelRange{101, 200}));
    EXPECT_EQ(up.LaneFrequencyToPixel(0, 0.0, true), 99);
    EXPECT_EQ(up.LaneFrequencyToPixel(1, 0.0, true), 200);
    EXPECT_EQ(up.LaneFrequencyToPixel(1, 22050.0, true), 101);
    EXPECT_NEAR(up.LanePixelToFrequency(1, 200.4999, false), 0.0, 1e-6);

    Scale down(UI::FreqScale::kLinear, 201, 2, float_range{0.0f, 22050.0f}, false);
    EXPECT_EQ(down.LaneFrequencyToPixel(1, 0.0, true), 101);
    EXPECT_EQ(down.LaneFrequencyToPixel(1, 22050.0, true), 200);
    EXPECT_NEAR(down.LaneFrequencyToPixelF(0, 0.0), -0.4999, 1e-9);
}

TEST(FreqScale, IgnoresRangesNarrowerThanOneHertzButStoresInvertedOnes)
{
    Scale scale(UI::FreqScale::kMel, 101, 1, float_range{0.0f, 22050.0f});
    DisplayTest::SignalCounter counter;
    ASSERT_TRUE(counter.Listen(&scale, "2sigUserChangedVisibleFreqRange()"));

    scale.SetVisibleRange(float_range{1000.0f, 1000.5f}, false);
    scale.SetVisibleRange(float_range{1000.0f, 1000.5f}, true);
    EXPECT_EQ(scale.GetVisibleRange(), (float_range{0.0f, 22050.0f}));
    EXPECT_EQ(counter.count, 0);

    // A span of -1 Hz is stored and signalled although 0.5 Hz was ignored, so code that reads the
    // visible range can meet a lo above its hi.
    scale.SetVisibleRange(float_range{1000.0f, 999.0f}, false);
    EXPECT_EQ(scale.GetVisibleRange(), (float_range{1000.0f, 999.0f}));
    EXPECT_EQ(counter.count, 1);

    // The mode signals the same way, only when it changes.
    scale.SetMode(UI::FreqScale::kMel);
    EXPECT_EQ(counter.count, 1);
    scale.SetMode(UI::FreqScale::kBark);
    EXPECT_EQ(counter.count, 2);

    // The full range, channels and pixels never signal; the full range unsets the view.
    scale.SetRange(float_range{0.0f, 24000.0f});
    scale.SetChannelCount(2);
    scale.SetPixelCount(50);
    EXPECT_EQ(scale.GetVisibleRange(), float_range{});
    EXPECT_EQ(counter.count, 2);
}

TEST(FreqScale, ScrollingKeepsTheExtentInRowsAtZeroAndAtTheTop)
{
    // Linear: the extent in rows is the span in Hz.
    Scale scale(UI::FreqScale::kLinear, 101, 1, float_range{0.0f, 22050.0f});
    scale.SetVisibleRange(float_range{1000.0f, 5000.0f}, false);
    // 4000 Hz on 101 rows is about 39.6 Hz a row, so 1000 rows are far more than the full range.
    // The scroll is cut short as a whole, keeping the span: 0..4000 here and 18050..22050 below.
    scale.ScrollByPixels(-1000.0f); // far below: stops at 0 Hz
    EXPECT_NEAR(scale.GetVisibleRange().lo, 0.0f, 1e-3f);
    EXPECT_NEAR(scale.GetVisibleRange().hi, 4000.0f, 0.05f);
    scale.ScrollByPixels(1000.0f); // far above: stops at the full upper end
    EXPECT_NEAR(scale.GetVisibleRange().hi, 22050.0f, 1e-3f);
    EXPECT_NEAR(scale.GetVisibleRange().lo, 18050.0f, 0.05f);
}

TEST(FreqScale, ScrollingNeverLeavesTheFullRange)
{
    // The fixed seed repeats the same scrolls on each run, so a failure can be reproduced.
    std::mt19937 random(22);
    std::uniform_real_distribution<float> dy(-40.0f, 40.0f);
    // Relies on the mode constants being consecutive, with kLinear the lowest and kLogarithmic the
    // highest.
    for (int32_t iMode = UI::FreqScale::kLinear; iMode <= UI::FreqScale::kLogarithmic; ++iMode)
    {
        Scale scale(iMode, 240, 2, float_range{0.0f, 22050.0f});
        scale.SetVisibleRange(float_range{300.0f, 3000.0f}, false);
        for (int i = 0; i < 500; ++i)
        {
            scale.ScrollByPixels(dy(random));
            const float_range v = scale.GetVisibleRange();
            // No tolerance: rounding errors from 500 scrolls must not push an end even slightly
            // past the full range.
            ASSERT_GE(v.lo, 0.0f) << iMode;
            ASSERT_LE(v.hi, 22050.0f) << iMode;
            ASSERT_LT(v.lo, v.hi) << iMode;
        }
    }
}

TEST(FreqScale, ZoomingKeepsTheAnchorAtItsPlace)
{
    Scale scale(UI::FreqScale::kMel, 101, 1, float_range{0.0f, 22050.0f});
    struct Case
    {
        float fSpan;
        float fAnchor;
        float_range expected;
    };
    // The anchor keeps its share of the span, measured in Hz even on this mel scale: 2000 lies
    // halfway in 1000..3000, so a span of 1000 starts at 2000 - 0.5 * 1000 = 1500. In the last
    // case the span is cut to 22050, and the start of 2000 - 11025 is moved up to 0.
    const Case cases[] = {
        {1000.0f, 2000.0f, {1500.0f, 2500.0f}}, // the anchor in the middle stays there
        {1000.0f, 1000.0f, {1000.0f, 2000.0f}}, // at the low edge it stays there
        {1000.0f, 3000.0f, {2000.0f, 3000.0f}},
        {50000.0f, 2000.0f, {0.0f, 22050.0f}}, // at most the full span
    };
    for (const Case& c : cases)
    {
        scale.SetVisibleRange(float_range{1000.0f, 3000.0f}, false);
        scale.ZoomVisibleRange(c.fSpan, c.fAnchor, false);
        EXPECT_EQ(scale.GetVisibleRange(), c.expected) << c.fSpan << " at " << c.fAnchor;
    }
}
} // namespace
