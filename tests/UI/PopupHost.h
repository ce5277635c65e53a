#pragma once

// Native windows of host windows (a combo box's list) as records of the headless window
// system, so that their frames paint onto the fake screen, report their place on it and take
// the keyboard focus there; and a script of steps played inside a nested event loop.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <thread>
#include <utility>
#include <vector>

#include "UI/Native/HeadlessWindowSystem.h"
#include "UI/Frame.h"
#include "UI/Native/HostWindow.h"
#include "UI/Native/WindowSystem.h"
#include "UI/Native/NativeEvent.h"
#include "UI/Native/WindowBackend.h"
#include "platform/EventLoop.h"

namespace HeadlessUI
{
class HeadlessBackend final : public UI::Native::WindowBackend
{
public:
    explicit HeadlessBackend(UI::Native::HeadlessWindowSystem& system) : m_system(system)
    {
        UI::Native::SetWindowBackend(this);
    }
    ~HeadlessBackend() override { UI::Native::SetWindowBackend(nullptr); }

    UI::Native::PlatformWindow* CreateWindow(const UI::Native::WindowStyle&, const Rect& rcContent, const String&,
                                             UI::Native::PlatformWindow*) override
    {
        ++uCreated;
        UI::Native::PlatformWindow* p = m_system.CreateWindow(rcContent);
        // Redraws posted by the window's frame paint it when the test dispatches them.
        m_system.SetEventHandler(p, [this, p](const UI::Native::PostedEvent& event) {
            UI::Native::HostWindow* pHost = m_hosts.count(p) ? m_hosts[p] : nullptr;
            if (event.uKind == UI::Native::kRedrawEventKind && pHost && pHost->GetFrame())
                pHost->GetFrame()->OnRedrawEvent();
        });
        return p;
    }
    void DisposeWindow(UI::Native::PlatformWindow* p) override
    {
        ++uDisposed;
        if (UI::Native::HostWindow* pHost = m_hosts[p])
        {
            UI::Native::NativeEvent closed;
            closed.eKind = UI::Native::NativeEvent::Kind::Closed;
            pHost->HandleEvent(closed);
        }
        m_hosts.erase(p);
        m_system.DestroyWindow(p);
    }
    void Bind(UI::Native::PlatformWindow* p, UI::Native::HostWindow* pHost, Util::CriticalSection*) override
    {
        m_hosts[p] = pHost;
    }
    void Unbind(UI::Native::PlatformWindow* p) override { m_hosts[p] = nullptr; }
    void SetBindingLock(UI::Native::PlatformWindow*, Util::CriticalSection*) override {}
    void Show(UI::Native::PlatformWindow*) override {}
    void Hide(UI::Native::PlatformWindow*) override {}
    void BringToFront(UI::Native::PlatformWindow* p, bool bActivate) override
    {
        if (bActivate)
            m_system.SetUserFocusWindow(p);
    }
    void SendBehind(UI::Native::PlatformWindow*) override {}
    void Collapse(UI::Native::PlatformWindow*) override {}
    bool GetStructureBounds(UI::Native::PlatformWindow* p, Rect& rc) override { return GetContentBounds(p, rc); }
    bool GetContentBounds(UI::Native::PlatformWindow* p, Rect& rc) override
    {
        if (!m_system.HasWindow(p))
            return false;
        rc = m_system.GetContentBounds(p);
        return true;
    }
    void SetStructureBounds(UI::Native::PlatformWindow* p, const Rect& rc) override
    {
        m_system.SetContentBounds(p, rc);
    }
    Rect ContentRectFor(const Rect& rc, const UI::Native::WindowStyle&) override { return rc; }
    Rect StructureRectFor(const Rect& rc, const UI::Native::WindowStyle&) override { return rc; }
    void SetTitle(UI::Native::PlatformWindow*, const String&) override {}
    bool GetTitle(UI::Native::PlatformWindow*, String&) override { return false; }
    void SetResizable(UI::Native::PlatformWindow*, bool) override {}
    // Kept until Deliver, as a queue of the window system would keep them.
    bool PostFrameworkEvent(UI::Native::PlatformWindow* p, uint32_t uKind, const void* pAddressee,
                            uint32_t uValue) override
    {
        m_posted.push_back({p, uKind, pAddressee, uValue});
        return true;
    }

    // Delivers the framework events posted so far (the list's posted close among them).
    void Deliver()
    {
        std::vector<Posted> posted;
        posted.swap(m_posted);
        for (const Posted& event : posted)
        {
            UI::Native::HostWindow* pHost = m_hosts.count(event.pWindow) ? m_hosts[event.pWindow] : nullptr;
            if (!pHost)
                continue;
            UI::Native::NativeEvent framework;
            framework.eKind = UI::Native::NativeEvent::Kind::Framework;
            framework.uFrameworkKind = event.uKind;
            framework.pAddressee = event.pAddressee;
            framework.uValue = event.uValue;
            pHost->HandleEvent(framework);
        }
    }
    // The bound host window whose native window covers the screen point, or null.
    UI::Native::HostWindow* HostAt(const Point& global) const
    {
        for (const auto& [p, pHost] : m_hosts)
            if (pHost && m_system.HasWindow(p) && m_system.GetContentBounds(p).Contains(global))
                return pHost;
        return nullptr;
    }
    size_t GetLiveCount() const
    {
        size_t n = 0;
        for (const auto& entry : m_hosts)
            n += entry.second && m_system.HasWindow(entry.first) ? 1 : 0;
        return n;
    }

    size_t uCreated = 0;
    size_t uDisposed = 0;

private:
    struct Posted
    {
        UI::Native::PlatformWindow* pWindow;
        uint32_t uKind;
        const void* pAddressee;
        uint32_t uValue;
    };
    UI::Native::HeadlessWindowSystem& m_system;
    std::map<UI::Native::PlatformWindow*, UI::Native::HostWindow*> m_hosts;
    std::vector<Posted> m_posted;
};

// Plays steps, one per tick of an event-loop timer on the test's thread, inside whatever
// nested loop runs when they become due (start it, then run the code that opens the loop). After the last step it
// asks the loop to quit when fnStillRunning still answers true, so a test never hangs.
class LoopScript
{
public:
    LoopScript(std::vector<std::function<void()>> steps, std::function<bool()> fnStillRunning)
        : m_steps(std::move(steps))
        , m_fnStillRunning(std::move(fnStillRunning))
    {
        m_uTimer = Platform::EventLoop::Instance().AddTimer(1, &LoopScript::Tick, this, nullptr);
    }
    ~LoopScript()
    {
        Stop();
        Platform::EventLoop::Instance().DeclareProgramLoop(false);
    }
    LoopScript(const LoopScript&) = delete;
    LoopScript& operator=(const LoopScript&) = delete;

    size_t GetPlayed() const noexcept { return m_uNext; }
    bool HadToQuit() const noexcept { return m_bQuit; }

private:
    static void Tick(void* pData)
    {
        auto* pScript = static_cast<LoopScript*>(pData);
        // A loop thread of its own, left running by an earlier test, may tick before the
        // test's loop takes over: only ticks on the test's thread play.
        if (std::this_thread::get_id() == pScript->m_thread)
            pScript->Step();
    }
    void Step()
    {
        if (m_uNext < m_steps.size())
        {
            m_steps[m_uNext++]();
            return;
        }
        Stop();
        if (m_fnStillRunning && m_fnStillRunning())
        {
            m_bQuit = true;
            Platform::EventLoop::Instance().Quit();
        }
    }
    void Stop()
    {
        if (m_uTimer)
            Platform::EventLoop::Instance().RemoveTimer(m_uTimer);
        m_uTimer = 0;
    }

    std::vector<std::function<void()>> m_steps;
    std::function<bool()> m_fnStillRunning;
    const std::thread::id m_thread = std::this_thread::get_id();
    size_t m_uNext = 0;
    uint64_t m_uTimer = 0;
    bool m_bQuit = false;
};
} // namespace HeadlessUI
