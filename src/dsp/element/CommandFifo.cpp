#include "dsp/element/CommandFifo.h"

#include "Util/ScopedLock.h"

namespace DSP
{
CommandFifo::CommandFifo(const String& strName, uint32_t uCapacity, bool bGrowable)
    : m_strName(strName)
    , m_bGrowable(bGrowable)
    , m_ring(uCapacity < 2 ? 2 : uCapacity, nullptr)
    , m_uCapacity(uint32_t(m_ring.size()))
    , m_readLock(String("%1 Read Lock").Arg(strName))
    , m_writeLock(String("%1 Write Lock").Arg(strName))
{
}

CommandFifo::~CommandFifo() = default;

bool CommandFifo::Push(ElementCommand* pCommand)
{
    return Push(pCommand, m_bGrowable);
}

bool CommandFifo::PushWithoutGrowing(ElementCommand* pCommand)
{
    return Push(pCommand, false);
}

bool CommandFifo::Push(ElementCommand* pCommand, bool bMayGrow)
{
    // The doubled ring, allocated with no lock held; after the swap it holds the old ring,
    // which is freed on return, after the locks of the inner scope are released.
    std::vector<ElementCommand*> spare;
    for (;;)
    {
        uint32_t uWanted = 0;
        {
            Util::ScopedLock writeLock(m_writeLock);
            const uint32_t uCapacity = m_uCapacity.load(std::memory_order_relaxed);
            const uint32_t uRead = m_uRead.load(std::memory_order_acquire);
            const uint32_t uWrite = m_uWrite.load(std::memory_order_relaxed);
            const uint32_t uNext = uWrite + 1 == uCapacity ? 0 : uWrite + 1;
            if (uNext != uRead)
            {
                m_ring[uWrite] = pCommand;
                m_uWrite.store(uNext, std::memory_order_release);
                return true;
            }
            if (!bMayGrow)
                return false;
            if (spare.size() == size_t(uCapacity) * 2)
            {
                // Full: the queued commands move to the start of the doubled ring in order.
                Util::ScopedLock readLock(m_readLock);
                // A reader may have taken commands since the check: then the ring is no longer
                // full, and copying a full ring would hand out taken commands a second time.
                if (m_uRead.load(std::memory_order_relaxed) != uRead)
                    continue;
                const uint32_t uHeld = uCapacity - 1;
                uint32_t uFrom = uRead;
                for (uint32_t uTo = 0; uTo < uHeld; ++uTo)
                {
                    spare[uTo] = m_ring[uFrom];
                    uFrom = uFrom + 1 == uCapacity ? 0 : uFrom + 1;
                }
                m_ring.swap(spare);
                m_uCapacity.store(uCapacity * 2, std::memory_order_relaxed);
                m_uRead.store(0, std::memory_order_relaxed);
                m_uWrite.store(uHeld, std::memory_order_relaxed);
                continue;
            }
            uWanted = uCapacity * 2;
        }
        spare.assign(uWanted, nullptr);
    }
}

bool CommandFifo::Pop(ElementCommand*& pCommand)
{
    Util::ScopedLock readLock(m_readLock);
    for (;;)
    {
        const uint32_t uRead = m_uRead.load(std::memory_order_relaxed);
        if (uRead == m_uWrite.load(std::memory_order_acquire))
            return false;
        ElementCommand* const pTaken = m_ring[uRead];
        const uint32_t uNext = uRead + 1 == m_uCapacity.load(std::memory_order_relaxed) ? 0 : uRead + 1;
        uint32_t uExpected = uRead;
        if (m_uRead.compare_exchange_strong(uExpected, uNext, std::memory_order_acq_rel))
        {
            pCommand = pTaken;
            return true;
        }
    }
}

bool CommandFifo::IsFull() const
{
    const uint32_t uCapacity = m_uCapacity.load(std::memory_order_relaxed);
    const uint32_t uWrite = m_uWrite.load(std::memory_order_relaxed);
    const uint32_t uNext = uWrite + 1 == uCapacity ? 0 : uWrite + 1;
    return uNext == m_uRead.load(std::memory_order_acquire);
}

bool CommandFifo::IsEmpty() const
{
    return m_uRead.load(std::memory_order_acquire) == m_uWrite.load(std::memory_order_acquire);
}

uint32_t CommandFifo::GetCapacity() const
{
    return m_uCapacity.load(std::memory_order_relaxed);
}
} // namespace DSP
