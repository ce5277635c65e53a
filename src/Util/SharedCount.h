#pragma once

#include <atomic>
#include <cstdint>

namespace Util
{
// The share count of SharedPtr, SharedArray and String. Atomic: a value and its copies
// may be held by several threads (commands carry texts and buffers from the UI thread
// to the processing thread and back), so raising and lowering never race. Raising is
// relaxed; the holder that lowers the count to zero acquires every other holder's
// writes before it frees.
class SharedCount
{
public:
    explicit SharedCount(int32_t iInitial = 1) noexcept : m_iCount(iInitial) {}

    void Add() noexcept { m_iCount.fetch_add(1, std::memory_order_relaxed); }

    // True when this was the last share.
    bool Release() noexcept { return m_iCount.fetch_sub(1, std::memory_order_acq_rel) == 1; }

    // Restarts a count block that its last holder keeps for a new value.
    void Restart() noexcept { m_iCount.store(1, std::memory_order_relaxed); }

    // Only meaningful to a holder: 1 means no other holder exists, and none can appear
    // unless this holder is copied.
    int32_t Get() const noexcept { return m_iCount.load(std::memory_order_acquire); }

private:
    std::atomic<int32_t> m_iCount;
};
} // namespace Util
