/*
 * Checks that a canvas keeps its sampling rate and the inverse in step and announces a change
 * through two signals, one without an argument and one carrying the rate.
 */
#include "host/display/AudioCanvas.h"

#include "SignalCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
struct CanvasListener : ::testing::Test
{
    CanvasListener()
    {
        // Each overload goes to its own slot, and both slots write to one event list, so the list
        // shows which signal came first.
        Object::Connect(&canvas, "2sigSamplingRateChanged()", &counter, "1slotCount()");
        Object::Connect(&canvas, "2sigSamplingRateChanged(float)", &counter, "1slotRate(float)");
    }
    UI::AudioCanvas canvas{44100.0f};
    DisplayTest::SignalCounter counter;
};

TEST_F(CanvasListener, AnnouncesANewRateTwiceInOrder)
{
    EXPECT_EQ(canvas.GetName(), String("AudioCanvas"));
    EXPECT_EQ(canvas.GetInverseSamplingRate(), 1.0f / 44100.0f);
    canvas.SetSamplingRate(48000.0f);
    EXPECT_EQ(counter.events, (std::vector<std::string>{"count", "rate"}));
    EXPECT_EQ(counter.rates, std::vector<float>{48000.0f});
    EXPECT_EQ(canvas.GetSamplingRate(), 48000.0f);
    EXPECT_EQ(canvas.GetInverseSamplingRate(), 1.0f / 48000.0f);
}

TEST_F(CanvasListener, TheSameRateChangesNothing)
{
    canvas.SetSamplingRate(44100.0f);
    EXPECT_TRUE(counter.events.empty());
    // NaN never equals itself: it is stored and announced each time.
    canvas.SetSamplingRate(std::numeric_limits<float>::quiet_NaN());
    canvas.SetSamplingRate(std::numeric_limits<float>::quiet_NaN());
    // Counts the signal without an argument; the earlier call with the unchanged rate added
    // nothing.
    EXPECT_EQ(counter.count, 2);
}

TEST(AudioCanvasWindow, PointsAtTheCanvasItDrawsFor)
{
    UI::AudioCanvas canvas(44100.0f);
    UI::AudioCanvasWindow window(&canvas);
    EXPECT_EQ(window.GetCanvas(), &canvas);
}
} // namespace
