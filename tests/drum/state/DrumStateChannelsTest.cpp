/*
 * Checks how the document adds, orders, moves, deletes and tunes channels, using one short
 * generated sample that the tests load repeatedly. Add and Order wrap the document calls, so that
 * a test can state the expected list as channel identifiers. Identifiers, list places and MIDI
 * notes are separate numbers here: an identifier is reused once freed, while the note counter just
 * runs on. Signals, errors and prompts land in probe.log, which the tests compare for content and
 * order. Parameterised fixtures built on Channels cover moving and pitch fitting.
 */
#include "drum/state/DrumStateFixture.h"

#include "drum/state/SampleFiles.h"
#include "support/TestSupport.h"

namespace
{
using DrumStateTest::DrumStateFixture;
using DSP::Drum::ChannelID;

class Channels : public DrumStateFixture
{
protected:
    Channels()
    {
        // 4410 frames at 44100 Hz last a tenth of a second; the ramp climbs from 0 to 0.495 every
        // 100 frames. The body can already use dir, since members are constructed before it runs.
        SampleFiles::WriteWav16(Sample(), 1, 44100, 4410, [](uint32_t, uint32_t f) { return (f % 100) / 200.0; });
    }
    std::string Sample() const { return (dir.Path() / "hit.wav").string(); }
    // Without a position the channel goes in front of the selected one; with a position it goes
    // exactly there, whatever is selected.
    bool Add(checked_uint uPosition = checked_uint())
    {
        return State().AddChannel(FilePath(Sample().c_str()), true, uPosition);
    }
    std::vector<ChannelID> Order()
    {
        std::vector<ChannelID> ids;
        for (uint32_t i = 0; i < State().GetChannelCount(); ++i)
            ids.push_back(State().GetChannelIDAt(i).uValue);
        return ids;
    }
    ChannelID Selected() { return State().GetFirstSelectedChannelID().uValue; }

    TestSupport::TempDir dir;
};

TEST_F(Channels, NewChannelGoesInFrontOfTheSelectedOneWithTheNextNote)
{
    ASSERT_TRUE(Add());
    ASSERT_TRUE(Add());
    // The first channel was selected when the second arrived, so 1 stands before 0 and takes over
    // the selection.
    EXPECT_EQ(Order(), (std::vector<ChannelID>{1, 0}));
    EXPECT_EQ(State().FindChannel(0)->m_iMIDINote, 60);
    EXPECT_EQ(State().FindChannel(1)->m_iMIDINote, 61);
    EXPECT_EQ(Selected(), 1u);
    EXPECT_TRUE(State().FindChannel(1)->m_bHasSample);
    EXPECT_EQ(State().FindChannel(1)->m_uSampleFrames, 4410u);

    ASSERT_TRUE(Add(checked_uint(2u)));
    EXPECT_EQ(Order(), (std::vector<ChannelID>{1, 0, 2}));
}

TEST_F(Channels, FreedIdentifierIsTakenAgainAndTheNoteCounterWraps)
{
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(Add());
    // Five adds used identifiers 0 to 4 and notes 60 to 64. The next add takes the freed
    // identifier 3 but note 65, because deleting does not turn the counter back.
    State().DeleteChannel(3);
    ASSERT_TRUE(Add());
    EXPECT_TRUE(State().HasChannel(3));
    EXPECT_EQ(State().FindChannel(3)->m_iMIDINote, 65);

    // 68 notes in all from 60 reach 127, the 69th wraps to 0; failed and empty adds count too.
    for (int i = 6; i < 67; ++i)
        State().AddChannel(FilePath(), false, checked_uint());
    // Six adds used notes 60 to 65 and the loop's 61 adds used 66 to 126. The list holds 66
    // channels at this point, well below the limit of 128.
    EXPECT_EQ(State().GetNextMIDINote(), 127);
    State().AddChannel(FilePath((dir.Path() / "missing.wav").string().c_str()), false, checked_uint());
    EXPECT_EQ(State().GetNextMIDINote(), 0);
}

TEST_F(Channels, ChannelWithoutSampleIsRemovedAgainWithTheLoadError)
{
    probe.Watch("sigUIUpdateDeleteChannel", true);
    SampleFiles::WriteText((dir.Path() / "bad.wav").string(), 1000);
    // The record is made before the file is read, so a failed load has to take it out again. The
    // error is reported first and the removal signalled after it.
    EXPECT_FALSE(State().AddChannel(FilePath((dir.Path() / "bad.wav").string().c_str()), true, checked_uint()));
    EXPECT_EQ(State().GetChannelCount(), 0u);
    EXPECT_EQ(probe.log, (std::vector<std::string>{"error 5", "sigUIUpdateDeleteChannel 0"}));
    // Getting identifier 0 again shows that the failed add gave it back.
    ASSERT_TRUE(Add());
    EXPECT_TRUE(State().HasChannel(0));
}

TEST_F(Channels, EmptyRecordForTheKitLoaderSignalsNothing)
{
    probe.Watch("sigUIUpdateAddChannel(DSP::Drum::ChannelID,uint)", true);
    // False does not mean that nothing was added: with an empty path the record stays in the list
    // and uses up a note.
    EXPECT_FALSE(State().AddChannel(FilePath(), false, checked_uint()));
    EXPECT_EQ(State().GetChannelCount(), 1u);
    EXPECT_EQ(State().GetNextMIDINote(), 61);
    EXPECT_TRUE(probe.log.empty());
}

TEST_F(Channels, TheHundredTwentyNinthChannelIsRefused)
{
    for (int i = 0; i < 128; ++i)
        State().AddChannel(FilePath(), false, checked_uint());
    EXPECT_FALSE(Add());
    EXPECT_EQ(State().GetChannelCount(), 128u);
    // The 128 empty adds logged nothing, so the refusal is the only entry; the assertion also
    // guards the index below.
    ASSERT_EQ(probe.log.size(), 1u);
    EXPECT_EQ(probe.log[0], "ok Unable to add channel.|The maximum number of channels has been reached.");
}

struct MoveCase
{
    // Both numbers refer to the list before the move. uFrom is a place and uTo a gap between
    // places, so with three channels uTo runs from 0 to 3, where 3 lies behind the last.
    uint32_t uFrom;
    uint32_t uTo;
    std::vector<ChannelID> order;
    ChannelID selected;
};

class MoveChannel : public Channels, public ::testing::WithParamInterface<MoveCase>
{
};

TEST_P(MoveChannel, MovesIntoTheGapAndSelectsTheChannelNowAtItsOldPlace)
{
    // The list Kick (0), Snare (1), Hat (2).
    for (uint32_t i = 0; i < 3; ++i)
        ASSERT_TRUE(Add(checked_uint(i)));
    State().SelectChannelOnly(0);
    // Clearing the flag after the adds makes sure that only the move can set it.
    State().SetDirty(false);
    State().MoveChannel(GetParam().uFrom, GetParam().uTo);
    EXPECT_EQ(Order(), GetParam().order);
    EXPECT_EQ(Selected(), GetParam().selected);
    EXPECT_TRUE(State().IsDirty());
}

// Moving place 0 to gap 3 gives 1, 2, 0, and channel 1 now stands at place 0 and is selected. In
// the last case gap 2 lies directly behind place 1, so nothing moves and the selection stays on
// channel 0, yet the document still becomes dirty.
INSTANTIATE_TEST_SUITE_P(Moves, MoveChannel,
                         ::testing::Values(MoveCase{0, 3, {1, 2, 0}, 1}, MoveCase{2, 0, {2, 0, 1}, 1},
                                           MoveCase{1, 2, {0, 1, 2}, 0}));

TEST_F(Channels, SettersLimitTheirValues)
{
    ASSERT_TRUE(Add());
    State().SetChannelPitch(0, 3000);
    State().SetChannelHighpass(0, 5.0f);
    State().SetChannelLowpass(0, 25000.0f);
    State().SetChannelDecay(0, -0.5f);
    State().SetChannelOutputBus(0, 3);
    // An output bus out of range is ignored rather than limited: the 3 set before stays, whereas
    // the other setters pull the value to the nearest bound.
    State().SetChannelOutputBus(0, 8);
    const DSP::Drum::ChannelState& channel = *State().FindChannel(0);
    EXPECT_EQ(channel.m_iPitch, 2400);
    EXPECT_EQ(channel.m_fHighpass, 20.0f);
    EXPECT_EQ(channel.m_fLowpass, 19000.0f);
    EXPECT_EQ(channel.m_fDecay, 0.0f);
    EXPECT_EQ(channel.m_uOutputBus, 3u);
}

struct FitCase
{
    double dTempo;
    uint32_t uFrames;
    int32_t iCents;
};

class FitPitch : public Channels, public ::testing::WithParamInterface<FitCase>
{
};

TEST_P(FitPitch, SampleLastsOneBar)
{
    ASSERT_TRUE(Add());
    State().SetTempo(GetParam().dTempo, DSP::Drum::DrumState::TempoSource::User, DSP::Drum::DrumState::Dirtying::Leave);
    // Overwriting the frame count in the record spares a file for each length; the fit works from
    // this number and the tempo.
    State().FindChannel(0)->m_uSampleFrames = GetParam().uFrames;
    State().FitChannelPitch(0);
    EXPECT_EQ(State().FindChannel(0)->m_iPitch, GetParam().iCents);
}

// At 120 BPM a bar of four beats lasts 2 seconds, 88200 frames at 44100 Hz, and the pitch is 1200
// * log2(frames / bar frames). So 132300 frames give log2(1.5) * 1200 = 701.96, cut to 701. At 60
// BPM the bar is 176400 frames and 88200 is half of it, hence -1200. Zero frames must yield -2400
// and not an undefined logarithm.
INSTANTIATE_TEST_SUITE_P(Bars, FitPitch,
                         ::testing::Values(FitCase{120.0, 44100, -1200}, FitCase{120.0, 88200, 0},
                                           FitCase{120.0, 176400, 1200}, FitCase{120.0, 132300, 701},
                                           FitCase{60.0, 88200, -1200}, FitCase{120.0, 0, -2400}));

TEST_F(Channels, DeletingSelectedChannelsAsksForEachAndSelectsTheNeighbour)
{
    for (uint32_t i = 0; i < 3; ++i)
        ASSERT_TRUE(Add(checked_uint(i)));
    State().SelectChannelOnly(2);
    probe.log.clear();
    State().DeleteSelectedChannels();
    // The prompt counts from one: the channel with identifier 2 at place 2 is called Channel 3.
    EXPECT_EQ(probe.log.at(0), "prompt Are you sure you want Tamboro to delete Channel 3?|This cannot be undone.");
    EXPECT_EQ(Order(), (std::vector<ChannelID>{0, 1}));
    // The deleted channel was the last, so the selection falls to the one in front of it.
    EXPECT_EQ(Selected(), 1u);

    probe.bYesAnswer = false;
    State().DeleteSelectedChannels();
    EXPECT_EQ(Order(), (std::vector<ChannelID>{0, 1}));
}

TEST_F(Channels, DeletingBothUsersOfASampleFreesItOnlyAfterTheSecond)
{
    ASSERT_TRUE(Add());
    ASSERT_TRUE(Add());
    // Both channels load the same file, so the cache holds a single sample with two uses. It may
    // go only when the count reaches zero.
    ASSERT_EQ(State().GetSampleCache().GetSamples().size(), 1u);
    State().DeleteChannel(0);
    Idle();
    ASSERT_EQ(State().GetSampleCache().GetSamples().size(), 1u);
    EXPECT_EQ(State().GetSampleCache().GetSamples()[0]->m_uUseCount, 1u);
    State().DeleteChannel(1);
    Idle();
    EXPECT_TRUE(State().GetSampleCache().GetSamples().empty());
}
TEST_F(Channels, NewProjectOnACleanDocumentDeletesEveryChannelWithoutAsking)
{
    for (uint32_t i = 0; i < 3; ++i)
        ASSERT_TRUE(Add(checked_uint(i)));
    State().SetDirty(false);
    probe.Watch("sigUIUpdateDeleteChannel", true);
    State().NewProject();
    EXPECT_EQ(State().GetChannelCount(), 0u);
    // Prompts go to this log too, so the exact match also proves that no question was asked.
    EXPECT_EQ(probe.log, (std::vector<std::string>{"sigUIUpdateDeleteChannel 0", "sigUIUpdateDeleteChannel 1",
                                                   "sigUIUpdateDeleteChannel 2"}));
    EXPECT_FALSE(State().IsDirty());
}

// The help page tells musicians what note a new channel gets: the count is never reset, so
// after New the next channel takes the note after the last one made.
TEST_F(Channels, ANewProjectKeepsTheNoteCountGoing)
{
    for (uint32_t i = 0; i < 3; ++i)
        ASSERT_TRUE(Add());
    State().SetDirty(false);
    State().NewProject();
    ASSERT_TRUE(Add());
    // The three adds took notes 60 to 62. The new channel is found through the selection, which an
    // added channel takes.
    EXPECT_EQ(State().FindChannel(Selected())->m_iMIDINote, 63);
}
} // namespace
