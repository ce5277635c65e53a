#pragma once

#include "EngineFixture.h"

#include "host/engine/ClipBuffers.h"
#include "host/engine/PlayHeadHistory.h"
#include "host/engine/commands/EngineAddClipCommand.h"
#include "host/engine/commands/PlayStopCommand.h"
#include "host/engine/commands/SeekCommand.h"

#include <cmath>
#include <functional>
#include <vector>

namespace RenderTesting
{
// What a clip of the render tests holds at a clip frame: a ramp that never repeats within a
// test, left and right apart (right = left / 2).
inline float ClipSample(Travik::SampleIndex frame, uint32_t uChannel)
{
    const float fLeft = float(frame % 8000 + 1) / 16384.0f;
    return uChannel == 0 ? fLeft : fLeft * 0.5f;
}

// A clip's source ring that the test fills by hand, as the disk reader would.
struct TestClip
{
    using Signal = std::function<float(Travik::SampleIndex, uint32_t)>;

    TestClip(uint32_t uClipId, uint32_t uChannelCount, uint32_t uChunkFrames = 20000, Signal signal = ClipSample)
        : ring(uClipId, uChannelCount, uChunkFrames)
        , uChannels(uChannelCount)
        , sample(std::move(signal))
    {
        holder.pRing = &ring;
    }

    // Publishes a chunk of clip frames first .. first + count - 1.
    void Queue(Travik::SampleIndex first, uint32_t uCount)
    {
        Travik::SourceChunk& chunk = ring.WriteChunk();
        chunk.range = Travik::SampleRange{first, first + uCount - 1};
        for (uint32_t i = 0; i < uCount; ++i)
            for (uint32_t c = 0; c < uChannels; ++c)
                chunk.samples[size_t(i) * uChannels + c] = sample(first + i, c);
        ring.Publish();
    }
    void QueueEmpty()
    {
        ring.WriteChunk().range = Travik::SampleRange{};
        ring.Publish();
    }
    // Carries out a pending flush request, as the disk reader does.
    void TakeFlush()
    {
        if (holder.TakeFlushRequest())
            ring.Flush();
    }

    Travik::ClipBuffers ring;
    Travik::SourceRingHolder holder;
    uint32_t uChannels;
    Signal sample;
};

// A running engine over the fake device: the test drives the device cycle by cycle and
// gets the outputs back. Commands sent run in the next cycle.
struct RenderFixture : EngineFixture
{
    using Block = std::vector<std::vector<float>>; // two channels

    RenderFixture()
    {
        String strError;
        EXPECT_TRUE(Engine().Start(strError)) << strError.GetCString();
        Cycle(64); // the engine takes its pipes over from the UI thread
    }

    Block Cycle(uint32_t uFrames = 512)
    {
        Block block(2, std::vector<float>(uFrames, 7.0f));
        float* channels[2] = {block[0].data(), block[1].data()};
        Device().RunCycle(uFrames, channels);
        pUIPipe->ProcessLowQueue();
        return block;
    }

    // Sends a command and runs a (short) cycle so that it executes.
    void Run(Atomic::Command* pCommand)
    {
        pUIPipe->Send(pCommand);
        Cycle(16);
    }

    // Puts a clip's ring into slot uSlot on a track, over the timeline range.
    void AddClip(TestClip& clip, uint32_t uSlot, int32_t iTrack, const Travik::SampleRange& range)
    {
        Run(new Travik::EngineAddClipCommand(uSlot + 100, uSlot, iTrack, int32_t(clip.uChannels), range, &clip.holder,
                                             nullptr));
    }

    // Seeks while stopped; the clip's ring is flushed and refilled from clip offset first.
    void SeekAndRefill(Travik::SampleIndex position, TestClip& clip, Travik::SampleIndex first, uint32_t uChunkFrames)
    {
        Run(new Travik::SeekCommand(position));
        clip.TakeFlush();
        while (!clip.ring.IsFull())
        {
            clip.Queue(first, uChunkFrames);
            first += uChunkFrames;
        }
    }

    Travik::SampleIndex Position()
    {
        Travik::SampleIndex position = 0;
        Engine().GetPosition(position);
        return position;
    }

    bool Playing()
    {
        bool bPlaying = false;
        Engine().IsPlaying(bPlaying);
        return bPlaying;
    }

    // The newest play-head record, emptying the history.
    Travik::PlayHeadRecord LastRecord()
    {
        Travik::PlayHeadRecord record, last;
        while (Engine().GetPlayHeadHistory()->Pop(record))
            last = record;
        return last;
    }
};

// The amplitude of a sine of frequency fHz in a signal (Goertzel).
inline double Amplitude(const float* pSignal, size_t n, double fHz, double fRate)
{
    const double dOmega = 2.0 * M_PI * fHz / fRate;
    const double dCoefficient = 2.0 * std::cos(dOmega);
    double s1 = 0.0, s2 = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        const double s0 = pSignal[i] + dCoefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double dPower = s1 * s1 + s2 * s2 - dCoefficient * s1 * s2;
    return 2.0 * std::sqrt(std::max(dPower, 0.0)) / double(n);
}
} // namespace RenderTesting
