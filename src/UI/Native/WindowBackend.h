#pragma once

#include <cstdint>

#include "UI/Native/PlatformWindow.h"
#include "UI/Native/WindowStyle.h"
#include "UI/Rect.h"
#include "Util/String.h"

namespace Util
{
class CriticalSection;
}

namespace UI::Native
{
class HostWindow;

// The native window operations a host window needs, behind which the window system
// stands: the X11 backend (X11WindowSystem) in the programs, or a fake in tests. Rectangles
// are in global screen coordinates; the structure rectangle is the whole window with the
// window manager's frame, the content rectangle the part the frame paints. Geometry is
// clamped to what X can carry (positions -32768..32767, sizes 1..32767).
//
// UI thread only (the thread that holds the windows' UI lock).
class WindowBackend
{
public:
    virtual ~WindowBackend() = default;

    // A new native window of the style, its content at rcContent, not shown; pTransientFor
    // (may be null) is the window a floating or modal window belongs to. Null on failure.
    virtual PlatformWindow* CreateWindow(const WindowStyle& style, const Rect& rcContent, const String& strTitle,
                                         PlatformWindow* pTransientFor) = 0;
    // A new child window of a window made elsewhere (an editor inside a host's window), at
    // rcInParent in the parent's coordinates, not shown; null on failure or where the window
    // system has no child windows.
    virtual PlatformWindow* CreateChildWindow(PlatformWindow* /*pParent*/, const Rect& /*rcInParent*/)
    {
        return nullptr;
    }
    // Destroys a window made by CreateWindow or CreateChildWindow. When a host window is bound to it, its Closed
    // event is delivered first, at once.
    virtual void DisposeWindow(PlatformWindow* pWindow) = 0;

    // Routes the window's events to the host window (HostWindow::HandleEvent), holding the
    // lock (may be null) around each; Unbind stops them. After Unbind returns no event of the
    // window is being handled on another thread.
    virtual void Bind(PlatformWindow* pWindow, HostWindow* pHostWindow, Util::CriticalSection* pLock) = 0;
    virtual void Unbind(PlatformWindow* pWindow) = 0;
    virtual void SetBindingLock(PlatformWindow* pWindow, Util::CriticalSection* pLock) = 0;

    virtual void Show(PlatformWindow* pWindow) = 0;
    virtual void Hide(PlatformWindow* pWindow) = 0;
    // Raises the window; with bActivate it also gets the keyboard focus.
    virtual void BringToFront(PlatformWindow* pWindow, bool bActivate) = 0;
    virtual void SendBehind(PlatformWindow* pWindow) = 0;
    virtual void Collapse(PlatformWindow* pWindow) = 0;

    // False when the window is unknown or the bounds cannot be read.
    virtual bool GetStructureBounds(PlatformWindow* pWindow, Rect& rcStructure) = 0;
    virtual bool GetContentBounds(PlatformWindow* pWindow, Rect& rcContent) = 0;
    virtual void SetStructureBounds(PlatformWindow* pWindow, const Rect& rcStructure) = 0;
    // The content rectangle of a window of the style whose structure is rcStructure, and
    // the converse.
    virtual Rect ContentRectFor(const Rect& rcStructure, const WindowStyle& style) = 0;
    virtual Rect StructureRectFor(const Rect& rcContent, const WindowStyle& style) = 0;

    virtual void SetTitle(PlatformWindow* pWindow, const String& strTitle) = 0;
    // False when there is no title to read.
    virtual bool GetTitle(PlatformWindow* pWindow, String& strTitle) = 0;
    virtual void SetResizable(PlatformWindow* pWindow, bool bResizable) = 0;

    // A window group: an id that the group's windows carry (on X11 an unmapped leader window
    // named by their WM_HINTS), so that a window manager raises and lowers them together. Null
    // where the window system has no groups; disposed with DisposeWindowGroup.
    virtual PlatformWindow* CreateWindowGroup() { return nullptr; }
    virtual void DisposeWindowGroup(PlatformWindow* /*pGroup*/) {}
    virtual void JoinWindowGroup(PlatformWindow* /*pWindow*/, PlatformWindow* /*pGroup*/) {}

    // Queues a framework event for the window's host window (HostWindow::HandleEvent with a
    // Framework event); any thread. False when it could not be queued.
    virtual bool PostFrameworkEvent(PlatformWindow* pWindow, uint32_t uKind, const void* pAddressee,
                                    uint32_t uValue) = 0;
};

// The rectangle with what X can carry: the position clamped to -32768..32767, the size to
// 1..32767 (sums in 64 bits), the top-left corner kept where it can be.
Rect ClampToXGeometry(const Rect& r) noexcept;

// The backend in use: the one set, else the X11 backend when a display can be opened
// (it is then installed as the window system as well), else null (no native windows).
WindowBackend* GetWindowBackend();
// Makes pBackend current (null: back to the default choice); the caller keeps it alive.
void SetWindowBackend(WindowBackend* pBackend) noexcept;
} // namespace UI::Native
