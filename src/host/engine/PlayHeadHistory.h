#pragma once

#include "host/engine/PlayHeadRecord.h"

#include "Util/CriticalSection.h"
#include "Util/String.h"

#include <cstdint>
#include <vector>

namespace Travik
{
// The ring of play-head records ("PlayHead Buffer History"): the render pushes one record
// per block, a UI thread may pop them to follow the play head. One slot always stays free,
// so a ring of n slots holds n - 1 records. A full ring that may not grow drops the new
// record: it keeps the oldest unread ones until the reader catches up. The engine turns
// growth off right after creating it, so the render never allocates here.
//
// One writer and one reader. The writer takes only the write lock (never contended with
// one writer) and the reader only the read lock; a record is published by a release store
// of the write index after it was copied whole.
class PlayHeadHistory
{
public:
    PlayHeadHistory(const String& strName, uint32_t uCapacity, bool bGrowable);
    ~PlayHeadHistory();
    PlayHeadHistory(const PlayHeadHistory&) = delete;
    PlayHeadHistory& operator=(const PlayHeadHistory&) = delete;

    // The audio thread (the render). False when the record was dropped. Allocates only when
    // growth is on and the ring is full.
    bool Push(const PlayHeadRecord& record);
    // The reading thread: the oldest record; false when there is none.
    bool Pop(PlayHeadRecord& record);

    // Set before the writer starts.
    void SetGrowable(bool bGrowable) { m_bGrowable = bGrowable; }
    uint32_t GetCapacity() const { return uint32_t(m_entries.size()); }
    const String& GetName() const { return m_strName; }

private:
    void Grow();

    String m_strName;
    bool m_bGrowable;
    uint32_t m_uRead = 0; // accessed through Atomic::Load and Atomic::Store
    uint32_t m_uWrite = 0;
    std::vector<PlayHeadRecord> m_entries; // replaced only under both locks
    Util::CriticalSection m_readLock;
    Util::CriticalSection m_writeLock;
};
} // namespace Travik
