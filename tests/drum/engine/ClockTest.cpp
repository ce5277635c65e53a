/*
 * Checks when the drum clock emits ticks, locates, starts and stops, down to the sample. ClockRig
 * joins a Clock to a Recorder, which turns each callback's offset within a block into an absolute
 * sample, so results can be compared across block sizes. The rig's Advance must be used to move
 * time, since it keeps the recorder's block start in step with the clock. The later tests feed
 * host positions through SyncToHost before a block and check whether the clock catches up, waits
 * or relocates.
 */
#include "drum/engine/Clock.h"

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using DSP::Drum::Clock;

namespace
{
struct Event
{
    char cKind; // 'T' tick, 'L' locate, 'S' start, 'P' stop
    int64_t iPosition;
    uint64_t uSample; // absolute sample: block start + offset

    // Lets whole event lists be compared in a single expectation.
    bool operator==(const Event&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Event& e)
{
    return os << e.cKind << "(" << e.iPosition << " @" << e.uSample << ")";
}

class Recorder : public DSP::ClockListener
{
public:
    void OnTick(const int64_t& iPosition, uint32_t uOffset) override
    {
        events.push_back({'T', iPosition, uBlockStart + uOffset});
    }
    void OnLocate(const int64_t& iPosition, uint32_t uOffset) override
    {
        events.push_back({'L', iPosition, uBlockStart + uOffset});
    }
    // Starts and stops carry no position, so 0 is stored in its place.
    void OnStart(uint32_t uOffset) override { events.push_back({'S', 0, uBlockStart + uOffset}); }
    void OnStop(uint32_t uOffset) override { events.push_back({'P', 0, uBlockStart + uOffset}); }

    std::vector<Event> Ticks() const
    {
        std::vector<Event> ticks;
        for (const Event& e : events)
        {
            if (e.cKind == 'T')
                ticks.push_back(e);
        }
        return ticks;
    }

    uint64_t uBlockStart = 0;
    std::vector<Event> events;
};

struct ClockRig
{
    ClockRig(bool bSync) : clock(44100.0, 120.0)
    {
        clock.AddListener(&recorder);
        clock.SetSyncEnable(bSync);
        // Switching sync on reports a locate, which would otherwise end up in every test's event
        // list.
        recorder.events.clear();
    }

    void Advance(uint32_t uFrames)
    {
        clock.Advance(uFrames);
        // Moved on after the clock has run, because the callbacks made during Advance are relative
        // to the start of that block.
        recorder.uBlockStart += uFrames;
    }

    Clock clock;
    Recorder recorder;
};
} // namespace

TEST(Clock, TicksFallWhereThePhaseAccumulatorWrapsWhateverTheBlockSize)
{
    for (uint32_t uBlock : {1u, 7u, 32u, 512u, 4096u})
    {
        SCOPED_TRACE(uBlock);
        ClockRig rig(false);
        rig.clock.Start();
        // Two seconds at 120 BPM are 1920 ticks; the extra 100 frames bring in a few more, so the
        // size check below holds for every block size.
        while (rig.recorder.uBlockStart < 2 * 44100 + 100)
            rig.Advance(uBlock);

        const std::vector<Event> ticks = rig.recorder.Ticks();
        ASSERT_GT(ticks.size(), 1921u);
        EXPECT_EQ(ticks[0], (Event{'T', 0, 0}));
        // The expected sample is derived from the clock's own integer increment, so its rounding
        // is part of the expectation and the comparison can be exact.
        for (size_t n = 1; n < ticks.size(); ++n)
            ASSERT_EQ(ticks[n],
                      (Event{'T', static_cast<int64_t>(n), DrumTest::TickSample(n, rig.clock.GetIncrement())}));
    }
}

TEST(Clock, At120BpmAnd44100HzTheFirstBeatIsTick480AtSample22051)
{
    ClockRig rig(false);
    rig.clock.Start();
    rig.Advance(22100);
    const std::vector<Event> ticks = rig.recorder.Ticks();
    ASSERT_GT(ticks.size(), 480u);
    EXPECT_EQ(ticks[1].uSample, 46u);
    EXPECT_EQ(ticks[2].uSample, 92u);
    EXPECT_EQ(ticks[3].uSample, 138u);
    // A tick lasts 45.9375 samples, so tick 480 would ideally fall on 22050. An integer increment
    // slightly short of the exact ratio makes the accumulator wrap one sample later.
    EXPECT_EQ(ticks[480].uSample, 22051u);
    EXPECT_DOUBLE_EQ(rig.clock.GetTicksPerSample(), 480.0 / 22050.0);
}

// Host sync: the host's position is taken before a block; the clock catches up, holds
// back or relocates.
struct SyncCase
{
    const char* pName;
    int64_t iClockPosition;
    int64_t iHostPosition;
    std::vector<Event> expected; // the events of one 100-frame block after the sync
};

class ClockSync : public ::testing::TestWithParam<SyncCase>
{
};

TEST_P(ClockSync, FollowsTheHostPosition)
{
    const SyncCase& c = GetParam();
    ClockRig rig(true);
    // Gives the clock a first host position of 100. The case with the host at 50 then counts as a
    // backward move, while the others move forward.
    rig.clock.SyncToHost(100, 120.0f, true, 4, true, 4);
    rig.clock.Start();
    rig.clock.Locate(c.iClockPosition);
    // Drops the events of the set-up, so that the list holds just what follows the second sync.
    rig.recorder.events.clear();

    rig.clock.SyncToHost(c.iHostPosition, 120.0f, true, 4, true, 4);
    rig.Advance(100);
    EXPECT_EQ(rig.recorder.events, c.expected);
}

// The limits are tight on one side: a host 30 ticks ahead is caught up with at sample 0, 31 ahead
// causes a locate. A clock 10 ticks ahead delays its next tick to sample 10, and the one after
// follows 46 samples later at 56.
INSTANTIATE_TEST_SUITE_P(
    Clock, ClockSync,
    ::testing::Values(
        SyncCase{"InStep", 200, 200, {{'T', 200, 0}, {'T', 201, 46}, {'T', 202, 92}}},
        SyncCase{"HostFiveAheadFiresTheMissingTicksAtOnce",
                 200,
                 205,
                 {{'T', 200, 0},
                  {'T', 201, 0},
                  {'T', 202, 0},
                  {'T', 203, 0},
                  {'T', 204, 0},
                  {'T', 205, 0},
                  {'T', 206, 46},
                  {'T', 207, 92}}},
        SyncCase{"HostThirtyAheadStillCatchesUp", 200, 230,
                 [] {
                     std::vector<Event> events;
                     for (int64_t p = 200; p <= 230; ++p)
                         events.push_back({'T', p, 0});
                     events.push_back({'T', 231, 46});
                     events.push_back({'T', 232, 92});
                     return events;
                 }()},
        SyncCase{"HostFarAheadRelocates", 200, 231, {{'L', 231, 0}, {'T', 231, 0}, {'T', 232, 46}, {'T', 233, 92}}},
        SyncCase{"ClockTenAheadHoldsTheNextTickTenSamples", 210, 200, {{'T', 210, 10}, {'T', 211, 56}}},
        SyncCase{"ClockFarAheadRelocates", 260, 200, {{'L', 200, 0}, {'T', 200, 0}, {'T', 201, 46}, {'T', 202, 92}}},
        SyncCase{
            "HostMovedBackwardsRelocatesAtOnce", 100, 50, {{'L', 50, 0}, {'T', 50, 0}, {'T', 51, 46}, {'T', 52, 92}}}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.pName); });

TEST(Clock, FollowingADriftingHostNeitherLosesNorRepeatsATick)
{
    // The host's own idea of the position runs a little fast, then a little slow; every
    // tick number must still come exactly once and in order.
    ClockRig rig(true);
    rig.clock.Start();
    double fHost = 0.0;
    for (int iBlock = 0; iBlock < 400; ++iBlock)
    {
        // A block is about 5.57 ticks, so 200 blocks at 0.4 % too fast put the host some 4.5 ticks
        // ahead, well within the catch-up range. The slow half then takes that lead back.
        const double fDrift = iBlock < 200 ? 1.004 : 0.996;
        rig.clock.SyncToHost(static_cast<int64_t>(fHost), 120.0f, true, 4, true, 4);
        rig.Advance(256);
        // Added after the block, so the next sync reports the position at the start of its block,
        // cut to a whole tick.
        fHost += 256 * rig.clock.GetTicksPerSample() * fDrift;
    }
    const std::vector<Event> ticks = rig.recorder.Ticks();
    ASSERT_GT(ticks.size(), 2000u);
    for (size_t n = 0; n < ticks.size(); ++n)
        ASSERT_EQ(ticks[n].iPosition, static_cast<int64_t>(n));
    for (const Event& e : rig.recorder.events)
        EXPECT_NE(e.cKind, 'L') << e;
}

TEST(Clock, WithSyncOffHostPositionsAreIgnoredEntirely)
{
    ClockRig rig(false);
    rig.clock.Start();
    // Each value differs from the clock's own, so any one that got through would show.
    rig.clock.SyncToHost(5000, 90.0f, true, 3, true, 8);
    rig.Advance(100);
    EXPECT_EQ(rig.clock.GetHostPosition(), 0);
    EXPECT_EQ(rig.clock.GetTempo(), 120.0);
    EXPECT_EQ(rig.clock.GetNumerator(), 4);
    EXPECT_EQ(rig.recorder.Ticks().front(), (Event{'T', 0, 0}));
}

TEST(Clock, HostTempoAndSignatureApplyOnlyWhenValid)
{
    ClockRig rig(true);
    // The flags after the tempo and after the numerator say whether each is valid; here both are
    // refused although the values are new.
    rig.clock.SyncToHost(0, 60.0f, false, 3, false, 8);
    EXPECT_EQ(rig.clock.GetTempo(), 120.0);
    EXPECT_EQ(rig.clock.GetNumerator(), 4);
    rig.clock.SyncToHost(0, 60.0f, true, 3, true, 8);
    EXPECT_EQ(rig.clock.GetTempo(), 60.0);
    EXPECT_DOUBLE_EQ(rig.clock.GetTicksPerSample(), 480.0 / 44100.0);
    EXPECT_EQ(rig.clock.GetNumerator(), 3);
    EXPECT_EQ(rig.clock.GetDenominator(), 8);
}

TEST(Clock, StopKeepsThePositionAndStartTicksAtOnce)
{
    ClockRig rig(false);
    rig.clock.Start();
    rig.Advance(100); // ticks 0, 1, 2
    rig.clock.Stop();
    rig.Advance(1000);
    // The position names the next tick to come, not the last one sent: ticks 0, 1 and 2 have gone
    // out.
    EXPECT_EQ(rig.clock.GetPosition(), 3);
    rig.recorder.events.clear();
    rig.clock.Start();
    rig.Advance(50);
    // Starting again resets the phase: tick 3 comes at once at sample 1100, although only 8 of its
    // 46 samples had passed before the stop, and tick 4 follows 46 later.
    EXPECT_EQ(rig.recorder.events, (std::vector<Event>{{'S', 0, 1100}, {'T', 3, 1100}, {'T', 4, 1146}}));
}

TEST(Clock, ATempoOfZeroNeverTicksAndSwitchingSyncOnRelocatesInPlace)
{
    ClockRig rig(false);
    rig.clock.SetTempo(0.0);
    EXPECT_EQ(rig.clock.GetIncrement(), 0u);
    rig.clock.Start();
    rig.Advance(1000);
    // Not even the tick that normally comes right at the start is sent.
    EXPECT_TRUE(rig.recorder.Ticks().empty());

    rig.clock.Locate(77);
    rig.recorder.events.clear();
    rig.clock.SetSyncEnable(true);
    // Switching sync on reports the current position once, at the start of the next block, without
    // moving it.
    EXPECT_EQ(rig.recorder.events, (std::vector<Event>{{'L', 77, 1000}}));
}
