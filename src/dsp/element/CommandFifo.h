#pragma once

#include "Util/CriticalSection.h"
#include "Util/String.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace DSP
{
class ElementCommand;

// A ring of command pointers between producers and consumers on different threads. One
// slot always stays empty, so a ring of n slots holds n - 1 commands; a growable ring
// doubles when a push finds it full. The FIFO never owns, deletes or reorders commands.
//
// The write lock ("<name> Write Lock") serialises producers, the read lock ("<name> Read
// Lock") consumers; a producer that grows the ring takes the read lock too (write lock
// first), only to move the queued pointers and swap the rings: the doubled ring is
// allocated before, and the old one freed after, with no lock held, so a consumer on the
// audio thread never waits for an allocation. A command is published by a release store of
// the write index after its slot is filled, and a consumer acquires that index before it
// reads the slot.
class CommandFifo
{
public:
    CommandFifo(const String& strName, uint32_t uCapacity, bool bGrowable);
    ~CommandFifo();
    CommandFifo(const CommandFifo&) = delete;
    CommandFifo& operator=(const CommandFifo&) = delete;

    // Appends at the write end; false only when the ring is full and not growable. Any
    // thread but the audio thread: allocates when it grows the ring.
    bool Push(ElementCommand* pCommand);
    // Appends without ever growing the ring; false when it is full. Any thread; never
    // allocates.
    bool PushWithoutGrowing(ElementCommand* pCommand);
    // Whether a push without growing would fail now. Exact for the only producer; another
    // thread's pop can only make room.
    bool IsFull() const;
    // Removes the oldest command; false when empty. Any thread; never allocates.
    bool Pop(ElementCommand*& pCommand);

    bool IsEmpty() const;
    // Slots of the ring (one more than the commands it can hold).
    uint32_t GetCapacity() const;
    const String& GetName() const { return m_strName; }

private:
    bool Push(ElementCommand* pCommand, bool bMayGrow);

    String m_strName;
    bool m_bGrowable;
    std::atomic<uint32_t> m_uRead{0};
    std::atomic<uint32_t> m_uWrite{0};
    // Replaced only under both locks; the capacity is read by consumers under the read lock.
    std::vector<ElementCommand*> m_ring;
    std::atomic<uint32_t> m_uCapacity;
    Util::CriticalSection m_readLock;
    Util::CriticalSection m_writeLock;
};
} // namespace DSP
