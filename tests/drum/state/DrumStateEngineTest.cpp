#include "DrumStateTestSupport.h"

#include "drum/engine/Controller.h"
#include "drum/engine/Drum.h"
#include "drum/engine/Song.h"
#include "drum/engine/StepWord.h"
#include "drum/state/SetPartEdit.h"
#include "drum/state/SetStepEdit.h"
#include "dsp/element/FakeElementHost.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace DSP::Drum;
using DrumStateTest::Recorder;

namespace
{
// A drum element whose host is not processing, so that every posted command runs at once,
// and a drum state that drives it.
class DrumStateEngine : public ::testing::Test
{
protected:
    DrumStateEngine() { m_drum.SetSyncEnable(false); }

    EngineChannel& Engine(ChannelID id) { return m_drum.GetController().GetChannel(id); }
    size_t Count(const char* szSignal) const { return size_t(std::count(m_log.begin(), m_log.end(), szSignal)); }

    TestSupport::FakeElementHost m_host{false};
    Drum m_drum{&m_host, 44100, 1};
    DrumState m_state{&m_drum, nullptr};
    std::vector<std::string> m_log;
};
} // namespace

TEST_F(DrumStateEngine, EditsAndTheirUndoReachTheEngine)
{
    DrumStateTest::AddChannel(m_state, 3);
    m_state.SetChannelParameters(3, true, {}, {}, 1.5f);
    EXPECT_TRUE(Engine(3).m_bMute);
    EXPECT_EQ(Engine(3).m_fVolume, 1.0f);
    EXPECT_FALSE(Engine(3).m_bSolo) << "a component left out does not reach the engine";

    m_state.DoEdit(SharedPtr<DrumEdit>(new SetStepEdit(&m_state, "Set Step", true, 3, 0, 5, 0x640105, 0x7F0005)));
    EXPECT_EQ(m_drum.GetController().GetStep(3, 0, 5), 0x640105u);

    std::vector<uint32_t> words(64);
    for (uint32_t i = 0; i < 64; ++i)
        words[i] = i | 0x500100;
    m_state.DoEdit(SharedPtr<DrumEdit>(
        new SetPartEdit(&m_state, "Clear Part", true, 3, 12, m_state.FindChannel(3)->m_Parts[12], words)));
    EXPECT_EQ(m_drum.GetController().GetStep(3, 12, 63), 63u | 0x500100u);

    m_state.Undo();
    EXPECT_EQ(m_drum.GetController().GetStep(3, 12, 63), 63u | 0x7F0000u);
    m_state.Undo();
    EXPECT_EQ(m_drum.GetController().GetStep(3, 0, 5), 0x7F0005u);
    m_state.Undo();
    EXPECT_FALSE(Engine(3).m_bMute);
    EXPECT_EQ(Engine(3).m_fVolume, 0.8f);
}

TEST_F(DrumStateEngine, PollAnnouncesAPatternOrSongPositionChangeOnce)
{
    Recorder::Watch(&m_state, "2sigCurrentPatternChanged()", m_log);
    Recorder::Watch(&m_state, "2sigUIUpdateSongProperties()", m_log);
    m_state.PollEngine();
    EXPECT_TRUE(m_log.empty());

    m_drum.SetPattern(7);
    m_drum.SetSongPosition(3);
    m_state.PollEngine();
    m_state.PollEngine();
    EXPECT_EQ(m_state.GetCurrentPattern(), 7);
    EXPECT_EQ(m_state.GetSongPosition(), 3);
    EXPECT_EQ(m_state.GetSong().GetLength(), 8u) << "only the position is taken";
    EXPECT_EQ(Count("sigCurrentPatternChanged()"), 1u);
    EXPECT_EQ(Count("sigUIUpdateSongProperties()"), 1u);
}

TEST_F(DrumStateEngine, PollTakesTheHostTempoWhileFollowingTheHost)
{
    Recorder::Watch(&m_state, "2sigUIUpdateTempo()", m_log);
    struct Case
    {
        double dEngine;
        double dShown;
    };
    for (const Case c : {Case{133.3, double(133.3f)}, Case{300.0, 240.0}, Case{12.0, 20.0}})
    {
        m_log.clear();
        m_drum.SetTempo(c.dEngine);
        m_state.PollEngine();
        m_state.PollEngine();
        EXPECT_EQ(m_state.GetTempo(), c.dShown) << c.dEngine;
        EXPECT_EQ(Count("sigUIUpdateTempo()"), 1u) << c.dEngine;
    }
    EXPECT_FALSE(m_state.IsDirty());
    EXPECT_EQ(m_state.GetUserTempo(), 120.0) << "the host's tempo is not the user's";
}

TEST_F(DrumStateEngine, ALearnedNoteGoesToTheLearningChannel)
{
    DrumStateTest::AddChannel(m_state, 3);
    Recorder::Watch(&m_state, "2sigDoneAutoMapping()", m_log);
    Recorder::Watch(&m_state, "2sigUIUpdateChannel(DSP::Drum::ChannelID)", m_log);

    m_drum.StartAutoMap(3);
    const uint32_t noteOn[] = {(0x9u << 28) | (42u << 16) | (100u << 8)};
    const uint32_t offsets[] = {0};
    m_drum.OnProcessMidi(1, noteOn, offsets);
    ASSERT_TRUE(m_drum.IsAutoMapLearned());

    m_state.PollEngine();
    EXPECT_EQ(m_state.FindChannel(3)->m_iMIDINote, 42);
    EXPECT_EQ(Engine(3).m_uNote, 42);
    EXPECT_FALSE(m_drum.IsAutoMapLearned()) << "the learn state ends";
    EXPECT_EQ(m_log, std::vector<std::string>{"sigDoneAutoMapping()"}) << "the channel strip is not told";
}

TEST_F(DrumStateEngine, TransportQueriesReadTheEngine)
{
    EXPECT_EQ(m_state.GetShuttleState(), 0);
    EXPECT_FALSE(m_state.GetPendingPattern().bValid);
    m_drum.SetShuttleState(1);
    m_drum.SetPattern(5);
    EXPECT_EQ(m_state.GetShuttleState(), 1);
    EXPECT_EQ(m_state.GetPendingPattern(), checked_uint(5));

    DrumState alone(nullptr, nullptr);
    EXPECT_EQ(alone.GetShuttleState(), 0);
    alone.PollEngine(); // without an element there is nothing to poll
}

// A step edit is made in one pattern of the document; the engine must store it in that
// pattern, also when it plays another one by the time the word arrives.
TEST_F(DrumStateEngine, AStepEditLandsInThePatternOfTheDocumentWhateverPatternTheEnginePlays)
{
    const uint32_t uCleared = 5u | 0x7F0000u;
    const uint32_t uHit = 5u | 0x100u | (100u << 16);
    DrumStateTest::AddChannel(m_state, 3);
    const auto Step = [&](uint32_t uPattern) { return m_drum.GetController().GetStep(3, uPattern, 5); };

    // Undo and redo after switching to another pattern: the engine plays pattern 1.
    m_state.SetStep(3, 5, 100);
    m_state.SetPattern(1, false);
    m_state.PollEngine();
    ASSERT_EQ(m_drum.GetCurrentPattern(), 1u);
    m_state.Undo();
    EXPECT_EQ(m_state.FindChannel(3)->m_Parts[0][5], uCleared);
    EXPECT_EQ(Step(0), uCleared) << "the engine forgets the hit the document undid";
    EXPECT_EQ(Step(1), uCleared) << "the pattern the engine plays stays as it was";
    m_state.Redo();
    EXPECT_EQ(Step(0), uHit);
    EXPECT_EQ(Step(1), uCleared);

    // A song that moves on to pattern 2 between the click and the engine's next block.
    m_state.SetPattern(0, false);
    Song song;
    song.SetEntry(0, 0);
    song.SetEntry(1, 2);
    song.SetLength(2);
    m_state.SetSong(song);
    m_state.SetSongMode(true);
    m_state.SetShuttleState(1);
    m_state.PollEngine();
    ASSERT_EQ(m_drum.GetCurrentPattern(), 0u);
    m_host.SetProcessing(true); // from here on commands wait for the next block
    m_state.SetStepActive(3, 9, true);
    std::vector<float> left(512), right(512);
    float* buffers[] = {left.data(), right.data()};
    m_drum.AdvanceClock(88200 + 512); // past the end of the first bar at 120 BPM
    ASSERT_EQ(m_drum.GetCurrentPattern(), 2u);
    m_host.ProcessLocked(m_drum, 512, buffers);
    EXPECT_TRUE(StepWord::IsOn(m_drum.GetController().GetStep(3, 0, 9))) << "the pattern the click was made in";
    EXPECT_FALSE(StepWord::IsOn(m_drum.GetController().GetStep(3, 2, 9))) << "not the one the song moved on to";
}

// A hit played on a channel while recording in song mode goes into the pattern of the song's
// bar that plays, not into the pattern of its first bar.
TEST_F(DrumStateEngine, AHitRecordedInSongModeLandsInThePatternOfTheBarThatPlays)
{
    DrumStateTest::AddChannel(m_state, 3);
    Song song;
    song.SetEntry(0, 0);
    song.SetEntry(1, 2);
    song.SetLength(2);
    m_state.SetSong(song);
    m_state.SetSongMode(true);
    m_state.SetRecording(true);
    m_state.SetShuttleState(1);
    m_drum.AdvanceClock(88200 + 88200 / 4); // a quarter into the second bar at 120 BPM
    ASSERT_EQ(m_drum.GetSongPosition(), 1u);
    ASSERT_EQ(m_drum.GetCurrentPattern(), 2u);
    m_state.BangChannel(3);
    const ChannelState* pChannel = m_state.FindChannel(3);
    EXPECT_TRUE(StepWord::IsOn(pChannel->m_Parts[2][16])) << "a quarter into the bar is step 16";
    for (uint32_t uStep = 0; uStep < 64; ++uStep)
        EXPECT_FALSE(StepWord::IsOn(pChannel->m_Parts[0][uStep])) << "the first bar's pattern, step " << uStep;
}

// Arrow notches quicker than the engine's blocks: each steps from the pattern asked for last,
// not from the older one the engine has queued so far.
TEST_F(DrumStateEngine, PatternStepsWhileTheEngineHasNotServedThemAllCount)
{
    m_state.SetShuttleState(1);
    m_state.PollEngine();
    m_host.SetProcessing(true); // from here on commands wait for the next block
    std::vector<float> left(512), right(512);
    float* buffers[] = {left.data(), right.data()};
    for (uint32_t uNotch = 1; uNotch <= 6; ++uNotch)
    {
        EXPECT_EQ(m_state.StepPattern(1), uNotch);
        m_state.PollEngine();
        // Every other notch, a block takes what was posted so far.
        if (uNotch % 2 == 0)
            m_host.ProcessLocked(m_drum, 512, buffers);
    }
    m_host.ProcessLocked(m_drum, 512, buffers);
    EXPECT_EQ(m_state.GetPendingPattern(), checked_uint(6)) << "the engine queued another pattern";
    EXPECT_EQ(m_state.StepPattern(-1), 5u);
}

// Song position notches while stopped: a poll between the engine's block and the next notch
// does not take back the position of an older notch.
TEST_F(DrumStateEngine, SongPositionNotchesWhileTheEngineHasNotServedThemAllCount)
{
    Song song;
    song.SetLength(40);
    m_state.SetSong(song);
    m_state.SetSongMode(true);
    m_host.SetProcessing(true);
    std::vector<float> left(512), right(512);
    float* buffers[] = {left.data(), right.data()};
    for (int iBar = 1; iBar <= 10; ++iBar)
    {
        m_state.SetSongPosition(float(iBar));
        m_state.PollEngine();
        EXPECT_EQ(m_state.GetSongPosition(), iBar) << "after notch " << iBar;
        // Every third notch, a block takes what was posted so far.
        if (iBar % 3 == 0)
            m_host.ProcessLocked(m_drum, 512, buffers);
    }
    m_host.ProcessLocked(m_drum, 512, buffers);
    m_state.PollEngine();
    EXPECT_EQ(m_state.GetSongPosition(), 10);
    EXPECT_EQ(m_drum.GetSongPosition(), 10u);
}
