/*
 * Moves play-head records from one writer to one reader through a circular array with two indices.
 * Push fills the slot at the write index before it moves that index, and Pop copies the slot at
 * the read index before it moves that one. Equal indices mean empty, so Push never lets the write
 * index catch up with the read index.
 */
#include "host/engine/PlayHeadHistory.h"

#include "Util/Atomic.h"
#include "Util/ScopedLock.h"

#include <algorithm>

namespace Travik
{
PlayHeadHistory::PlayHeadHistory(const String& strName, uint32_t uCapacity, bool bGrowable)
    : m_strName(strName)
    , m_bGrowable(bGrowable)
    , m_entries(std::max<uint32_t>(uCapacity, 2))
    , m_readLock(String("%1 Read Lock").Arg(strName))
    , m_writeLock(String("%1 Write Lock").Arg(strName))
{
}

PlayHeadHistory::~PlayHeadHistory() = default;

bool PlayHeadHistory::Push(const PlayHeadRecord& record)
{
    Util::ScopedLock lock(m_writeLock);
    for (;;)
    {
        const uint32_t r = Atomic::Load(&m_uRead);
        const uint32_t w = Atomic::Load(&m_uWrite);
        const uint32_t uNext = w + 1 < m_entries.size() ? w + 1 : 0;
        if (uNext != r)
        {
            m_entries[w] = record;
            Atomic::Store(&m_uWrite, uNext);
            return true;
        }
        if (!m_bGrowable)
            return false;
        Grow();
    }
}

void PlayHeadHistory::Grow()
{
    // Push already holds the write lock; Pop takes only the read lock, so this order cannot
    // deadlock.
    Util::ScopedLock lock(m_readLock);
    const uint32_t r = Atomic::Load(&m_uRead);
    const uint32_t w = Atomic::Load(&m_uWrite);
    std::vector<PlayHeadRecord> entries(m_entries.size() * 2);
    uint32_t n = 0;
    // Copies oldest first, so the wrap disappears: with 4 slots, read 3 and write 1, slots 3 and 0
    // become 0 and 1, and n is 2.
    for (uint32_t i = r; i != w; i = i + 1 < m_entries.size() ? i + 1 : 0)
        entries[n++] = m_entries[i];
    m_entries.swap(entries);
    Atomic::Store(&m_uRead, 0u);
    Atomic::Store(&m_uWrite, n);
}

bool PlayHeadHistory::Pop(PlayHeadRecord& record)
{
    Util::ScopedLock lock(m_readLock);
    for (;;)
    {
        const uint32_t r = Atomic::Load(&m_uRead);
        if (r == Atomic::Load(&m_uWrite))
            return false;
        record = m_entries[r];
        const uint32_t uNext = r + 1 < m_entries.size() ? r + 1 : 0;
        if (Atomic::CompareAndSwap(&m_uRead, uNext, r))
            return true;
    }
}
} // namespace Travik
