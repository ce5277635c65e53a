#include "host/display/MagScale.h"
#include "host/display/RulerGestures.h"

#include <gtest/gtest.h>

namespace
{
TEST(RulerGestures, AutoScrollSpeedsUpWithTheDistanceAndIsFullAt200PixelsPastTheEnd)
{
    struct Case
    {
        int32_t iCoordinate, iScreenStart;
        float fFactor;
    };
    // A ruler 500 pixels long; before its start the distance of its edge from the screen's
    // edge (between 30 and 200) sets full speed.
    for (const Case& c : {Case{-15, 100, -0.15f}, Case{-300, 100, -1.0f}, Case{-15, 10, -0.5f},
                          Case{-15, 1000, -0.075f}, Case{0, 100, 0.0f}, Case{250, 100, 0.0f}, Case{499, 100, 0.0f},
                          Case{500, 100, 0.0f}, Case{600, 100, 0.5f}, Case{700, 100, 1.0f}, Case{900, 100, 1.0f}})
        EXPECT_FLOAT_EQ(UI::RulerGestures::AutoScrollFactor(c.iCoordinate, 500, c.iScreenStart), c.fFactor)
            << c.iCoordinate << " " << c.iScreenStart;
}

TEST(RulerGestures, ATimeDragKeepsTheGrabbedSampleUnderThePointerAndStopsAtTheEnds)
{
    // 1000 samples on 500 columns of a clip of 100,000: the sample grabbed stays at column x.
    EXPECT_EQ(UI::RulerGestures::DragFirstSample(5000, 250, 500, 1000, 100000, 0), 4500u);
    EXPECT_EQ(UI::RulerGestures::DragFirstSample(5000, 100, 500, 1000, 100000, 0), 4800u);
    EXPECT_EQ(UI::RulerGestures::DragFirstSample(300, 400, 500, 1000, 100000, 7), 0u);
    EXPECT_EQ(UI::RulerGestures::DragFirstSample(99900, 0, 500, 1000, 100000, 7), 99000u);
    // A clip no longer than the view stays where it is.
    EXPECT_EQ(UI::RulerGestures::DragFirstSample(50, 0, 500, 1000, 1000, 0), 0u);
    EXPECT_EQ(UI::RulerGestures::DragFirstSample(50, 0, 500, 1000, 800, 3), 3u);
    // A ruler of no width has no column to keep the sample under.
    EXPECT_EQ(UI::RulerGestures::DragFirstSample(5000, 0, 0, 1000, 100000, 42), 42u);
}

TEST(RulerGestures, TheTimeWheelZoomsBy1Point2PerNotchAndAlwaysWidensWhenZoomingOut)
{
    struct Case
    {
        uint64_t uCount;
        int32_t iNotches;
        uint64_t uExpected;
    };
    for (const Case& c : {Case{1200, 1, 1000}, Case{1000, -1, 1200}, Case{1, -1, 2}, Case{2, -1, 3}, Case{1000, 2, 694},
                          Case{1, 1, 1}, Case{2, 10, 0}, Case{1000, 0, 0}})
        EXPECT_EQ(UI::RulerGestures::WheelSampleCount(c.uCount, c.iNotches), c.uExpected)
            << c.uCount << " by " << c.iNotches;
}

// -120 .. 0 dB on 300 rows: a drag moves the range with the pointer; at 10 or -200 dB it
// stops with its span.
TEST(RulerGestures, AMagnitudeDragStopsAtMinus200And10DecibelsKeepingTheSpan)
{
    UI::MagScale scale("Scale");
    scale.SetPixelCount(300);
    scale.SetRange(float_range{-120.0f, 0.0f}, false);
    struct Case
    {
        int32_t iDelta;
        float lo, hi;
    };
    // 0.4 dB per row.
    for (const Case& c : {Case{0, -120.0f, 0.0f}, Case{-100, -160.0f, -40.0f}, Case{20, -112.0f, 8.0f},
                          Case{30, -110.0f, 10.0f}, Case{1000, -110.0f, 10.0f}, Case{-300, -200.0f, -80.0f}})
    {
        const float_range range = UI::RulerGestures::DragMagnitudeRange(scale, c.iDelta);
        EXPECT_NEAR(range.lo, c.lo, 0.01f) << c.iDelta;
        EXPECT_NEAR(range.hi, c.hi, 0.01f) << c.iDelta;
    }
}
} // namespace
