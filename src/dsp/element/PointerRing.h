#pragma once

#include "Util/CriticalSection.h"
#include "Util/String.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace DSP
{
// A ring of pointers between producers and consumers on different threads. One slot always
// stays empty, so a ring of n slots holds n - 1 entries; a growable ring doubles when a push
// finds it full. The ring never owns, deletes or reorders what it holds.
//
// The write lock ("<name> Write Lock") serialises producers, the read lock ("<name> Read
// Lock") consumers; growing takes the write lock, then the read lock, and holds the read lock
// only to move the held entries and swap the rings: the doubled ring is allocated before it,
// and the old one freed after it, so a consumer on the audio thread never waits for an
// allocation. An entry is published by a release store of the write index after its slot is
// filled, and a consumer acquires that index before it reads the slot.
//
// A real-time consumer or producer uses the Try forms: they never wait for a lock that
// another thread holds, and report a busy lock as an empty ring (TryPop) or a refused hold
// (TryHoldWriter).
class PointerRing
{
public:
    PointerRing(const String& strName, uint32_t uCapacity, bool bGrowable);
    ~PointerRing();
    PointerRing(const PointerRing&) = delete;
    PointerRing& operator=(const PointerRing&) = delete;

    // Appends at the write end; false only when the ring is full and not growable. Any
    // thread. Allocates only when it grows the ring.
    bool Push(void* pEntry);
    // Appends without ever growing the ring; false when it is full. Any thread; never
    // allocates.
    bool PushWithoutGrowing(void* pEntry);
    // Whether a push without growing would fail now. Exact for the only producer; another
    // thread's pop can only make room.
    bool IsFull() const;
    // Removes the oldest entry; false when empty. Any thread; never allocates.
    bool Pop(void*& pEntry);
    // Pop without waiting: false when the ring is empty or another thread holds the read
    // lock. Any thread, the audio thread included; never allocates.
    bool TryPop(void*& pEntry);

    // Grows a growable ring until it can hold uEntries entries. Never on the audio thread.
    void Reserve(uint32_t uEntries);
    // Holds the write lock without waiting, so that the pushes until ReleaseWriter meet no
    // other producer; false when another thread holds it. Pushes into a ring that has room
    // (see Reserve) then neither wait nor allocate.
    bool TryHoldWriter();
    void ReleaseWriter();

    bool IsEmpty() const;
    // Slots of the ring (one more than the entries it can hold).
    uint32_t GetCapacity() const;
    const String& GetName() const { return m_strName; }

private:
    bool PopHoldingReadLock(void*& pEntry);
    // Under the write lock: doubles the ring until it has at least uSlots slots, the held
    // entries moved to its start in order.
    void GrowHoldingWriteLock(uint32_t uSlots);

    String m_strName;
    bool m_bGrowable;
    std::atomic<uint32_t> m_uRead{0};
    std::atomic<uint32_t> m_uWrite{0};
    // Replaced only under both locks; the capacity is read by consumers under the read lock.
    std::vector<void*> m_ring;
    std::atomic<uint32_t> m_uCapacity;
    Util::CriticalSection m_readLock;
    Util::CriticalSection m_writeLock;
};
} // namespace DSP
