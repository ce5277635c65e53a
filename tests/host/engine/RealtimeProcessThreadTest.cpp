#include "DiskReaderFixture.h"
#include "GainElement.h"

#include "host/engine/ClipChannelBuffers.h"
#include "host/engine/Decode/WAV/Decoder.h"
#include "host/engine/DelayLine.h"
#include "host/engine/PlayHeadHistory.h"
#include "host/engine/RealtimeProcessThread.h"
#include "host/engine/commands/PlayStopCommand.h"
#include "host/engine/commands/SeekCommand.h"
#include "host/engine/commands/SetClipRealtimeProcessActiveCommand.h"
#include "host/engine/commands/SetStopSampleCommand.h"

#include "dsp/element/ElementDispatcher.h"

#include <gtest/gtest.h>

#include <thread>

using Travik::SampleIndex;
using Travik::SampleRange;

TEST(DelayLine, RingSizeDelayLimitsAndOutput)
{
    Travik::DelayLine line(48000.0f, 10.0f);
    EXPECT_EQ(line.GetRingSize(), 481u);
    line.SetDelayMs(20.0f); // held to the maximum
    EXPECT_EQ(line.GetDelayMs(), 10.0f);
    EXPECT_EQ(line.GetDelaySamples(), 480u);
    line.SetDelaySamples(1000);
    EXPECT_EQ(line.GetDelaySamples(), 480u);
    EXPECT_EQ(Travik::DelayLine(48000.0f, -5.0f).GetRingSize(), 1u);

    struct Case
    {
        uint32_t uDelay;
        std::vector<float> expected;
    };
    const std::vector<float> input = {1, 2, 3, 4, 5, 6};
    for (const Case& c : {Case{0, {1, 2, 3, 4, 5, 6}}, Case{3, {0, 0, 0, 1, 2, 3}}, Case{1, {0, 1, 2, 3, 4, 5}}})
    {
        Travik::DelayLine delay(1000.0f, 5.0f);
        delay.SetDelaySamples(c.uDelay);
        std::vector<float> buffer = input;
        delay.Process(uint32_t(buffer.size()), buffer.data());
        EXPECT_EQ(buffer, c.expected) << c.uDelay;
    }

    // Pending samples that wrap around the ring's end are all cleared.
    Travik::DelayLine wrapping(1000.0f, 4.0f); // a ring of 5
    wrapping.SetDelaySamples(3);
    std::vector<float> fill = {1, 2, 3, 4, 5, 6, 7};
    wrapping.Process(uint32_t(fill.size()), fill.data());
    wrapping.Clear();
    std::vector<float> after = {9, 9, 9, 9};
    wrapping.Process(uint32_t(after.size()), after.data());
    EXPECT_EQ(after, (std::vector<float>{0, 0, 0, 9}));
}

namespace
{
// An element that delays its channels by a fixed latency and reports it; it counts the
// frames it processed.
class LatencyElement : public DSP::ElementDispatcher<LatencyElement>
{
public:
    LatencyElement(DSP::ElementHost* pHost, uint32_t uLatency)
        : ElementDispatcher(pHost, "Latency", 44100.0f, 1)
        , m_uLatency(uLatency)
        , m_history(2, std::vector<float>(uLatency, 0.0f))
    {
        SetParameterCounts(this, 0, 0, 0);
    }
    bool SupportsOffline() override { return false; }
    uint32_t GetElementLatency() override { return m_uLatency; }
    void OnReset() override
    {
        for (std::vector<float>& history : m_history)
            std::fill(history.begin(), history.end(), 0.0f);
    }
    void OnProcess(uint32_t uFrames, float** ppBuffers) noexcept override
    {
        uFramesProcessed += uFrames;
        if (m_uLatency == 0)
            return;
        for (uint32_t c = 0; c < 2; ++c)
        {
            std::vector<float>& history = m_history[c];
            for (uint32_t i = 0; i < uFrames; ++i)
            {
                const float fOut = history[m_uAt[c]];
                history[m_uAt[c]] = ppBuffers[c][i];
                m_uAt[c] = (m_uAt[c] + 1) % m_uLatency;
                ppBuffers[c][i] = fOut;
            }
        }
    }

    std::atomic<uint64_t> uFramesProcessed{0};

private:
    uint32_t m_uLatency;
    std::vector<std::vector<float>> m_history;
    uint32_t m_uAt[2] = {0, 0};
};

// A sox-made clip opened into a running engine over the fake device; its processed ring is
// filled by a realtime process thread over the engine.
struct RealtimeProcessThreads : DiskReaderFixture
{
    void SetUp() override
    {
        const FilePath wav = MakeWav("clip.wav", kClipFrames);
        Travik::ErrorContext errors((String()));
        pClip = AddClip(errors, 1, wav);
        ASSERT_NE(pClip, nullptr);
        bool bOpened = false;
        Travik::Decode::WAV::Decoder decoder(wav, &bOpened);
        reference.resize(size_t(kClipFrames) * 2);
        int iError = 0;
        ASSERT_TRUE(decoder.ReadFloat(0, kClipFrames, reference.data(), &iError));
        String strError;
        ASSERT_TRUE(Engine().Start(strError)) << strError.GetCString();
        Cycle();
        Send(new Travik::SetClipRealtimeProcessActiveCommand(1, true));
    }
    void TearDown() override { Engine().Stop(); }

    void Send(Atomic::Command* pCommand)
    {
        pUIPipe->Send(pCommand);
        Cycle();
    }
    Travik::ClipChannelBuffers& Ring() { return *pClip->GetProcessedRing()->pRing; }
    // The chunks published and not yet played, oldest first.
    std::vector<Travik::ProcessedChunk*> Queued()
    {
        std::vector<Travik::ProcessedChunk*> chunks;
        for (uint32_t i = Ring().ReadIndex(); i != Ring().WriteIndex(); i = Travik::ClipChannelBuffers::Next(i))
            chunks.push_back(&Ring().chunks[i]);
        return chunks;
    }
    float Reference(SampleIndex frame, uint32_t uChannel) const { return reference[2 * frame + uChannel]; }

    static constexpr uint32_t kClipFrames = 30000;
    Travik::Clip* pClip = nullptr;
    std::vector<float> reference;
};
} // namespace

// Elements of latency 64 and 128 get 192 frames of pre-roll that are not published; the
// chunk that follows is the clip itself, aligned, a bypassed channel (through the delay
// lines) as well as the processed one.
TEST_F(RealtimeProcessThreads, LatencyIsPreRolledAndTheChunksAlignWithTheClip)
{
    Travik::ElementHostImpl& host = *manager.GetElementHost();
    LatencyElement first(&host, 64);
    LatencyElement second(&host, 128);
    EngineFakes::GainElement gain(&host, 0.5f, 1);
    Travik::RealtimeProcessThread thread(pEngineUI, &host, pClip, 0, 1000);
    EXPECT_FALSE(thread.ProduceBlock()); // no elements
    thread.AddElement(&first);
    thread.AddElement(&second);
    thread.AddElement(&gain);
    EXPECT_EQ(thread.GetElementCount(), 3u);
    EXPECT_FALSE(thread.ProduceBlock()); // the engine is not playing
    EXPECT_TRUE(Ring().IsEmpty());
    EXPECT_EQ(thread.SetChannelBypass({false}), 2u); // wrong size: ignored
    thread.SetChannelBypass({false, true});

    Send(new Travik::PlayStopCommand(true));
    ASSERT_TRUE(thread.ProduceBlock());
    EXPECT_EQ(thread.GetLatency(), 192u);
    EXPECT_EQ(first.uFramesProcessed.load(), 192u + 1000u);
    ASSERT_TRUE(thread.ProduceBlock());
    const std::vector<Travik::ProcessedChunk*> chunks = Queued();
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(chunks[0]->range, (SampleRange{0, 999}));
    EXPECT_EQ(chunks[1]->range, (SampleRange{1000, 1999}));
    EXPECT_EQ(chunks[0]->uSequence + 1, chunks[1]->uSequence);
    for (const Travik::ProcessedChunk* pChunk : chunks)
        for (uint32_t i = 0; i < 1000; ++i)
        {
            const SampleIndex frame = pChunk->range.first + i;
            ASSERT_EQ(pChunk->channels[0][i], Reference(frame, 0) * 0.5f) << frame;
            ASSERT_EQ(pChunk->channels[1][i], Reference(frame, 1)) << frame;
        }
    EXPECT_TRUE(thread.TakeProducedFlag());
    EXPECT_FALSE(thread.TakeProducedFlag());

    // The render plays the processed chunks in place of the clip, once the ring is full
    // (and the disk reader has filled the clip's source ring).
    while (!Ring().IsFull())
        ASSERT_TRUE(thread.ProduceBlock());
    Travik::PlayHeadRecord record = Cycle();
    for (int i = 0; i < 500 && record.framesPlayed == 0; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        record = Cycle();
    }
    ASSERT_GT(record.framesPlayed, 0u);
    for (uint32_t i = 0; i < record.framesPlayed; ++i)
    {
        const SampleIndex frame = record.startPosition + i;
        ASSERT_EQ(cycleLeft[i], Reference(frame, 0) * 0.5f) << frame;
        ASSERT_EQ(cycleRight[i], Reference(frame, 1)) << frame;
    }
}

// A stop sample ends a chunk with the stop frame; past the stop, or past the end of the
// clip, the ring is filled with empty chunks.
TEST_F(RealtimeProcessThreads, ChunksEndAtTheStopSampleAndEmptyChunksFillTheRingPastTheEnd)
{
    Travik::ElementHostImpl& host = *manager.GetElementHost();
    EngineFakes::GainElement gain(&host, 1.0f, 1);
    Travik::RealtimeProcessThread thread(pEngineUI, &host, pClip, 0, 20000);
    thread.AddElement(&gain);
    Send(new Travik::SetStopSampleCommand(100, true));
    Send(new Travik::PlayStopCommand(true));
    ASSERT_TRUE(thread.ProduceBlock());
    EXPECT_FALSE(thread.ProduceBlock()); // at the stop: nothing more to play
    std::vector<Travik::ProcessedChunk*> chunks = Queued();
    ASSERT_EQ(chunks.size(), 4u);
    EXPECT_EQ(chunks[0]->range, (SampleRange{0, 100}));
    for (size_t k = 1; k < 4; ++k)
        EXPECT_TRUE(chunks[k]->range.IsEmpty());
    EXPECT_TRUE(Ring().IsFull());
    EXPECT_FALSE(thread.ProduceBlock()); // full: nothing

    // A flush request empties the ring; without a stop the clip runs to its end.
    Send(new Travik::PlayStopCommand(false));
    Send(new Travik::SetStopSampleCommand(0, false));
    pClip->GetProcessedRing()->RequestFlush();
    Send(new Travik::PlayStopCommand(true));
    ASSERT_TRUE(thread.ProduceBlock());
    EXPECT_FALSE(pClip->GetProcessedRing()->IsFlushRequested());
    ASSERT_TRUE(thread.ProduceBlock());
    EXPECT_FALSE(thread.ProduceBlock());
    chunks = Queued();
    ASSERT_EQ(chunks.size(), 4u);
    EXPECT_EQ(chunks[0]->range.last + 1, chunks[1]->range.first);
    EXPECT_EQ(chunks[1]->range.last, kClipFrames - 1); // the clip's end
    EXPECT_TRUE(chunks[2]->range.IsEmpty());
    EXPECT_TRUE(chunks[3]->range.IsEmpty());
}

// A clip that starts later on the timeline: chunks carry clip frames and hold the clip's
// audio from its own frame 0.
TEST_F(RealtimeProcessThreads, AClipLaterOnTheTimelineIsProcessedFromItsOwnStart)
{
    Travik::ElementHostImpl& host = *manager.GetElementHost();
    EngineFakes::GainElement gain(&host, 2.0f, 1);
    pClip->SetPosition(5000);
    Travik::RealtimeProcessThread thread(pEngineUI, &host, pClip, 0, 1000);
    thread.AddElement(&gain);
    Send(new Travik::PlayStopCommand(true));
    ASSERT_TRUE(thread.ProduceBlock());
    const std::vector<Travik::ProcessedChunk*> chunks = Queued();
    ASSERT_EQ(chunks.size(), 1u);
    EXPECT_EQ(chunks[0]->range, (SampleRange{0, 999}));
    for (uint32_t i = 0; i < 1000; i += 37)
        ASSERT_EQ(chunks[0]->channels[0][i], Reference(i, 0) * 2.0f) << i;
}

// The thread itself: it keeps the ring filled ahead of playback, the render plays what it
// made, and a thread stopped and started again goes on producing.
TEST_F(RealtimeProcessThreads, TheThreadFeedsPlaybackAndProducesAgainAfterARestart)
{
    Travik::ElementHostImpl& host = *manager.GetElementHost();
    EngineFakes::GainElement gain(&host, 0.25f, 1);
    Travik::RealtimeProcessThread thread(pEngineUI, &host, pClip, 0, 2048);
    thread.AddElement(&gain);
    thread.SetMaxBlockSize(1000000); // held to the ring's chunks
    thread.StartProcessing();
    EXPECT_EQ(thread.GetProcessingState(), Travik::RealtimeProcessThread::kStarted);
    Send(new Travik::PlayStopCommand(true));

    uint32_t uPlayedFrames = 0;
    bool bRestarted = false;
    bool bSawWaiting = false;
    for (int iCycle = 0; iCycle < 4000 && uPlayedFrames < 20000; ++iCycle)
    {
        const Travik::PlayHeadRecord record = Cycle();
        bSawWaiting = bSawWaiting || record.bWaitingForProcessed;
        for (uint32_t i = 0; i < record.framesPlayed; ++i)
        {
            const SampleIndex frame = record.startPosition + i;
            ASSERT_EQ(cycleLeft[i], Reference(frame, 0) * 0.25f) << frame;
        }
        uPlayedFrames += record.framesPlayed;
        if (!bRestarted && uPlayedFrames >= 8000)
        {
            thread.StopProcessing();
            EXPECT_EQ(thread.GetProcessingState(), Travik::RealtimeProcessThread::kIdle);
            thread.StartProcessing();
            bRestarted = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_GE(uPlayedFrames, 20000u);
    EXPECT_TRUE(bRestarted);
    EXPECT_TRUE(bSawWaiting); // playback waited for the thread at least once
    thread.StopProcessing();
}
