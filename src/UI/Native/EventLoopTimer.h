#pragma once

#include <cstdint>

namespace Util
{
class CriticalSection;
}

namespace UI::Native
{
class HostWindow;

// The repeating timer of a host window on the process's event loop: the first tick comes
// at once after Start, then one per interval. Every tick holds the lock (when one is set)
// and calls HostWindow::OnTimerTick (the idle callback, then the context's UI tick). After
// Stop or destruction no tick runs or starts. UI thread only.
class EventLoopTimer
{
public:
    // The kind is always 0 after construction. Nothing is installed yet.
    EventLoopTimer(HostWindow* pWindow, uint32_t uIntervalMs, uint32_t uKind);
    ~EventLoopTimer();
    EventLoopTimer(const EventLoopTimer&) = delete;
    EventLoopTimer& operator=(const EventLoopTimer&) = delete;

    // Both idempotent.
    void Start();
    void Stop();
    // A new period restarts a running timer of kind 0 with a tick at once.
    void SetInterval(uint32_t uIntervalMs);
    void SetKind(uint32_t uKind);
    void SetLock(Util::CriticalSection* pLock);

    bool IsRunning() const noexcept { return m_bRunning; }
    uint32_t GetInterval() const noexcept { return m_uIntervalMs; }
    uint32_t GetKind() const noexcept { return m_uKind; }
    Util::CriticalSection* GetLock() const noexcept { return m_pLock; }

    // One tick (called by the event loop with the lock held).
    void OnFire();

private:
    void Install();
    void Remove();

    uint32_t m_uKind = 0;
    HostWindow* m_pWindow;
    Util::CriticalSection* m_pLock = nullptr;
    uint32_t m_uIntervalMs;
    bool m_bRunning = false;
    uint64_t m_uInstalledId = 0; // the event loop's timer while running; 0 when none
};
} // namespace UI::Native
