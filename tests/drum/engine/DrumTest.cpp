/*
 * Exercises the drum element from the outside: its parameter, rendering in pieces, following the
 * host transport, MIDI learning and recording, published values and the saved state. Many tests
 * share the fixture's element, where a block first advances the clock and then has the fake host
 * run queued commands and render, so a posted change shows only after a block. Direct setter calls
 * need no such block. Tests that need a second element, no host or no attached state build their
 * own. Timing is checked with one-frame clicks, whose first loud frame tells where a trigger
 * landed.
 */
#include "drum/engine/Drum.h"
#include "drum/state/DrumState.h"
#include "drum/engine/commands/SetPatternCommand.h"
#include "drum/engine/commands/SetTempoCommand.h"

#include "DrumFixture.h"
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

using namespace DSP::Drum;
using DrumTest::StepOn;

namespace
{
// Packs status and channel into the top byte, then note, then velocity, and leaves the lowest byte
// zero: NoteOn(45, 70, 3) gives 0x932D4600. Nothing is masked, so the channel must stay within 0
// to 15 and the data within 0 to 127, or the fields run into each other.
constexpr uint32_t NoteOn(uint32_t uNote, uint32_t uVelocity, uint32_t uChannel = 0)
{
    return 0x90000000u | (uChannel << 24) | (uNote << 16) | (uVelocity << 8);
}

// The first frame that carries sound (a click smeared by the channel filters); the size
// when there is none.
size_t FirstPeak(const std::vector<float>& signal)
{
    // Peaks lists frames in rising order, so the front one is the earliest. Silence has to be
    // handled apart, because front() on an empty vector is undefined.
    const std::vector<uint32_t> peaks = DrumTest::Peaks(signal, 0.01f);
    return peaks.empty() ? signal.size() : peaks.front();
}

using DrumElement = DrumTest::DrumFixture;

TEST_F(DrumElement, IsNamedAndHasOnePatternParameter)
{
    char szName[32];
    Drum().GetName(sizeof szName, szName);
    EXPECT_STREQ(szName, "Drum::Drum");
    EXPECT_EQ(Drum().GetFloatCount(), 0u);
    EXPECT_EQ(Drum().GetBoolCount(), 0u);
    ASSERT_EQ(Drum().GetUintCount(), 1u);
    const DSP::ParameterInfo info = Drum().GetUintInfo(0);
    EXPECT_EQ(info.iKind, DSP::ParameterInfo::Uint);
    EXPECT_EQ(info.iStorage, DSP::ParameterInfo::InState);
    // The same 0 to 99 range is the one to which the next test sees 250 clamped.
    EXPECT_EQ(info.fMin, 0.0f);
    EXPECT_EQ(info.fMax, 99.0f);
    Drum().GetMetadata()->GetUintName(0, sizeof szName, szName);
    EXPECT_STREQ(szName, "Pattern");
    EXPECT_TRUE(Drum().HasState());
    EXPECT_EQ(Drum().GetChannelCount(), 2u);
}

TEST_F(DrumElement, ThePatternParameterChangesThePatternClamped)
{
    // With false the pattern changes within the call and reads 17 without any block. With true the
    // change waits in the command queue, which is why a block has to run before the second check.
    Drum().SetUint(false, 0, 17);
    EXPECT_EQ(Drum().GetCurrentPattern(), 17u);
    Drum().SetUint(true, 0, 250); // through a command, clamped to 99
    Block();
    EXPECT_EQ(Drum().GetCurrentPattern(), 99u);
}

// ---- Rendering in pieces

TEST_F(DrumElement, RendersABlockOf70FramesInPiecesThatKeepTheirBlockOffsets)
{
    // A one-frame click on the main output and on auxiliary pair 3, triggered at frame 40
    // of the block: both land at frame 40 only if every piece carries its block offset.
    const auto pClick = DrumTest::MakeSample(1, 1, [](uint32_t, uint32_t) { return 1.0f; });
    Controller().SetChannelSample(0, true, pClick.get());
    Controller().SetChannelSample(1, true, pClick.get());
    // Bus 3 is entry 2 of the table below, so its left and right sides are aux[4] and aux[5].
    // Channel 0 keeps its bus and sounds on the main output.
    Controller().SetChannelBus(1, 3);

    // Three levels: the samples, the left and right pointers of each pair, and the table of seven
    // pairs. Each vector gets its size before its address is taken, since growing it later would
    // leave the pointers dangling.
    std::array<std::vector<float>, 14> aux;
    std::array<std::array<float*, 2>, 7> pairs;
    std::array<float* const*, 7> table;
    for (uint32_t k = 0; k < 7; ++k)
    {
        aux[2 * k].assign(70, 0.0f);
        aux[2 * k + 1].assign(70, 0.0f);
        pairs[k] = {aux[2 * k].data(), aux[2 * k + 1].data()};
        table[k] = pairs[k].data();
    }
    Drum().SetAuxOutputBuffers(7, table.data());
    // A block of 70 is cut into 32, 32 and 6 frames, so frame 40 is frame 8 of the second piece.
    // Without the offset of 32 the click would land elsewhere.
    Controller().TriggerChannel(0, 127, 40);
    Controller().TriggerChannel(1, 127, 40);
    Block(70);

    EXPECT_EQ(FirstPeak(left), 40u);
    EXPECT_EQ(FirstPeak(right), 40u);
    EXPECT_EQ(FirstPeak(aux[4]), 40u);
    EXPECT_EQ(FirstPeak(aux[5]), 40u);

    // Cleared buffers take nothing more.
    Drum().ClearAuxOutputBuffers();
    // The first block's click is still in this buffer. Zeroing it and then looking for peaks above
    // 0.0 makes even the faintest new sample fail the test.
    std::fill(aux[4].begin(), aux[4].end(), 0.0f);
    Controller().TriggerChannel(1, 127, 5);
    Block(70);
    EXPECT_TRUE(DrumTest::Peaks(aux[4], 0.0f).empty());
}

TEST_F(DrumElement, MatchesTheEngineDrivenDirectlyWhateverTheBlockSize)
{
    // The element's rendering of a playing pattern equals the clock and controller driven
    // by hand in the same host blocks, cut into pieces of 32 frames.
    const auto pSample = DrumTest::MakeSample(2, 900, [](uint32_t c, uint32_t n) {
        // The two channels differ by a constant 0.03, so swapped sides would not compare equal.
        return 0.001f * static_cast<float>(n % 97) - 0.03f * static_cast<float>(c);
    });
    // Both engines get the same setup on the same sample, which therefore has to outlive them. The
    // loop sets 22 steps, 0 to 63 in threes, with velocities from 60 to 123, so that a wrong
    // velocity shows as well as a wrong time.
    const auto SetUp = [&](DSP::Drum::Controller& controller) {
        controller.SetChannelSample(0, true, pSample.get());
        controller.SetChannelPitch(0, 350);
        for (uint32_t k = 0; k < 64; k += 3)
            controller.SetStep(0, controller.GetCurrentPattern(), StepOn(k, 60 + k));
    };

    // 70 leaves a short last piece, 1 makes each frame a block of its own, and 4410 renders
    // everything in one block. Each size divides 4410 exactly, as the loop below needs: it renders
    // whole blocks only, and a remainder would make its output longer than the reference.
    for (uint32_t uBlock : {70u, 1u, 4410u})
    {
        DrumTest::OfflineEngine reference;
        SetUp(reference.controller);
        reference.Play();
        reference.Render(4410, uBlock);

        // A new host and element for each size, so that no clock position or sounding voice
        // carries over from the previous run.
        TestSupport::FakeElementHost localHost(true);
        DSP::Drum::Drum drum(&localHost, 44100, 1);
        DSP::Drum::DrumState::AttachTo(drum, nullptr);
        drum.SetSyncEnable(false);
        SetUp(drum.GetController());
        drum.SetShuttleState(1);
        std::vector<float> outLeft, outRight;
        for (uint32_t uDone = 0; uDone < 4410; uDone += uBlock)
        {
            std::vector<float> l(uBlock), r(uBlock);
            float* buffers[] = {l.data(), r.data()};
            // The clock goes first because its ticks start the steps that this block then renders,
            // in the same order as the reference uses.
            drum.AdvanceClock(uBlock);
            localHost.ProcessLocked(drum, uBlock, buffers);
            outLeft.insert(outLeft.end(), l.begin(), l.end());
            outRight.insert(outRight.end(), r.begin(), r.end());
        }
        // Exact equality of floats, without a tolerance: both paths have to do the same arithmetic
        // on the same frames.
        EXPECT_EQ(outLeft, reference.outputs[0]) << uBlock;
        EXPECT_EQ(outRight, reference.outputs[1]) << uBlock;
        // Two silent outputs would also be equal, so this makes sure there was something to
        // compare.
        EXPECT_GT(DrumTest::Peaks(outLeft, 0.01f).size(), 100u) << "the pattern played";
    }
}

TEST_F(DrumElement, AMissingOutputBufferIsSkipped)
{
    const auto pClick = DrumTest::MakeSample(1, 1, [](uint32_t, uint32_t) { return 1.0f; });
    Controller().SetChannelSample(0, true, pClick.get());
    Controller().TriggerChannel(0, 127, 33);
    std::vector<float> only(70, 0.0f);
    float* buffers[] = {nullptr, only.data()};
    // Goes to the host directly because Block always supplies both buffers. The clock does not
    // advance, and a channel triggered by hand does not need it to. Frame 33 falls in the second
    // piece, so the missing buffer has to be skipped there too and not only at the start of the
    // block.
    host.ProcessLocked(Drum(), 70, buffers);
    EXPECT_EQ(FirstPeak(only), 33u);
}

// ---- Following the host transport

class HostTransport : public DrumTest::DrumFixture
{
protected:
    // Runs after the fixture's constructor, which has switched sync off.
    HostTransport() { Drum().SetSyncEnable(true); }

    // The host's report has to come before the block, because advancing the clock is what acts on
    // it. The default of 441 frames is 10 ms at 44100 Hz.
    void HostBlock(int32_t iState, int64_t iTicks, uint32_t uFrames = 441)
    {
        Drum().UpdateTransport(iState, iTicks, 120.0, true, 4, true, 4);
        Block(uFrames);
    }
};

TEST_F(HostTransport, AHostStartLocatesToThePreviousPositionStartsAndSyncs)
{
    // Gives the element a previous position, 960, for the start in the next block to locate to.
    HostBlock(DSP::Drum::Drum::kHostStopped, 960);
    EXPECT_FALSE(Clock().IsRunning());
    EXPECT_EQ(Drum().GetShuttleState(), 0);

    HostBlock(DSP::Drum::Drum::kHostPlaying, 970);
    EXPECT_TRUE(Clock().IsRunning());
    EXPECT_EQ(Drum().GetShuttleState(), 1);
    EXPECT_EQ(Clock().GetHostPosition(), 970);
    // Located to 960, then the 10 ticks behind the host are made up at once, then one
    // block of 441 frames at 120 BPM (960 ticks a second) moves on by 9.6 ticks.
    EXPECT_GE(Clock().GetPosition(), 979);
    // 970 plus 9.6 is 979.6, between two whole ticks, so either neighbour is accepted.
    EXPECT_LE(Clock().GetPosition(), 980);

    HostBlock(DSP::Drum::Drum::kHostStopped, 975);
    EXPECT_FALSE(Clock().IsRunning());
    EXPECT_EQ(Drum().GetShuttleState(), 0);
}

TEST_F(HostTransport, OtherHostStatesLeaveTheShuttleAsTheCommandsSetIt)
{
    // None of these is the stopped or the playing state. The host position stays at 480
    // throughout, so only the shuttle state set before each block can decide whether the clock
    // runs.
    for (int32_t iState : {0, 3, 4})
    {
        Drum().SetShuttleState(1);
        HostBlock(iState, 480);
        EXPECT_TRUE(Clock().IsRunning()) << iState;
        Drum().SetShuttleState(0);
        HostBlock(iState, 480);
        EXPECT_FALSE(Clock().IsRunning()) << iState;
    }
    // Tempo and signature still follow the host.
    Drum().UpdateTransport(0, 480, 97.0, true, 3, true, 8);
    Block(0);
    EXPECT_EQ(Clock().GetTempo(), 97.0);
    EXPECT_EQ(Drum().GetTempo(), 97.0);
    EXPECT_EQ(Clock().GetNumerator(), 3);
    EXPECT_EQ(Clock().GetDenominator(), 8);
}

TEST_F(HostTransport, AZeroFrameBlockOnlyFollowsTheHost)
{
    HostBlock(DSP::Drum::Drum::kHostStopped, 100, 0);
    Drum().UpdateTransport(DSP::Drum::Drum::kHostPlaying, 100, 120.0, true, 4, true, 4);
    // Advancing by no frames still carries out the reported start. As the host was at 100 in both
    // reports and no time passes, the position is exactly 100, with no range needed as in the
    // 441-frame case.
    Drum().AdvanceClock(0);
    EXPECT_TRUE(Clock().IsRunning());
    EXPECT_EQ(Clock().GetPosition(), 100);
}

TEST_F(HostTransport, AnInvalidTempoKeepsTheLastValidOne)
{
    Drum().UpdateTransport(0, 0, 133.0, true, 4, true, 4);
    Drum().AdvanceClock(0);
    // The flag after the tempo marks it as not valid, so the 0.0 must not reach the clock.
    Drum().UpdateTransport(0, 0, 0.0, false, 4, true, 4);
    Drum().AdvanceClock(0);
    EXPECT_EQ(Clock().GetTempo(), 133.0);
}

TEST_F(DrumElement, WithoutSyncTheHostTransportIsIgnored)
{
    // Both the state and the tempo differ from what the element has, so following either one would
    // show in the checks.
    Drum().UpdateTransport(DSP::Drum::Drum::kHostPlaying, 5000, 60.0, true, 4, true, 4);
    Block();
    EXPECT_FALSE(Clock().IsRunning());
    EXPECT_EQ(Clock().GetTempo(), 120.0);
}

// ---- MIDI: Auto-Map and recording

TEST_F(DrumElement, AutoMapLearnsTheLastNoteOnOfTheBlockAndAssignsIt)
{
    Drum().StartAutoMap(12);
    // Note 40 struck, note 40 released, then note 45 struck on channel 3. The last note-on wins,
    // and the release between them counts for nothing.
    const uint32_t words[] = {NoteOn(40, 100), 0x80000000u | (40u << 16), NoteOn(45, 70, 3)};
    const uint32_t offsets[] = {0, 5, 9};
    Drum().ProcessMidi(3, words, offsets);
    EXPECT_TRUE(Drum().IsAutoMapLearned());
    EXPECT_FALSE(Drum().IsAutoMapArmed());
    EXPECT_EQ(Drum().GetAutoMapChannel(), 12);
    // The status byte 0x93 is taken apart into channel 3 and the bare status 0x90.
    EXPECT_EQ(Drum().GetLearnedEvent(), (MIDI::MIDIMessage{0, 3, 0x90, 45, 70}));
    EXPECT_EQ(Controller().GetChannel(12).m_uNote, 45);

    // Disarmed: the next note is not learned.
    const uint32_t later = NoteOn(50, 100);
    Drum().ProcessMidi(1, &later, offsets);
    EXPECT_EQ(Drum().GetLearnedEvent().uData1, 45);
}

TEST_F(DrumElement, AutoMapTakesNoKeyLetGoForANoteAndLearnsTheNextNoteStruck)
{
    const auto pSample = DrumTest::MakeSample(1, 100, [](uint32_t, uint32_t) { return 1.0f; });
    Controller().SetChannelSample(4, true, pSample.get());
    Drum().StartAutoMap(4);
    // A key let go as most keyboards send it: a note-on of velocity 0, alone in its block and
    // after a note struck in the same block.
    const uint32_t released = NoteOn(62, 0);
    const uint32_t offset = 0;
    Drum().ProcessMidi(1, &released, &offset);
    EXPECT_FALSE(Drum().IsAutoMapLearned());
    EXPECT_TRUE(Drum().IsAutoMapArmed());
    // A release must not start a voice either, so all voices are still free after the block's only
    // event.
    for (uint32_t v = 0; v < Controller::kVoices; ++v)
        EXPECT_TRUE(Controller().GetVoice(v).IsFree());

    // Going by the status byte alone, the last note-on would be 62. Its velocity of 0 makes it a
    // release, so 64 is learned.
    const uint32_t words[] = {NoteOn(64, 90), NoteOn(62, 0)};
    const uint32_t offsets[] = {0, 3};
    Drum().ProcessMidi(2, words, offsets);
    EXPECT_TRUE(Drum().IsAutoMapLearned());
    EXPECT_EQ(Controller().GetChannel(4).m_uNote, 64);
}

TEST_F(DrumElement, TheLearnedNoteStillPlays)
{
    const auto pSample = DrumTest::MakeSample(1, 100, [](uint32_t, uint32_t) { return 1.0f; });
    Controller().SetChannelSample(4, true, pSample.get());
    Drum().StartAutoMap(4);
    const uint32_t word = NoteOn(62, 90);
    const uint32_t offset = 0;
    // A single call both learns the note and triggers it. The sample is a constant 1.0 and the
    // offset is 0, so the sound is already there in the first frame.
    Drum().ProcessMidi(1, &word, &offset);
    Block();
    EXPECT_GT(left[0], 0.0f);
}

TEST_F(DrumElement, RecordsEveryEventWhilePlayingAndNothingWhileStopped)
{
    Drum().SetRecordEnable(true);
    // A note-on, a note-off and, on channel 2, controller 7 with value 64: recording takes any
    // event, not just notes.
    const uint32_t words[] = {NoteOn(36, 100), 0x80000000u | (36u << 16), 0xB2000000u | (7u << 16) | (64u << 8)};
    const uint32_t offsets[] = {0, 441, 4410};
    Drum().ProcessMidi(3, words, offsets);
    EXPECT_TRUE(Drum().GetRecordedEvents().empty()) << "stopped";

    Drum().SetShuttleState(1);
    Block(4410); // 0.1 s: about 96 ticks
    // Read before the events are handled: each stamp is this position plus the event's offset in
    // ticks.
    const double fStart = static_cast<double>(Clock().GetPosition());
    const double fPerSample = Clock().GetTicksPerSample();
    Drum().ProcessMidi(3, words, offsets);
    const std::vector<MIDI::MIDIMessage>& events = Drum().GetRecordedEvents();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0], (MIDI::MIDIMessage{static_cast<uint32_t>(fStart), 0, 0x90, 36, 100}));
    // At 960 ticks a second a sample is about 0.0218 ticks, so 441 samples make 9.6, and the cast
    // drops the fraction: 9 ticks after the start.
    EXPECT_EQ(events[1], (MIDI::MIDIMessage{static_cast<uint32_t>(fStart + 441 * fPerSample), 0, 0x80, 36, 0}));
    EXPECT_EQ(events[2], (MIDI::MIDIMessage{static_cast<uint32_t>(fStart + 4410 * fPerSample), 2, 0xB0, 7, 64}));

    std::vector<MIDI::MIDIMessage> taken;
    // Room for a full recording is reserved up front, so taking the events over does not have to
    // allocate.
    taken.reserve(DSP::Drum::Drum::kRecordCapacity);
    Drum().TakeRecordedEvents(taken);
    EXPECT_EQ(taken.size(), 3u);
    EXPECT_TRUE(Drum().GetRecordedEvents().empty());
}

TEST_F(DrumElement, RecordingStopsAtTheReservedRoomInsteadOfGrowing)
{
    Drum().SetRecordEnable(true);
    Drum().SetShuttleState(1);
    std::vector<uint32_t> words(2500, NoteOn(36, 100)), offsets(2500, 0);
    Drum().ProcessMidi(2500, words.data(), offsets.data());
    EXPECT_EQ(Drum().GetRecordedEvents().size(), DSP::Drum::Drum::kRecordCapacity);
    // An unchanged capacity shows that the vector did not grow to hold the surplus events.
    EXPECT_EQ(Drum().GetRecordedEvents().capacity(), DSP::Drum::Drum::kRecordCapacity);
}

TEST_F(DrumElement, ANoteOnTriggersEveryChannelOfItsNoteAtItsOffset)
{
    const auto pClick = DrumTest::MakeSample(1, 1, [](uint32_t, uint32_t) { return 1.0f; });
    Controller().SetChannelSample(3, true, pClick.get());
    Controller().SetChannelNote(3, 50);
    const uint32_t word = NoteOn(50, 127);
    const uint32_t offset = 21;
    left.assign(64, 0.0f);
    right.assign(64, 0.0f);
    // The trigger waits with its offset of 21 until the host renders. The clock is not advanced,
    // because incoming notes do not depend on it.
    Drum().ProcessMidi(1, &word, &offset);
    float* buffers[] = {left.data(), right.data()};
    host.ProcessLocked(Drum(), 64, buffers);
    EXPECT_EQ(FirstPeak(left), 21u);
}

// ---- Published values

TEST_F(DrumElement, PublishesTheTransportForTheUserInterface)
{
    Drum().SetTempo(150.0);
    Drum().SetShuttleState(1);
    // While the clock runs a new pattern is only queued, so it is read back as pending.
    Drum().SetPattern(4);
    Drum().SetSongPosition(6);
    EXPECT_EQ(Drum().GetTempo(), 150.0);
    EXPECT_EQ(Drum().GetShuttleState(), 1);
    EXPECT_EQ(Drum().GetPendingPattern().uPattern, 4u);
    EXPECT_TRUE(Drum().GetPendingPattern().bPending);
    EXPECT_EQ(Drum().GetSongPosition(), 6u);

    // At the end of the bar the queued pattern plays.
    for (int i = 0; i < 100; ++i)
        Block(1024);
    // 100 blocks of 1024 frames last about 2.3 s, while a bar of four beats at 150 BPM takes 1.6
    // s, so the end of the bar has passed. At 480 ticks a beat that bar has 1920 ticks, the limit
    // checked below.
    EXPECT_EQ(Drum().GetCurrentPattern(), 4u);
    EXPECT_FALSE(Drum().GetPendingPattern().bPending);
    EXPECT_LT(Drum().GetTickInPattern(), 1920);
}
} // namespace

namespace
{
TEST(PrivateDrumElement, WithoutAHostRunsItsCommandsAtOnce)
{
    // As the bounce drives its own element on the user-interface thread.
    DSP::Drum::Drum drum(nullptr, 44100, 1);
    DSP::Drum::DrumState::AttachTo(drum, nullptr);
    drum.PostCommand(new DSP::Drum::SetTempoCommand(&drum, 99.0));
    drum.PostCommand(new DSP::Drum::SetPatternCommand(&drum, 12));
    // No block and no idle comes between, so both commands must have taken effect by the time
    // PostCommand returned. The pattern is not queued either, as the clock stands still.
    EXPECT_EQ(drum.GetClock().GetTempo(), 99.0);
    EXPECT_EQ(drum.GetCurrentPattern(), 12u);
}
} // namespace

namespace
{
using DrumHostState = DrumTest::DrumFixture;

TEST_F(DrumHostState, IsTheKitByteStreamOfTheDrumState)
{
    ASSERT_NE(Drum().GetDrumState(), nullptr);
    const uint32_t uSize = Drum().GetStateSize();
    ASSERT_GE(uSize, 2024u);
    std::vector<uint8_t> state(uSize, 0xAB);
    Drum().GetState(uSize, state.data());
    // The stream begins with its version, 1.625 as a big-endian float.
    EXPECT_EQ((std::vector<uint8_t>(state.begin(), state.begin() + 4)), (std::vector<uint8_t>{0x3F, 0xD0, 0x00, 0x00}));

    // Another element takes it back.
    TestSupport::FakeElementHost otherHost(false);
    DSP::Drum::Drum other(&otherHost, 44100, 1);
    DSP::Drum::DrumState::AttachTo(other, nullptr);
    // The state is read back with no block in between, so the restored kit has to be in the drum
    // state when SetState returns.
    other.SetState(uSize, state.data());
    std::vector<uint8_t> again(uSize, 0xAB);
    other.GetState(uSize, again.data());
    EXPECT_EQ(again, state);
}

TEST_F(DrumHostState, ABufferSmallerThanTheStreamStaysUntouched)
{
    std::vector<uint8_t> small(100, 0xAB);
    // The stream needs at least 2024 bytes. With only 100 on offer nothing is written, not even
    // the part that would fit.
    Drum().GetState(static_cast<uint32_t>(small.size()), small.data());
    EXPECT_EQ(small, std::vector<uint8_t>(100, 0xAB));
}

TEST_F(DrumHostState, DamagedOrMissingStateIsRefusedWithoutHarm)
{
    // Three bytes end inside the four-byte version at the start of the stream.
    const uint8_t bytes[] = {0x3F, 0xD0, 0x00};
    Drum().SetState(sizeof bytes, bytes);
    Drum().SetState(0, nullptr);
    // Gives any command that a refused state might have posted the chance to run before the
    // pattern is checked.
    Block();
    Idle();
    EXPECT_EQ(Drum().GetCurrentPattern(), 0u);
}

TEST(DrumElementWithoutDocument, HasAnEmptyStateAndLeavesAStateToRestoreAlone)
{
    // An element whose maker attached no drum state: nothing to save, nothing to apply to.
    TestSupport::FakeElementHost host(false);
    DSP::Drum::Drum drum(&host, 44100, 1);
    EXPECT_EQ(drum.GetDrumState(), nullptr);
    EXPECT_EQ(drum.GetStateSize(), 0u);
    std::vector<uint8_t> buffer(16, 0xAB);
    drum.GetState(static_cast<uint32_t>(buffer.size()), buffer.data());
    EXPECT_EQ(buffer, std::vector<uint8_t>(16, 0xAB));

    // A whole kit stream, from an element with its document, changes nothing here.
    TestSupport::FakeElementHost otherHost(false);
    DSP::Drum::Drum other(&otherHost, 44100, 1);
    DSP::Drum::DrumState::AttachTo(other, nullptr);
    std::vector<uint8_t> kit(other.GetStateSize());
    other.GetState(static_cast<uint32_t>(kit.size()), kit.data());
    // The stream is complete, so it is the absence of a drum state, not damage, that leaves this
    // element unchanged.
    drum.SetState(static_cast<uint32_t>(kit.size()), kit.data());
    EXPECT_EQ(drum.GetStateSize(), 0u);
    EXPECT_EQ(drum.GetDrumState(), nullptr);
}
} // namespace
