#include "host/devices/ThreadedPcmLayer.h"

#include "Util/Thread.h"

#include <algorithm>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace Travik::DriverBridge
{
ThreadedPcmLayer::~ThreadedPcmLayer()
{
    // A subclass stops its own loop in its destructor; this is the last safeguard.
    AwaitAbandonedIO();
    if (m_pThread)
    {
        m_bRunning.store(false, std::memory_order_release);
        m_pThread.reset();
    }
}

void ThreadedPcmLayer::InstallProc(IOProc proc, void* pClient, uint32_t uFrames, uint32_t uChannels)
{
    m_uFrames = uFrames;
    m_uChannels = uChannels;
    m_buffer.assign(size_t(uFrames) * std::max<uint32_t>(uChannels, 1), 0.0f);
    m_outputBuffer.uChannels = uChannels;
    m_outputBuffer.uByteSize = uint32_t(size_t(uFrames) * uChannels * sizeof(float));
    m_outputBuffer.pData = m_buffer.data();
    m_outputList.uNumberBuffers = 1;
    m_outputList.pBuffers = &m_outputBuffer;
    m_proc = proc;
    m_pClient = pClient;
}

void ThreadedPcmLayer::RemoveProc()
{
    m_proc = nullptr;
    m_pClient = nullptr;
}

void ThreadedPcmLayer::SetCycleObserver(CycleObserver observer, void* pContext)
{
    m_observer = observer;
    m_pObserverContext = pContext;
}

bool ThreadedPcmLayer::StartIO()
{
    if (m_pThread)
        return true;
    if (IsIOAbandoned())
        return false;
    m_bAbandoned = false;
    if (m_proc == nullptr || !PrepareIO())
        return false;
    m_bRunning.store(true, std::memory_order_release);
    {
        std::lock_guard<std::mutex> guard(m_endLock);
        m_bEnded = false;
    }
    m_pThread = std::make_unique<Util::Task>("Device I/O", [this] { ThreadMain(); });
    // Without a thread the device does not play: the loop must not run on the caller.
    if (!m_pThread->HasThread())
    {
        m_pThread.reset();
        m_bRunning.store(false, std::memory_order_release);
        FinishIO();
        return false;
    }
    return true;
}

void ThreadedPcmLayer::StopIO()
{
    if (!m_pThread)
        return;
    m_bRunning.store(false, std::memory_order_release);
    WakeIO();
    bool bEnded = false;
    {
        std::unique_lock<std::mutex> lock(m_endLock);
        bEnded = m_ended.wait_for(lock, kStopDeadline, [this] { return m_bEnded; });
    }
    if (!bEnded)
    {
        // The thread is stuck in the sound system and keeps its task, the layer and the
        // stream: they stay for the rest of the process, reachable from here.
        static auto* pAbandoned = new std::vector<std::unique_ptr<Util::Task>>;
        pAbandoned->push_back(std::move(m_pThread));
        m_bAbandoned = true;
        return;
    }
    m_pThread.reset();
    FinishIO();
}

PcmStats ThreadedPcmLayer::GetStats() const
{
    PcmStats stats;
    stats.uCycles = m_uCycles.load(std::memory_order_relaxed);
    stats.uDeadlineMisses = m_uMisses.load(std::memory_order_relaxed);
    stats.uUnderruns = m_uUnderruns.load(std::memory_order_relaxed);
    stats.uLostPeriods = m_uLostPeriods.load(std::memory_order_relaxed);
    stats.bRealTime = m_bRealTime.load(std::memory_order_relaxed);
    return stats;
}

void ThreadedPcmLayer::ThreadMain() noexcept
{
    // Without the right to real-time scheduling the thread plays on at its normal priority.
    m_bRealTime.store(Util::Thread::RequestRealTimeScheduling(kRealTimePriority), std::memory_order_relaxed);
#if defined(__SSE__)
    _MM_SET_FLUSH_ZERO_MODE(_MM_FLUSH_ZERO_ON);
#endif
    IOLoop();
    // Notified under the lock: once the owner holds it again, the thread no longer touches
    // the layer.
    std::lock_guard<std::mutex> guard(m_endLock);
    m_bEnded = true;
    m_ended.notify_all();
}

bool ThreadedPcmLayer::IsIOAbandoned() const
{
    if (!m_bAbandoned)
        return false;
    std::lock_guard<std::mutex> guard(m_endLock);
    return !m_bEnded;
}

void ThreadedPcmLayer::AwaitAbandonedIO()
{
    if (!m_bAbandoned)
        return;
    std::unique_lock<std::mutex> lock(m_endLock);
    m_ended.wait(lock, [this] { return m_bEnded; });
}

void ThreadedPcmLayer::AdvanceClock(PeriodClock& clock) noexcept
{
    bool bMissed = false;
    uint64_t uLost = 0;
    clock.Advance(bMissed, uLost);
    if (bMissed)
        CountMiss();
    if (uLost != 0)
        CountUnderrun(uLost);
}

const float* ThreadedPcmLayer::RunCycle(int64_t iScheduledNs) noexcept
{
    std::fill(m_buffer.begin(), m_buffer.end(), 0.0f);
    if (m_proc != nullptr)
        m_proc(m_pClient, &m_outputList);
    m_uCycles.fetch_add(1, std::memory_order_relaxed);
    if (m_observer != nullptr)
        m_observer(m_pObserverContext, m_buffer.data(), m_uFrames, m_uChannels, iScheduledNs);
    return m_buffer.data();
}
} // namespace Travik::DriverBridge
