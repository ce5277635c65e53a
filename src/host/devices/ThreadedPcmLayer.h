#pragma once

// The part of a PCM layer that runs on its own I/O thread, shared by the ALSA and null layers.

#include "host/devices/PcmLayer.h"
#include "host/devices/PeriodClock.h"
#include "Util/Task.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

namespace Travik::DriverBridge
{
// What the ALSA and null layers share: the I/O procedure, the interleaved float buffer it
// fills, the I/O thread, the clock that paces a stream that no sound card's clock paces, and
// the counters.
//
// The I/O thread asks for first-in-first-out scheduling and carries on without it, sets
// flush-to-zero and keeps SIGPIPE off (a sink whose reader left fails the write, never the
// process), then runs the layer's IOLoop until StopIO. Each cycle zeroes the buffer before the
// procedure runs, so a skipped cycle plays silence, never the previous period.
//
// StopIO waits for the thread at most kStopDeadline. A thread still inside the sound system
// then (a write into a sink that takes no more data) is given up on: the owner goes on, and a
// closing program ends whatever the device does. Until that thread comes back the layer
// touches its stream no more and refuses to start; once it came back, IsIOAbandoned collects
// it and finishes the stop. Disposed of while given up on, the layer is left to its thread,
// which ends it when it comes back.
class ThreadedPcmLayer : public PcmLayer
{
public:
    // Called after each cycle on the I/O thread with the interleaved frames about to play
    // and, for a stream paced by the clock, the time its period was scheduled to begin
    // (monotonic nanoseconds; 0 when the sound card keeps the time).
    using CycleObserver = void (*)(void* pContext, const float* pFrames, uint32_t uFrames, uint32_t uChannels,
                                   int64_t iScheduledNs);

    bool StartIO() override;
    void StopIO() override;
    PcmStats GetStats() const override;
    // True while an I/O thread that StopIO gave up on is still inside the sound system.
    // Owner's thread: the first call after the thread came back collects it.
    bool IsIOAbandoned();

    // Owner's thread, while the I/O is stopped.
    void SetCycleObserver(CycleObserver observer, void* pContext);

    // The real-time priority the I/O thread asks for.
    static constexpr int kRealTimePriority = 70;
    // How long StopIO waits for the I/O thread to end.
    static constexpr std::chrono::milliseconds kStopDeadline{2000};
    // The longest the clock's sleep lasts before the I/O thread looks at its stop flag again.
    static constexpr int64_t kStopSliceNs = 20'000'000;

protected:
    ThreadedPcmLayer() = default;
    ~ThreadedPcmLayer() override = default;
    void Dispose() noexcept override;

    // The I/O thread's body: runs cycles until IsRunning turns false.
    virtual void IOLoop() = 0;
    // Wakes an IOLoop that waits, after the running flag fell (owner's thread).
    virtual void WakeIO() {}
    // Owner's thread, before the thread starts; false refuses the start.
    virtual bool PrepareIO() { return true; }
    // Owner's thread, after the thread ended.
    virtual void FinishIO() {}

    // The stream paced by the clock (I/O thread): a cycle at the start of every period, its
    // frames handed to PlayClockedPeriod, until the I/O stops or StayOnClock answers false
    // (asked before every wait).
    void PaceByClock() noexcept;
    // By default the clock plays on and its periods go nowhere, as the null device's do.
    virtual bool StayOnClock() noexcept { return true; }
    virtual void PlayClockedPeriod(const float* /*pFrames*/) noexcept {}

    // Sizes the buffer and installs the procedure for periods of uFrames at dRate (owner's
    // thread).
    void InstallProc(IOProc proc, void* pClient, uint32_t uFrames, uint32_t uChannels, double dRate);
    void RemoveProc();

    // One cycle on the I/O thread: zeroes the buffer, runs the procedure, tells the
    // observer. Returns the interleaved frames to play.
    const float* RunCycle(int64_t iScheduledNs = 0) noexcept;
    uint32_t GetFrames() const { return m_uFrames; }
    uint32_t GetChannels() const { return m_uChannels; }
    double GetRate() const { return m_dRate; }
    bool IsRunning() const { return m_bRunning.load(std::memory_order_acquire); }
    void CountUnderrun(uint64_t uLostPeriods = 0)
    {
        m_uUnderruns.fetch_add(1, std::memory_order_relaxed);
        m_uLostPeriods.fetch_add(uLostPeriods, std::memory_order_relaxed);
    }

private:
    void ThreadMain() noexcept;
    // Owner's thread, once the I/O thread has ended.
    void CollectIO();

    IOProc m_proc = nullptr;
    void* m_pClient = nullptr;
    uint32_t m_uFrames = 0;
    uint32_t m_uChannels = 0;
    double m_dRate = 0.0;
    std::vector<float> m_buffer;
    OutputBuffer m_outputBuffer;
    OutputBufferList m_outputList;
    CycleObserver m_observer = nullptr;
    void* m_pObserverContext = nullptr;
    PeriodClock m_clock; // I/O thread
    // The I/O thread's task: there while the I/O runs, or while a thread given up on has not
    // been collected (the running flag then is false).
    std::unique_ptr<Util::Task> m_pThread;
    std::atomic<bool> m_bRunning{false};
    std::atomic<bool> m_bRealTime{false};
    std::atomic<uint64_t> m_uCycles{0};
    std::atomic<uint64_t> m_uMisses{0};
    std::atomic<uint64_t> m_uUnderruns{0};
    std::atomic<uint64_t> m_uLostPeriods{0};
};
} // namespace Travik::DriverBridge
