// The I/O thread of a PCM layer (ThreadedPcmLayer.h): its start, its stop with a deadline, its
// cycles and the clock-paced stream.
#include "host/devices/ThreadedPcmLayer.h"

#include "platform/PipeSignalBlock.h"
#include "Util/Thread.h"

#include <algorithm>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace Travik::DriverBridge
{
void ThreadedPcmLayer::Dispose() noexcept
{
    StopIO();
    if (IsIOAbandoned())
    {
        // The thread stuck in the sound system still uses the layer: it ends the layer when it
        // comes back, finishing the stop it missed first.
        Util::Task::LetGo(std::move(m_pThread), [this] {
            FinishIO();
            delete this;
        });
        return;
    }
    delete this;
}

void ThreadedPcmLayer::InstallProc(IOProc proc, void* pClient, uint32_t uFrames, uint32_t uChannels, double dRate)
{
    m_uFrames = uFrames;
    m_uChannels = uChannels;
    m_dRate = dRate;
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
    if (IsIOAbandoned())
        return false;
    if (m_pThread)
        return true;
    if (m_proc == nullptr || !PrepareIO())
        return false;
    m_bRunning.store(true, std::memory_order_release);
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
    if (!m_pThread || !IsRunning())
        return;
    m_bRunning.store(false, std::memory_order_release);
    WakeIO();
    // A thread that does not end in time is given up on: it keeps its task until it comes back.
    if (m_pThread->WaitFor(kStopDeadline))
        CollectIO();
}

bool ThreadedPcmLayer::IsIOAbandoned()
{
    if (!m_pThread || IsRunning())
        return false;
    if (!m_pThread->IsFinished())
        return true;
    CollectIO();
    return false;
}

void ThreadedPcmLayer::CollectIO()
{
    m_pThread->Join();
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
    const Platform::PipeSignalBlock pipeSignal;
    IOLoop();
}

void ThreadedPcmLayer::PaceByClock() noexcept
{
    m_clock.Begin(m_uFrames, m_dRate);
    while (IsRunning() && StayOnClock())
    {
        // Sleeps in slices, so that a stop never waits for a long period to end.
        if (!m_clock.WaitNext(kStopSliceNs) || !IsRunning())
            continue;
        PlayClockedPeriod(RunCycle(m_clock.PeriodStartNs(m_clock.GetIndex())));
        bool bMissed = false;
        uint64_t uLost = 0;
        m_clock.Advance(bMissed, uLost);
        if (bMissed)
            m_uMisses.fetch_add(1, std::memory_order_relaxed);
        if (uLost != 0)
            CountUnderrun(uLost);
    }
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
