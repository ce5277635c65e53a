#pragma once

#include "Util/CriticalSection.h"
#include "Util/GetTimeMs.h"
#include "dsp/element/ElementHost.h"

#include <atomic>
#include <cstdint>

namespace Travik
{
// The host of every DSP element the standalone host runs. Its service is the processing
// lock ("ElementHostImpl"), which the engine's device callback holds while it renders, and
// the answer to whether rendering is going on: while the lock is held through this object,
// and for 2500 ms after the last successful lock, so that the gaps between device
// callbacks count as processing. Elements queue their commands for the audio thread while
// the answer is true and run them at once under the lock otherwise.
//
// The locked flag and the time stamp are atomics: the locking thread writes them, any thread
// reads them in IsProcessing.
class ElementHostImpl : public DSP::ElementHost
{
public:
    using Clock = uint32_t (*)();

    static constexpr uint32_t kProcessingWindowMs = 2500;

    // clock: the millisecond clock (low 32 bits), replaceable for tests.
    explicit ElementHostImpl(Clock clock = Util::GetTimeMs);
    ~ElementHostImpl() override = default;

    // Any thread.
    bool IsProcessing() override;
    // The lock itself: taking it directly changes neither the flag nor the stamp.
    Util::CriticalSection* GetProcessingLock() override { return &m_lock; }
    // The engine neither compensates latency nor tracks commands per element.
    void UpdateLatency(bool) override {}
    void OnCommandPosted(DSP::ElementCommand*) override {}
    void OnCommandDone(DSP::ElementCommand*) override {}

    // Blocks for the lock, then marks processing from now. Never the audio thread.
    void LockProcessing();
    // The audio thread's form: takes the lock only when free (or already held by the
    // caller); false, with nothing changed, when another thread holds it.
    bool TryLockProcessing();
    // Releases one hold and clears the flag (one flag, not a count); the stamp stays.
    void UnlockProcessing();
    // Not processing from now on, even while the lock is held.
    void ClearProcessingState();

private:
    void MarkLocked();

    Clock m_clock;
    // Clock reading at the last successful lock; 0: never, or cleared.
    std::atomic<uint32_t> m_uLockStamp{0};
    std::atomic<bool> m_bLocked{false};
    Util::CriticalSection m_lock;
};
} // namespace Travik
