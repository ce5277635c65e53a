#pragma once

#include "host/engine/ProcessedChunkEvent.h"
#include "host/engine/SampleRange.h"

#include <cstddef>
#include <cstdint>

namespace Travik
{
// What one block rendered from the tracks did to the play position, and when it will be
// heard: written by the render into the play-head history, copied whole.
struct PlayHeadRecord
{
    static constexpr size_t kMaxEvents = 5;

    uint32_t uFrames = 0;      // frames of the block at the engine rate
    uint32_t uTime = 0;        // milliseconds at which the block will be heard
    SampleIndex loopFirst = 1; // the loop region in force at the block's end
    SampleIndex loopLast = 0;
    SampleIndex stopSample = 0;
    bool bStopEnabled = false;
    bool bWasPlaying = false;          // playing at the block's start
    SampleIndex startPosition = 0;     // play position at the block's start
    SampleIndex endPosition = 0;       // the stop sample when reached in the block, else the position after it
    SampleCount framesPlayed = 0;      // frames the playing tracks advanced, summed over the tracks
    bool bStoppedInBlock = false;      // was playing, and is not after the block
    bool bWaitingForProcessed = false; // waiting for processed audio after the block
    ProcessedChunkEvent events[kMaxEvents];

    // Takes the block's events in order, at most kMaxEvents; when there are fewer, the
    // entry after the last is marked not valid, which ends the list for a reader.
    void SetEvents(const ProcessedChunkEvent* pEvents, size_t nEvents)
    {
        size_t i = 0;
        for (; i < nEvents && i < kMaxEvents; ++i)
            events[i] = pEvents[i];
        if (i < kMaxEvents)
            events[i].bValid = false;
    }
};
} // namespace Travik
