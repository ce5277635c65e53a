#pragma once

#include <cstdint>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>

#include "UI/Cursor.h"
#include "UI/Native/CocoaObjectHolder.h"
#include "UI/Native/DisplayGeometry.h"
#include "UI/Native/NativeEvent.h"
#include "UI/Native/WindowBackend.h"
#include "UI/Native/WindowSystem.h"
#include "UI/Point.h"
#include "UI/Size.h"
#include "Util/SharedPtr.h"
#include "platform/EventLoop.h"

typedef struct _XDisplay Display;
union _XEvent;
struct _XImage;

namespace UI::Native
{
// The X11 window system: native windows on the process's one X connection (the platform
// layer's), their events through the process's event loop, the copy of frame buffers into
// windows (a window's first copy through XPutImage, later ones through a shared-memory
// segment when the server is local, else XPutImage too; rows are converted only when the
// visual is not 24-bit TrueColor with the usual masks), focus, pointer and modifier state,
// cursors and monitors.
//
// A native window is named by its X window id carried in the PlatformWindow pointer
// (PlatformWindow* == (PlatformWindow*)(uintptr_t)xid), the form in which ids cross the
// plug-in interface as well.
//
// Each copy of the UI library in a process installs its own instance (the host's and the
// core's); both register their windows with the one event loop, which hands every event to
// the copy that made the window. Plug-in instances of one copy share the instance, each
// under its own UI lock, possibly on two threads (the loop's and a foreign host's): the
// instance keeps its own state under a mutex of its own and never holds it while it calls a
// host window.
class X11WindowSystem final : public WindowSystem, public WindowBackend
{
public:
    // Makes the X11 system current (window system, window backend and blit function) when a
    // display can be opened; the instance then lives until the process ends. Null without a
    // display. Later calls answer the same instance.
    static X11WindowSystem* Install();
    // The instance when installed, else null; never opens a display.
    static X11WindowSystem* GetInstalled();
    // Takes the instance down again and closes the connection (tests, which start an X
    // server of their own for each case). Every window must be gone.
    static void Uninstall();

    static PlatformWindow* ToPlatformWindow(unsigned long xid) noexcept
    {
        return reinterpret_cast<PlatformWindow*>(static_cast<uintptr_t>(xid));
    }
    static unsigned long ToXWindow(PlatformWindow* pWindow) noexcept
    {
        return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(pWindow));
    }

    Display* GetDisplay() const noexcept { return m_pDisplay; }
    // Whether buffer rows go to the server as they are (24-bit TrueColor, masks 0xFF0000,
    // 0xFF00, 0xFF, 32 bits per pixel).
    bool UsesDirectPixels() const noexcept { return m_bDirectPixels; }
    // Describes buffer rows of 0xTTRRGGBB words (iStride pixels apart) as a 24-bit ZPixmap
    // image in the layout of the usual visual, without copying; false when Xlib refuses.
    static bool DescribeBufferImage(_XImage& image, const uint32_t* pTopLeft, int32_t iStride, const Size& size);
    // Whether copies go through a shared-memory segment (MIT-SHM, a local server): one is in
    // use, or the server offers the extension and no segment has been refused. A window's
    // first copy goes through the socket all the same (see Blit).
    bool UsesSharedMemory();
    // Copies go through the socket from now on (a server that cannot share memory; tests).
    void DisableSharedMemory();
    DisplayList GetDisplays();
    // What has been copied into a window since it was bound: the number of rectangles and
    // their pixels. Lets tests and benchmarks see how much each repaint puts on the screen.
    struct PresentCount
    {
        uint64_t uCopies = 0;
        uint64_t uPixels = 0;
    };
    PresentCount GetPresentCount(PlatformWindow* pWindow);

    // The X cursor of a cursor value (built and cached on first use); 0 when none can be made.
    // The caches hold each X cursor through a cursor handle, which frees it on the connection
    // when the system goes (Uninstall).
    unsigned long GetXCursor(const Cursor& cursor);

    // The window a window manager knows for the window: the window itself or its nearest
    // ancestor that carries WM_STATE (a managed client), else its ancestor that is a child of
    // the root. A child window (an editor in a host's window) names its host's top-level
    // window this way, and a reparented client is never taken for its manager's frame.
    unsigned long TopLevelOf(unsigned long xid);
    // Moves a top-level window that is not mapped yet so that its content stands at the point
    // once a window manager has framed it: managers keep the frame's corner where the window
    // is (north-west gravity), so the window starts at the content's place less the frame
    // extents of its kind (known, or asked of the manager; none without one).
    void PlaceContent(unsigned long xid, const WindowStyle& style, const Point& ptContent);
    // The keyboard focus that pWindow (a window of ours) takes from elsewhere goes on to
    // pDelegate, a window inside it (null: stays); handed over at once when pWindow has the
    // focus now. False when pWindow is not ours or pDelegate not inside it.
    bool SetFocusDelegate(PlatformWindow* pWindow, PlatformWindow* pDelegate);
    // ---- WindowSystem

    uint32_t GetTimeMs() override;
    PlatformWindow* GetUserFocusWindow() override;
    void SetUserFocusWindow(PlatformWindow* pWindow) override;
    bool GetContentOrigin(PlatformWindow* pWindow, Point& origin) override;
    Point GetGlobalMousePosition() override;
    uint32_t GetMouseButtons() override { return m_uButtons.load(); }
    // The modifiers tracked from the events of this copy's windows; Caps Lock read from the
    // server (through the platform layer, for the whole process), since it changes while the
    // pointer and the focus are elsewhere too.
    uint32_t GetKeyModifiers() override;
    bool PostEvent(const PostedEvent& event) override;
    void ApplyCursor(const Cursor& cursor) override;
    // Builds the cursor from its planes (X bitmaps read the leftmost pixel from the least
    // significant bit, so each byte is reversed) and keeps it under the name; a name already
    // known keeps its first cursor.
    bool RegisterNamedCursor(const String& strName, const Size& size, const Point& hotSpot,
                             const uint8_t* pTransparencyBits, const uint8_t* pGreyBits) override;

    // ---- WindowBackend

    PlatformWindow* CreateWindow(const WindowStyle& style, const Rect& rcContent, const String& strTitle,
                                 PlatformWindow* pTransientFor) override;
    PlatformWindow* CreateChildWindow(PlatformWindow* pParent, const Rect& rcInParent) override;
    void DisposeWindow(PlatformWindow* pWindow) override;
    void Bind(PlatformWindow* pWindow, HostWindow* pHostWindow, Util::CriticalSection* pLock) override;
    void Unbind(PlatformWindow* pWindow) override;
    void SetBindingLock(PlatformWindow* pWindow, Util::CriticalSection* pLock) override;
    void Show(PlatformWindow* pWindow) override;
    void Hide(PlatformWindow* pWindow) override;
    void BringToFront(PlatformWindow* pWindow, bool bActivate) override;
    void SendBehind(PlatformWindow* pWindow) override;
    void Collapse(PlatformWindow* pWindow) override;
    bool GetStructureBounds(PlatformWindow* pWindow, Rect& rcStructure) override;
    bool GetContentBounds(PlatformWindow* pWindow, Rect& rcContent) override;
    void SetStructureBounds(PlatformWindow* pWindow, const Rect& rcStructure) override;
    Rect ContentRectFor(const Rect& rcStructure, const WindowStyle& style) override;
    Rect StructureRectFor(const Rect& rcContent, const WindowStyle& style) override;
    void SetTitle(PlatformWindow* pWindow, const String& strTitle) override;
    bool GetTitle(PlatformWindow* pWindow, String& strTitle) override;
    void SetResizable(PlatformWindow* pWindow, bool bResizable) override;
    PlatformWindow* CreateWindowGroup() override;
    void DisposeWindowGroup(PlatformWindow* pGroup) override;
    void JoinWindowGroup(PlatformWindow* pWindow, PlatformWindow* pGroup) override;
    bool PostFrameworkEvent(PlatformWindow* pWindow, uint32_t uKind, const void* pAddressee, uint32_t uValue) override;

    // The click count a press of the button at the time and place gets: the previous count
    // plus one when the same button was pressed less than kDoubleClickMs before and at most
    // kDoubleClickDistance pixels away in either direction, else 1.
    static constexpr uint32_t kDoubleClickMs = 400;
    static constexpr int32_t kDoubleClickDistance = 4;
    struct ClickTracker
    {
        uint32_t uButton = 0;
        uint32_t uTimeMs = 0;
        Point pt;
        uint32_t uCount = 0;
        uint32_t OnPress(uint32_t uButtonPressed, uint32_t uTime, const Point& ptPress) noexcept;
    };

    ~X11WindowSystem() override;

private:
    struct Binding;
    explicit X11WindowSystem(Display* pDisplay);

    static void OnXEvent(void* pData, const _XEvent& event);
    static void OnPosted(void* pData, const Platform::Message& message);
    static void Blit(PlatformWindow* pWindow, const uint32_t* pTopLeft, int32_t iStride, const Rect& windowRect);
    void BlitConverted(unsigned long xid, const uint32_t* pTopLeft, int32_t iStride, const Rect& windowRect);
    bool BlitShared(unsigned long xid, const uint32_t* pTopLeft, int32_t iStride, const Rect& windowRect);
    struct SharedImage;
    // A segment that holds at least the size; null when shared memory cannot be used.
    SharedImage* SharedImageFor(const Size& size);
    void ReleaseSharedImage();
    void HandleXEvent(Binding& binding, const _XEvent& event);
    // Fills the event from the X event and the tracked state; false for events that are
    // not passed on. Called with m_mutex held.
    bool TranslateXEvent(Binding& binding, const _XEvent& xevent, NativeEvent& event);
    void TrackState(unsigned int uState);
    void RefreshCapsLock();
    bool QueryPointer(Point& position, unsigned int& uMask);
    bool WindowIsViewable(unsigned long xid);
    void ApplySizeHints(unsigned long xid, const WindowStyle& style, const Size& size, bool bPosition);
    // The frame extents the window manager gives windows of the kind (0 without one): the
    // window's own when it has them, else the last ones read for the kind, else those the
    // manager announces for a window of the kind that is not mapped yet.
    Rect FrameExtents(unsigned long xid, const WindowStyle& style);
    // Asks a window manager that takes _NET_REQUEST_FRAME_EXTENTS for the extents it will give
    // the window (a stand-in of the style's kind when xid is 0), waiting a short while for its
    // answer (no extents when none came); false without a manager or without the request.
    bool AskFrameExtents(unsigned long xid, const WindowStyle& style, Rect& rcExtents);
    // Whether a window manager runs that announces the atom in _NET_SUPPORTED.
    bool ManagerSupports(const char* pszAtom);
    // The hints of a top-level window of the style that window managers read: its type, its
    // state (modal), its input model, its class and the owner it is transient for.
    void SetManagerHints(unsigned long xid, const WindowStyle& style, unsigned long owner);
    using CursorHandle = SharedPtr<CocoaObjectHolder>;
    // A handle that holds the X cursor (none for 0) and frees it when the last copy goes.
    static CursorHandle HoldCursor(unsigned long xcursor);
    unsigned long BuildCursor(const Cursor& cursor);

    Display* m_pDisplay;
    std::recursive_mutex m_mutex; // guards the maps, caches, segment and click series below
    bool m_bDirectPixels = false;
    void* m_pGC = nullptr; // the GC of the root window's depth
    std::unique_ptr<SharedImage> m_pShm;
    bool m_bShmRefused = false; // the server or the system refused shared memory once
    std::map<unsigned long, std::unique_ptr<Binding>> m_bindings;
    std::map<unsigned long, WindowStyle> m_styles;     // of the windows this system made
    std::map<int, Rect> m_knownExtents;                // by window kind and fixed size, as last read
    std::map<unsigned long, PresentCount> m_presented; // by bound window
    std::atomic<uint32_t> m_uButtons{0};
    std::atomic<uint32_t> m_uKeyModifiers{0};
    ClickTracker m_clicks;
    std::atomic<unsigned long> m_pointerWindow{0}; // the window the pointer was last seen in
    std::map<uint32_t, CursorHandle> m_builtinCursors;
    std::map<String, CursorHandle> m_namedCursors;
    unsigned long m_appliedCursor = 0;
    unsigned long m_appliedCursorWindow = 0;
};
} // namespace UI::Native
