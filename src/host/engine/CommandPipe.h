#pragma once

#include "host/engine/CommandPipeHigh.h"
#include "host/engine/CommandPipeLow.h"

#include "Util/GetTimeMs.h"
#include "Util/String.h"
#include "Util/checked_uint.h"
#include "dsp/element/PointerRing.h"

#include <atomic>
#include <cstdint>

namespace Util
{
class CriticalSection;
}

namespace Atomic
{
// A millisecond clock (low 32 bits, wrapping); the pipe reads its heartbeat from it, so
// tests can drive time.
using TimeSource = uint32_t (*)();

// Joins one sending thread to one receiving thread. Commands go out through the high queue
// ("<name> High-Priority Queue") and come back through the low queue ("<name> Low-Priority
// Queue"), so each is created, completed and deleted on the sender (see Command).
//
// Heartbeat: every ProcessHighQueue marks the receiver alive and stamps the time. When the
// receiver has been silent for the time-out, or has stopped (ProcessHighQueueLocked), the
// sender's ProcessLowQueue executes the queued commands itself under the pipe's mutex, which
// is the receiver's own main lock, so Execute never runs beside the receiver's processing.
//
// The receiver's pass never waits for a lock the sender holds: it tries the locks and treats
// a busy queue as empty (the commands wait for the next pass). Nor does it allocate: the
// sender reserves room in the low queue for every command it has in the pipe before the
// command can reach the receiver.
class CommandPipe : public CommandPipeHigh, public CommandPipeLow
{
public:
    // pTarget is stamped into every command that passes; pMutex (recursive, not owned) is
    // the receiver's main lock. An invalid time-out never declares the receiver silent.
    CommandPipe(const String& strName, void* pTarget, uint32_t uCapacity, const checked_uint& uHeartbeatTimeoutMs,
                Util::CriticalSection* pMutex, TimeSource clock = Util::GetTimeMs);
    // Deletes the commands left in the low queue, then those in the high queue, without
    // executing or completing them. No thread may use the pipe any more.
    ~CommandPipe() override;
    CommandPipe(const CommandPipe&) = delete;
    CommandPipe& operator=(const CommandPipe&) = delete;

    void ProcessHighQueue() override;
    void SendBack(Command* pCommand) override;
    void ProcessHighQueueLocked() override;
    void SetHighCondition(Util::WaitCondition* pCondition) override;

    void ProcessLowQueue() override;
    void Send(Command* pCommand) override;
    void SetLowCondition(Util::WaitCondition* pCondition) override;

    // Any thread; what the sender relies on at the moment.
    bool IsReceiverAlive() const { return m_bReceiverAlive.load(std::memory_order_acquire); }
    // Slots of each queue (one more than the commands it can hold). Any thread.
    uint32_t GetHighQueueCapacity() const { return m_high.GetCapacity(); }
    uint32_t GetLowQueueCapacity() const { return m_low.GetCapacity(); }
    const String& GetName() const { return m_strName; }

private:
    // Executes the high queue into the low queue. bRealTime: the receiver's pass, which
    // only tries the queues' locks; otherwise the caller may wait for them.
    void RunHighQueue(bool bRealTime);
    void Broadcast(const std::atomic<Util::WaitCondition*>& condition) const;
    // Send and SendBack: one more command in the pipe, queued with room for it reserved in
    // the low queue.
    void Enqueue(Command* pCommand, DSP::PointerRing& queue, const std::atomic<Util::WaitCondition*>& condition);

    String m_strName;
    void* m_pTarget;
    std::atomic<Util::WaitCondition*> m_pHighCondition{nullptr};
    std::atomic<Util::WaitCondition*> m_pLowCondition{nullptr};
    DSP::PointerRing m_high;
    DSP::PointerRing m_low;
    checked_uint m_uHeartbeatTimeoutMs;
    Util::CriticalSection* m_pMutex;
    TimeSource m_clock;
    std::atomic<bool> m_bReceiverAlive{false};
    std::atomic<uint32_t> m_uLastHeartbeat{0};
    // Commands handed to the pipe and not yet deleted by the sender.
    std::atomic<uint32_t> m_uInFlight{0};
};
} // namespace Atomic
