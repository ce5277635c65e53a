/*
 * Checks how MagScale turns decibels into colours and into pixel rows, and how its range and
 * colour map may change. The colour tests compare the static lookup with a table of breakpoints
 * written out here, then use that lookup as the reference for a scale with a range of its own. The
 * remaining tests set up a scale and follow its range through rejected values, signals, clamping
 * and scrolling.
 */
#include "host/display/MagScale.h"

#include "SignalCounter.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// One point of a colour map. Within a map the levels ascend from -120 to 0 dB, so the first and
// last entries are also the end colours.
struct Breakpoint
{
    float fDecibels;
    int red, green, blue;
};

// Packs red into bits 16 to 23, green into 8 to 15 and blue into 0 to 7, so (2, 11, 20) becomes
// 0x020B14. Each component must be within 0 to 255, or it spills into its neighbour.
Color Pack(int r, int g, int b)
{
    return Color(r << 16 | g << 8 | b);
}

// The five maps' breakpoints as the display's colour maps define them.
std::vector<std::vector<Breakpoint>> ColorMaps()
{
    // A map's position in this list is the number passed to LookupColor and SetColorMap, so the
    // order matters.
    std::vector<std::vector<Breakpoint>> maps = {
        {{-120, 0, 0, 0},
         {-112, 2, 11, 20},
         {-103, 6, 19, 34},
         {-94, 12, 27, 49},
         {-85, 27, 38, 57},
         {-76, 54, 50, 52},
         {-67, 100, 63, 41},
         {-57, 152, 76, 32},
         {-47, 199, 92, 32},
         {-36, 237, 124, 39},
         {-25, 248, 201, 72},
         {-13, 251, 255, 138},
         {0, 255, 255, 249}},
        {{-120, 0, 0, 0},
         {-110, 1, 3, 30},
         {-100, 1, 3, 53},
         {-90, 28, 2, 78},
         {-80, 80, 2, 110},
         {-70, 144, 3, 133},
         {-60, 182, 3, 102},
         {-50, 229, 3, 46},
         {-40, 252, 73, 31},
         {-30, 253, 174, 81},
         {-20, 254, 245, 140},
         {-10, 239, 254, 203},
         {0, 242, 255, 236}},
        {{-120, 0, 0, 0}, {0, 255, 255, 255}},
        {{-120, 0, 0, 0},
         {-89, 129, 0, 0},
         {-87, 201, 0, 0},
         {-85, 255, 1, 0},
         {-83, 255, 46, 0},
         {-80, 255, 147, 0},
         {-75, 220, 255, 0},
         {-70, 73, 255, 0},
         {-65, 0, 255, 72},
         {-60, 0, 255, 216},
         {-55, 0, 160, 255},
         {-50, 0, 16, 255},
         {-45, 124, 0, 255},
         {-40, 255, 16, 255},
         {-35, 255, 160, 255},
         {-30, 255, 250, 255},
         {0, 255, 255, 255}},
    };
    // Map 4 is map 3 with red and blue exchanged.
    std::vector<Breakpoint> swapped = maps[3];
    for (Breakpoint& b : swapped)
        std::swap(b.red, b.blue);
    maps.push_back(swapped);
    return maps;
}

TEST(MagScale, EveryBreakpointOfEveryMapIsExact)
{
    const auto maps = ColorMaps();
    // Stops the test here if the counts differ, since the loop uses each position as a map number.
    ASSERT_EQ(maps.size(), UI::MagScale::kColorMapCount);
    for (uint32_t uMap = 0; uMap < maps.size(); ++uMap)
    {
        for (const Breakpoint& b : maps[uMap])
            EXPECT_EQ(UI::MagScale::LookupColor(b.fDecibels, uMap), Pack(b.red, b.green, b.blue))
                << "map " << uMap << " at " << b.fDecibels;
        // Below the first and above the last breakpoint the end colours hold.
        const Breakpoint& first = maps[uMap].front();
        const Breakpoint& last = maps[uMap].back();
        EXPECT_EQ(UI::MagScale::LookupColor(-500.0f, uMap), Pack(first.red, first.green, first.blue));
        EXPECT_EQ(UI::MagScale::LookupColor(12.0f, uMap), Pack(last.red, last.green, last.blue));
    }
    EXPECT_EQ(UI::MagScale::LookupColor(-112.0f, 0), Pack(2, 11, 20));
}

TEST(MagScale, ColoursBetweenBreakpointsAreLinearAndRoundedHalfAwayFromZero)
{
    EXPECT_EQ(UI::MagScale::LookupColor(-60.0f, 2), Pack(128, 128, 128)); // 127.5 rounds up
    EXPECT_EQ(UI::MagScale::LookupColor(-116.0f, 0), Pack(1, 6, 10));     // half way to -112
    // 254.5 tells the rounding rule apart from rounding half to even, which would give 254; 0.49
    // shows that less than a half is dropped.
    EXPECT_EQ(UI::MagScale::MakeColor(1.5f, 254.5f, 0.49f), Pack(2, 255, 0));
}

TEST(MagScale, TheRangeIsStretchedOverTheColourMap)
{
    UI::MagScale scale("EditorView MagScale");
    scale.SetRange(float_range{-60.0f, 0.0f}, false);
    // -30 dB is half way through -60 to 0, so it takes the colour half way through the map's own
    // -120 to 0, at -60. Map 0 is the one a new scale starts with.
    EXPECT_EQ(scale.ValueToColor(-30.0f), UI::MagScale::LookupColor(-60.0f, 0));
    EXPECT_EQ(scale.ValueToColor(-60.0f), UI::MagScale::LookupColor(-120.0f, 0));
    EXPECT_EQ(scale.ValueToColor(0.0f), UI::MagScale::LookupColor(0.0f, 0));
    scale.SetColorMap(3);
    EXPECT_EQ(scale.ValueToColor(-30.0f), UI::MagScale::LookupColor(-60.0f, 3));
}

TEST(MagScale, IgnoresNarrowRangesAndUnknownMaps)
{
    UI::MagScale scale("s");
    DisplayTest::SignalCounter ranges;
    DisplayTest::SignalCounter maps;
    // Both counters listen before the first call, so a signal sent by a rejected or unchanged
    // setting would be counted.
    ASSERT_TRUE(ranges.Listen(&scale, "2sigUserChangedVisibleMagRange()"));
    ASSERT_TRUE(maps.Listen(&scale, "2sigColorMapChanged()"));

    // A span of 0.5 dB is too narrow: the call is ignored and the initial range of -120 to 0
    // stays.
    scale.SetRange(float_range{-50.0f, -49.5f}, true);
    EXPECT_EQ(scale.GetRange(), (float_range{-120.0f, 0.0f}));
    // Setting the range it already has sends no signal either, so the count of 0 below covers both
    // calls.
    scale.SetRange(float_range{-120.0f, 0.0f}, false);
    EXPECT_EQ(ranges.count, 0);
    scale.SetRange(float_range{-90.0f, -10.0f}, false);
    EXPECT_EQ(ranges.count, 1);

    // Map 5 is one past the last, and map 0 is already chosen; neither call may signal.
    scale.SetColorMap(5);
    scale.SetColorMap(0);
    EXPECT_EQ(maps.count, 0);
    scale.SetColorMap(4);
    EXPECT_EQ(scale.GetColorMap(), 4u);
    EXPECT_EQ(maps.count, 1);
}

TEST(MagScale, TheRangeSpansTheWidenedRows)
{
    UI::MagScale scale("s");
    scale.SetPixelCount(100);
    EXPECT_EQ(scale.GetPixelRange(), (UI::PixelRange{0, 99}));
    // The range ends at -0.4999 and 99.4999, just short of half a row beyond the outer rows, so
    // rounding either end still gives row 0 or row 99.
    EXPECT_NEAR(scale.PixelToValue(-0.4999f, false), 0.0f, 1e-4f);
    EXPECT_NEAR(scale.PixelToValue(99.4999f, false), -120.0f, 1e-4f);
    EXPECT_FLOAT_EQ(scale.PixelToValue(-40.0f, true), 0.0f);
    EXPECT_NEAR(scale.ValueToPixelF(-60.0f, false), 49.5f, 1e-4f);
    // With true, the result is clamped to the rows themselves, giving 99 and not the widened
    // 99.4999.
    EXPECT_FLOAT_EQ(scale.ValueToPixelF(-200.0f, true), 99.0f);
    EXPECT_FLOAT_EQ(scale.ValueToPixelF(20.0f, true), 0.0f);
}

TEST(MagScale, ScrollingStopsAtItsLimitsAndKeepsTheSpan)
{
    UI::MagScale scale("s");
    scale.SetPixelCount(100);
    scale.SetRange(float_range{-60.0f, 0.0f}, false);
    // 60 dB on 100 rows is 0.6 dB per row, so 10 rows raise both ends by 6 dB.
    scale.ScrollByPixels(10.0f);
    EXPECT_NEAR(scale.GetRange().lo, -54.0f, 1e-3f);
    EXPECT_NEAR(scale.GetRange().hi, 6.0f, 1e-3f);
    // The span survives the single-precision steps to within a thousandth of a dB.
    for (int i = 0; i < 50; ++i)
        scale.ScrollByPixels(40.0f);
    // Each step asks for 24 dB, so the first already meets the limit of 10 dB. The end at the
    // limit is exact, while the other follows from the span and needs a tolerance.
    EXPECT_EQ(scale.GetRange().hi, 10.0f);
    EXPECT_NEAR(scale.GetRange().lo, -50.0f, 1e-3f);
    for (int i = 0; i < 200; ++i)
        scale.ScrollByPixels(-40.0f);
    // The way down from -50 to -200 dB takes 7 steps; the many further ones show that pushing
    // against the limit doesn't squeeze the span.
    EXPECT_EQ(scale.GetRange().lo, -200.0f);
    EXPECT_NEAR(scale.GetRange().hi, -140.0f, 1e-3f);
}
} // namespace
