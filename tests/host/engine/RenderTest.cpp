#include "GainElement.h"
#include "RenderFixture.h"

#include "host/devices/ElementPlugin.h"
#include "host/engine/commands/PluginInsertCommand.h"
#include "host/engine/commands/SetAnchorSampleCommand.h"
#include "host/engine/ClipChannelBuffers.h"
#include "host/engine/commands/SetBandLimitedPlaybackRangeCommand.h"
#include "host/engine/commands/SetClipRealtimeProcessActiveCommand.h"
#include "host/engine/commands/SetLoopRegionEngineCommand.h"
#include "host/engine/commands/SetStopSampleCommand.h"
#include "host/engine/commands/SetTrackChannelCountCommand.h"

#include <gtest/gtest.h>

#include <cmath>

using RenderTesting::ClipSample;
using RenderTesting::TestClip;
using Travik::SampleIndex;
using Travik::SampleRange;

namespace
{
struct Render : RenderTesting::RenderFixture
{
    // A stereo clip over timeline frames 0 .. 9999 on track 0, in one chunk, playing.
    void PlayLongClip(TestClip& clip)
    {
        AddClip(clip, 0, 0, SampleRange{0, 9999});
        clip.Queue(0, 10000);
        Run(new Travik::PlayStopCommand(true));
    }

    // Checks the frames of a block against the clip at the timeline positions given.
    static void ExpectClipFrames(const Block& block, const std::vector<SampleIndex>& positions)
    {
        for (size_t i = 0; i < positions.size(); ++i)
        {
            ASSERT_EQ(block[0][i], ClipSample(positions[i], 0)) << "frame " << i;
            ASSERT_EQ(block[1][i], ClipSample(positions[i], 1)) << "frame " << i;
        }
    }

    static std::vector<SampleIndex> Run(SampleIndex first, size_t n)
    {
        std::vector<SampleIndex> positions(n);
        for (size_t i = 0; i < n; ++i)
            positions[i] = first + i;
        return positions;
    }
    using RenderFixture::Run;
};

// Records what it was given and processes one channel (config 0) or two (config 1): the
// left channel times 1, the right times 3.
class ProbePlugin : public EngineFakes::FakePlugin
{
public:
    explicit ProbePlugin(uint32_t uChannelConfig) : FakePlugin(nullptr, "probe", uChannelConfig) {}
    void Process(uint32_t uFrames, uint32_t uChannels, float** ppBuffers) override
    {
        FakePlugin::Process(uFrames, uChannels, ppBuffers);
        if (uFrames == 0)
            return;
        uSeenChannels = uChannels;
        seen.assign(ppBuffers, ppBuffers + uChannels);
        firstInputs.clear();
        for (uint32_t c = 0; c < uChannels; ++c)
            firstInputs.push_back(ppBuffers[c][0]);
        if (uChannels == 2)
            for (uint32_t i = 0; i < uFrames; ++i)
                ppBuffers[1][i] *= 3.0f;
    }
    uint32_t uSeenChannels = 0;
    std::vector<float*> seen;
    std::vector<float> firstInputs;
};
} // namespace

TEST_F(Render, TestToneMode2At44100HzIsA440HzSineOfTheLevelsAmplitude)
{
    Engine().SetTestToneSignal(2, -12.0f, 400.0f);
    Engine().SetTestToneActive(true);
    const double dAmplitude = std::pow(10.0, -12.0 / 20.0);
    size_t n = 0;
    for (int iBlock = 0; iBlock < 4; ++iBlock)
    {
        const Block block = Cycle(512);
        for (size_t i = 0; i < 512; ++i, ++n)
        {
            const double dExpected = dAmplitude * std::sin(2.0 * M_PI * 440.0 * double(n) / 44100.0);
            ASSERT_NEAR(block[0][i], dExpected, 2e-5) << n;
            ASSERT_NEAR(block[1][i], dExpected, 2e-5) << n;
        }
    }
    EXPECT_NEAR(dAmplitude, 0.2512, 1e-4);
}

TEST_F(Render, AClipPlaysFromItsRingAtItsTimelinePosition)
{
    TestClip clip(1, 2);
    AddClip(clip, 0, 0, SampleRange{300, 300 + 9999});
    clip.Queue(0, 10000);
    Run(new Travik::PlayStopCommand(true));
    ASSERT_TRUE(Playing());
    const SampleIndex start = Position();
    const Block block = Cycle(512);
    for (size_t i = 0; i < 512; ++i)
    {
        const SampleIndex position = start + i;
        const float fLeft = position < 300 ? 0.0f : ClipSample(position - 300, 0);
        ASSERT_EQ(block[0][i], fLeft) << i;
    }
    EXPECT_EQ(Position(), start + 512);
}

// The clip's reading scratch grows with the render's block: a block four times the device's
// period still plays both channels of a stereo clip whole.
TEST_F(Render, AStereoClipPlaysWholeInABlockLongerThanThePeriod)
{
    TestClip clip(1, 2, 40000);
    AddClip(clip, 0, 0, SampleRange{0, 39999});
    clip.Queue(0, 40000);
    Run(new Travik::PlayStopCommand(true));
    const SampleIndex start = Position();
    const uint32_t uFrames = 4 * Device().GetDefaultBufferFrames();
    const Block block = Cycle(uFrames);
    for (size_t i = 0; i < uFrames; ++i)
    {
        ASSERT_EQ(block[0][i], ClipSample(start + i, 0)) << i;
        ASSERT_EQ(block[1][i], ClipSample(start + i, 1)) << i;
    }
}

TEST_F(Render, AHundredFrameLoopWrapsSeveralTimesInEveryBlock)
{
    TestClip clip(1, 2);
    AddClip(clip, 0, 0, SampleRange{0, 9999});
    Run(new Travik::SetLoopRegionEngineCommand(SampleRange{1000, 1099}));
    SeekAndRefill(1000, clip, 0, 10000);
    Run(new Travik::PlayStopCommand(true));
    // The short cycle that ran the command played 16 frames already.
    SampleIndex start = Position();
    ASSERT_EQ(start, 1016u);
    for (int iBlock = 0; iBlock < 3; ++iBlock)
    {
        const Block block = Cycle(512);
        std::vector<SampleIndex> positions(512);
        for (size_t i = 0; i < 512; ++i)
            positions[i] = 1000 + (start - 1000 + i) % 100;
        ExpectClipFrames(block, positions);
        EXPECT_EQ(Position(), 1000 + (start + 512 - 1000) % 100);
        start = Position();
    }
}

TEST_F(Render, TheStopSampleIsTheLastFramePlayedThenThePositionReturnsToTheAnchor)
{
    TestClip clip(1, 2);
    AddClip(clip, 0, 0, SampleRange{0, 9999});
    Run(new Travik::SetStopSampleCommand(300, true));
    Run(new Travik::SetAnchorSampleCommand(50, true));
    SeekAndRefill(0, clip, 0, 10000);
    Run(new Travik::PlayStopCommand(true));
    const SampleIndex start = Position();
    LastRecord();

    const Block block = Cycle(512);
    const size_t nPlayed = size_t(300 - start + 1);
    ExpectClipFrames(block, Run(start, nPlayed));
    for (size_t i = nPlayed; i < 512; ++i)
        ASSERT_EQ(block[0][i], 0.0f) << i;
    EXPECT_FALSE(Playing());
    EXPECT_EQ(Position(), 50u);

    const Travik::PlayHeadRecord record = LastRecord();
    EXPECT_TRUE(record.bStoppedInBlock);
    EXPECT_EQ(record.endPosition, 300u);
    EXPECT_EQ(record.framesPlayed, nPlayed);
    EXPECT_EQ(record.startPosition, start);
}

TEST_F(Render, WithoutAnAnchorPlaybackStopsAtFrame0)
{
    TestClip clip(1, 2);
    AddClip(clip, 0, 0, SampleRange{0, 9999});
    Run(new Travik::SetStopSampleCommand(511, true));
    SeekAndRefill(0, clip, 0, 10000);
    Run(new Travik::PlayStopCommand(true));
    const SampleIndex start = Position();
    const Block block = Cycle(512);
    ExpectClipFrames(block, Run(start, size_t(511 - start + 1))); // frame 511 is heard
    EXPECT_FALSE(Playing());
    EXPECT_EQ(Position(), 0u);
}

// The main window sets the stop sample to the loop's last frame while it loops: the loop
// must keep going, and that frame must be heard, also when a block ends right before it.
TEST_F(Render, AStopSampleAtTheLoopsLastFrameKeepsLoopingAndPlaysThatFrame)
{
    TestClip clip(1, 2);
    AddClip(clip, 0, 0, SampleRange{0, 9999});
    Run(new Travik::SetLoopRegionEngineCommand(SampleRange{0, 1040}));
    Run(new Travik::SetStopSampleCommand(1040, true));
    SeekAndRefill(0, clip, 0, 10000);
    Run(new Travik::PlayStopCommand(true)); // plays 0 .. 15
    Cycle(1024 - 15);                       // up to 1024: the next block ends right before 1040
    ASSERT_EQ(Position(), 1025u);
    Cycle(15);
    ASSERT_EQ(Position(), 1040u);
    ASSERT_TRUE(Playing());

    const Block block = Cycle(512);
    std::vector<SampleIndex> positions(512);
    for (size_t i = 0; i < 512; ++i)
        positions[i] = (1040 + i) % 1041;
    ExpectClipFrames(block, positions);
    EXPECT_TRUE(Playing());
    EXPECT_EQ(Position(), 511u);
}

TEST_F(Render, AGainElementRunsAsAnElementPlugInAndTakesParameterChanges)
{
    TestClip clip(1, 2);
    auto* pElement = new EngineFakes::GainElement(manager.GetElementHost(), 0.5f);
    auto* pPlugin = new Travik::ElementPlugin(pElement, manager.GetElementHost());
    Run(new Travik::PluginInsertCommand(Travik::PluginInsertCommand::kInsert, 0, false, pPlugin, 0, false));
    ASSERT_EQ(Engine().GetMasterInserts().GetCount(), 1u);
    PlayLongClip(clip);

    SampleIndex start = Position();
    Block block = Cycle(512);
    for (size_t i = 0; i < 512; ++i)
        ASSERT_EQ(block[1][i], 0.5f * ClipSample(start + i, 1)) << i;

    // A UI change travels as the element's command and is taken up in the next block.
    pPlugin->SetParameter(true, 0, 0.25f);
    start = Position();
    block = Cycle(512);
    for (size_t i = 0; i < 512; ++i)
        ASSERT_EQ(block[0][i], 0.25f * ClipSample(start + i, 0)) << i;
    EXPECT_EQ(pPlugin->GetParameter(false, 0), 0.25f);
}

TEST_F(Render, TrackInsertsGetTheChannelLayoutTheyProcess)
{
    struct Case
    {
        int32_t iTrackChannels;
        uint32_t uPluginConfig; // 0: one channel, 1: two
    };
    for (const Case& test : {Case{1, 1}, Case{2, 0}})
    {
        Build();
        String strError;
        ASSERT_TRUE(Engine().Start(strError));
        Cycle(64);
        TestClip clip(1, 2);
        auto* pProbe = new ProbePlugin(test.uPluginConfig);
        Run(new Travik::SetTrackChannelCountCommand(0, test.iTrackChannels));
        Run(new Travik::PluginInsertCommand(Travik::PluginInsertCommand::kInsert, 0, true, pProbe, 0, false));
        PlayLongClip(clip);
        const SampleIndex start = Position();
        const Block block = Cycle(512);
        const float fLeft = ClipSample(start, 0);
        const float fRight = ClipSample(start, 1);
        const float fMix = (fLeft + fRight) * 0.5f;
        if (test.iTrackChannels == 1)
        {
            // The mono track's channel reaches both plug-in inputs; its two outputs are
            // averaged back into the track, which plays on both outputs.
            ASSERT_EQ(pProbe->uSeenChannels, 2u);
            EXPECT_EQ(pProbe->firstInputs, (std::vector<float>{fMix, fMix}));
            EXPECT_FLOAT_EQ(block[0][0], (fMix + 3.0f * fMix) * 0.5f);
            EXPECT_FLOAT_EQ(block[1][0], block[0][0]);
        }
        else
        {
            // The stereo track is mixed to one channel for the mono plug-in and its output
            // copied to both channels.
            ASSERT_EQ(pProbe->uSeenChannels, 1u);
            EXPECT_EQ(pProbe->firstInputs, (std::vector<float>{fMix}));
            EXPECT_FLOAT_EQ(block[0][0], fMix);
            EXPECT_FLOAT_EQ(block[1][0], fMix);
        }
        Engine().Stop();
    }
}

TEST_F(Render, PlugInsOfMoreThanTwoChannelsAreRefused)
{
    std::vector<std::string> deleted;
    for (bool bOnTrack : {false, true})
    {
        auto* pSix = new EngineFakes::FakePlugin(&deleted, "six", 2); // configuration 2: six channels
        Run(new Travik::PluginInsertCommand(Travik::PluginInsertCommand::kInsert, 0, bOnTrack, pSix, 0, false));
    }
    EXPECT_EQ(Engine().GetMasterInserts().GetCount(), 0u);
    EXPECT_EQ(Engine().GetTrack(0).inserts.GetCount(), 0u);
    EXPECT_EQ(deleted, (std::vector<std::string>{"six", "six"})); // back on the sender, deleted there
}

TEST_F(Render, AChannelMuteSilencesThatChannelOfEveryTrack)
{
    TestClip clip(1, 2);
    PlayLongClip(clip);
    Engine().SetChannelMute(1, true);
    const SampleIndex start = Position();
    const Block block = Cycle(512);
    for (size_t i = 0; i < 512; ++i)
    {
        ASSERT_EQ(block[0][i], ClipSample(start + i, 0));
        ASSERT_EQ(block[1][i], 0.0f);
    }
}

TEST_F(Render, BandLimitedPlaybackKeepsOnlyTheBandBetweenItsFrequencies)
{
    const auto signal = [](SampleIndex frame, uint32_t) {
        const double t = double(frame) / 44100.0;
        return float(0.2 * (std::sin(2.0 * M_PI * 50.0 * t) + std::sin(2.0 * M_PI * 1000.0 * t) +
                            std::sin(2.0 * M_PI * 8000.0 * t)));
    };
    for (const bool bBand : {true, false})
    {
        Build();
        String strError;
        ASSERT_TRUE(Engine().Start(strError));
        Cycle(64);
        TestClip clip(1, 2, 60000, signal);
        AddClip(clip, 0, 0, SampleRange{0, 59999});
        clip.Queue(0, 60000);
        if (bBand)
            Run(new Travik::SetBandLimitedPlaybackRangeCommand(200.0f, 2000.0f));
        else
            Run(new Travik::SetBandLimitedPlaybackRangeCommand(2000.0f, 200.0f)); // high < low: off
        Run(new Travik::PlayStopCommand(true));
        for (int i = 0; i < 24; ++i)
            Cycle(512);
        std::vector<float> tail;
        for (int i = 0; i < 16; ++i)
        {
            const Block block = Cycle(512);
            tail.insert(tail.end(), block[0].begin(), block[0].end());
        }
        const double dMiddle = RenderTesting::Amplitude(tail.data(), tail.size(), 1000.0, 44100.0);
        const double dLow = RenderTesting::Amplitude(tail.data(), tail.size(), 50.0, 44100.0);
        const double dHigh = RenderTesting::Amplitude(tail.data(), tail.size(), 8000.0, 44100.0);
        EXPECT_NEAR(dMiddle, 0.2, 0.02) << bBand;
        if (bBand)
        {
            EXPECT_LT(dLow, 0.02);
            EXPECT_LT(dHigh, 0.02);
        }
        else
        {
            EXPECT_NEAR(dLow, 0.2, 0.02);
            EXPECT_NEAR(dHigh, 0.2, 0.02);
        }
        Engine().Stop();
    }
}

// Chunks shorter than their capacity play only what they hold, across chunk borders; when
// the ring runs dry the clip's frames of that block stay silent and the disk reader is
// woken.
TEST_F(Render, ReadsStopAtEachChunksLastFrameAndADryRingIsSilentAndWakesTheDiskReader)
{
    TestClip clip(1, 2, 1000);
    AddClip(clip, 0, 0, SampleRange{0, 9999});
    // Capacity 1000 frames, 200 held per chunk: whatever lies beyond is stale.
    for (Travik::SourceChunk& chunk : clip.ring.chunks)
        std::fill(chunk.samples.begin(), chunk.samples.end(), 0.9f);
    SeekAndRefill(0, clip, 0, 200); // four chunks: frames 0 .. 799
    Run(new Travik::PlayStopCommand(true));
    const SampleIndex start = Position();
    ExpectClipFrames(Cycle(512), Run(start, 512));

    const int iWakes = pDiskReader->iWakes.load();
    const Block dry = Cycle(512); // reaches past frame 799
    for (size_t i = 0; i < 512; ++i)
        ASSERT_EQ(dry[0][i], 0.0f) << i;
    EXPECT_GT(pDiskReader->iWakes.load(), iWakes);
}

TEST_F(Render, InputModesMixOrReplaceTheRenderedOutput)
{
    struct Case
    {
        int32_t iMode;
        float fLeft, fRight;
    };
    // The test tone is off and nothing plays: the output holds only the input.
    const std::vector<float> stereo = {0.25f, -0.5f, 0.25f, -0.5f};
    const std::vector<float> mono = {0.125f, 0.125f};
    for (const Case& test :
         {Case{0, 0.125f, 0.125f}, Case{1, 0.25f, -0.5f}, Case{2, 0.25f, 0.25f}, Case{3, -0.5f, -0.5f}})
    {
        Engine().Stop();
        Engine().SetInputMode(test.iMode);
        Engine().SetInputEnabled(true);
        Engine().Render(2, test.iMode == 0 ? mono.data() : stereo.data(), 0, 0, false);
        EXPECT_EQ(Engine().GetEngineOutput()[0][1], test.fLeft) << test.iMode;
        EXPECT_EQ(Engine().GetEngineOutput()[1][1], test.fRight) << test.iMode;
    }
}

namespace
{
// A clip's processed ring filled by hand: 4 chunks of 75 frames (300 in all), each chunk
// a constant of its own, sequence numbers 11 to 14.
struct ProcessedClip
{
    ProcessedClip() : ring(1, 2, 1000)
    {
        holder.pRing = &ring;
        for (uint32_t k = 0; k < 4; ++k)
        {
            Travik::ProcessedChunk& chunk = ring.WriteChunk();
            chunk.range = SampleRange{k * 75, k * 75 + 74};
            for (float* pChannel : chunk.channels)
                std::fill_n(pChannel, 75, Value(k));
            chunk.uSequence = 11 + k;
            chunk.bReported = false;
            ring.Publish();
        }
    }
    static float Value(uint32_t k) { return 0.125f * float(k + 1); }

    Travik::ClipChannelBuffers ring;
    Travik::ProcessedRingHolder holder;
};
} // namespace

// 300 of 512 frames of processed audio: the block plays them, the position stops after
// them and playback waits for more; every chunk started is reported in the history.
TEST_F(Render, ProcessedAudioShortOfTheBlockEndsItEarlyAndWaitsForMore)
{
    for (const bool bBypass : {false, true})
    {
        Build();
        String strError;
        ASSERT_TRUE(Engine().Start(strError));
        Cycle(64);
        TestClip clip(1, 2);
        ProcessedClip processed;
        Run(new Travik::EngineAddClipCommand(1, 0, 0, 2, SampleRange{0, 9999}, &clip.holder, &processed.holder));
        clip.Queue(0, 10000);
        Engine().SetProcessedBypass(bBypass);
        Run(new Travik::SetClipRealtimeProcessActiveCommand(1, true));
        Run(new Travik::PlayStopCommand(true)); // the processed ring is full: nothing waits
        ASSERT_EQ(Position(), 16u);
        LastRecord();

        const Block block = Cycle(512);
        for (size_t i = 0; i < 512; ++i)
        {
            const SampleIndex frame = 16 + i;
            const float fExpected = frame >= 300 ? 0.0f
                                    : bBypass    ? ClipSample(frame, 0)
                                                 : ProcessedClip::Value(uint32_t(frame / 75));
            ASSERT_EQ(block[0][i], fExpected) << i << (bBypass ? " bypassed" : "");
        }
        EXPECT_EQ(Position(), 300u);
        EXPECT_TRUE(Engine().IsWaitingForProcessedBuffers());
        const Travik::PlayHeadRecord record = LastRecord();
        EXPECT_TRUE(record.bWaitingForProcessed);
        EXPECT_EQ(record.endPosition, 300u);
        // The first chunk was reported in the block that played frames 0 .. 15.
        for (uint32_t k = 0; k < 3; ++k)
        {
            EXPECT_TRUE(record.events[k].bValid);
            EXPECT_EQ(record.events[k].uSequence, 12 + k);
            EXPECT_EQ(record.events[k].uFrameOffset, 75 * (k + 1) - 16);
        }
        EXPECT_FALSE(record.events[3].bValid);
        Engine().Stop();
    }
}

TEST_F(Render, AMonoClipPlaysOnBothChannelsOfAStereoTrack)
{
    TestClip clip(1, 1);
    AddClip(clip, 0, 0, SampleRange{0, 9999});
    clip.Queue(0, 10000);
    Run(new Travik::PlayStopCommand(true));
    const SampleIndex start = Position();
    const Block block = Cycle(512);
    for (size_t i = 0; i < 512; ++i)
    {
        ASSERT_EQ(block[0][i], ClipSample(start + i, 0)) << i;
        ASSERT_EQ(block[1][i], ClipSample(start + i, 0)) << i;
    }
}
