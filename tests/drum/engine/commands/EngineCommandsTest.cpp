/*
 * Checks that edits sent as commands reach the drum engine and that values out of range are
 * ignored or limited as each command requires. Post queues a command, Block lets the engine run
 * what is queued, and Idle finishes it on the user-interface side; RoundTrip takes one command all
 * the way through. Tests then read the controller, clock or drum state directly. Some set up
 * engine state by calling the controller without a command, where the command itself is not what
 * is being tested.
 */
#include "drum/engine/Song.h"
#include "drum/engine/commands/BangChannelCommand.h"
#include "drum/engine/commands/BangPreviewChannelCommand.h"
#include "drum/engine/commands/SetChannelChokeGroupCommand.h"
#include "drum/engine/commands/SetChannelMIDINoteCommand.h"
#include "drum/engine/commands/SetChannelOutputBusCommand.h"
#include "drum/engine/commands/SetChannelParametersCommand.h"
#include "drum/engine/commands/SetClockMapCommand.h"
#include "drum/engine/commands/SetPartCommand.h"
#include "drum/engine/commands/SetPatternCommand.h"
#include "drum/engine/commands/SetRecordingCommand.h"
#include "drum/engine/commands/SetSongCommand.h"
#include "drum/engine/commands/SetSongEntryCommand.h"
#include "drum/engine/commands/SetSongLengthCommand.h"
#include "drum/engine/commands/SetSongModeCommand.h"
#include "drum/engine/commands/SetSongPositionCommand.h"
#include "drum/engine/commands/SetStepCommand.h"
#include "drum/engine/commands/SetStepsCommand.h"
#include "drum/engine/commands/SetSyncEnableCommand.h"
#include "drum/engine/commands/SetTempoCommand.h"
#include "drum/engine/commands/StartAutoMapCommand.h"
#include "drum/engine/commands/StopAutoMapCommand.h"

#include "../DrumFixture.h"
#include "../EngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <optional>
#include <vector>

using namespace DSP::Drum;
using DrumTest::StepOn;

namespace
{
using EngineCommands = DrumTest::DrumFixture;

TEST_F(EngineCommands, WaitInTheFifoUntilTheNextBlockAndFinishAtTheFollowingIdle)
{
    // The drum state's recorded-event collector is already circulating.
    const size_t uPostedBefore = host.PostedCount();
    Post(new SetTempoCommand(&Drum(), 90.0));
    Post(new SetPatternCommand(&Drum(), 7));
    EXPECT_EQ(Clock().GetTempo(), 120.0) << "nothing executes before the block";
    EXPECT_EQ(host.PostedCount(), uPostedBefore + 2);

    // The block both empties the queue and applies the changes, but it does not finish the
    // commands; that is left to Idle, so the done count stays at 0.
    Block();
    EXPECT_EQ(Clock().GetTempo(), 90.0);
    EXPECT_EQ(Drum().GetCurrentPattern(), 7u);
    EXPECT_EQ(host.DoneCount(), 0u) << "a command is finished on the user-interface thread";

    Idle();
    EXPECT_EQ(host.DoneCount(), 2u);
}

TEST_F(EngineCommands, RunAtOnceWhileTheHostIsNotProcessing)
{
    // With no processing there is no block to wait for, so the command must run and finish inside
    // the Post call. Neither Block nor Idle is called here.
    host.SetProcessing(false);
    Post(new SetClockMapCommand(&Drum(), 4));
    EXPECT_EQ(Controller().GetClockMap(), 4u);
    EXPECT_EQ(host.DoneCount(), 1u);
}

TEST_F(EngineCommands, PostedTogetherTakeEffectInPostingOrderWithinOneBlock)
{
    // Each setting is sent twice with different values, so only the posting order leaves 140 and 9
    // behind; running them in reverse would leave 80 and 3.
    Post(new SetTempoCommand(&Drum(), 80.0));
    Post(new SetTempoCommand(&Drum(), 140.0));
    Post(new SetPatternCommand(&Drum(), 3));
    Post(new SetPatternCommand(&Drum(), 9));
    Block();
    EXPECT_EQ(Clock().GetTempo(), 140.0);
    EXPECT_EQ(Drum().GetCurrentPattern(), 9u);
}

// ---- Pattern

class PatternLimit : public DrumTest::DrumFixture, public ::testing::WithParamInterface<std::pair<uint32_t, uint32_t>>
{
};

TEST_P(PatternLimit, PatternsAbove99AreIgnored)
{
    // Pattern 12 goes first so that an ignored request can be told from one that was limited to 99
    // or fell back to 0.
    RoundTrip(new SetPatternCommand(&Drum(), 12));
    RoundTrip(new SetPatternCommand(&Drum(), GetParam().first));
    EXPECT_EQ(Drum().GetCurrentPattern(), GetParam().second);
}

// Each pair is the requested pattern and the one expected afterwards. 99 is the last valid one, so
// 100 leaves 12 in place. 0xFFFFFFFF would be -1 as a signed number and slip past a check for an
// upper limit alone.
INSTANTIATE_TEST_SUITE_P(EngineCommands, PatternLimit,
                         ::testing::Values(std::pair{99u, 99u}, std::pair{100u, 12u}, std::pair{0xFFFFFFFFu, 12u},
                                           std::pair{0u, 0u}));

TEST_F(EngineCommands, WhileStoppedAPatternChangesAtOnceForEveryChannel)
{
    // Only channel 5 has pattern 42 written. The other channels must switch to it as well,
    // although nothing was ever stored there for them.
    Controller().SetChannelPattern(5, 42, std::vector<uint32_t>(64, 0));
    RoundTrip(new SetPatternCommand(&Drum(), 42));
    EXPECT_EQ(Controller().GetCurrentPattern(), 42u);
    for (uint32_t c = 0; c < Controller::kChannels; ++c)
        EXPECT_EQ(Controller().GetChannel(c).m_uCurrentPattern, 42u) << c;
    EXPECT_FALSE(Drum().GetPendingPattern().bPending);
    // A step of pattern 42 lands there in any channel.
    RoundTrip(new SetStepCommand(&Drum(), 5, 42, 3, StepOn(3)));
    EXPECT_EQ(Controller().GetStep(5, 42, 3), StepOn(3));
}

TEST_F(EngineCommands, WhilePlayingTheCurrentPatternCancelsAQueuedChange)
{
    // While the transport runs, a new pattern is queued instead of applied: after a whole round
    // trip pattern 0 still plays and 5 is only pending.
    Drum().SetShuttleState(1);
    RoundTrip(new SetPatternCommand(&Drum(), 5));
    EXPECT_EQ(Drum().GetCurrentPattern(), 0u);
    EXPECT_TRUE(Drum().GetPendingPattern().bPending);
    EXPECT_EQ(Drum().GetPendingPattern().uPattern, 5u);

    // Asking for the pattern that already plays withdraws the queued one. If it were treated as no
    // change, pattern 5 would still take over later.
    RoundTrip(new SetPatternCommand(&Drum(), 0));
    EXPECT_FALSE(Drum().GetPendingPattern().bPending);
    EXPECT_EQ(Drum().GetCurrentPattern(), 0u);
}

// ---- Clock map, tempo, sync, recording, song mode

TEST_F(EngineCommands, ClockMapIndexesBeyondTheLastSelectTheLast)
{
    // There are 27 maps, 0 to 26. Unlike a pattern number, an index that is too high is not
    // ignored but limited, so 27 and 0xFFFFFFFF both select 26.
    for (const auto& [uIndex, uExpected] :
         std::vector<std::pair<uint32_t, uint32_t>>{{0, 0}, {26, 26}, {27, 26}, {1000, 26}, {0xFFFFFFFFu, 26}})
    {
        RoundTrip(new SetClockMapCommand(&Drum(), uIndex));
        EXPECT_EQ(Controller().GetClockMap(), uExpected) << uIndex;
    }
}

TEST_F(EngineCommands, FlagAndValueCommandsReachTheEngine)
{
    RoundTrip(new SetTempoCommand(&Drum(), 173.5));
    EXPECT_EQ(Clock().GetTempo(), 173.5);
    EXPECT_EQ(Drum().GetTempo(), 173.5) << "the published tempo follows";

    RoundTrip(new SetSyncEnableCommand(&Drum(), true));
    EXPECT_TRUE(Clock().IsSyncEnabled());
    RoundTrip(new SetRecordingCommand(&Drum(), true));
    EXPECT_TRUE(Drum().IsRecordEnabled());
    // Song mode is switched both ways, so a command that ignored its value and always switched on
    // would fail.
    RoundTrip(new SetSongModeCommand(&Drum(), true));
    EXPECT_TRUE(Controller().GetSongMode());
    RoundTrip(new SetSongModeCommand(&Drum(), false));
    EXPECT_FALSE(Controller().GetSongMode());
}

// ---- Song

TEST_F(EngineCommands, SongPositionIsStoredUncheckedAndLengthClampsIt)
{
    RoundTrip(new SetSongLengthCommand(&Drum(), 20));
    RoundTrip(new SetSongPositionCommand(&Drum(), 17));
    EXPECT_EQ(Drum().GetSongPosition(), 17u);
    // With length 17 the valid positions are 0 to 16, so position 17, valid under length 20, no
    // longer fits. This is the smallest cut that makes it invalid.
    RoundTrip(new SetSongLengthCommand(&Drum(), 17));
    EXPECT_EQ(Controller().GetSong().GetLength(), 17u);
    EXPECT_EQ(Drum().GetSongPosition(), 0u) << "a position not below the new length returns to 0";
    // The song holds at most 1000 entries, and a greater length is limited to that rather than
    // refused.
    RoundTrip(new SetSongLengthCommand(&Drum(), 5000));
    EXPECT_EQ(Controller().GetSong().GetLength(), 1000u);
}

TEST_F(EngineCommands, SongEntryBeyondTheListIsIgnored)
{
    // 999 is the last entry. The write to 1000 is dropped, and reading there gives kContinue
    // instead of touching memory past the list.
    RoundTrip(new SetSongEntryCommand(&Drum(), 999, 42));
    RoundTrip(new SetSongEntryCommand(&Drum(), 1000, 43));
    EXPECT_EQ(Controller().GetSong().GetEntry(999), 42);
    EXPECT_EQ(Controller().GetSong().GetEntry(1000), Song::kContinue);
}

TEST_F(EngineCommands, AWholeSongKeepsAValidPositionAndResetsAnInvalidOne)
{
    struct Case
    {
        uint32_t uLength;
        int32_t iPosition;
        int32_t iExpectedPosition;
    };
    // A position is valid when it is below the length: 999 of 1000 and 3 of 4 are kept, while 7 of
    // 4 goes back to 0. The first and last cases sit right at the limit.
    for (const Case& c : {Case{1000, 999, 999}, Case{4, 7, 0}, Case{4, 3, 3}})
    {
        Song song;
        song.SetEntry(0, 11);
        song.SetEntry(998, 12);
        song.SetPosition(c.iPosition);
        song.SetLength(c.uLength);
        song.SetPosition(c.iPosition); // after the length, as kit data may hold it
        RoundTrip(new SetSongCommand(&Drum(), song));
        const Song& engineSong = Controller().GetSong();
        EXPECT_EQ(engineSong.GetLength(), c.uLength);
        EXPECT_EQ(engineSong.GetPosition(), c.iExpectedPosition) << c.uLength << " " << c.iPosition;
        EXPECT_EQ(engineSong.GetEntry(0), 11);
        // Entry 998 lies far beyond a length of 4 and still arrives, so the length does not cut
        // the list; entries behind it are there again when the song is made longer.
        EXPECT_EQ(engineSong.GetEntry(998), 12);
    }
}

// ---- Steps and parts

TEST_F(EngineCommands, AStepGoesIntoThePatternItCarriesWhateverPatternPlays)
{
    // The playing pattern and the pattern in the command differ on purpose, so a step written to
    // whatever plays would land in 8 and be noticed.
    RoundTrip(new SetPatternCommand(&Drum(), 8));
    RoundTrip(new SetStepCommand(&Drum(), 2, 50, 10, StepOn(10, 90)));
    EXPECT_EQ(Controller().GetStep(2, 50, 10), StepOn(10, 90));
    // Step k of a pattern nobody has written reads as k | 0x7F0000, here 0x7F000A. The tests below
    // use the same value to show that a step was left alone.
    EXPECT_EQ(Controller().GetStep(2, 8, 10), 10u | 0x7F0000u) << "the playing pattern is not touched";

    // A step index above 63 or a pattern above 99 changes nothing.
    RoundTrip(new SetStepCommand(&Drum(), 2, 8, 0, StepOn(64)));
    RoundTrip(new SetStepCommand(&Drum(), 2, 100, 3, StepOn(3)));
    // These are the patterns a wrong write would most likely hit: 8 is the one addressed with the
    // bad step, and 99 is where pattern 100 would land if it were limited. In the first command
    // the step argument 0 is valid and only the index inside the word, 64, is not, so the word's
    // own index decides.
    for (uint32_t uPattern : {8u, 99u})
        for (uint32_t uStep = 0; uStep < 64; ++uStep)
            EXPECT_EQ(Controller().GetStep(2, uPattern, uStep), uStep | 0x7F0000u) << uPattern << " " << uStep;
}

TEST_F(EngineCommands, APartReplacesOnePatternOnlyWithExactly64Words)
{
    // One word too few, one too many and none at all: each must be refused as a whole, not padded
    // or cut. Step 1 is read because every word sent carries index 1.
    for (size_t uWords : {63u, 65u, 0u})
    {
        RoundTrip(new SetPartCommand(&Drum(), 3, 20, std::vector<uint32_t>(uWords, StepOn(1))));
        EXPECT_EQ(Controller().GetStep(3, 20, 1), 1u | 0x7F0000u) << uWords;
    }

    // Each word has its own index and its own second value, so a shifted or swapped copy would not
    // compare equal.
    std::vector<uint32_t> words(64);
    for (uint32_t k = 0; k < 64; ++k)
        words[k] = StepOn(k, k + 1);
    RoundTrip(new SetPartCommand(&Drum(), 3, 20, words.data()));
    for (uint32_t k = 0; k < 64; ++k)
        EXPECT_EQ(Controller().GetStep(3, 20, k), words[k]);
    // The patterns on either side must still be fresh, which shows that the 64 words did not spill
    // over.
    EXPECT_EQ(Controller().GetStep(3, 19, 5), 5u | 0x7F0000u);
    EXPECT_EQ(Controller().GetStep(3, 21, 5), 5u | 0x7F0000u);
}

TEST_F(EngineCommands, StepsOverwriteTheListedPatternsAndKeepTheRest)
{
    // Pattern 50 lies behind the 16 that are sent and holds something other than fresh words. It
    // tells patterns that are kept from patterns that are reset.
    Controller().SetChannelPattern(6, 50, std::vector<uint32_t>(64, StepOn(0, 5)));
    SetStepsCommand::PatternList patterns(16, std::vector<uint32_t>(64));
    for (uint32_t j = 0; j < 16; ++j)
    {
        // The second value is the pattern number plus one, so step 63 of pattern 15 is StepOn(63,
        // 16), and a pattern stored in the wrong place shows.
        for (uint32_t k = 0; k < 64; ++k)
            patterns[j][k] = StepOn(k, j + 1);
    }
    RoundTrip(new SetStepsCommand(&Drum(), 6, patterns));
    EXPECT_EQ(Controller().GetStep(6, 0, 0), StepOn(0, 1));
    EXPECT_EQ(Controller().GetStep(6, 15, 63), StepOn(63, 16));
    EXPECT_EQ(Controller().GetStep(6, 16, 4), 4u | 0x7F0000u);
    // The word is kept as it was given: all 64 steps hold StepOn(0, 5), so step 7 reads back a
    // word with index 0.
    EXPECT_EQ(Controller().GetStep(6, 50, 7), StepOn(0, 5));
}

TEST_F(EngineCommands, StepsWrittenIntoAChannelReachNoOtherChannel)
{
    // Each way of writing steps, each into a channel never written before: the written
    // pattern reads back on that channel alone, every other channel keeps a fresh
    // channel's words.
    const std::vector<uint32_t> part(64, StepOn(9, 77));
    // Patterns 0 to 39 as a fresh channel has them, pattern 40 the part.
    SetStepsCommand::PatternList patterns(41, std::vector<uint32_t>(64));
    for (uint32_t j = 0; j < 41; ++j)
        for (uint32_t k = 0; k < 64; ++k)
            patterns[j][k] = j == 40 ? StepOn(9, 77) : k | 0x7F0000u;
    // The writes are kept as functions and run one at a time in the loop below, so the state of
    // all channels can be checked after each one. The last calls the controller directly and
    // passes no step number, as the word carries its own.
    const std::vector<std::pair<uint32_t, std::function<void()>>> writes = {
        {5, [&] { RoundTrip(new SetStepCommand(&Drum(), 5, 40, 9, StepOn(9, 77))); }},
        {17, [&] { RoundTrip(new SetPartCommand(&Drum(), 17, 40, part.data())); }},
        {64, [&] { RoundTrip(new SetStepsCommand(&Drum(), 64, patterns)); }},
        {127, [&] { Controller().SetStep(127, 40, StepOn(9, 77)); }},
    };
    // Channels written earlier are checked again after each later write. If two channels shared
    // storage, the later write would show up in the earlier channel or in one never written.
    std::vector<uint32_t> written;
    for (const auto& [uChannel, fnWrite] : writes)
    {
        fnWrite();
        written.push_back(uChannel);
        for (uint32_t c = 0; c < 128; ++c)
        {
            const bool bWritten = std::find(written.begin(), written.end(), c) != written.end();
            for (uint32_t uPattern : {0u, 40u, 99u})
            {
                // Only pattern 40 of a written channel differs. Patterns 0 and 99 must read as
                // fresh everywhere, even on channel 64, whose patterns 0 to 39 were sent with
                // exactly the fresh words.
                const uint32_t uExpected = bWritten && uPattern == 40 ? StepOn(9, 77) : 9u | 0x7F0000u;
                ASSERT_EQ(Controller().GetStep(c, uPattern, 9), uExpected)
                    << "channel " << c << " pattern " << uPattern;
            }
        }
    }
}

// ---- Channel settings

TEST_F(EngineCommands, ChannelParametersChangeOnlyWhatTheyCarry)
{
    EngineChannel& channel = Controller().GetChannel(4);
    // The optional values are mute, solo, pan and volume, in that order, and an empty one leaves
    // the setting alone. The second command carries only pan, so mute and volume must survive from
    // the first.
    RoundTrip(new SetChannelParametersCommand(&Drum(), 4, true, std::nullopt, std::nullopt, 0.5f));
    RoundTrip(new SetChannelParametersCommand(&Drum(), 4, std::nullopt, std::nullopt, 0.25f, std::nullopt));
    EXPECT_TRUE(channel.m_bMute);
    EXPECT_EQ(channel.m_fPan, 0.25f);
    EXPECT_EQ(channel.m_fVolume, 0.5f);
    EXPECT_FALSE(channel.m_bSolo);

    // Values out of range are limited rather than ignored: pan to -1 and volume to 1.
    RoundTrip(new SetChannelParametersCommand(&Drum(), 4, std::nullopt, std::nullopt, -3.0f, 1.5f));
    EXPECT_EQ(channel.m_fPan, -1.0f);
    EXPECT_EQ(channel.m_fVolume, 1.0f);
}

TEST_F(EngineCommands, SoloSilencesTheOthersUntilTheLastSoloIsCleared)
{
    // Whether a channel is silenced depends on the solos of all channels, so one solo change has
    // to update every channel, not only the one named in the command.
    RoundTrip(new SetChannelParametersCommand(&Drum(), 1, std::nullopt, true, std::nullopt, std::nullopt));
    RoundTrip(new SetChannelParametersCommand(&Drum(), 2, std::nullopt, true, std::nullopt, std::nullopt));
    for (uint32_t c = 0; c < Controller::kChannels; ++c)
        EXPECT_EQ(Controller().GetChannel(c).m_bSilencedBySolo, c != 1 && c != 2) << c;

    // A mixer value without solo leaves the solo state as it is.
    RoundTrip(new SetChannelParametersCommand(&Drum(), 1, false, std::nullopt, 0.0f, 0.7f));
    EXPECT_TRUE(Controller().GetChannel(5).m_bSilencedBySolo);

    // Channel 2 is still soloed, so channel 1 now loses its exemption and is silenced like the
    // rest. Only when the last solo goes do all channels sound again.
    RoundTrip(new SetChannelParametersCommand(&Drum(), 1, std::nullopt, false, std::nullopt, std::nullopt));
    EXPECT_TRUE(Controller().GetChannel(1).m_bSilencedBySolo);
    RoundTrip(new SetChannelParametersCommand(&Drum(), 2, std::nullopt, false, std::nullopt, std::nullopt));
    for (uint32_t c = 0; c < Controller::kChannels; ++c)
        EXPECT_FALSE(Controller().GetChannel(c).m_bSilencedBySolo) << c;
}

TEST_F(EngineCommands, BusNoteAndChokeGroupAreStored)
{
    RoundTrip(new SetChannelOutputBusCommand(&Drum(), 7, 5));
    // 0x12345624 is stored as 0x24, which is note 36; the upper bytes are dropped instead of
    // making the command invalid.
    RoundTrip(new SetChannelMIDINoteCommand(&Drum(), 7, 0x12345624)); // low byte only
    RoundTrip(new SetChannelChokeGroupCommand(&Drum(), 7, 9));
    EXPECT_EQ(Controller().GetChannel(7).m_iOutputBus, 5);
    EXPECT_EQ(Controller().GetChannel(7).m_uNote, 0x24);
    EXPECT_EQ(Controller().GetChannel(7).m_iChokeGroup, 9);
}

// Every channel command with an index at or beyond the channel count changes nothing.
class OutOfRangeChannel : public DrumTest::DrumFixture, public ::testing::WithParamInterface<uint32_t>
{
};

TEST_P(OutOfRangeChannel, ChangesNothing)
{
    const uint32_t uChannel = GetParam();
    std::vector<uint32_t> words(64, StepOn(2));
    // The commands are made by functions, so each one is created just before it is posted. Their
    // values differ from the defaults checked below, and one that reached any channel would be
    // seen.
    const std::vector<std::function<DSP::ElementCommand*()>> makers = {
        [&] { return new SetChannelOutputBusCommand(&Drum(), uChannel, 3); },
        [&] { return new SetChannelMIDINoteCommand(&Drum(), uChannel, 12); },
        [&] { return new SetChannelChokeGroupCommand(&Drum(), uChannel, 4); },
        [&] { return new SetChannelParametersCommand(&Drum(), uChannel, true, true, 0.5f, 0.1f); },
        [&] { return new SetStepsCommand(&Drum(), uChannel, SetStepsCommand::PatternList(100, words)); },
        [&] { return new SetPartCommand(&Drum(), uChannel, 0, words.data()); },
        [&] { return new SetStepCommand(&Drum(), uChannel, 0, 2, StepOn(2)); },
        [&] { return new BangChannelCommand(&Drum(), uChannel); },
    };
    for (const auto& make : makers)
        RoundTrip(make());

    // All channels are checked, since a wrong index could be limited to 127 or wrapped to 0 and
    // change a channel other than the one asked for.
    for (uint32_t c = 0; c < Controller::kChannels; ++c)
    {
        const EngineChannel& channel = Controller().GetChannel(c);
        EXPECT_EQ(channel.m_iOutputBus, 0);
        EXPECT_EQ(channel.m_uNote, EngineChannel::kDefaultNote);
        EXPECT_EQ(channel.m_iChokeGroup, 0);
        EXPECT_FALSE(channel.m_bMute);
        EXPECT_FALSE(channel.m_bSilencedBySolo);
        EXPECT_EQ(Controller().GetStep(c, 0, 2), 2u | 0x7F0000u);
    }
    for (uint32_t v = 0; v < Controller::kVoices; ++v)
        EXPECT_TRUE(Controller().GetVoice(v).IsFree());
    // A command that changes nothing must still be finished like any other, so the done count
    // equals the number posted.
    EXPECT_EQ(host.DoneCount(), makers.size());
}

// 128 is the first index past the end. 0x80000000 and 0xFFFFFFFF are negative as signed numbers
// and would pass a signed check against 128.
INSTANTIATE_TEST_SUITE_P(EngineCommands, OutOfRangeChannel, ::testing::Values(128u, 129u, 0x80000000u, 0xFFFFFFFFu));

// ---- Playing

TEST_F(EngineCommands, BangPlaysAChannelUnlessMutedOrSilencedBySolo)
{
    // The controller gets only a pointer, so the sample must live as long as voices may play it.
    // Its 4000 frames outlast the block, which leaves the voice still busy when it is counted.
    const auto pSample = DrumTest::MakeSample(1, 4000, [](uint32_t, uint32_t) { return 0.5f; });
    for (uint32_t c : {0u, 1u, 2u})
        Controller().SetChannelSample(c, true, pSample.get());
    Controller().SetChannelMixer(1, true, std::nullopt, std::nullopt, std::nullopt);
    Controller().SetChannelMixer(2, std::nullopt, true, std::nullopt, std::nullopt);

    const auto VoicesOf = [&](uint32_t uChannel) {
        uint32_t uCount = 0;
        for (uint32_t v = 0; v < Controller::kVoices; ++v)
        {
            const Voice& voice = Controller().GetVoice(v);
            // A free voice may still hold the number of the channel it last played, and a preview
            // voice belongs to no channel, so both are ruled out before the numbers are compared.
            uCount += !voice.IsFree() && voice.m_bIsChannel && voice.m_iChannel == static_cast<int32_t>(uChannel);
        }
        return uCount;
    };
    // All three go into one block, so mute and solo are judged for each channel under the same
    // state.
    for (uint32_t c : {0u, 1u, 2u})
        Post(new BangChannelCommand(&Drum(), c));
    Block();
    EXPECT_EQ(VoicesOf(0), 0u) << "silenced by the solo of channel 2";
    EXPECT_EQ(VoicesOf(1), 0u) << "muted";
    EXPECT_EQ(VoicesOf(2), 1u);
    EXPECT_EQ(Controller().GetChannel(2).m_uFlash, 100) << "velocity 100";
}

TEST_F(EngineCommands, BangPreviewPlaysThePreviewChannelWhateverTheSolos)
{
    const auto pSample = DrumTest::MakeSample(1, 4000, [](uint32_t, uint32_t) { return 0.5f; });
    // The second argument false puts the sample into the preview channel instead of channel 0.
    Controller().SetChannelSample(0, false, pSample.get());
    Controller().SetChannelMixer(3, std::nullopt, true, std::nullopt, std::nullopt);
    RoundTrip(new BangPreviewChannelCommand(&Drum()));
    // The solo on channel 3 would silence any other ordinary channel. Sound in the output shows
    // that the preview is left out of that rule.
    EXPECT_GT(left[10], 0.0f);
}

// ---- Auto-Map

TEST_F(EngineCommands, StopBeforeANoteLeavesNothingLearnedAndNoChannelChanged)
{
    RoundTrip(new StartAutoMapCommand(&Drum(), 9));
    EXPECT_TRUE(Drum().IsAutoMapArmed());
    // Stopping before any note arrives must disarm the learning, so that the note sent below is
    // handled as an ordinary one.
    RoundTrip(new StopAutoMapCommand(&Drum()));
    // A note-on for note 40 with velocity 100, 0x90286400. Had the learning still been armed for
    // channel 9, this is the kind of message it waits for.
    const uint32_t word = 0x90000000u | (40u << 16) | (100u << 8);
    const uint32_t offset = 0;
    Drum().ProcessMidi(1, &word, &offset);
    EXPECT_FALSE(Drum().IsAutoMapArmed());
    EXPECT_FALSE(Drum().IsAutoMapLearned());
    // The channel goes back to 0 instead of keeping the 9 it was armed with.
    EXPECT_EQ(Drum().GetAutoMapChannel(), 0);
    EXPECT_EQ(Controller().GetChannel(9).m_uNote, EngineChannel::kDefaultNote);
}
} // namespace
