#include "host/engine/ClipStreamer.h"

#include "host/engine/Clip.h"
#include "host/engine/ClipBuffers.h"

#include <algorithm>

namespace Travik
{
ClipStreamer::ClipStreamer(Clip& clip, const std::atomic<SampleIndex>& playPosition,
                           const SeqLocked<SampleRange>& loopRegion)
    : m_clip(clip)
    , m_playPosition(playPosition)
    , m_loopRegion(loopRegion)
    , m_pReader(clip.CreateReader(0))
    , m_pRing(
          std::make_unique<ClipBuffers>(clip.GetID(), clip.GetChannelCount(),
                                        uint32_t(std::min<SampleCount>(clip.GetLength(0), SourceChunk::kMaxFrames))))
{
    m_holder.pRing = m_pRing.get();
}

ClipStreamer::~ClipStreamer()
{
    m_holder.pRing = nullptr;
    m_pRing.reset();
    m_pReader.reset(); // before the clip goes
}

void ClipStreamer::SelectVersion(const checked_uint& version)
{
    // The ring is flushed at the engine's request, which keeps the render off it meanwhile.
    if (m_pReader)
        m_pReader->SelectVersion(version);
}

void ClipStreamer::Fill()
{
    ClipBuffers& ring = *m_pRing;
    // The request is cleared only once the ring is flushed: while it is set the render
    // leaves the ring alone, and afterwards it waits until the ring is full again.
    if (m_holder.IsFlushRequested())
    {
        ring.Flush();
        m_holder.TakeFlushRequest();
    }
    if (ring.IsFull() || !m_pReader)
        return;

    const SampleIndex position = m_playPosition.load(std::memory_order_acquire);
    const SampleRange loop = m_loopRegion.Load();
    const SampleCount length = m_clip.GetLength(m_pReader->uVersion);
    const SampleIndex start = m_clip.GetPosition();
    const SampleRange clip = length > 0 ? SampleRange{start, start + (length - 1)} : SampleRange{start + 1, start};

    SampleIndex next = NextReadPosition(position, loop, clip.first);
    while (ShouldRead(next, clip, loop))
    {
        SourceChunk& chunk = ring.WriteChunk();
        SampleCount count = std::min<SampleCount>(clip.last - next + 1, ring.GetChunkFrames());
        // A chunk ends at the loop's last frame: playback continues at the loop's first.
        const bool bLoopAhead = !loop.IsEmpty() && next <= loop.last;
        if (bLoopAhead)
            count = std::min<SampleCount>(count, loop.last - next + 1);
        const SampleIndex relative = next - clip.first;
        chunk.range = SampleRange{relative, relative + count - 1};
        m_pReader->Seek(relative);
        uint32_t uRead = 0;
        int iError = 0;
        if (!m_clip.ReadFloat(*m_pReader, uint32_t(count), chunk.samples.data(), &uRead, &iError) || uRead < count)
            break;
        const SampleIndex after = next + count;
        next = bLoopAhead && after > loop.last ? loop.first : after;
        ring.Publish();
        if (ring.IsFull())
            return;
    }
    // Nothing more to read near the play position (or a failed read): empty markers until
    // the ring is full; the next pass reads again from the play position.
    while (!ring.IsFull())
    {
        ring.WriteChunk().range = SampleRange{};
        ring.Publish();
    }
}

SampleIndex ClipStreamer::NextReadPosition(SampleIndex position, const SampleRange& loop, SampleIndex clipFirst) const
{
    const ClipBuffers& ring = *m_pRing;
    for (uint32_t i = ring.ReadIndex(), w = ring.WriteIndex(); i != w; i = ClipBuffers::Next(i))
    {
        const SampleRange& range = ring.chunks[i].range;
        if (range.IsEmpty())
            continue;
        const SampleIndex first = clipFirst + range.first;
        const SampleIndex last = clipFirst + range.last;
        if (position < first || position > last)
            continue;
        const bool bOverlapsLoop = !loop.IsEmpty() && first <= loop.last && last >= loop.first;
        position = bOverlapsLoop && last + 1 > loop.last ? loop.first : last + 1;
    }
    return position;
}

bool ClipStreamer::ShouldRead(SampleIndex& next, const SampleRange& clip, const SampleRange& loop)
{
    if (next >= clip.first && next <= clip.last)
        return true;
    if (clip.IsEmpty())
        return false;
    const SampleIndex old = next;
    if (next < clip.first)
    {
        // The clip lies ahead, unless the loop turns back before it.
        if (!loop.IsEmpty() && clip.first > loop.last)
            return false;
        next = clip.first;
        return clip.first - old <= kLookAheadFrames;
    }
    // The clip lies behind: only a loop brings playback back to it.
    if (loop.IsEmpty() || next > loop.last || clip.last < loop.first)
        return false;
    next = std::max(loop.first, clip.first);
    SampleCount distance = loop.last - old;
    if (clip.first > loop.first)
        distance += clip.first - loop.first;
    return distance <= kLookAheadFrames;
}
} // namespace Travik
