#include "host/display/RulerLabels.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <string>
#include <limits>

namespace
{
using UI::RulerLabels::Mantissas;

struct StepCase
{
    const char* what;
    float fStepPixels;
    float fLanePixels;
    float fSpan;
    Mantissas mantissas;
    float fStep;
    int32_t nDecimals;
    bool bTwo;
};

class RulerStep : public ::testing::TestWithParam<StepCase>
{
};

// With the lane as long as the step's pixels, d is the span itself.
TEST_P(RulerStep, IsTheLeastRoundValueNotBelowTheSpanOfItsPixels)
{
    const StepCase& c = GetParam();
    const UI::RulerLabels::Step step = UI::RulerLabels::ChooseStep(c.fStepPixels, c.fLanePixels, c.fSpan, c.mantissas);
    EXPECT_FLOAT_EQ(step.fStep, c.fStep);
    EXPECT_EQ(step.nDecimals, c.nDecimals);
    EXPECT_EQ(step.bTwo, c.bTwo);
}

INSTANTIATE_TEST_SUITE_P(RulerLabels, RulerStep,
                         ::testing::Values(
                             // The amplitude ruler's 1 and 5, whichever lies nearer.
                             StepCase{"amp 0.15", 12, 12, 0.15f, Mantissas::OneFive, 0.5f, 1, false},
                             StepCase{"amp 0.06", 12, 12, 0.06f, Mantissas::OneFive, 0.1f, 1, false},
                             StepCase{"amp 0.004", 12, 12, 0.004f, Mantissas::OneFive, 0.005f, 3, false},
                             StepCase{"amp 4", 12, 12, 4.0f, Mantissas::OneFive, 5.0f, 0, false},
                             // -120 .. 0 dB on 300 pixels, labels about 15 pixels apart: every 10 dB.
                             StepCase{"mag 120 dB", 15, 300, 120.0f, Mantissas::OneTwoFive, 10.0f, 0, false},
                             // 3 dB on 300 pixels: 0.2, a step of 2 x 10^m with one decimal.
                             StepCase{"mag 3 dB", 15, 300, 3.0f, Mantissas::OneTwoFive, 0.2f, 1, true},
                             // 0 .. 22050 Hz on 300 pixels: every 2000 Hz.
                             StepCase{"freq linear", 15, 300, 22050.0f, Mantissas::OneTwoFive, 2000.0f, 0, true},
                             // d = 0.04: 0.05 with two decimals.
                             StepCase{"time 0.05 s", 1, 1, 0.04f, Mantissas::OneTwoFive, 0.05f, 2, false},
                             StepCase{"exact power", 1, 1, 1.0f, Mantissas::OneTwoFive, 1.0f, 0, false}),
                         [](const ::testing::TestParamInfo<StepCase>& param) {
                             std::string name = param.param.what;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

TEST(RulerLabels, ASpanOrLaneOfNothingHasNoStep)
{
    const float kInf = std::numeric_limits<float>::infinity();
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    for (const float fSpan : {0.0f, -3.0f, kInf, kNaN})
        EXPECT_EQ(UI::RulerLabels::ChooseStep(15, 300, fSpan, Mantissas::OneTwoFive).fStep, 0.0f) << fSpan;
    EXPECT_EQ(UI::RulerLabels::ChooseStep(15, 0, 10.0f, Mantissas::OneFive).fStep, 0.0f);
}

TEST(RulerLabels, IndexRangesCoverTheVisibleValuesByRoundedFloors)
{
    // -120 .. 0 dB in steps of 10: labels -120 .. 0.
    UI::RulerLabels::IndexRange range = UI::RulerLabels::GetIndexRange(-120.0f, 0.0f, 10.0f, 300, 15);
    EXPECT_EQ(range.iFirst, -12);
    EXPECT_EQ(range.iLast, 0);
    EXPECT_EQ(UI::RulerLabels::LabelValue(10.0f, range.iFirst), -120.0f);
    // 0 .. 22050 Hz in steps of 2000: labels 0 .. 22000.
    range = UI::RulerLabels::GetIndexRange(0.0f, 22050.0f, 2000.0f, 300, 15);
    EXPECT_EQ(range.iFirst, 0);
    EXPECT_EQ(range.iLast, 11);
    // Ends between labels: -0.95 .. 0.95 in steps of 0.5 gives -1 .. 0.5 (floors).
    range = UI::RulerLabels::GetIndexRange(-0.95f, 0.95f, 0.5f, 200, 12);
    EXPECT_EQ(range.iFirst, -2);
    EXPECT_EQ(range.iLast, 1);
}

// A scale's range is stored unchecked and a wheel can pin both ends to one value: such
// ranges, and steps that would make more labels than the lane can hold, make none.
TEST(RulerLabels, DegenerateRangesAndStepsMakeNoLabels)
{
    const float kInf = std::numeric_limits<float>::infinity();
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float fLo, fHi, fStep;
    };
    for (const Case& c :
         {Case{1.0f, 1.0f, 0.5f}, Case{2.0f, 1.0f, 0.5f}, Case{0.0f, 1.0f, 0.0f}, Case{0.0f, 1.0f, -0.5f},
          Case{0.0f, kInf, 1.0f}, Case{-kInf, 0.0f, 1.0f}, Case{kNaN, 1.0f, 0.5f}, Case{0.0f, 1.0f, kNaN},
          Case{0.0f, 1.0f, kInf}, Case{0.0f, 1000.0f, 1e-3f}})
    {
        const UI::RulerLabels::IndexRange range = UI::RulerLabels::GetIndexRange(c.fLo, c.fHi, c.fStep, 300, 15);
        EXPECT_LT(range.iLast, range.iFirst) << c.fLo << " " << c.fHi << " " << c.fStep;
    }
    // At the bound: 300 / 15 + 2 = 22 labels are allowed, 23 are not.
    EXPECT_EQ(UI::RulerLabels::GetIndexRange(0.0f, 21.0f, 1.0f, 300, 15).iLast, 21);
    EXPECT_LT(UI::RulerLabels::GetIndexRange(0.0f, 22.0f, 1.0f, 300, 15).iLast, 0);
}
TEST(RulerLabels, SecondsReadAsMinutesAndHoursOnceTheVisiblePartReachesThem)
{
    struct Case
    {
        float v, fEnd;
        int32_t nDecimals;
        const char* text;
    };
    for (const Case& c : {Case{12.5f, 30.0f, 1, "12.5"}, Case{1.05f, 2.0f, 2, "1.05"}, Case{1.005f, 2.0f, 3, "1.005"},
                          Case{65.0f, 100.0f, 0, "1:05"}, Case{5.0f, 100.0f, 0, "0:05"},
                          Case{75.5f, 100.0f, 1, "1:15.5"}, Case{3570.0f, 3600.0f, 0, "0:59:30"},
                          Case{3725.0f, 3800.0f, 0, "1:02:05"}, Case{3600.0f, 3500.0f, 0, "1:00:00"},
                          // A value just below ten seconds that prints as 10 is not padded.
                          Case{69.9999f, 100.0f, 0, "1:10"}})
        EXPECT_STREQ(UI::RulerLabels::FormatSeconds(c.v, c.fEnd, c.nDecimals).GetCString(), c.text) << c.v;
}
// -1 .. 1 on a lane of 200 rows: a step of 0.5 with one decimal, in each of the four units.
TEST(RulerLabels, AmplitudesReadInDecibelsSampleValues16BitValuesOrPercent)
{
    const UI::RulerLabels::Step step = UI::RulerLabels::ChooseStep(12, 200, 2.0f, Mantissas::OneFive);
    ASSERT_EQ(step.fStep, 0.5f);
    ASSERT_EQ(step.nDecimals, 1);
    const char* const expected[4][5] = {{"0.0", "-6.0", "-oo", "-6.0", "0.0"},
                                        {"-1.0", "-0.5", "0.0", "0.5", "1.0"},
                                        {"-32767", "-16384", "0", "16384", "32767"},
                                        {"-100", "-50", "0", "50", "100"}};
    for (uint32_t uMode = 0; uMode < 4; ++uMode)
        for (int64_t i = -2; i <= 2; ++i)
            EXPECT_STREQ(UI::RulerLabels::FormatAmplitude(uMode, UI::RulerLabels::LabelValue(0.5f, i), 1).GetCString(),
                         expected[uMode][i + 2])
                << uMode << " " << i;
    // Below the decibel floor, and an unknown unit.
    EXPECT_STREQ(UI::RulerLabels::FormatAmplitude(0, 1e-21f, 1).GetCString(), "-oo");
    EXPECT_STREQ(UI::RulerLabels::FormatAmplitude(4, 0.5f, 1).GetCString(), "");
    // Percent of a 0.05 step: whole percents.
    EXPECT_STREQ(UI::RulerLabels::FormatAmplitude(3, 0.1f, 2).GetCString(), "10");
}

TEST(RulerLabels, MagnitudesShowNoSign)
{
    EXPECT_STREQ(UI::RulerLabels::FormatMagnitude(-120.0f, 0).GetCString(), "120");
    EXPECT_STREQ(UI::RulerLabels::FormatMagnitude(0.0f, 0).GetCString(), "0");
    EXPECT_STREQ(UI::RulerLabels::FormatMagnitude(-2.2f, 1).GetCString(), "2.2");
}
// The time ruler's spacing by unit and extent, and its steps: 10 s on 500 pixels gives a label
// every second (50 pixels) and 10 samples one at every sample, never a fraction of one.
TEST(RulerLabels, TimeStepsFollowTheUnitAndNeverSplitASample)
{
    struct Case
    {
        int32_t nUnit;
        float fPixels, fEnd, fSpan;
        float fSpacing, fStep;
        int32_t nDecimals;
    };
    for (const Case& c : {Case{0, 500, 10.0f, 10.0f, 45, 1.0f, 0}, Case{0, 1000, 100.0f, 60.0f, 35, 5.0f, 0},
                          Case{0, 500, 0.5f, 0.5f, 65, 0.1f, 1}, Case{0, 500, 0.005f, 0.005f, 85, 0.001f, 3},
                          Case{0, 500, 4000.0f, 60.0f, 45, 10.0f, 0}, Case{1, 500, 10.0f, 10.0f, 35, 1.0f, 0},
                          Case{1, 500, 20000.0f, 20000.0f, 45, 2000.0f, 0}, Case{1, 500, 2e7f, 2e7f, 65, 5e6f, 0},
                          Case{2, 500, 10.0f, 10.0f, 45, 1.0f, 0}})
    {
        EXPECT_EQ(UI::RulerLabels::TimeStepPixels(c.nUnit, c.fEnd, c.fSpan), c.fSpacing) << c.nUnit << " " << c.fSpan;
        const UI::RulerLabels::Step step = UI::RulerLabels::ChooseTimeStep(c.nUnit, c.fPixels, c.fEnd, c.fSpan);
        EXPECT_FLOAT_EQ(step.fStep, c.fStep) << c.nUnit << " " << c.fSpan;
        EXPECT_EQ(step.nDecimals, c.nDecimals) << c.nUnit << " " << c.fSpan;
    }
}
} // namespace
