/*
 * Checks the arithmetic behind a slider: value to pixel position and back, typed text to value,
 * position to the columns an overlay fills, and value to readout text. The conversions take plain
 * numbers and text, so no window or device is needed. Limits, non-finite values and empty ranges
 * sit in the same tables as ordinary input.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "host/framework/SliderScale.h"

namespace
{
using UI::SliderReadout;
using UI::SliderScale;

TEST(SliderScale, ValuesMapToPixelPositionsRoundedAwayFromZeroAndHeldToTheTrack)
{
    struct Case
    {
        float minimum, maximum, value;
        uint32_t maxPosition, position;
    };
    // NaN has no place in a range and goes to position 0, while infinity is held to the far end
    // like any value that is too large.
    const Case cases[] = {
        {0, 1, 0.125f, 100, 13}, // 12.5 rounds up
        {0, 1, 0.5f, 100, 50},
        {0, 1, -0.3f, 100, 0},
        {0, 1, 1.5f, 100, 100},
        {-1, 1, 0.0f, 93, 47}, // 46.5 of a centred range
        {-1, 1, -1.0f, 93, 0},
        {0.5f, 0.5f, 0.9f, 100, 0}, // an empty range
        {0, 1, std::numeric_limits<float>::quiet_NaN(), 100, 0},
        {0, 1, std::numeric_limits<float>::infinity(), 100, 100},
        {0, 1, 0.7f, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ((SliderScale{c.minimum, c.maximum}.PositionFor(c.value, c.maxPosition)), c.position)
            << c.minimum << ".." << c.maximum << " value " << c.value << " of " << c.maxPosition;
}

TEST(SliderScale, PositionsMapBackToValuesAndAnEmptyTrackOrRangeGivesTheMinimum)
{
    EXPECT_FLOAT_EQ((SliderScale{0, 1}.ValueAt(25, 100)), 0.25f);
    // 75 of 100 is three quarters of the way, so -1 + 0.75 * 2 = 0.5.
    EXPECT_FLOAT_EQ((SliderScale{-1, 1}.ValueAt(75, 100)), 0.5f);
    // A track of length 0 has no fraction to take, so the answer is the minimum and not the result
    // of a division by zero.
    EXPECT_FLOAT_EQ((SliderScale{-1, 1}.ValueAt(40, 0)), -1.0f);
    EXPECT_FLOAT_EQ((SliderScale{0.5f, 0.5f}.ValueAt(40, 100)), 0.5f);
}

TEST(SliderScale, TypedNumbersAreHeldToTheRangeAndOtherTextIsRefused)
{
    const SliderScale scale{0, 1};
    EXPECT_EQ(scale.TypedValue("2"), 1.0f);
    EXPECT_EQ(scale.TypedValue("-3"), 0.0f);
    EXPECT_EQ(scale.TypedValue(" 0.25 "), 0.25f);
    // strtof would accept "nan" and "inf" and stop at the second dot of "1.2.3", so a bare call to
    // it is not enough to pass here.
    for (const char* psz : {"", "abc", "1.2.3", "nan", "inf"})
        EXPECT_FALSE(scale.TypedValue(psz).has_value()) << psz;
}

TEST(SliderScale, TheOverlayFillsFromTheLeftOrGrowsFromTheMiddleLeavingItsTwoColumnsBare)
{
    using UI::OverlayColumns;
    struct Case
    {
        uint32_t position;
        bool centred;
        std::optional<OverlayColumns> columns;
    };
    // Both columns are inclusive. Uncentred, position 60 fills 0 to 59. Centred, 46 and 47 stay
    // bare: a position to their left fills from itself to 45, one to their right from 48 to
    // itself.
    const Case cases[] = {
        {0, false, std::nullopt},         {1, false, OverlayColumns{0, 0}},   {60, false, OverlayColumns{0, 59}},
        {0, true, OverlayColumns{0, 45}}, {45, true, OverlayColumns{45, 45}}, {46, true, std::nullopt},
        {47, true, std::nullopt},         {48, true, OverlayColumns{48, 48}}, {93, true, OverlayColumns{48, 93}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UI::SliderOverlayColumns(c.position, c.centred), c.columns) << c.position << " " << c.centred;
}

TEST(SliderReadout, TheReadoutWritesTheScaledValueWithItsDecimalsSignAndUnit)
{
    struct Case
    {
        float value;
        std::optional<int32_t> decimals;
        bool showPlus;
        float scale;
        const char* unit;
        const char* text;
    };
    // With one decimal the sign follows the value before rounding, so 0.01 reads "+0.0"; with 0
    // decimals a result of zero loses its sign.
    const Case cases[] = {
        {-0.3f, 0, false, 1, "", "0"}, // "-0" reads "0"
        {-0.3f, {}, false, 1, "", "-0.3"},
        {-0.04f, {}, false, 1, "", "-0.0"}, // keeps its minus sign
        {0.5f, {}, true, 1, "", "+0.5"},
        {0.01f, {}, true, 1, "", "+0.0"},
        {0.0f, {}, true, 1, "", "0.0"},
        {0.2f, 0, true, 1, "", "0"},
        {0.5f, -2, false, 100, " %", "50.0 %"}, // a negative count means one decimal
        {0.125f, 3, false, 1, " dB", "0.125 dB"},
    };
    for (const Case& c : cases)
    {
        SliderReadout readout;
        readout.decimals = c.decimals;
        readout.showPlus = c.showPlus;
        readout.scale = c.scale;
        readout.unit = c.unit;
        EXPECT_EQ(readout.TextFor(c.value), c.text) << c.value;
    }
}
} // namespace
