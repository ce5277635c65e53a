#pragma once

#include <atomic>

namespace Travik
{
class ClipBuffers;
class ClipChannelBuffers;

// What a clip slot points at: the clip's ring, owned by the clip side, and the request to
// throw away what it buffered. The engine raises the request under its major lock; the
// thread that fills the ring takes it.
template <typename Ring>
struct RingHolder
{
    Ring* pRing = nullptr;
    std::atomic<bool> bFlushRequest{false};

    void RequestFlush() { bFlushRequest.store(true, std::memory_order_release); }
    bool IsFlushRequested() const { return bFlushRequest.load(std::memory_order_acquire); }
    // True when a request was pending; clears it.
    bool TakeFlushRequest() { return bFlushRequest.exchange(false, std::memory_order_acq_rel); }
};

// The slot's source ring (chunks read from the clip's file) and its processed ring
// (realtime-processed audio).
using SourceRingHolder = RingHolder<ClipBuffers>;
using ProcessedRingHolder = RingHolder<ClipChannelBuffers>;
} // namespace Travik
