/*
 * Checks the conversions between time codes and seconds, frame numbers or sample positions. Fixed
 * cases compare field by field through ExpectTimeCode. The runs over a whole day advance a
 * FrameCounter beside the frame number, so the converter's arithmetic is held against a result got
 * by plain counting, and each time code is also converted back.
 */
#include "host/display/TimeCode.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{
using Travik::TimeCode;

struct Expected
{
    uint32_t hours, minutes, seconds;
    float frames;
};

// Uses EXPECT rather than ASSERT, so one wrong time code reports all of its wrong fields, each
// with szWhat.
void ExpectTimeCode(const TimeCode& tc, const Expected& e, const char* szWhat)
{
    EXPECT_EQ(tc.hours, e.hours) << szWhat;
    EXPECT_EQ(tc.minutes, e.minutes) << szWhat;
    EXPECT_EQ(tc.seconds, e.seconds) << szWhat;
    EXPECT_FLOAT_EQ(tc.frames, e.frames) << szWhat;
}

TEST(TimeCode, WholeSecondsStartAtTheirFirstExistingFrame)
{
    ExpectTimeCode(TimeCode::FromSeconds(3725, false), {1, 2, 5, 0.0f}, "3725 s");
    ExpectTimeCode(TimeCode::FromSeconds(90000, false), {25, 0, 0, 0.0f}, "no wrap at 24 h");
    // Second 60 opens minute 1, where drop-frame has no numbers 0 and 1, so the first frame that
    // exists is 2.
    ExpectTimeCode(TimeCode::FromSeconds(60, true), {0, 1, 0, 2.0f}, "dropped minute");
    ExpectTimeCode(TimeCode::FromSeconds(600, true), {0, 10, 0, 0.0f}, "tenth minute");
    ExpectTimeCode(TimeCode::FromSeconds(61, true), {0, 1, 1, 0.0f}, "second 1 of a dropped minute");
}

TEST(TimeCode, CountsTheFramesOfEachSecond)
{
    struct Case
    {
        uint32_t uSecond;
        float fFps;
        bool bDrop;
        uint32_t uFrames;
    };
    // With drop-frame a second has 30 numbers whatever the rate, less two at the start of a
    // dropped minute: 3660 s is minute 61, hence 28 even at 25 fps. Without it the rate is rounded
    // up, 23.976 to 24.
    const Case cases[] = {
        {60, 29.97f, true, 28},  {61, 29.97f, true, 30}, {600, 29.97f, true, 30}, {0, 29.97f, true, 30},
        {3660, 25.0f, true, 28}, {0, 29.97f, false, 30}, {0, 25.0f, false, 25},   {60, 23.976f, false, 24},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TimeCode::FramesInSecond(c.uSecond, c.fFps, c.bDrop), c.uFrames)
            << c.uSecond << " at " << c.fFps << (c.bDrop ? " drop" : "");
}

TEST(TimeCode, DropFrameNumbersSkipTheFirstTwoFramesOfMostMinutes)
{
    // Frame 1799 is 59 * 30 + 29, the last of minute 0.
    ExpectTimeCode(TimeCode::FromFrames(1799, 30.0f, true), {0, 0, 59, 29.0f}, "1799");
    ExpectTimeCode(TimeCode::FromFrames(1800, 30.0f, true), {0, 1, 0, 2.0f}, "1800");
    ExpectTimeCode(TimeCode::FromFrames(1827, 30.0f, true), {0, 1, 0, 29.0f}, "1827");
    ExpectTimeCode(TimeCode::FromFrames(1828.5, 30.0f, true), {0, 1, 1, 0.5f}, "1828.5");
    // Ten minutes hold 1800 frames in the first and 30 * 60 - 2 = 1798 in each of the other nine:
    // 1800 + 9 * 1798 = 17982.
    ExpectTimeCode(TimeCode::FromFrames(17982, 30.0f, true), {0, 10, 0, 0.0f}, "17982");

    TimeCode tc;
    tc.minutes = 1;
    tc.frames = 2.0f;
    EXPECT_DOUBLE_EQ(TimeCode::ToFrames(tc, 29.97, true), 1800.0);
    tc = TimeCode{};
    tc.minutes = 10;
    EXPECT_DOUBLE_EQ(TimeCode::ToFrames(tc, 29.97, true), 17982.0);
    tc = TimeCode{};
    tc.frames = 1.0f;
    EXPECT_DOUBLE_EQ(TimeCode::ToFrames(tc, 29.97, true), 1.0);
}

TEST(TimeCode, SamplePositionsConvertThroughTheFrameRate)
{
    ExpectTimeCode(TimeCode::FromSamples(61.5 * 44100, 44100, 30, false), {0, 1, 1, 15.0f}, "61.5 s");
    TimeCode tc;
    tc.minutes = 1;
    tc.seconds = 1;
    tc.frames = 15.0f;
    EXPECT_DOUBLE_EQ(TimeCode::ToSamples(tc, 44100, 30, false), 2712150.0);
    // A fractional frame rate counts its frame numbers at the rounded-up rate.
    EXPECT_DOUBLE_EQ(TimeCode::ToSamples(tc, 48000, 29.97, false), 1845.0 * 48000 / 29.97);
}

// A wall-clock counter of time-code numbers, advanced one frame at a time.
struct FrameCounter
{
    uint32_t h = 0, m = 0, s = 0, f = 0;
    uint32_t uNumbersPerSecond;
    bool bDrop;

    void Advance()
    {
        // Within a second only the frame number moves, so the skip below is reached just when a
        // new second begins.
        if (++f < uNumbersPerSecond)
            return;
        f = 0;
        if (++s == 60)
        {
            s = 0;
            if (++m == 60)
            {
                m = 0;
                ++h;
            }
        }
        // Drop-frame skips numbers 0 and 1 at the start of every minute but each tenth.
        if (bDrop && s == 0 && m % 10 != 0)
            f = 2;
    }
};

void RoundTripEveryFrameOfADay(float fFps, bool bDrop)
{
    // Without drop-frame the rate is cut to an integer, so fFps has to be a whole number there.
    FrameCounter counter{0, 0, 0, 0, bDrop ? 30u : uint32_t(fFps), bDrop};
    uint32_t uMismatches = 0;
    for (uint32_t uFrame = 0; counter.h < 24; ++uFrame, counter.Advance())
    {
        const TimeCode tc = TimeCode::FromFrames(uFrame, fFps, bDrop);
        // Exact comparison is meant: whole frame numbers of this size are represented exactly in
        // float and double.
        const bool bSame = tc.hours == counter.h && tc.minutes == counter.m && tc.seconds == counter.s &&
                           tc.frames == float(counter.f) && TimeCode::ToFrames(tc, fFps, bDrop) == double(uFrame);
        // Every mismatch is counted but only the first five are printed, as a day has over two
        // million frames.
        if (!bSame && ++uMismatches <= 5)
            ADD_FAILURE() << "frame " << uFrame << ": " << tc.hours << ":" << tc.minutes << ":" << tc.seconds << ":"
                          << tc.frames << " expected " << counter.h << ":" << counter.m << ":" << counter.s << ":"
                          << counter.f;
    }
    EXPECT_EQ(uMismatches, 0u);
}

TEST(TimeCode, EveryDropFrameOfADayRoundTrips)
{
    RoundTripEveryFrameOfADay(30.0f, true);
}

TEST(TimeCode, EveryFrameOfADayRoundTripsWithoutDropFrame)
{
    RoundTripEveryFrameOfADay(25.0f, false);
}
} // namespace
