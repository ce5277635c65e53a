#pragma once

#include "host/engine/RingHolder.h"
#include "host/engine/SampleRange.h"

#include <cstdint>

namespace Travik
{
// One of the engine's 128 clip slots: which clip plays on which track over which timeline
// samples, from which rings. The disk reader allocates the slot indices; every command that
// addresses a slot names its clip id and does nothing on a mismatch. Changed only under the
// engine's major lock.
struct ClipSlot
{
    uint32_t uClipId = 0;
    int32_t iTrack = 0;
    bool bActive = false; // the render plays only active slots
    int32_t iChannelCount = 0;
    SampleRange range;
    SourceRingHolder* pSourceHolder = nullptr;
    bool bProcessedActive = false; // plays realtime-processed audio
    ProcessedRingHolder* pProcessedHolder = nullptr;
};
} // namespace Travik
