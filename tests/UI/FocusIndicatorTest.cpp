// The focus indicator's glide between focused windows, on the frame's ticks.

#include <gtest/gtest.h>

#include "UI/FocusIndicator.h"
#include "UI/HeadlessUI.h"
#include "UI/WindowAnimator.h"

namespace
{
using HeadlessUI::HeadlessTest;

class FocusIndicatorTest : public HeadlessTest
{
protected:
    FocusIndicatorTest() : indicator(Frame()->GetFocusIndicator())
    {
        // SetGeometry takes left, top, width and height, while Rect is written left, right, top,
        // bottom with the last column and row included.
        indicator->SetGeometry(kStart.left, kStart.top, kStart.Width(), kStart.Height());
    }
    static constexpr Rect kStart{10, 59, 10, 29};    // 50 x 20 at (10, 10)
    static constexpr Rect kTarget{110, 209, 60, 99}; // 100 x 40 at (110, 60)
    UI::FocusIndicator* indicator;
};

TEST_F(FocusIndicatorTest, AMoveInTheSameGroupGlidesLinearlyIn125ms)
{
    indicator->MoveTo(kTarget, nullptr);
    EXPECT_TRUE(indicator->IsAnimating());
    EXPECT_TRUE(Frame()->GetAnimator()->FindByKey(std::nullopt).first) << "the glide runs on the frame's animator";
    EXPECT_EQ(indicator->GetRect(), kStart);
    host->Tick(50);
    // 50 of 125 ms: left goes from 10 to 50, the width from 50 to 70 and the height from 20 to 28,
    // so the right edge is 50 + 70 - 1 = 119.
    EXPECT_EQ(indicator->GetRect(), Rect(50, 119, 30, 57)); // 40 % of the way
    host->Tick(75);
    EXPECT_EQ(indicator->GetRect(), kTarget);
    EXPECT_FALSE(indicator->IsAnimating());
    EXPECT_TRUE(Frame()->GetTimers().empty());
    EXPECT_FALSE(Frame()->GetAnimator()->FindByKey(std::nullopt).first);
}

TEST_F(FocusIndicatorTest, ASecondMoveStartsFromTheMiddleOfTheFirstGlide)
{
    indicator->MoveTo(kTarget, nullptr);
    host->Tick(50);
    const Rect middle = indicator->GetRect();
    indicator->MoveTo(kStart, nullptr);
    EXPECT_EQ(indicator->GetRect(), middle);
    // 25 of 125 ms take left from 50 to 42 and the width from 70 to 66; the height goes from 28 to
    // 26.4, which ends as 26, so the bottom is 51.
    host->Tick(25);
    // 20 % from the middle back to the start (the animator moves the position and the size)
    EXPECT_EQ(indicator->GetRect(), Rect(42, 107, 26, 51));
    // The second glide has a full 125 ms of its own: 25 and these 100.
    host->Tick(100);
    EXPECT_EQ(indicator->GetRect(), kStart);
}

TEST_F(FocusIndicatorTest, AnotherGroupOrSwitchedOffAnimationsJumpAndStoppingKeepsThePlace)
{
    // Only the address matters, as a group that differs from the null one.
    int group = 0;
    indicator->MoveTo(kTarget, &group);
    EXPECT_EQ(indicator->GetRect(), kTarget);
    EXPECT_EQ(indicator->GetCurrentFocusGroup(), &group);
    indicator->MoveTo(kStart, &group); // same group again: glides
    EXPECT_TRUE(indicator->IsAnimating());
    host->Tick(50);
    const Rect stopped = indicator->GetRect();
    indicator->StopAnimation();
    // Longer than the 75 ms the glide had left, so one still running would have reached its end.
    host->Tick(200);
    EXPECT_EQ(indicator->GetRect(), stopped);
    Frame()->GetAnimator()->SetAnimationsEnabled(false);
    indicator->MoveTo(kTarget, &group);
    EXPECT_FALSE(indicator->IsAnimating());
    EXPECT_EQ(indicator->GetRect(), kTarget);
}
} // namespace
