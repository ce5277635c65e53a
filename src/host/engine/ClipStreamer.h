#pragma once

#include "host/engine/EditList.h"
#include "host/engine/RingHolder.h"
#include "host/engine/SampleRange.h"
#include "host/engine/SeqLocked.h"

#include "Util/checked_uint.h"

#include <atomic>
#include <memory>

namespace Travik
{
class Clip;
class ClipBuffers;

// Keeps one clip's source ring filled ahead of the engine's play position: up to four
// chunks of up to 200,000 frames, read in playing order, around the loop region when one
// is set, and starting up to 44,100 frames before the clip is reached. A clip far from the
// play position keeps a ring full of empty chunks, so the render's wait for full rings ends.
//
// The disk reader's thread (or the UI thread while it is stopped), under the disk reader's
// lock; the render consumes the ring on the audio thread.
class ClipStreamer
{
public:
    static constexpr SampleCount kLookAheadFrames = 44100;

    ClipStreamer(Clip& clip, const std::atomic<SampleIndex>& playPosition, const SeqLocked<SampleRange>& loopRegion);
    ~ClipStreamer();
    ClipStreamer(const ClipStreamer&) = delete;
    ClipStreamer& operator=(const ClipStreamer&) = delete;

    // Carries out a pending flush request, then tops the ring up.
    void Fill();
    // Switches the reader to a version (an unset value: the last; past the end: version 0).
    // The filled chunks go when the engine asks for the ring's flush (EngineUpdateClipCommand).
    void SelectVersion(const checked_uint& version);

    SourceRingHolder* GetRing() { return &m_holder; }

private:
    SampleIndex NextReadPosition(SampleIndex position, const SampleRange& loop, SampleIndex clipFirst) const;
    static bool ShouldRead(SampleIndex& next, const SampleRange& clip, const SampleRange& loop);

    Clip& m_clip;
    const std::atomic<SampleIndex>& m_playPosition;
    const SeqLocked<SampleRange>& m_loopRegion;
    std::unique_ptr<EditList::Reader> m_pReader;
    std::unique_ptr<ClipBuffers> m_pRing;
    SourceRingHolder m_holder;
};
} // namespace Travik
