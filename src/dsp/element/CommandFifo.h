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
// first). A command is published by a release store of the write index after its slot is
// filled, and a consumer acquires that index before it reads the slot.
class CommandFifo
{
public:
    CommandFifo(const String& strName, uint32_t uCapacity, bool bGrowable);
    ~CommandFifo();
    CommandFifo(const CommandFifo&) = delete;
    CommandFifo& operator=(const CommandFifo&) = delete;

    // Appends at the write end; false only when the ring is full and not growable. Any
    // thread. Allocates only when it grows the ring.
    bool Push(ElementCommand* pCommand);
    // Removes the oldest command; false when empty. Any thread; never allocates.
    bool Pop(ElementCommand*& pCommand);

    bool IsEmpty() const;
    // Slots of the ring (one more than the commands it can hold).
    uint32_t GetCapacity() const;
    const String& GetName() const { return m_strName; }

private:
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
