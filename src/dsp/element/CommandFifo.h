#pragma once

#include "dsp/element/PointerRing.h"

#include <cstdint>

namespace DSP
{
class ElementCommand;

// The ring of an element's command FIFOs: a PointerRing of element commands (see there for
// capacity, growth and locking). The FIFO never owns, deletes or reorders commands.
class CommandFifo
{
public:
    CommandFifo(const String& strName, uint32_t uCapacity, bool bGrowable) : m_ring(strName, uCapacity, bGrowable) {}

    // Appends at the write end; false only when the ring is full and not growable. Any
    // thread. Allocates only when it grows the ring.
    bool Push(ElementCommand* pCommand) { return m_ring.Push(pCommand); }
    // Appends without ever growing the ring; false when it is full. Never allocates.
    bool PushWithoutGrowing(ElementCommand* pCommand) { return m_ring.PushWithoutGrowing(pCommand); }
    // Whether a push without growing would fail now (exact for the only producer).
    bool IsFull() const { return m_ring.IsFull(); }
    // Removes the oldest command; false when empty. Any thread; never allocates.
    bool Pop(ElementCommand*& pCommand)
    {
        void* pEntry = nullptr;
        if (!m_ring.Pop(pEntry))
            return false;
        pCommand = static_cast<ElementCommand*>(pEntry);
        return true;
    }

    // Grows the ring until it holds uEntries commands. Never on the processing thread.
    void Reserve(uint32_t uEntries) { m_ring.Reserve(uEntries); }
    // Holds the write lock without waiting until ReleaseWriter; false when another thread
    // holds it. Any thread, the processing thread included.
    bool TryHoldWriter() { return m_ring.TryHoldWriter(); }
    void ReleaseWriter() { m_ring.ReleaseWriter(); }

    bool IsEmpty() const { return m_ring.IsEmpty(); }
    // Slots of the ring (one more than the commands it can hold).
    uint32_t GetCapacity() const { return m_ring.GetCapacity(); }
    const String& GetName() const { return m_ring.GetName(); }

private:
    PointerRing m_ring;
};
} // namespace DSP
