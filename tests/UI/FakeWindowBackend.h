/*
 * Stands in for the window backend so that host window logic can be tested without a desktop. Each
 * window is a record keyed by its handle; Bind attaches the host window that events go to, and
 * DisposeWindow tells that host before the record goes. With pScreen set, creation, bounds and
 * disposal are passed on to the headless system too, and events posted there come back to the host
 * through the handler that Bind installs. Tests read the records and the call log directly.
 */
#pragma once

// A window backend without windows for the host window's logic on the headless window
// system: windows are numbered records, every call is logged, there is no window manager frame.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "UI/Native/HeadlessWindowSystem.h"
#include "UI/Native/HostWindow.h"
#include "UI/Native/NativeEvent.h"
#include "UI/Native/WindowBackend.h"

namespace HeadlessUI
{
using UI::Native::HostWindow;
using UI::Native::NativeEvent;
using UI::Native::PlatformWindow;
using UI::Native::WindowStyle;

class FakeBackend final : public UI::Native::WindowBackend
{
public:
    struct Record
    {
        Rect content;
        WindowStyle style;
        // Null until Bind and again after Unbind; events are delivered only while it is set.
        HostWindow* pHost = nullptr;
        String strTitle;
    };
    std::map<uintptr_t, Record> windows;
    // Holds creation, disposal, visibility, stacking, bounds and resizability calls in order.
    // Binding, titles and queries leave no entry.
    std::vector<std::string> calls;
    // Starts at 1 so that no handle is a null pointer.
    uintptr_t uNext = 1;
    // When set, every window is also a window of this headless system, so that what is
    // copied into it lands on its screen and in its list of copies.
    UI::Native::HeadlessWindowSystem* pScreen = nullptr;

    // The handle's numeric value is the key in both modes. Without pScreen it is a plain counter
    // value cast to a pointer and must not be dereferenced.
    static uintptr_t Id(PlatformWindow* p) { return reinterpret_cast<uintptr_t>(p); }
    PlatformWindow* CreateWindow(const WindowStyle& style, const Rect& rcContent, const String& strTitle,
                                 PlatformWindow*) override
    {
        calls.push_back("Create");
        // Later calls test pScreen again rather than how the window was made, so it must not
        // change while windows exist: a counter handle would otherwise be passed to the headless
        // system as a real window.
        if (pScreen)
        {
            PlatformWindow* p = pScreen->CreateWindow(rcContent);
            windows[Id(p)] = {rcContent, style, nullptr, strTitle};
            return p;
        }
        windows[uNext] = {rcContent, style, nullptr, strTitle};
        return reinterpret_cast<PlatformWindow*>(uNext++);
    }
    void DisposeWindow(PlatformWindow* p) override
    {
        calls.push_back("Dispose");
        // The host hears of the closing while its record and the headless window still exist, so
        // it can still query or unbind the window from its handler. A window without a host is
        // dropped silently.
        if (HostWindow* pHost = windows[Id(p)].pHost)
        {
            NativeEvent closed;
            closed.eKind = NativeEvent::Kind::Closed;
            pHost->HandleEvent(closed);
        }
        windows.erase(Id(p));
        if (pScreen)
            pScreen->DestroyWindow(p);
    }
    void Bind(PlatformWindow* p, HostWindow* pHost, Util::CriticalSection*) override
    {
        windows[Id(p)].pHost = pHost;
        if (!pScreen)
            return;
        // Posted events reach the host window as the X11 system delivers them.
        pScreen->SetEventHandler(p, [this, p](const UI::Native::PostedEvent& posted) {
            // Looks the window up again on delivery, since it may have been disposed of or unbound
            // after the event was posted; the event is then dropped.
            auto it = windows.find(Id(p));
            if (it == windows.end() || !it->second.pHost)
                return;
            NativeEvent event;
            event.eKind = NativeEvent::Kind::Framework;
            event.uFrameworkKind = posted.uKind;
            event.pAddressee = posted.pHostWindow;
            event.uValue = posted.uValue;
            it->second.pHost->HandleEvent(event);
        });
    }
    void Unbind(PlatformWindow* p) override
    {
        auto it = windows.find(Id(p));
        if (it != windows.end())
            it->second.pHost = nullptr;
    }
    void SetBindingLock(PlatformWindow*, Util::CriticalSection*) override {}
    void Show(PlatformWindow*) override { calls.push_back("Show"); }
    void Hide(PlatformWindow*) override { calls.push_back("Hide"); }
    // The log tells raising with activation, "Select", from raising alone, "Front".
    void BringToFront(PlatformWindow*, bool bActivate) override { calls.push_back(bActivate ? "Select" : "Front"); }
    void SendBehind(PlatformWindow*) override { calls.push_back("Behind"); }
    void Collapse(PlatformWindow*) override { calls.push_back("Collapse"); }
    // With no frame around the content, structure and content bounds are the same rectangle, which
    // is also why the two conversions below return their input.
    bool GetStructureBounds(PlatformWindow* p, Rect& rc) override { return GetContentBounds(p, rc); }
    bool GetContentBounds(PlatformWindow* p, Rect& rc) override
    {
        auto it = windows.find(Id(p));
        if (it == windows.end())
            return false;
        rc = it->second.content;
        return true;
    }
    void SetStructureBounds(PlatformWindow* p, const Rect& rc) override
    {
        calls.push_back("SetBounds");
        windows[Id(p)].content = rc;
        if (pScreen)
            pScreen->SetContentBounds(p, rc);
    }
    Rect ContentRectFor(const Rect& rc, const WindowStyle&) override { return rc; }
    Rect StructureRectFor(const Rect& rc, const WindowStyle&) override { return rc; }
    void SetTitle(PlatformWindow* p, const String& str) override { windows[Id(p)].strTitle = str; }
    bool GetTitle(PlatformWindow* p, String& str) override
    {
        str = windows[Id(p)].strTitle;
        return true;
    }
    void SetResizable(PlatformWindow*, bool) override { calls.push_back("Resizable"); }
    // Reports success but delivers nothing; posted events reach a host only through the handler
    // set in Bind.
    bool PostFrameworkEvent(PlatformWindow*, uint32_t, const void*, uint32_t) override { return true; }
};

} // namespace HeadlessUI
