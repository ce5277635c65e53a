/*
 * Drives the document's transport setters through the fixture and checks what the getters return,
 * along with posted messages, signals and the dirty flag where they matter. Ranges are tested by
 * asking for more than they allow. A start request is posted to the engine and not carried out
 * inside the setter, so the tests that start playback call Idle before they rely on a running
 * engine.
 */
#include "drum/state/DrumStateFixture.h"

#include <cmath>

namespace
{
using DrumStateTest::DrumStateFixture;

class Transport : public DrumStateFixture
{
};

TEST_F(Transport, PlayPostsOnlyWhenTheEngineStateDiffers)
{
    probe.Watch("sigShuttleStateChanged", false);
    const size_t uBefore = host.PostedCount();
    State().SetShuttleState(1);
    EXPECT_EQ(host.PostedCount(), uBefore + 1);
    Idle();
    EXPECT_EQ(probe.log, std::vector<std::string>{"sigShuttleStateChanged"});
    ASSERT_EQ(Drum().GetShuttleState(), 1);
    State().SetShuttleState(1);
    EXPECT_EQ(host.PostedCount(), uBefore + 1);
}

struct TempoCase
{
    double dInput;
    double dTempo;
};

class TempoClamp : public DrumStateFixture, public ::testing::WithParamInterface<TempoCase>
{
};

TEST_P(TempoClamp, KeepsTheUsersValueAndPlaysTheLimitedOne)
{
    State().SetTempo(GetParam().dInput, DSP::Drum::DrumState::TempoSource::User, DSP::Drum::DrumState::Dirtying::Mark);
    EXPECT_EQ(State().GetTempo(), GetParam().dTempo);
    EXPECT_EQ(State().GetUserTempo(), GetParam().dInput);
    EXPECT_TRUE(State().IsDirty());
}

// Both limits appear themselves and with a value beyond them: 10 plays as 20 and 300 plays as 240,
// while 133.3 passes through unrounded.
INSTANTIATE_TEST_SUITE_P(Values, TempoClamp,
                         ::testing::Values(TempoCase{10.0, 20.0}, TempoCase{20.0, 20.0}, TempoCase{133.3, 133.3},
                                           TempoCase{240.0, 240.0}, TempoCase{300.0, 240.0}));

TEST_F(Transport, LeavingHostSyncReturnsToTheUsersTempo)
{
    State().SetTempo(130.0, DSP::Drum::DrumState::TempoSource::User, DSP::Drum::DrumState::Dirtying::Mark);
    State().SetTempo(100.0, DSP::Drum::DrumState::TempoSource::Host, DSP::Drum::DrumState::Dirtying::Leave);
    EXPECT_EQ(State().GetTempo(), 100.0);
    EXPECT_EQ(State().GetUserTempo(), 130.0);
    State().SetSlaveToHost(false);
    EXPECT_EQ(State().GetTempo(), 130.0);
    EXPECT_FALSE(State().IsSlaveToHost());

    // With 10 stored as the user's tempo, leaving host sync applies it again and has to limit it
    // again, so 20 plays.
    State().SetTempo(10.0, DSP::Drum::DrumState::TempoSource::User, DSP::Drum::DrumState::Dirtying::Mark);
    State().SetSlaveToHost(false);
    EXPECT_EQ(State().GetTempo(), 20.0);
}

TEST_F(Transport, PatternSteppingStopsAtBothEnds)
{
    EXPECT_EQ(State().StepPattern(-1), 0u);
    EXPECT_EQ(State().StepPattern(150), 99u);
    EXPECT_EQ(Drum().GetCurrentPattern(), 99u) << "a stopped engine switches at once";
}

TEST_F(Transport, PatternChoiceInSongModeWritesTheBarWhereItTakesEffect)
{
    State().SetSongMode(true);
    State().SetSongPosition(2);
    State().StepPattern(7);
    EXPECT_EQ(State().GetSong().GetEntry(2), 7);

    State().SetShuttleState(1);
    Idle();
    // While the engine plays at bar 2 the choice takes effect one bar later, so entry 3 is written
    // and entry 2 keeps its 7.
    State().SetPattern(9, true);
    EXPECT_EQ(State().GetSong().GetEntry(3), 9);
    EXPECT_EQ(State().GetSong().GetEntry(2), 7);
}

TEST_F(Transport, SwingSteppingStaysInRangeAndMarksTheDocument)
{
    State().SetSwing(26);
    State().SetDirty(false);
    // The upper limit of 26 swallows this step, yet the document still counts as changed.
    State().StepSwing(1);
    EXPECT_EQ(State().GetSwing(), 26);
    EXPECT_TRUE(State().IsDirty());
    State().SetSwing(0);
    State().StepSwing(-1);
    EXPECT_EQ(State().GetSwing(), 0);
}

TEST_F(Transport, SongPositionAndLengthAreLimited)
{
    State().SetSongPosition(11.0f);
    EXPECT_EQ(State().GetSongPosition(), 7);
    State().SetSongPosition(-3.0f);
    EXPECT_EQ(State().GetSongPosition(), 0);

    State().SetSongPosition(6.0f);
    // Position 6 lies outside a song of 5 bars and goes back to 0, not to the new last bar, 4.
    State().SetSongLength(5);
    EXPECT_EQ(State().GetSongPosition(), 0);
    EXPECT_EQ(State().GetSong().GetLength(), 5u);

    State().SetSongLength(1200);
    EXPECT_EQ(State().GetSong().GetLength(), 999u);
}
} // namespace
