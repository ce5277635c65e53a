#pragma once

#include "host/engine/InsertList.h"

#include <cstdint>
#include <vector>

namespace Travik
{
// One of the engine's tracks: the clip slots it plays, its channel layout, its mute and
// solo, and its insert plug-ins. Changed only by commands under the engine's major lock.
struct Track
{
    static constexpr uint32_t kMaxInserts = 32;
    static constexpr uint32_t kMaxClipSlots = 128;

    explicit Track(int32_t iTrackIndex) : iIndex(iTrackIndex), inserts(kMaxInserts)
    {
        clipSlots.reserve(kMaxClipSlots);
    }

    int32_t iIndex;
    int32_t iChannelCount = 2; // 1 or 2
    bool bMute = false;
    bool bSolo = false;
    // Derived: muted, or another track soloed while this one is not. Silenced tracks play
    // no clip.
    bool bSilenced = false;
    std::vector<uint32_t> clipSlots; // indices into the engine's clip slots, in play order
    InsertList inserts;
};
} // namespace Travik
