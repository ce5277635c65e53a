/*
 * Carries each command round a loop: Send puts it on the high ring, an executing pass runs it and
 * moves it to the low ring, and ProcessLowQueue completes it there, then queues it again or
 * deletes it. RunHighQueue is that executing pass, run by the receiver or, while m_bReceiverAlive
 * is false, by the sender under the mutex. The flag starts false, so the sender executes its own
 * commands until the first ProcessHighQueue.
 */
#include "host/engine/CommandPipe.h"

#include "host/engine/Command.h"
#include "host/framework/WaitCondition.h"

#include "Util/CriticalSection.h"
#include "Util/ScopedLock.h"

namespace Atomic
{
CommandPipe::CommandPipe(const String& strName, void* pTarget, uint32_t uCapacity,
                         const checked_uint& uHeartbeatTimeoutMs, Util::CriticalSection* pMutex, TimeSource clock)
    : m_strName(strName)
    , m_pTarget(pTarget)
    , m_high(String("%1 High-Priority Queue").Arg(strName), uCapacity, true)
    , m_low(String("%1 Low-Priority Queue").Arg(strName), uCapacity, true)
    , m_uHeartbeatTimeoutMs(uHeartbeatTimeoutMs)
    , m_pMutex(pMutex)
    , m_clock(clock != nullptr ? clock : Util::GetTimeMs)
{
}

CommandPipe::~CommandPipe()
{
    void* pEntry = nullptr;
    while (m_low.Pop(pEntry))
        delete static_cast<Command*>(pEntry);
    while (m_high.Pop(pEntry))
        delete static_cast<Command*>(pEntry);
}

void CommandPipe::Broadcast(const std::atomic<Util::WaitCondition*>& condition) const
{
    if (Util::WaitCondition* pCondition = condition.load(std::memory_order_acquire))
        pCondition->Broadcast();
}

void CommandPipe::Send(Command* pCommand)
{
    if (pCommand == nullptr)
        return;
    // Stamped before OnSend, so the override can already use GetTarget.
    pCommand->m_pTarget = m_pTarget;
    pCommand->OnSend();
    Enqueue(pCommand, m_high, m_pHighCondition);
}

// m_bPending is left as it was, so a pending command still gets OnComplete although Execute did
// not run.
void CommandPipe::SendBack(Command* pCommand)
{
    if (pCommand == nullptr)
        return;
    pCommand->m_pTarget = m_pTarget;
    pCommand->OnSendBack();
    Enqueue(pCommand, m_low, m_pLowCondition);
}

void CommandPipe::Enqueue(Command* pCommand, DSP::PointerRing& queue,
                          const std::atomic<Util::WaitCondition*>& condition)
{
    // One more command in the pipe: the low queue gets room for it before the receiver
    // can see it.
    const uint32_t uInFlight = m_uInFlight.fetch_add(1, std::memory_order_relaxed) + 1;
    m_low.Reserve(uInFlight);
    queue.Push(pCommand);
    Broadcast(condition);
}

void CommandPipe::RunHighQueue(bool bRealTime)
{
    // Holding the low queue's write lock for the whole pass keeps its pushes from waiting;
    // the room they need was reserved by the sender.
    if (bRealTime && !m_low.TryHoldWriter())
        return;
    void* pEntry = nullptr;
    while (bRealTime ? m_high.TryPop(pEntry) : m_high.Pop(pEntry))
    {
        Command* pCommand = static_cast<Command*>(pEntry);
        // An answer of false only marks the command finished; it still travels back, since
        // deleting it is the sender's part.
        if (pCommand->m_bPending && !pCommand->Execute())
            pCommand->m_bPending = false;
        // The last use of pCommand in this pass: once it is in the low queue the sender may
        // complete and delete it, so m_bPending has to be settled before.
        m_low.Push(pCommand);
        Broadcast(m_pLowCondition);
    }
    if (bRealTime)
        m_low.ReleaseWriter();
}

void CommandPipe::ProcessHighQueue()
{
    m_bReceiverAlive.store(true, std::memory_order_release);
    m_uLastHeartbeat.store(m_clock(), std::memory_order_release);
    RunHighQueue(true);
}

void CommandPipe::ProcessHighQueueLocked()
{
    // With the mutex taken before the flag is cleared, a sender that sees false waits at the same
    // mutex until this pass has emptied the queue.
    Util::ScopedLock lock(*m_pMutex);
    m_bReceiverAlive.store(false, std::memory_order_release);
    RunHighQueue(false);
}

void CommandPipe::ProcessLowQueue()
{
    void* pEntry = nullptr;
    while (m_low.Pop(pEntry))
    {
        Command* pCommand = static_cast<Command*>(pEntry);
        if (pCommand == nullptr)
            continue;
        if (pCommand->m_bPending && !pCommand->OnComplete())
            pCommand->m_bPending = false;
        if (pCommand->m_bPending)
        {
            // Pushed directly and not through Send: the command is still counted in m_uInFlight,
            // and OnSend must not run twice.
            m_high.Push(pCommand);
            Broadcast(m_pHighCondition);
        }
        else
        {
            delete pCommand;
            m_uInFlight.fetch_sub(1, std::memory_order_relaxed);
        }
    }

    // The elapsed time since the last heartbeat, as an unsigned difference, stays right
    // across the wrap of the 32-bit millisecond clock.
    if (m_uHeartbeatTimeoutMs.IsValid() && m_bReceiverAlive.load(std::memory_order_acquire))
    {
        const uint32_t uElapsed = m_clock() - m_uLastHeartbeat.load(std::memory_order_acquire);
        if (uElapsed >= m_uHeartbeatTimeoutMs.Value())
            m_bReceiverAlive.store(false, std::memory_order_release);
    }

    // Commands executed here reach the low queue after the loop above, so their OnComplete waits
    // for the next ProcessLowQueue.
    if (!m_bReceiverAlive.load(std::memory_order_acquire))
    {
        Util::ScopedLock lock(*m_pMutex);
        RunHighQueue(false);
    }
}

void CommandPipe::SetHighCondition(Util::WaitCondition* pCondition)
{
    m_pHighCondition.store(pCondition, std::memory_order_release);
}

void CommandPipe::SetLowCondition(Util::WaitCondition* pCondition)
{
    m_pLowCondition.store(pCondition, std::memory_order_release);
}
} // namespace Atomic
