/*
 * Pins the mapping between samples and pixels, and the rules by which visible ranges are stored,
 * centred and zoomed. The HundredPixels tests start with one sample to a pixel, so the expected
 * numbers can be read off directly; the others set up scales of their own. Ranges include both
 * ends. The total is set before the visible range, because a range is fitted to the total at hand
 * and a new total clears the stored one.
 */
#include "host/display/TimeScale.h"

#include "SignalCounter.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{
using Travik::SampleRange;

SampleRange Range(int64_t first, int64_t last)
{
    return SampleRange{uint64_t(first), uint64_t(last)};
}

// A scale of 100 pixels showing samples 0 to 99 of a material of 1000.
struct HundredPixels : ::testing::Test
{
    HundredPixels()
    {
        // The range comes last: setting the total afterwards would clear it.
        scale.SetPixelCount(100);
        scale.SetTotalSamples(1000);
        scale.SetVisibleRange(Range(0, 99), false);
    }
    UI::TimeScale scale{"EditorView TimeScale"};
};

TEST_F(HundredPixels, MapsEverySampleToItsPixelAndBack)
{
    for (int32_t k = 0; k < 100; ++k)
    {
        bool bInRange = false;
        EXPECT_EQ(scale.SampleToPixel(uint64_t(k), true, &bInRange), k);
        EXPECT_TRUE(bInRange) << k;
        EXPECT_EQ(scale.PixelToSample(k, false, true), uint64_t(k));
        // Only this form returns a fraction, so it is compared with a tolerance.
        EXPECT_NEAR(scale.PixelToSampleF(float(k), false), double(k), 1e-9) << k;
    }
}

TEST_F(HundredPixels, PastTheLastSampleTheLastPixelGivesTheSampleAfterIt)
{
    // The first flag shows only at the right edge: pixel 99 gives 100 with it and 99 without,
    // while pixel 0 stays at 0. Sample 100 comes out although the second flag asks for clipping to
    // the view.
    EXPECT_EQ(scale.PixelToSample(99, true, true), 100u);
    EXPECT_EQ(scale.PixelToSample(99, false, true), 99u);
    EXPECT_EQ(scale.PixelToSample(0, true, true), 0u);
}

TEST_F(HundredPixels, PixelsOutsideTheWidthAreFlaggedButNotClamped)
{
    struct Case
    {
        double fPosition;
        int32_t iPixel;
        bool bInRange;
    };
    for (const Case& c : {Case{-1.0, -1, false}, Case{100.0, 100, false}, Case{0.0, 0, true}, Case{99.0, 99, true},
                          Case{-250.0, -250, false}})
    {
        // Starts as the opposite of the expected value, so a call that fails to write the flag is
        // caught.
        bool bInRange = !c.bInRange;
        EXPECT_EQ(scale.PositionToPixel(c.fPosition, true, &bInRange), c.iPixel) << c.fPosition;
        EXPECT_EQ(bInRange, c.bInRange) << c.fPosition;
        // Without the check every pixel counts as in range.
        EXPECT_EQ(scale.PositionToPixel(c.fPosition, false, &bInRange), c.iPixel);
        EXPECT_TRUE(bInRange);
    }
}

TEST_F(HundredPixels, PixelsOutsideTheWidthMapToSamplesOutsideTheViewUnlessClipped)
{
    // The sample is unsigned, so a position before 0 comes back wrapped round; the cast turns it
    // into -1 again.
    EXPECT_EQ(int64_t(scale.PixelToSample(-1, false, false)), -1);
    EXPECT_EQ(scale.PixelToSample(-1, false, true), 0u);
    EXPECT_EQ(scale.PixelToSample(150, false, false), 150u);
    EXPECT_EQ(scale.PixelToSample(150, false, true), 99u);
    // The fractional form stays within the widened cells of the visible samples.
    EXPECT_DOUBLE_EQ(scale.PixelToSampleF(-10.0f, false), -0.4999);
    // The last visible sample is 99, widened by just under half a sample to 99.4999. The flag in
    // the next line moves that end one sample further.
    EXPECT_DOUBLE_EQ(scale.PixelToSampleF(500.0f, false), 99.4999);
    EXPECT_DOUBLE_EQ(scale.PixelToSampleF(500.0f, true), 100.4999);
}

TEST_F(HundredPixels, ZoomedOutEachPixelCoversSeveralSamples)
{
    scale.SetVisibleRange(Range(0, 999), false);
    EXPECT_EQ(scale.SampleToPixel(0, true), 0);
    EXPECT_EQ(scale.SampleToPixel(999, true), 99);
    // Ten samples share a pixel, so most cannot come back to themselves; 505 is the one pixel 50
    // returns.
    EXPECT_EQ(scale.SampleToPixel(505, true), 50);
    EXPECT_EQ(scale.PixelToSample(50, false, true), 505u);
}

TEST(TimeScale, FitsTheVisibleRangeToTheMaterial)
{
    struct Case
    {
        uint64_t nTotal;
        SampleRange asked;
        SampleRange stored;
    };
    // A start at or past the total gives the default range, while an end past it is only cut to
    // the total less one, as 40..80 becomes 40..49.
    const Case cases[] = {
        {50, Range(10, 20), Range(10, 20)}, {50, Range(50, 60), SampleRange{}}, // starts at the total
        {50, Range(70, 80), SampleRange{}},                                     // starts after it
        {50, Range(40, 80), Range(40, 49)},                                     // ends beyond it
        {50, Range(5, 3), Range(5, 3)},                                         // empty: stored as given
        {0, Range(0, 10), SampleRange{}},                                       // no material
        {0, Range(0, 0), SampleRange{}},
    };
    for (const Case& c : cases)
    {
        // A new scale for each case, so no result depends on the range the case before it left.
        UI::TimeScale scale("s");
        scale.SetTotalSamples(c.nTotal);
        scale.SetVisibleRange(c.asked, false);
        EXPECT_EQ(scale.GetVisibleRange(), c.stored) << c.nTotal << " " << c.asked.first << ".." << c.asked.last;
    }
}

TEST(TimeScale, SignalsAChangeOnceAndAgainEachTimeItIsForced)
{
    UI::TimeScale scale("s");
    DisplayTest::SignalCounter counter;
    // Stops the test if the connection fails, since the counts below would then say nothing about
    // the scale.
    ASSERT_TRUE(counter.Listen(&scale, "2sigUserChangedVisibleSamples()"));
    scale.SetTotalSamples(1000);
    EXPECT_EQ(counter.count, 0);

    scale.SetVisibleRange(Range(10, 20), false);
    scale.SetVisibleRange(Range(10, 20), false);
    EXPECT_EQ(counter.count, 1);
    // Force signals even for an unchanged range, so these two calls raise the count from 1 to 3.
    scale.SetVisibleRange(Range(10, 20), true);
    scale.SetVisibleRange(Range(10, 20), true);
    EXPECT_EQ(counter.count, 3);
    // A range fitted to the stored one is no change.
    scale.SetTotalSamples(15);
    scale.SetVisibleRange(Range(10, 14), false);
    EXPECT_EQ(counter.count, 4);
    // With a total of 15 the end 99 is cut to 14, which is the range already stored. The
    // comparison is made after the fitting, so nothing is signalled.
    scale.SetVisibleRange(Range(10, 99), false);
    EXPECT_EQ(counter.count, 4);
}

TEST(TimeScale, SettingTheTotalOrPixelCountResetsOrKeepsWithoutSignalling)
{
    UI::TimeScale scale("s");
    DisplayTest::SignalCounter counter;
    counter.Listen(&scale, "2sigUserChangedVisibleSamples()");
    scale.SetTotalSamples(1000);
    scale.SetVisibleRange(Range(0, 99), false);
    // The range is cleared although 0..99 would still fit into 2000 samples.
    scale.SetTotalSamples(2000);
    EXPECT_EQ(scale.GetVisibleRange(), SampleRange{});
    // Zero and negative counts both end up as 1, so a scale has at least one pixel.
    scale.SetPixelCount(0);
    scale.SetPixelCount(-5);
    EXPECT_EQ(scale.GetPixelCount(), 1);
    scale.SetPixelCount(640);
    EXPECT_EQ(scale.GetPixelCount(), 640);
    // The one signal comes from SetVisibleRange; clearing the range through the total and changing
    // the pixel count are silent.
    EXPECT_EQ(counter.count, 1);
}

TEST(TimeScale, CentredRangesStayInsideTheMaterial)
{
    UI::TimeScale scale("s");
    scale.SetTotalSamples(1000);
    struct Case
    {
        uint64_t count;
        double fCentre;
        SampleRange expected;
    };
    // At the ends the window is moved, not shortened. 100 samples about 10 would start at 10 - 50
    // = -40 and become 0..99; about 990 they would end at 1039 and become 900..999.
    const Case cases[] = {
        {11, 500.0, Range(495, 505)},                                 // odd: symmetric about the centre
        {10, 500.0, Range(495, 504)},                                 // even: one more sample left of it
        {10, 499.5, Range(495, 504)},                                 // the centre rounds half away from zero
        {100, 10.0, Range(0, 99)},                                    // near the start
        {100, 990.0, Range(900, 999)},                                // near the end
        {100, 949.0, Range(899, 998)}, {100, 950.0, Range(900, 999)}, // last would be 999: taken as the end
    };
    for (const Case& c : cases)
        EXPECT_EQ(scale.GetCentredRange(c.count, c.fCentre), c.expected) << c.count << " at " << c.fCentre;

    // No total was ever set, so there is nothing to centre in and the default range is returned.
    UI::TimeScale empty("e");
    EXPECT_EQ(empty.GetCentredRange(10, 5.0), SampleRange{});
}

TEST(TimeScale, ZoomedRangesKeepTheAnchorAndTheCount)
{
    UI::TimeScale scale("s");
    scale.SetTotalSamples(10000);
    // Sample k covers k - 0.5 to k + 0.5, so this view spans 999.5 to 1999.5. Zooming keeps the
    // anchor's relative place: 1499.5 is halfway, so 100 samples span 1449.5 to 1549.5, which is
    // 1450..1549.
    scale.SetVisibleRange(Range(1000, 1999), false);

    // The anchor at the left edge of the window keeps the first sample.
    EXPECT_EQ(scale.GetZoomedRange(100, 999.5), Range(1000, 1099));
    // In the middle the anchor stays in the middle.
    EXPECT_EQ(scale.GetZoomedRange(100, 1499.5), Range(1450, 1549));
    // At the right edge the window ends at the old last sample.
    EXPECT_EQ(scale.GetZoomedRange(100, 1999.5), Range(1900, 1999));

    // Covers zooming in and out, anchors outside the view, and a count above the total, where
    // 20000 is limited to 10000.
    for (uint64_t count : {1ull, 7ull, 500ull, 4000ull, 9999ull, 10000ull, 20000ull})
        for (double fAnchor : {0.0, 1000.0, 1234.5, 1999.0, 5000.0, 9999.0})
        {
            // Set again each time, because ZoomVisibleRange below changes the view from which the
            // next zoom is worked out.
            scale.SetVisibleRange(Range(1000, 1999), false);
            const SampleRange zoomed = scale.GetZoomedRange(count, fAnchor);
            EXPECT_EQ(zoomed.GetLength(), std::min<uint64_t>(count, 10000)) << count << " at " << fAnchor;
            EXPECT_LT(zoomed.last, 10000u);
            // Has to store the same range that GetZoomedRange gave for the same view.
            scale.ZoomVisibleRange(count, fAnchor, false);
            EXPECT_EQ(scale.GetVisibleRange(), zoomed);
        }

    UI::TimeScale empty("e");
    EXPECT_EQ(empty.GetZoomedRange(10, 5.0), SampleRange{});
}
} // namespace
