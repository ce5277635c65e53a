// The info panel's activity bar: its still background, the stripes it tiles while running,
// and its one frame timer.

#include <vector>

#include <gtest/gtest.h>

#include "DrawLog.h"
#include "EditorBench.h"
#include "UI/Frame.h"
#include "drum/UI/MarqueeBar.h"

namespace
{
// Checks the bar's painting and timing without a screen or a real clock. SetUp puts a 100 x 6 bar
// in the bench's frame; Tick plays the frame timer by calling the bar's timer handler, and
// TileLefts paints into a recorder and turns the logged images into tile positions. The tests
// compare those positions before and after ticks, and count the frame's timer records that target
// the bar.
class MarqueeBarTest : public EditorBench::EditorTest
{
protected:
    void SetUp() override
    {
        bar = new UI::MarqueeBar(frame.get(), nullptr, "Marquee Bar", Skin().get());
        bar->SetGeometry(0, 0, 100, 6);
    }
    // A test that deletes the bar itself must set the pointer to null, so that this delete does
    // nothing.
    void TearDown() override { delete bar; }

    // The left edges of the stripe tiles of one paint (the background is the first image).
    std::vector<int32_t> TileLefts()
    {
        DrawLog::Recorder log;
        bar->Paint(&log);
        std::vector<int32_t> lefts;
        EXPECT_FALSE(log.images.empty());
        // EXPECT does not end the function, and ASSERT cannot be used in one that returns a value,
        // so the access to the first image needs this guard.
        if (!log.images.empty())
        {
            EXPECT_EQ(log.images[0].at, Point(0, 0)) << "the background first";
        }
        for (size_t i = 1; i < log.images.size(); ++i)
        {
            EXPECT_EQ(log.images[i].at.y, 0);
            lefts.push_back(log.images[i].at.x);
        }
        return lefts;
    }
    void Tick(uint32_t uCount)
    {
        for (uint32_t i = 0; i < uCount; ++i)
            bar->OnTimer(1);
    }
    size_t TimersOf(const UI::Window* pWindow) const
    {
        size_t uCount = 0;
        // Matching on the target keeps timers of other windows out of the count.
        for (const UI::Frame::TimerRecord& timer : frame->GetTimers())
            uCount += timer.pTarget == pWindow ? 1 : 0;
        return uCount;
    }

    UI::MarqueeBar* bar = nullptr;
};

TEST_F(MarqueeBarTest, AnIdleBarPaintsItsBackgroundOnlyAndStoppingItDoesNothing)
{
    ASSERT_EQ(bar->GetActiveImage().GetSize(), Size(12, 6)) << "the stripe tile of the resources";
    EXPECT_TRUE(TileLefts().empty());
    bar->Stop();
    EXPECT_EQ(TimersOf(bar), 0u);
    EXPECT_FALSE(bar->IsRunning());
}

TEST_F(MarqueeBarTest, TwelveWideStripesOnAHundredWideBarStartAtMinus7AfterFiveTicks)
{
    bar->Start();
    EXPECT_EQ(TimersOf(bar), 1u);
    EXPECT_EQ(frame->GetTimers().back().uInterval, 20u);
    const std::vector<int32_t> atStart = TileLefts();
    EXPECT_EQ(atStart.size(), 10u);
    EXPECT_EQ(atStart.front(), -12);
    Tick(5);
    // Five ticks move the first tile from -12 to -7; nine more tiles, 12 apart, reach 101, just
    // past the right edge.
    EXPECT_EQ(TileLefts(), (std::vector<int32_t>{-7, 5, 17, 29, 41, 53, 65, 77, 89, 101}));
    // 5 + 7 = 12 ticks, one full tile width, so the tiles are back where they started.
    Tick(7);
    EXPECT_EQ(TileLefts(), atStart) << "the pattern repeats every 12 ticks";
}

TEST_F(MarqueeBarTest, ASecondStartKeepsTheTimerAndPhaseAndARestartBeginsAtPhaseZero)
{
    bar->Start();
    Tick(3);
    bar->Start();
    EXPECT_EQ(TimersOf(bar), 1u);
    // -12 + 3 ticks = -9; a second Start that reset the phase would give -12.
    EXPECT_EQ(TileLefts().front(), -9);
    bar->Stop();
    EXPECT_EQ(TimersOf(bar), 0u);
    EXPECT_TRUE(TileLefts().empty());
    bar->Start();
    EXPECT_EQ(TileLefts().front(), -12);
}

TEST_F(MarqueeBarTest, ABarAsWideAsItsTileStillDrawsTwoTiles)
{
    bar->SetGeometry(0, 0, 12, 6);
    bar->Start();
    Tick(1);
    // The tile at -11 covers up to 0 and the one at 1 the rest; the third, at 13, lies outside the
    // 12 pixels.
    EXPECT_EQ(TileLefts(), (std::vector<int32_t>{-11, 1, 13}));
}

TEST_F(MarqueeBarTest, DestroyingARunningBarStopsOnlyItsOwnTimer)
{
    UI::Window other(frame.get(), nullptr, "Other");
    frame->StartTimer(&other, 50, false);
    bar->Start();
    delete bar;
    // Cleared before the ASSERT, which may leave the test early and go straight to TearDown.
    bar = nullptr;
    ASSERT_EQ(frame->GetTimers().size(), 1u);
    EXPECT_EQ(frame->GetTimers()[0].pTarget, &other);

    // Started and stopped, the bar leaves no timer to stop.
    bar = new UI::MarqueeBar(frame.get(), nullptr, "Marquee Bar", Skin().get());
    bar->Start();
    bar->Stop();
    delete bar;
    bar = nullptr;
    EXPECT_EQ(frame->GetTimers().size(), 1u);
}
} // namespace
