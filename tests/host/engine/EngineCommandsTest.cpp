/*
 * Sends engine commands through the fixture and checks what they changed through the engine's
 * getters. SendAndRun works the queue twice, once to execute and once to complete the command, so
 * both the new state and any completion callback can be checked as soon as it returns. Most tests
 * pair a valid command with ones that name a wrong clip, plug-in, index or track, and expect those
 * to change nothing. Plug-ins accepted into an insert list belong to the engine from then on,
 * while clip sources stay with the test.
 */
#include "EngineFixture.h"

#include "host/engine/MIDIAutomationState.h"
#include "host/engine/commands/EngineAddClipCommand.h"
#include "host/engine/commands/EngineMoveClipCommand.h"
#include "host/engine/commands/EngineRemoveClipCommand.h"
#include "host/engine/commands/EngineUpdateClipCommand.h"
#include "host/engine/commands/LogCommand.h"
#include "host/engine/commands/MIDIAutomationLearningCommand.h"
#include "host/engine/commands/MIDIAutomationMappingCommand.h"
#include "host/engine/commands/PlayStopCommand.h"
#include "host/engine/commands/PluginInsertCommand.h"
#include "host/engine/commands/SeekCommand.h"
#include "host/engine/commands/SetAnchorSampleCommand.h"
#include "host/engine/commands/SetBandLimitedPlaybackRangeCommand.h"
#include "host/engine/commands/SetClipRealtimeProcessActiveCommand.h"
#include "host/engine/commands/SetLoopRegionEngineCommand.h"
#include "host/engine/commands/SetStopSampleCommand.h"
#include "host/engine/commands/SetTrackChannelCountCommand.h"
#include "host/engine/commands/SetTrackMuteSoloCommand.h"

#include "support/TestSupport.h"

#include <sys/stat.h>

#include <string>
#include <vector>

using EngineFakes::FakePlugin;
using Travik::PluginInsertCommand;
using Travik::SampleRange;

using EngineCommands = EngineFixture;

TEST_F(EngineCommands, PlayAndStopResetTheInsertsOnlyWhenTheTransportChanges)
{
    // Not deleted here: once inserted, the plug-ins are the engine's to delete.
    auto* pMaster = new FakePlugin();
    auto* pTrackInsert = new FakePlugin();
    // The third argument chooses between the master list and a track's list; false means master.
    SendAndRun(new PluginInsertCommand(PluginInsertCommand::kInsert, 0, false, pMaster, 0, false));
    SendAndRun(new PluginInsertCommand(PluginInsertCommand::kInsert, 5, true, pTrackInsert, 0, true));

    SendAndRun(new Travik::PlayStopCommand(true));
    EXPECT_EQ(pMaster->iResets, 1);
    EXPECT_EQ(pTrackInsert->iResets, 1);           // bypassed or not
    SendAndRun(new Travik::PlayStopCommand(true)); // already playing
    EXPECT_EQ(pMaster->iResets, 1);
    bool bPlaying = false;
    EXPECT_TRUE(Engine().IsPlaying(bPlaying)); // the counter dropped back all the same
    // Stopping is a change as well, so each plug-in is reset a second time.
    SendAndRun(new Travik::PlayStopCommand(false));
    EXPECT_EQ(pMaster->iResets, 2);
    EXPECT_EQ(pTrackInsert->iResets, 2);
}

TEST_F(EngineCommands, EverySeekRequestsFlushesAndWaitsForTheRings)
{
    Travik::SourceRingHolder source;
    // Clip 7 goes into slot 3 on track 0. Adding it alone does not make the engine wait for
    // buffers.
    SendAndRun(new Travik::EngineAddClipCommand(7, 3, 0, 2, SampleRange{0, 999}, &source, nullptr));

    EXPECT_FALSE(Engine().IsWaitingForSourceBuffers());
    // Called directly and not through a command, to show that the flush comes with the seek
    // itself.
    Engine().SeekTo(500, false); // the render's own seek, at the stop sample
    EXPECT_TRUE(source.TakeFlushRequest());
    EXPECT_TRUE(Engine().IsWaitingForSourceBuffers());

    SendAndRun(new Travik::SeekCommand(100)); // transport stopped
    EXPECT_TRUE(source.TakeFlushRequest());
    EXPECT_TRUE(Engine().IsWaitingForSourceBuffers());
    Travik::SampleIndex position = 0;
    EXPECT_TRUE(Engine().GetPosition(position));
    // The command's target has replaced the 500 of the direct seek.
    EXPECT_EQ(position, 100u);
}

TEST_F(EngineCommands, StopAnchorLoopAndBandReachTheEngine)
{
    // All four settings are sent before the first check, so one that overwrote another would be
    // noticed.
    SendAndRun(new Travik::SetStopSampleCommand(4000, true));
    SendAndRun(new Travik::SetAnchorSampleCommand(300, true));
    // Both ends belong to the range: 100 to 199 is 100 samples.
    SendAndRun(new Travik::SetLoopRegionEngineCommand(SampleRange{100, 199}));
    SendAndRun(new Travik::SetBandLimitedPlaybackRangeCommand(200.0f, 2000.0f));
    EXPECT_EQ(Engine().GetStopSample(), (Travik::MarkedSample{4000, true}));
    EXPECT_EQ(Engine().GetAnchorSample(), (Travik::MarkedSample{300, true}));
    SampleRange loop;
    Engine().GetLoopRegion(loop);
    EXPECT_EQ(loop, (SampleRange{100, 199}));
    EXPECT_EQ(Engine().GetBandLow(), 200.0f);
    EXPECT_EQ(Engine().GetBandHigh(), 2000.0f);
}

TEST_F(EngineCommands, MuteSoloAndExclusiveSoloDecideWhichTracksAreSilenced)
{
    // The first flag is mute, the second solo. An empty checked_bool stands for the flag that the
    // command does not set.
    for (int32_t iTrack : {1, 2, 3})
        SendAndRun(new Travik::SetTrackMuteSoloCommand(iTrack, checked_bool(), checked_bool(true), false));
    SendAndRun(new Travik::SetTrackMuteSoloCommand(3, checked_bool(true), checked_bool(), false));
    EXPECT_TRUE(Engine().GetTrack(0).bSilenced); // not soloed while others are
    EXPECT_FALSE(Engine().GetTrack(1).bSilenced);
    EXPECT_TRUE(Engine().GetTrack(3).bSilenced); // muted, whatever its solo

    // The last argument makes the solo exclusive: tracks 1 and 3 lose theirs, and track 1 falls
    // silent because of it.
    SendAndRun(new Travik::SetTrackMuteSoloCommand(2, checked_bool(), checked_bool(true), true));
    EXPECT_FALSE(Engine().GetTrack(1).bSolo);
    EXPECT_TRUE(Engine().GetTrack(2).bSolo);
    EXPECT_FALSE(Engine().GetTrack(3).bSolo);
    EXPECT_TRUE(Engine().GetTrack(1).bSilenced);
    EXPECT_FALSE(Engine().GetTrack(2).bSilenced);
    EXPECT_TRUE(Engine().GetTrack(3).bSilenced);

    // With the last solo gone, track 1 sounds again, but track 3 stays silent through its own
    // mute.
    SendAndRun(new Travik::SetTrackMuteSoloCommand(2, checked_bool(), checked_bool(false), false));
    EXPECT_FALSE(Engine().GetTrack(1).bSilenced);
    EXPECT_TRUE(Engine().GetTrack(3).bSilenced);

    // Tracks out of range change nothing.
    SendAndRun(new Travik::SetTrackMuteSoloCommand(128, checked_bool(true), checked_bool(true), true));
    SendAndRun(new Travik::SetTrackMuteSoloCommand(-1, checked_bool(true), checked_bool(true), true));
    // Had either solo been counted, track 0 would now be silenced as a track without solo.
    EXPECT_FALSE(Engine().GetTrack(0).bSilenced);
}

TEST_F(EngineCommands, TrackChannelCountsAreOneOrTwoOnExistingTracks)
{
    SendAndRun(new Travik::SetTrackChannelCountCommand(4, 1));
    EXPECT_EQ(Engine().GetTrack(4).iChannelCount, 1);
    // Each of these is refused outright, not clamped, so the count of 1 set before must survive.
    for (int32_t iCount : {0, 3, -1})
        SendAndRun(new Travik::SetTrackChannelCountCommand(4, iCount));
    EXPECT_EQ(Engine().GetTrack(4).iChannelCount, 1);
    // No result is read back; the commands only have to run without reaching outside the tracks.
    SendAndRun(new Travik::SetTrackChannelCountCommand(128, 1));
    SendAndRun(new Travik::SetTrackChannelCountCommand(-5, 1));
}

// The lists hold 64 (master) and 32 (track) plug-ins; a refused insert goes back to the
// sender, never leaked and never left for the engine to delete.
TEST_F(EngineCommands, InsertListsStopAtTheirLimitsAndRefusedPlugInsGoBackToTheSender)
{
    struct Case
    {
        bool bOnTrack;
        int32_t iTrack;
        uint32_t uLimit;
    };
    for (const Case& c : {Case{false, 0, 64}, Case{true, 9, 32}})
    {
        // A reference to the live list, so the later counts show the engine's current state.
        const Travik::InsertList& list =
            c.bOnTrack ? Engine().GetTrack(uint32_t(c.iTrack)).inserts : Engine().GetMasterInserts();
        // Index u equals the current count, so each insert appends; bypass is off throughout.
        for (uint32_t u = 0; u < c.uLimit; ++u)
            SendAndRun(new PluginInsertCommand(PluginInsertCommand::kInsert, c.iTrack, c.bOnTrack, new FakePlugin(), u,
                                               false));
        EXPECT_EQ(list.GetCount(), c.uLimit);

        std::vector<Travik::Plugin*> refused;
        // With this handler a refused plug-in is handed back instead of being deleted.
        const auto keep = [&refused](Travik::Plugin* p) { refused.push_back(p); };
        // May live on the stack only because the full list refuses it; an engine that took it
        // would delete it later.
        FakePlugin extra;
        // Index 0 would be valid in a list with room, so the limit is the only ground for refusal.
        SendAndRun(new PluginInsertCommand(PluginInsertCommand::kInsert, c.iTrack, c.bOnTrack, &extra, 0, false, keep));
        EXPECT_EQ(list.GetCount(), c.uLimit);
        ASSERT_EQ(refused.size(), 1u);
        EXPECT_EQ(refused[0], &extra);
    }

    // An index beyond the count and a track that does not exist are refused too.
    std::vector<std::string> deleted;
    // An insert may go at most at the count. Track 10 has no plug-ins, so index 1 is already too
    // far.
    SendAndRun(
        new PluginInsertCommand(PluginInsertCommand::kInsert, 10, true, new FakePlugin(&deleted, "beyond"), 1, false));
    SendAndRun(new PluginInsertCommand(PluginInsertCommand::kInsert, 128, true, new FakePlugin(&deleted, "no track"), 0,
                                       false));
    EXPECT_EQ(Engine().GetTrack(10).inserts.GetCount(), 0u);
    EXPECT_EQ(deleted, (std::vector<std::string>{"beyond", "no track"})); // on the sender, without a handler
}

TEST_F(EngineCommands, ARemovalDeletesOnlyThePlugInItReallyTookOut)
{
    // Receives the name of each fake plug-in when it is destroyed, and so records the order as
    // well.
    std::vector<std::string> deleted;
    auto* pFirst = new FakePlugin(&deleted, "first");
    auto* pSecond = new FakePlugin(&deleted, "second");
    SendAndRun(new PluginInsertCommand(PluginInsertCommand::kInsert, 0, false, pFirst, 0, false));
    SendAndRun(new PluginInsertCommand(PluginInsertCommand::kInsert, 0, false, pSecond, 1, false));

    // Index 0 holds the first plug-in, not the second: nothing changes, nothing is freed.
    SendAndRun(new PluginInsertCommand(PluginInsertCommand::kRemove, 0, false, pSecond, 0, false));
    EXPECT_EQ(Engine().GetMasterInserts().GetCount(), 2u);
    EXPECT_TRUE(deleted.empty());

    // Index and plug-in must match for the other operations too: the reset at index 1 reaches the
    // second plug-in, the one at index 0 does not.
    SendAndRun(new PluginInsertCommand(PluginInsertCommand::kBypass, 0, false, pSecond, 1, true));
    EXPECT_TRUE(Engine().GetMasterInserts()[1].bBypass);
    SendAndRun(new PluginInsertCommand(PluginInsertCommand::kReset, 0, false, pSecond, 1, false));
    EXPECT_EQ(pSecond->iResets, 1);
    SendAndRun(new PluginInsertCommand(PluginInsertCommand::kReset, 0, false, pSecond, 0, false));
    EXPECT_EQ(pSecond->iResets, 1);

    SendAndRun(new PluginInsertCommand(PluginInsertCommand::kRemove, 0, false, pSecond, 1, false));
    EXPECT_EQ(Engine().GetMasterInserts().GetCount(), 1u);
    EXPECT_EQ(deleted, (std::vector<std::string>{"second"}));

    // Done inside the test because the first plug-in still writes to the local list when it dies.
    // Left to the fixture, the engine would go after that list.
    pEngine.reset(); // the engine deletes what it still holds
    EXPECT_EQ(deleted, (std::vector<std::string>{"second", "first"}));
}

TEST_F(EngineCommands, ClipSlotsAreAddedMovedUpdatedAndRemovedByTheirClipId)
{
    Travik::SourceRingHolder source;
    std::vector<uint32_t> done;
    // Notes the clip id of each completed command that was given this callback.
    const auto note = [&done](uint32_t uClipId, uint32_t) { done.push_back(uClipId); };
    SendAndRun(new Travik::EngineAddClipCommand(7, 3, 2, 2, SampleRange{1000, 1999}, &source, nullptr, note));
    SendAndRun(new Travik::EngineAddClipCommand(8, 4, 2, 1, SampleRange{0, 99}, nullptr, nullptr, note));
    EXPECT_EQ(done, (std::vector<uint32_t>{7, 8}));
    // A reference to the slot, so every later check sees what the commands have done to it.
    const Travik::ClipSlot& slot = Engine().GetClipSlot(3);
    EXPECT_TRUE(slot.bActive);
    EXPECT_EQ(Engine().GetTrack(2).clipSlots, (std::vector<uint32_t>{3, 4}));

    // A wrong clip id changes nothing.
    SendAndRun(new Travik::EngineMoveClipCommand(8, 3, 5, 0));
    EXPECT_EQ(slot.iTrack, 2);
    // The length is kept: 1000 to 1999 is 1000 samples, so the new range ends at 50000 + 999. The
    // slot number also moves from the list of track 2 to that of track 5.
    SendAndRun(new Travik::EngineMoveClipCommand(7, 3, 5, 50000));
    EXPECT_EQ(slot.iTrack, 5);
    EXPECT_EQ(slot.range, (SampleRange{50000, 50999}));
    EXPECT_EQ(Engine().GetTrack(2).clipSlots, (std::vector<uint32_t>{4}));
    EXPECT_EQ(Engine().GetTrack(5).clipSlots, (std::vector<uint32_t>{3}));
    SendAndRun(new Travik::EngineMoveClipCommand(7, 3, 128, 0)); // no such track
    EXPECT_EQ(slot.iTrack, 5);

    // A last sample one below the first stands for an empty range.
    SendAndRun(new Travik::EngineUpdateClipCommand(7, 3, 1, SampleRange{1, 0}));
    EXPECT_EQ(slot.iChannelCount, 1);
    SendAndRun(new Travik::EngineMoveClipCommand(7, 3, 5, 600));
    EXPECT_EQ(slot.range, (SampleRange{601, 600})); // empty stays empty, after the new first

    // Takes no slot number, so the slot has to be found by its clip id.
    SendAndRun(new Travik::SetClipRealtimeProcessActiveCommand(7, true));
    EXPECT_TRUE(slot.bProcessedActive);
    EXPECT_TRUE(Engine().IsWaitingForProcessedBuffers());

    SendAndRun(new Travik::EngineRemoveClipCommand(8, 3, note)); // not the slot's clip
    EXPECT_TRUE(slot.bActive);
    SendAndRun(new Travik::EngineRemoveClipCommand(7, 3, note));
    EXPECT_FALSE(slot.bActive);
    // The engine must let go of the source, which belongs to the test.
    EXPECT_EQ(slot.pSourceHolder, nullptr);
    EXPECT_TRUE(Engine().GetTrack(5).clipSlots.empty());
    // The adds left 8 at the back, so a 7 there can only come from this removal.
    EXPECT_EQ(done.back(), 7u);

    // Slots and tracks out of range are ignored.
    SendAndRun(new Travik::EngineAddClipCommand(9, 128, 0, 2, SampleRange{0, 9}, nullptr, nullptr));
    SendAndRun(new Travik::EngineAddClipCommand(9, 5, 200, 2, SampleRange{0, 9}, nullptr, nullptr));
    SendAndRun(new Travik::EngineRemoveClipCommand(9, 400));
    // Slot 5 itself is valid, but the missing track 200 must make the engine refuse the whole
    // command.
    EXPECT_FALSE(Engine().GetClipSlot(5).bActive);
}

TEST_F(EngineCommands, MIDILearningAndTheMappingTableFollowTheirCommands)
{
    const Travik::MIDIAutomationState& state = *Engine().GetMIDIAutomationState();
    SendAndRun(new Travik::MIDIAutomationLearningCommand(true));
    EXPECT_TRUE(state.IsLearning());
    SendAndRun(new Travik::MIDIAutomationLearningCommand(false));
    EXPECT_FALSE(state.IsLearning());

    Travik::MIDIAutomationMapping mapping;
    // Each mapping goes in at the end with its own index as target, which makes later shifts
    // visible.
    for (int32_t i = 0; i < 127; ++i)
    {
        mapping.target = Travik::OptionalInt{i, true};
        SendAndRun(new Travik::MIDIAutomationMappingCommand(Travik::MIDIAutomationState::kInsert, i, mapping));
    }
    // A target that no other entry has. Inserted at index 0, it pushes the rest up by one and
    // fills the table to 128.
    mapping.target = Travik::OptionalInt{-1, true};
    SendAndRun(new Travik::MIDIAutomationMappingCommand(Travik::MIDIAutomationState::kInsert, 0, mapping));
    EXPECT_EQ(state.GetMappingCount(), 128u);
    // The table is full. Since the mapping is the same as the one at index 0, only the count can
    // tell that it was refused.
    SendAndRun(new Travik::MIDIAutomationMappingCommand(Travik::MIDIAutomationState::kInsert, 0, mapping));
    EXPECT_EQ(state.GetMappingCount(), 128u);
    EXPECT_EQ(Engine().GetMIDIAutomationValue(0), (Travik::OptionalInt{-1, true}));

    // Erasing closes the gap, so targets and indices agree again.
    SendAndRun(new Travik::MIDIAutomationMappingCommand(Travik::MIDIAutomationState::kErase, 0, mapping));
    EXPECT_EQ(Engine().GetMIDIAutomationValue(0), (Travik::OptionalInt{0, true}));
    EXPECT_EQ(Engine().GetMIDIAutomationValue(1), (Travik::OptionalInt{1, true}));

    // Indices out of range are ignored, and read back as nothing.
    mapping.target = Travik::OptionalInt{99, true};
    // Three operations with two bad indices make six commands, none of which may alter the count
    // of 127.
    for (int32_t iOperation : {0, 1, 2})
        for (int32_t iIndex : {-1, 200})
            SendAndRun(new Travik::MIDIAutomationMappingCommand(iOperation, iIndex, mapping));
    EXPECT_EQ(state.GetMappingCount(), 127u);
    // With 127 entries the last index is 126, so 127 is the first to read back empty.
    EXPECT_EQ(Engine().GetMIDIAutomationValue(127), Travik::OptionalInt{});
    EXPECT_EQ(Engine().GetMIDIAutomationValue(5000), Travik::OptionalInt{});

    // The mapping still carries the target 99 that the ignored commands had.
    SendAndRun(new Travik::MIDIAutomationMappingCommand(Travik::MIDIAutomationState::kReplace, 3, mapping));
    EXPECT_EQ(Engine().GetMIDIAutomationValue(3), (Travik::OptionalInt{99, true}));
}

TEST_F(EngineCommands, TheOutputLogOpensOnceAndKeepsItsPathWhileOn)
{
    TestSupport::TempDir dir;
    const FilePath first((dir.Str() + "/first.wav").c_str());
    const FilePath second((dir.Str() + "/second.wav").c_str());
    SendAndRun(new Travik::LogCommand(first, true));
    EXPECT_TRUE(Engine().IsLogging());
    EXPECT_NE(Engine().GetLogWriter(), nullptr);

    SendAndRun(new Travik::LogCommand(second, true)); // on already: nothing changes
    EXPECT_EQ(Engine().GetLogPath().GetString(), first.GetString());
    struct stat info;
    // A failing stat shows that the second file was not even created.
    EXPECT_NE(stat((dir.Str() + "/second.wav").c_str(), &info), 0);

    // Switching off closes the log that is open, whatever path the command carries.
    SendAndRun(new Travik::LogCommand(second, false));
    EXPECT_FALSE(Engine().IsLogging());
    EXPECT_EQ(Engine().GetLogWriter(), nullptr);
    ASSERT_EQ(stat((dir.Str() + "/first.wav").c_str(), &info), 0);
    // Only the header is there, as no audio was played while the log was on.
    EXPECT_EQ(info.st_size, 44); // a finished, empty 16-bit WAV
}
