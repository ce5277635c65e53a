// How the render takes a clip slot's frames from its rings: lock-free single-consumer reads
// on the audio thread, under the major lock. No allocation: the scratch buffers hold a whole
// block per channel, and a read never takes more than the block.
#include "host/engine/Engine.h"

#include "host/engine/ClipBuffers.h"
#include "host/engine/ClipChannelBuffers.h"
#include "host/engine/ProcessedChunkEvent.h"

#include "dsp/Vec.h"

#include <algorithm>

namespace Travik
{
// Mixes a slot's frames into the track, from the processed ring if the slot uses it, else from the
// source ring. uCount goes in as the frames wanted and comes out smaller when the processed ring
// runs short. A short processed read still returns true, with m_bWaitForProcessedBuffers set; a
// source ring that cannot give the whole count returns false.
bool Engine::ReadClipSlot(uint32_t uSlot, SampleIndex clipOffset, uint32_t& uCount, uint32_t uDestOffset,
                          uint32_t uChannels, float* const* ppTrack, bool& bStarved)
{
    const ClipSlot& slot = m_clipSlots[uSlot];
    const uint32_t uAsked = uCount;
    if (slot.bProcessedActive)
    {
        // Under bypass the processed ring is still read, so that it keeps pace with playback, but
        // nothing is mixed from it. The source ring is heard instead, for as many frames as the
        // processed ring delivered.
        const bool bBypass = m_bProcessedBypass.load(std::memory_order_acquire);
        const SampleRange delivered =
            ReadProcessedRing(uSlot, clipOffset, uAsked, uDestOffset, uChannels, ppTrack, bBypass);
        if (!delivered.IsEmpty())
        {
            if (delivered.first != clipOffset || delivered.last > clipOffset + (uAsked - 1))
                return false;
            // Asked for 512 frames at offset 1000 and given 1000 to 1299, the count becomes 300.
            if (delivered.last < clipOffset + (uAsked - 1))
            {
                uCount = uint32_t(delivered.last - clipOffset + 1);
                m_bWaitForProcessedBuffers = true;
            }
        }
        else
        {
            uCount = 0;
            m_bWaitForProcessedBuffers = true;
        }
        if (!bBypass)
            return true;
    }
    if (uCount == 0)
        return true;
    // Read into a buffer of its own first: a read that fails halfway has then added nothing to the
    // track.
    if (!ReadSourceRing(uSlot, clipOffset, uCount, 0, uChannels, m_readOutputChannels.data(), bStarved))
        return false;
    for (uint32_t c = 0; c < uChannels; ++c)
        DSP::Vec::AddFloat(uCount, m_readOutputChannels[c], ppTrack[c] + uDestOffset);
    return true;
}

// Copies over ppDest instead of adding to it, and succeeds only with all uCount frames. On failure
// part of ppDest may be written and chunks may be released already. bStarved is set with every
// release, which tells the caller that a chunk came free; it is not reset here.
bool Engine::ReadSourceRing(uint32_t uSlot, SampleIndex clipOffset, uint32_t uCount, uint32_t uDestOffset,
                            uint32_t uChannels, float* const* ppDest, bool& bStarved)
{
    const ClipSlot& slot = m_clipSlots[uSlot];
    // While a flush is pending the ring belongs to the disk reader, which discards it.
    if (slot.pSourceHolder == nullptr || slot.pSourceHolder->pRing == nullptr || slot.pSourceHolder->IsFlushRequested())
        return false;
    if ((slot.iChannelCount != 1 && slot.iChannelCount != 2) || uChannels < 1 || uChannels > 2)
        return false;
    ClipBuffers& ring = *slot.pSourceHolder->pRing;
    float* const pScratch0 = m_clipReadChannels[0];
    float* const pScratch1 = m_clipReadChannels[1];

    uint32_t uCopied = 0;
    SampleIndex offset = clipOffset;
    while (uCopied < uCount)
    {
        // The reader has caught up with the disk.
        if (ring.IsEmpty())
            return false;
        const uint32_t uRead = ring.ReadIndex();
        const SourceChunk& chunk = ring.chunks[uRead];
        if (chunk.range.IsEmpty() || offset < chunk.range.first || offset > chunk.range.last)
        {
            // Stale (from before a seek or a loop jump) or an empty marker.
            bStarved = true;
            ring.ReleaseAt(uRead);
            continue;
        }
        // Bounded by the chunk's last frame: a chunk shorter than its capacity holds
        // nothing valid beyond it.
        const uint32_t uInChunk = uint32_t(offset - chunk.range.first);
        const uint32_t m = uint32_t(std::min<SampleCount>(chunk.range.last - offset + 1, uCount - uCopied));
        if (slot.iChannelCount == 1)
        {
            const float* pSamples = chunk.samples.data() + uInChunk;
            for (uint32_t c = 0; c < uChannels; ++c)
                DSP::Vec::CopyFloat(m, pSamples, ppDest[c] + uDestOffset + uCopied);
        }
        else
        {
            // Source samples are interleaved, so the frame index counts double for a stereo clip.
            DSP::Vec::Deinterleave2(m, chunk.samples.data() + size_t(uInChunk) * 2, pScratch0, pScratch1);
            if (uChannels == 1)
            {
                // Stereo to mono is the average of both sides: left 0.6 and right 0.2 give 0.4.
                DSP::Vec::AddFloat(m, pScratch1, pScratch0);
                DSP::Vec::ScaleFloatTo(m, pScratch0, ppDest[0] + uDestOffset + uCopied, 0.5f);
            }
            else
            {
                DSP::Vec::CopyFloat(m, pScratch0, ppDest[0] + uDestOffset + uCopied);
                DSP::Vec::CopyFloat(m, pScratch1, ppDest[1] + uDestOffset + uCopied);
            }
        }
        // The chunk is released only after its samples are copied, since the producer may then
        // overwrite it.
        uCopied += m;
        if (offset + m > chunk.range.last)
        {
            bStarved = true;
            ring.ReleaseAt(uRead);
        }
        offset += m;
    }
    return true;
}

// Unlike the source read this one may stop early: it returns the clip frames it got, starting at
// clipOffset, or an empty range when the ring had none that fit. It adds to ppDest, or leaves it
// untouched under bypass.
SampleRange Engine::ReadProcessedRing(uint32_t uSlot, SampleIndex clipOffset, uint32_t uCount, uint32_t uDestOffset,
                                      uint32_t uChannels, float* const* ppDest, bool bBypass)
{
    // Empty because first lies after last: offset 500 gives 501 to 500.
    const SampleRange none{clipOffset + 1, clipOffset};
    const ClipSlot& slot = m_clipSlots[uSlot];
    if (uCount == 0 || slot.pProcessedHolder == nullptr || slot.pProcessedHolder->pRing == nullptr)
        return none;
    if ((slot.iChannelCount != 1 && slot.iChannelCount != 2) || uChannels < 1 || uChannels > 2)
        return SampleRange{};
    ClipChannelBuffers& ring = *slot.pProcessedHolder->pRing;
    const SampleRange loop = m_loopRegion.Load();
    float* const pScratch0 = m_processedReadChannels[0];
    float* const pScratch1 = m_processedReadChannels[1];

    uint32_t uCopied = 0;
    SampleIndex offset = clipOffset;
    while (uCopied < uCount && !ring.IsEmpty())
    {
        const uint32_t uRead = ring.ReadIndex();
        ProcessedChunk& chunk = ring.chunks[uRead];
        if (chunk.range.IsEmpty() || offset < chunk.range.first || offset > chunk.range.last)
        {
            ring.ReleaseAt(uRead);
            continue;
        }
        const uint32_t uInChunk = uint32_t(offset - chunk.range.first);
        // Reported once per chunk, at the block position where its first used frame falls. Events
        // are added only within the reserved capacity, as growing the vector would allocate on the
        // audio thread; beyond it they are dropped.
        if (!chunk.bReported)
        {
            chunk.bReported = true;
            if (m_processedChunkEvents.size() < m_processedChunkEvents.capacity())
                m_processedChunkEvents.push_back(
                    ProcessedChunkEvent{true, uint64_t(uDestOffset) + uCopied, chunk.uSequence});
        }
        const uint32_t m = uint32_t(std::min<SampleCount>(chunk.range.last - offset + 1, uCount - uCopied));
        if (slot.iChannelCount == 1)
        {
            for (uint32_t c = 0; c < uChannels; ++c)
                DSP::Vec::CopyFloat(m, chunk.channels[0] + uInChunk, m_processedReadChannels[c]);
        }
        else
        {
            DSP::Vec::CopyFloat(m, chunk.channels[0] + uInChunk, pScratch0);
            DSP::Vec::CopyFloat(m, chunk.channels[1] + uInChunk, pScratch1);
            // The average is made in place. pScratch0 is m_processedReadChannels[0], which the mix
            // below reads.
            if (uChannels == 1)
            {
                DSP::Vec::AddFloat(m, pScratch1, pScratch0);
                DSP::Vec::ScaleFloat(m, pScratch0, 0.5f);
            }
        }
        if (!bBypass)
        {
            for (uint32_t c = 0; c < uChannels; ++c)
                DSP::Vec::AddFloat(m, m_processedReadChannels[c], ppDest[c] + uDestOffset + uCopied);
        }
        // The test below works in timeline samples: with the slot at 10000 and the loop ending at
        // 14999, a read of 100 frames from offset 4900 reaches 15000 and releases the chunk. It
        // matches only when the read stops exactly at the loop's last frame.
        uCopied += m;
        // The producer continues at the loop's first frame after the loop's last: the rest
        // of a chunk that reaches past it is never played.
        if (offset + m > chunk.range.last || (!loop.IsEmpty() && slot.range.first + offset + m == loop.last + 1))
            ring.ReleaseAt(uRead);
        offset += m;
    }
    return uCopied > 0 ? SampleRange{clipOffset, clipOffset + (uCopied - 1)} : none;
}
} // namespace Travik
