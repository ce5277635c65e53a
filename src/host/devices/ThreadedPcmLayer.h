#pragma once

#include "host/devices/PcmLayer.h"
#include "host/devices/PeriodClock.h"
#include "Util/Task.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace Travik::DriverBridge
{
// What the ALSA and null layers share: the I/O procedure, the interleaved float buffer it
// fills, the I/O thread and the counters.
//
// The I/O thread asks for first-in-first-out scheduling and carries on without it, sets
// flush-to-zero, then runs the layer's IOLoop until StopIO. Each cycle zeroes the buffer
// before the procedure runs, so a skipped cycle plays silence, never the previous period.
class ThreadedPcmLayer : public PcmLayer
{
public:
    // Called after each cycle on the I/O thread with the interleaved frames about to play
    // and, for a layer on a timer, the time its period was scheduled to begin (monotonic
    // nanoseconds; 0 when the sound card keeps the time).
    using CycleObserver = void (*)(void* pContext, const float* pFrames, uint32_t uFrames, uint32_t uChannels,
                                   int64_t iScheduledNs);

    ~ThreadedPcmLayer() override;

    bool StartIO() override;
    void StopIO() override;
    PcmStats GetStats() const override;
    bool IsIOAbandoned() const override;

    // Owner's thread, while the I/O is stopped.
    void SetCycleObserver(CycleObserver observer, void* pContext);

    // The real-time priority the I/O thread asks for.
    static constexpr int kRealTimePriority = 70;
    // How long StopIO waits for the I/O thread to end. A thread still inside the sound system
    // then (a write into a sink that takes no more data) is given up on: the owner goes on,
    // and a closing program ends whatever the device does.
    static constexpr std::chrono::milliseconds kStopDeadline{2000};

protected:
    ThreadedPcmLayer() = default;

    // The I/O thread's body: runs cycles until IsRunning turns false.
    virtual void IOLoop() = 0;
    // Wakes an IOLoop that waits, after the running flag fell (owner's thread).
    virtual void WakeIO() {}
    // Owner's thread, before the thread starts; false refuses the start.
    virtual bool PrepareIO() { return true; }
    // Owner's thread, after the thread ended.
    virtual void FinishIO() {}
    // Waits, however long it takes, for an I/O thread that was given up on: a subclass's
    // destructor, so that the thread never comes back to a layer that is gone.
    void AwaitAbandonedIO();

    // Sizes the buffer and installs the procedure (owner's thread).
    void InstallProc(IOProc proc, void* pClient, uint32_t uFrames, uint32_t uChannels);
    void RemoveProc();
    bool HasProc() const { return m_proc != nullptr; }

    // One cycle on the I/O thread: zeroes the buffer, runs the procedure, tells the
    // observer. Returns the interleaved frames to play.
    const float* RunCycle(int64_t iScheduledNs = 0) noexcept;
    // After a cycle paced by the clock: moves it on and counts a miss and the lost periods.
    void AdvanceClock(PeriodClock& clock) noexcept;
    uint32_t GetFrames() const { return m_uFrames; }
    uint32_t GetChannels() const { return m_uChannels; }
    bool IsRunning() const { return m_bRunning.load(std::memory_order_acquire); }
    void CountMiss() { m_uMisses.fetch_add(1, std::memory_order_relaxed); }
    void CountUnderrun(uint64_t uLostPeriods = 0)
    {
        m_uUnderruns.fetch_add(1, std::memory_order_relaxed);
        m_uLostPeriods.fetch_add(uLostPeriods, std::memory_order_relaxed);
    }

private:
    void ThreadMain() noexcept;

    IOProc m_proc = nullptr;
    void* m_pClient = nullptr;
    uint32_t m_uFrames = 0;
    uint32_t m_uChannels = 0;
    std::vector<float> m_buffer;
    OutputBuffer m_outputBuffer;
    OutputBufferList m_outputList;
    CycleObserver m_observer = nullptr;
    void* m_pObserverContext = nullptr;
    std::unique_ptr<Util::Task> m_pThread;
    mutable std::mutex m_endLock;
    std::condition_variable m_ended;
    bool m_bEnded = false;     // the I/O thread's body returned (m_endLock)
    bool m_bAbandoned = false; // StopIO gave up on the thread (owner's thread)
    std::atomic<bool> m_bRunning{false};
    std::atomic<bool> m_bRealTime{false};
    std::atomic<uint64_t> m_uCycles{0};
    std::atomic<uint64_t> m_uMisses{0};
    std::atomic<uint64_t> m_uUnderruns{0};
    std::atomic<uint64_t> m_uLostPeriods{0};
};
} // namespace Travik::DriverBridge
