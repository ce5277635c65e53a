/*
 * Passes pointers from producers to consumers in first-in, first-out order through a circular
 * buffer, without ever dereferencing or freeing them. Producers exclude each other with the write
 * lock and consumers with the read lock, so one push and one pop can run at once, synchronised by
 * the two indices. Equal indices mean empty, which is why one slot stays free. Growing needs both
 * locks, taken write lock first.
 */
#include "dsp/element/PointerRing.h"

#include "Util/ScopedLock.h"

namespace DSP
{
PointerRing::PointerRing(const String& strName, uint32_t uCapacity, bool bGrowable)
    : m_strName(strName)
    , m_bGrowable(bGrowable)
    , m_ring(uCapacity < 2 ? 2 : uCapacity, nullptr)
    , m_uCapacity(uint32_t(m_ring.size()))
    , m_readLock(String("%1 Read Lock").Arg(strName))
    , m_writeLock(String("%1 Write Lock").Arg(strName))
{
}

PointerRing::~PointerRing() = default;

bool PointerRing::PushWithoutGrowing(void* pEntry)
{
    Util::ScopedLock writeLock(m_writeLock);
    const uint32_t uCapacity = m_uCapacity.load(std::memory_order_relaxed);
    const uint32_t uWrite = m_uWrite.load(std::memory_order_relaxed);
    const uint32_t uNext = uWrite + 1 == uCapacity ? 0 : uWrite + 1;
    // The acquire pairs with the consumer's release of the read index: a slot counted as free has
    // already been read. A full ring is refused here even when it may grow.
    if (uNext == m_uRead.load(std::memory_order_acquire))
        return false;
    m_ring[uWrite] = pEntry;
    // Published after the slot is filled, so a consumer that sees the new index also sees the
    // entry.
    m_uWrite.store(uNext, std::memory_order_release);
    return true;
}

bool PointerRing::IsFull() const
{
    // Read without a lock, so the answer may be outdated on return. While the caller holds the
    // writer, other threads can only make room.
    const uint32_t uCapacity = m_uCapacity.load(std::memory_order_relaxed);
    const uint32_t uWrite = m_uWrite.load(std::memory_order_relaxed);
    const uint32_t uNext = uWrite + 1 == uCapacity ? 0 : uWrite + 1;
    return uNext == m_uRead.load(std::memory_order_acquire);
}

bool PointerRing::Push(void* pEntry)
{
    Util::ScopedLock writeLock(m_writeLock);
    const uint32_t uCapacity = m_uCapacity.load(std::memory_order_relaxed);
    const uint32_t uWrite = m_uWrite.load(std::memory_order_relaxed);
    const uint32_t uNext = uWrite + 1 == uCapacity ? 0 : uWrite + 1;
    if (uNext != m_uRead.load(std::memory_order_acquire))
    {
        m_ring[uWrite] = pEntry;
        m_uWrite.store(uNext, std::memory_order_release);
        return true;
    }
    if (!m_bGrowable)
        return false;
    GrowHoldingWriteLock(uCapacity * 2);
    // Growing moved the entries to the front, so the write index must be read again. The ring has
    // at least doubled, so adding 1 needs no wrap: 4 full slots become 8, with the new entry at 3.
    const uint32_t uGrownWrite = m_uWrite.load(std::memory_order_relaxed);
    m_ring[uGrownWrite] = pEntry;
    m_uWrite.store(uGrownWrite + 1, std::memory_order_release);
    return true;
}

void PointerRing::Reserve(uint32_t uEntries)
{
    if (!m_bGrowable || uEntries < m_uCapacity.load(std::memory_order_relaxed))
        return;
    Util::ScopedLock writeLock(m_writeLock);
    // Read again under the lock, as another producer may have grown the ring since the check
    // above. The loop goes past uEntries to keep the free slot: 4 entries need 8 slots.
    uint32_t uSlots = m_uCapacity.load(std::memory_order_relaxed);
    while (uSlots <= uEntries)
        uSlots *= 2;
    GrowHoldingWriteLock(uSlots);
}

void PointerRing::GrowHoldingWriteLock(uint32_t uSlots)
{
    const uint32_t uCapacity = m_uCapacity.load(std::memory_order_relaxed);
    if (uSlots <= uCapacity)
        return;
    // Allocated before the read lock is taken; after the swap it holds the old ring, which
    // is freed once the read lock is released (locals go in the reverse order).
    std::vector<void*> grown(uSlots, nullptr);
    // The read lock keeps consumers out while the entries move; the read index read under
    // it is final, so no entry taken meanwhile is handed out again.
    Util::ScopedLock readLock(m_readLock);
    const uint32_t uRead = m_uRead.load(std::memory_order_relaxed);
    const uint32_t uWrite = m_uWrite.load(std::memory_order_relaxed);
    // Wrapped case: with 4 slots, read index 3 and write index 1, 4 - 3 + 1 = 2 entries are held,
    // and slots 3 and 0 move to 0 and 1.
    const uint32_t uHeld = uWrite >= uRead ? uWrite - uRead : uCapacity - uRead + uWrite;
    for (uint32_t uTo = 0, uFrom = uRead; uTo < uHeld; ++uTo)
    {
        grown[uTo] = m_ring[uFrom];
        uFrom = uFrom + 1 == uCapacity ? 0 : uFrom + 1;
    }
    m_ring.swap(grown);
    m_uCapacity.store(uSlots, std::memory_order_relaxed);
    m_uRead.store(0, std::memory_order_relaxed);
    m_uWrite.store(uHeld, std::memory_order_release);
}

bool PointerRing::Pop(void*& pEntry)
{
    Util::ScopedLock readLock(m_readLock);
    return PopHoldingReadLock(pEntry);
}

bool PointerRing::TryPop(void*& pEntry)
{
    // False means either an empty ring or a read lock held elsewhere, by another consumer or by a
    // growing producer; the caller cannot tell which.
    if (!m_readLock.TryLock())
        return false;
    const bool bTaken = PopHoldingReadLock(pEntry);
    m_readLock.Unlock();
    return bTaken;
}

bool PointerRing::PopHoldingReadLock(void*& pEntry)
{
    // Consumers are serialised by the read lock, so the read index is theirs alone.
    const uint32_t uRead = m_uRead.load(std::memory_order_relaxed);
    if (uRead == m_uWrite.load(std::memory_order_acquire))
        return false;
    pEntry = m_ring[uRead];
    const uint32_t uNext = uRead + 1 == m_uCapacity.load(std::memory_order_relaxed) ? 0 : uRead + 1;
    // Released only after the entry is copied out, because this store lets a producer reuse the
    // slot.
    m_uRead.store(uNext, std::memory_order_release);
    return true;
}

// After true, pushes and growth from other threads wait until ReleaseWriter, while pops go on.
// After false, ReleaseWriter must not be called.
bool PointerRing::TryHoldWriter()
{
    return m_writeLock.TryLock();
}

void PointerRing::ReleaseWriter()
{
    m_writeLock.Unlock();
}

bool PointerRing::IsEmpty() const
{
    return m_uRead.load(std::memory_order_acquire) == m_uWrite.load(std::memory_order_acquire);
}

uint32_t PointerRing::GetCapacity() const
{
    return m_uCapacity.load(std::memory_order_relaxed);
}
} // namespace DSP
