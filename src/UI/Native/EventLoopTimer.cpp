/*
 * Runs a HostWindow's periodic tick on the platform event loop. Start and Stop guard Install and
 * Remove with m_bRunning, so repeated calls do not register twice; each tick comes back through
 * OnTick to OnFire, which calls the window under the optional lock.
 */
#include "UI/Native/EventLoopTimer.h"

#include "UI/Native/HostWindow.h"
#include <optional>

#include "Util/ScopedLock.h"
#include "platform/EventLoop.h"

namespace UI::Native
{
namespace
{
void OnTick(void* pData)
{
    if (pData)
        static_cast<EventLoopTimer*>(pData)->OnFire();
}
} // namespace

EventLoopTimer::EventLoopTimer(HostWindow* pWindow, uint32_t uIntervalMs, uint32_t /*uKind*/)
    : m_pWindow(pWindow)
    , m_uIntervalMs(uIntervalMs)
{
}

EventLoopTimer::~EventLoopTimer()
{
    // The event loop holds a raw pointer to this object, so the registration must go before the
    // object does.
    Stop();
}

void EventLoopTimer::Install()
{
    m_uInstalledId = Platform::EventLoop::Instance().AddTimer(m_uIntervalMs, OnTick, this,
                                                              m_pLock ? m_pLock->GetNativeHandle() : nullptr);
}

void EventLoopTimer::Remove()
{
    if (m_uInstalledId)
        Platform::EventLoop::Instance().RemoveTimer(m_uInstalledId);
    m_uInstalledId = 0;
}

void EventLoopTimer::Start()
{
    if (m_bRunning)
        return;
    m_bRunning = true;
    Install();
}

void EventLoopTimer::Stop()
{
    if (!m_bRunning)
        return;
    m_bRunning = false;
    Remove();
}

void EventLoopTimer::SetInterval(uint32_t uIntervalMs)
{
    if (uIntervalMs == m_uIntervalMs)
        return;
    m_uIntervalMs = uIntervalMs;
    // With another kind, a running timer keeps its old interval until it is next installed.
    if (m_bRunning && m_uKind == 0)
    {
        Remove();
        Install();
    }
}

void EventLoopTimer::SetKind(uint32_t uKind)
{
    if (uKind == m_uKind)
        return;
    m_uKind = uKind;
    if (m_bRunning)
    {
        // Remove must come first, as Install overwrites the id needed to remove the old
        // registration.
        Remove();
        Install();
    }
}

void EventLoopTimer::SetLock(Util::CriticalSection* pLock)
{
    m_pLock = pLock;
    // Swaps the lock on the live registration without restarting its interval.
    if (m_uInstalledId)
        Platform::EventLoop::Instance().SetTimerLock(m_uInstalledId, pLock ? pLock->GetNativeHandle() : nullptr);
}

void EventLoopTimer::OnFire()
{
    // The event loop already holds the lock around the tick; taking it again (it is
    // recursive) keeps a direct call safe as well.
    std::optional<Util::ScopedLock> lock;
    if (m_pLock)
        lock.emplace(*m_pLock);
    if (m_pWindow)
        m_pWindow->OnTimerTick();
}
} // namespace UI::Native
