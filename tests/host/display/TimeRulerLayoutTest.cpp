#include "host/display/TimeRulerLayout.h"
#include "host/display/TimeScale.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct TimeRulerLayoutTest : ::testing::Test
{
    UI::TimeScale scale{"Scale"};

    UI::TimeRulerLayout Make(uint64_t uTotal, uint64_t uFirst, uint64_t uLast, int32_t nUnit, int32_t iWidth)
    {
        scale.SetPixelCount(iWidth);
        scale.SetTotalSamples(uTotal);
        scale.SetVisibleRange(Travik::SampleRange{uFirst, uLast}, false);
        return UI::TimeRulerLayout::Make(scale, 44100.0f, nUnit, iWidth);
    }
    static std::vector<std::string> Texts(const UI::TimeRulerLayout& layout)
    {
        std::vector<std::string> texts;
        for (const auto& label : layout.labels)
            texts.push_back(label.text.GetCString());
        return texts;
    }
};

// 10 s at 44.1 kHz on 500 pixels: a label every second, 50 pixels apart (the last one at
// column 500, beyond the ruler, gets no tick), four minor ticks 10 pixels apart.
TEST_F(TimeRulerLayoutTest, TenSecondsOn500PixelsAreLabelledEverySecond)
{
    const UI::TimeRulerLayout layout = Make(1000000, 0, 440999, 0, 500);
    ASSERT_TRUE(layout.bLaidOut);
    EXPECT_STREQ(layout.unitText.GetCString(), "s");
    EXPECT_EQ(Texts(layout), (std::vector<std::string>{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
    for (std::size_t i = 0; i < layout.labels.size(); ++i)
        EXPECT_EQ(layout.labels[i].x, int32_t(50 * i));
    EXPECT_EQ(layout.majorTicks.size(), 10u);
    ASSERT_EQ(layout.minorTicks.size(), 40u);
    EXPECT_EQ(layout.minorTicks[0], 10);
    EXPECT_EQ(layout.minorTicks[3], 40);
    EXPECT_EQ(layout.minorTicks[4], 60);
}

TEST_F(TimeRulerLayoutTest, MinutesAndHoursShowOnceTheVisiblePartReachesThem)
{
    // 60 .. 125 s on 1000 pixels: a step of 5 s in minutes and seconds.
    UI::TimeRulerLayout layout = Make(10000000, 60 * 44100, 125 * 44100 - 1, 0, 1000);
    EXPECT_STREQ(layout.unitText.GetCString(), "hms");
    ASSERT_GE(layout.labels.size(), 2u);
    EXPECT_STREQ(layout.labels[0].text.GetCString(), "1:00");
    EXPECT_STREQ(layout.labels[1].text.GetCString(), "1:05");
    // 3500 .. 3600 s: hours too.
    layout = Make(200000000, 3500ull * 44100, 3600ull * 44100 - 1, 0, 1000);
    ASSERT_GE(layout.labels.size(), 15u);
    EXPECT_STREQ(layout.labels[14].text.GetCString(), "0:59:30");
}

// 10 samples on 500 pixels: a label at every sample, no decimals and no minor ticks, whose
// step of 0.2 samples would split a sample.
TEST_F(TimeRulerLayoutTest, TenSamplesOn500PixelsAreLabelledEverySampleWithoutMinorTicks)
{
    const UI::TimeRulerLayout layout = Make(1000, 0, 9, 1, 500);
    EXPECT_STREQ(layout.unitText.GetCString(), "smp");
    EXPECT_EQ(Texts(layout), (std::vector<std::string>{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
    // At the scale's columns of the samples, about 50 pixels apart.
    for (std::size_t i = 0; i < layout.labels.size(); ++i)
    {
        EXPECT_EQ(layout.labels[i].x, scale.PositionToPixel(double(i), false)) << i;
        if (i > 0)
        {
            EXPECT_NEAR(layout.labels[i].x - layout.labels[i - 1].x, 50, 1) << i;
        }
    }
    EXPECT_TRUE(layout.minorTicks.empty());
}

TEST_F(TimeRulerLayoutTest, AnUnsetRangeOrANarrowRulerHasNoLabels)
{
    scale.SetTotalSamples(1000);
    const UI::TimeRulerLayout unset = UI::TimeRulerLayout::Make(scale, 44100.0f, 0, 500);
    EXPECT_FALSE(unset.bLaidOut);
    EXPECT_TRUE(unset.labels.empty());
    EXPECT_STREQ(unset.unitText.GetCString(), "hms");
    EXPECT_FALSE(Make(1000, 0, 999, 0, 1).bLaidOut);
    EXPECT_STREQ(Make(1000, 0, 999, 7, 500).unitText.GetCString(), "?");
}
} // namespace
