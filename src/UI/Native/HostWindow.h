#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "UI/Native/NativeEvent.h"
#include "UI/Native/PlatformWindow.h"
#include "UI/Native/WindowStyle.h"
#include "UI/Rect.h"
#include "Util/String.h"
#include "object/Object.h"

namespace Util
{
class CriticalSection;
class Preferences;
} // namespace Util

namespace UI
{
class Context;
class Frame;
class KeyboardMessageHandler;
class MemoryDrawContext;
class PixelBuffer;
} // namespace UI

namespace UI::Native
{
class EventLoopTimer;
class MenuBar;
class WindowBackend;

// Binds one native window to one Frame: creates the window from a style (or adopts one
// made elsewhere), gives the frame a memory draw context, keeps the window's geometry,
// visibility and title, owns the frame, its timer and the draw context, saves and restores
// its geometry in the preferences ("HostWindowGeometry/<name>.Geometry" as the rectangle's
// text form, "HostWindowGeometry/<name>.Maximized"), and runs the close protocol:
// sigConfirmClose (a receiver may RejectClose), then sigUserClosed to one receiver through
// a short-lived proxy (that receiver may delete the window), then sigPreDestroy when the
// native window is gone. HandleEvent translates the window's events into frame calls.
//
// Native windows come from the current WindowBackend (X11 in the programs). Without one,
// nothing is created and every operation that needs a window does nothing.
//
// UI thread only. The event handler and the timer's ticks hold the UI lock (taken from the
// context); the other operations take no lock, so callers outside those paths hold it.
class HostWindow : public Object
{
    TAMBORO_OBJECT(UI::Native::HostWindow, Object,
                   SIGNALS((sigPreDestroy), (sigPreDestroy, (Native::HostWindow*, pInstance)), (sigConfirmClose),
                           (sigUserClosed), (sigUserClosed, (Native::HostWindow*, pInstance)), (sigActivated),
                           (sigDeactivated), (sigShown), (sigHidden), (sigReceivedFocus), (sigLostFocus),
                           (sigFilenamesDropped, (const std::vector<String>&, strFilenames)),
                           (sigDragMoved, (const Point&, pos)), (sigDragLeft),
                           (sigDropRefused, (const std::vector<String>&, strFilenames))),
                   SLOTS((slotPostClose)))

public:
    // pFrame null: a new frame "<name> Frame" is made. pPreferences null: the current
    // application's, when there is one.
    HostWindow(Context* pContext, const String& strName, Frame* pFrame = nullptr,
               Util::Preferences* pPreferences = nullptr);
    ~HostWindow() override;
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    // ---- Native window

    // Creates the native window (or adopts hAdopt) with the structure rectangle rcBounds,
    // attaches the frame and shows it when asked. Nothing unless a frame exists and no native
    // window does. pStyle null: the default style.
    void Create(PlatformWindow* hAdopt, const String& strTitle, const Rect& rcBounds, bool bMaximized, bool bShow,
                const WindowStyle* pStyle, bool bConstrainToDisplay);
    // The same with the geometry saved under the window's name; with bFixedSize only the
    // saved position is taken. Nothing without a preferences store.
    void CreateWithSavedGeometry(PlatformWindow* hAdopt, const String& strTitle, const Rect& rcDefault, bool bMaximized,
                                 bool bShow, const WindowStyle* pStyle, bool bFixedSize, bool bConstrainToDisplay);
    void CreateNativeWindow(PlatformWindow* hAdopt, const String& strTitle);
    // Creates an own native window as a child of hParent (a window made elsewhere, such as
    // a host program's) at rcInParent in the parent's coordinates, attaches the frame and
    // shows it when asked; the child is destroyed with the host window, the parent is left
    // alone. Nothing unless a frame exists and no native window does.
    void CreateChild(PlatformWindow* hParent, const Rect& rcInParent, bool bShow);
    // The end of the native window: OnClosed, the handler removed; an owned window is
    // destroyed when bDispose is true.
    void DestroyNativeWindow(bool bDispose);
    // Destroys the native window now (the close protocol is not asked).
    void DisposeNativeWindow();
    // Closes the window later, without asking, through a posted event.
    void slotPostClose();

    static Rect ContentRectFor(const Rect& rcStructure, bool bHasMenuBar, const WindowStyle* pStyle,
                               const String& strTitle);
    static Rect StructureRectFor(const Rect& rcContent, bool bHasMenuBar, const WindowStyle* pStyle,
                                 const String& strTitle);

    // ---- Geometry

    const Rect& GetBounds() const noexcept { return m_rcBounds; }
    // Read from the window system now; the empty rectangle without a window.
    Rect GetStructureRect() const;
    Point GetContentOrigin() const;
    // Outer position and size; ignored without a window, for an adopted one or for a size
    // below 1.
    void SetGeometry(int32_t x, int32_t y, int32_t iWidth, int32_t iHeight);
    void SyncFrameSize();
    void OnBoundsChanged();

    // ---- Visibility, order and title

    void Show();
    void Hide();
    void SetVisible(bool bVisible, bool bFlagOnly);
    void ShowAndSelect(bool bShow, bool bSelect);
    void ShowAndSendBehind(bool bShow, bool bSelect);
    void Collapse();
    String GetTitle() const;
    void SetTitle(const String& strTitle);
    void SetResizable(bool bResizable, bool bForce);

    // ---- Components

    void SetFrame(Frame* pFrame);
    // Starts the window's timer (made on the first call with this interval): every tick
    // holds the UI lock and calls the idle callback, then the context's UI tick.
    void StartTimer(uint32_t uIntervalMs);
    void SetUILock(Util::CriticalSection* pLock);
    using IdleCallback = void (*)(void* pData);
    void SetIdleCallback(IdleCallback pfnIdle, void* pData) noexcept;
    void SetPreKeyHandler(KeyboardMessageHandler* pHandler) noexcept { m_pPreKeyHandler = pHandler; }
    void SetPostKeyHandler(KeyboardMessageHandler* pHandler) noexcept { m_pPostKeyHandler = pHandler; }
    // While a key press is handed on: the text it types (UTF-8, "" for keys that type nothing).
    // Key handlers read it to take characters that no program key code names ("é", "(").
    const char* GetKeyText() const noexcept { return m_pszKeyText; }
    void SetStoredMode(uint32_t uMode, uint32_t uValue) noexcept;
    uint32_t GetStoredMode() const noexcept { return m_uStoredMode; }
    uint32_t GetStoredValue() const noexcept { return m_uStoredValue; }
    // Receives framework events of the owner's kinds (registered only when a native window
    // exists).
    using CustomEventHandler = void (*)(void* pData, uint32_t uValue);
    void SetCustomEventHandler(CustomEventHandler pfn, void* pData, const std::vector<uint32_t>& kinds);
    // Queues a framework event of an owner's kind for this window.
    bool PostCustomEvent(uint32_t uKind, uint32_t uValue);

    // ---- Close and state

    void RejectClose() noexcept { m_bCloseRejected = true; }
    bool IsClosing() const noexcept { return m_bClosing; }
    void OnClosed();

    Frame* GetFrame() const noexcept { return m_pFrame; }
    PlatformWindow* GetNativeWindow() const noexcept { return m_hWindow; }
    MemoryDrawContext* GetDrawContext() const noexcept { return m_pDrawContext; }
    Context* GetContext() const noexcept { return m_pContext; }
    bool IsShown() const noexcept { return m_bShown; }
    bool IsMaximized() const noexcept { return m_bMaximized; }
    bool OwnsWindow() const noexcept { return m_bOwnsWindow; }
    const WindowStyle& GetStyle() const noexcept { return m_Style; }
    Util::CriticalSection* GetUILock() const noexcept { return m_pUILock; }
    Util::Preferences* GetPreferences() const noexcept { return m_pPreferences; }
    EventLoopTimer* GetTimer() const noexcept { return m_pTimer.get(); }
    // The window's menu bar, made on the first call (its strip is painted in the frame);
    // null without a frame.
    MenuBar* GetMenuBar();
    MenuBar* GetMenuBarIfAny() const noexcept { return m_pMenuBar.get(); }
    // The idle callback and context tick of one timer tick (what EventLoopTimer calls).
    void OnTimerTick();

    // ---- Events

    // Translates one event of the native window into calls on the frame, the key handlers,
    // the menu bar and the signals; true when it was handled (the window system's default
    // handling then does not run: for Close, the window is not destroyed).
    bool HandleEvent(const NativeEvent& event);

    // The user asks to close the window (close box, WM_DELETE_WINDOW, a request to quit):
    // the close protocol; when no receiver kept or deleted the window, its native window is
    // destroyed. The window may be deleted when this returns.
    // While a dialog, an alert or a menu runs its nested loop over the window or over a window
    // it owns (opened from it, or for it: EventLoop::LowestModalRunOver), the window is never
    // closed under it: the request ends those loops and the ones inside them as not answered
    // (each dialog as if cancelled) and is answered once they have returned, the close
    // protocol asking about unsaved changes as it always does. Loops over other windows go
    // on, and the window closes at once (a floating panel closed beside a dialog of the main
    // window). While a close request is being answered, a further one raises the open
    // question instead.
    void RequestUserClose();

    // The host window bound to a native window, or null.
    static HostWindow* FindByNativeWindow(PlatformWindow* hWindow);

    // ---- File drag and drop (X11FileDrop.h, X11FileDrag.h)

    // Files dropped from other programs come as sigFilenamesDropped, moves of a drag as
    // sigDragMoved, its end without files as sigDragLeft; false without a native window of
    // the X11 window system. Only regular files come as files: the other items of a drop
    // (folders, devices, FIFOs, names of nothing) come after them as sigDropRefused, so that
    // a receiver may say why they were not taken.
    bool EnableFileDrops();
    // Hands the drops over this window to hDelegate, a native window inside it that takes
    // file drops itself (such as an editor that another module made); null takes them back.
    // False when hDelegate does not take drops: this window then keeps them.
    bool DelegateFileDrops(PlatformWindow* hDelegate);
    // Hands the keyboard focus that this window takes (from the window manager: a click on its
    // title bar, a task list) on to hDelegate, a native window inside it that fills it (such as
    // an editor that another module made), so that keys reach that window wherever the pointer
    // is; at once when this window has the focus now. Null stops. False when hDelegate is not
    // a window inside this one.
    bool DelegateKeyboardFocus(PlatformWindow* hDelegate);
    // Emits sigFilenamesDropped with the paths of one drop; true when a receiver used them
    // (MarkDropUsed), which the drag source is told.
    bool DeliverDroppedFiles(const std::vector<String>& paths);
    // Called by a receiver of sigFilenamesDropped that did something with the files.
    void MarkDropUsed() noexcept { m_bDropUsed = true; }
    // Once: makes a window group of its own and puts the window into it (a native window made
    // later joins it as well); a floating window stays transient for the main window. Does
    // nothing where the window system has no groups. The drum editor's about windows use it.
    void CreateFloatingGroup();
    // Drags the file out with the picture (changed in place: pass a scratch copy); returns
    // when the drag has ended, false when none could start.
    bool BeginDrag(const String& strPath, const std::optional<Point>& startPoint, PixelBuffer* pImage,
                   const std::optional<Point>& hotSpot);

    // The preference keys of the saved geometry.
    static String GeometryKey(const String& strName);
    static String MaximizedKey(const String& strName);

private:
    bool HandleMouseEvent(const NativeEvent& event);
    bool HandleKeyEvent(const NativeEvent& event);
    bool HandleFrameworkEvent(const NativeEvent& event);
    bool HandleCommandEvent(const NativeEvent& event);
    // The menu bar that serves this window's commands and shortcuts: that of the host
    // window of the context's main frame; null when any of them is missing.
    MenuBar* GetServingMenuBar() const;
    bool HandleClose();
    void HandleClosed();
    void InvalidateWholeFrame();
    // Adds an exposed area of the content (empty: all of it) to the frame's dirty areas
    // without posting a redraw; the caller paints.
    void InvalidateExposed(const Rect& rcContent);
    // Takes hWindow as this window's native window: events bound, a new draw context, the
    // window noted as belonging to hOwner (may be null) for the closes under nested loops.
    void BindNativeWindow(PlatformWindow* hWindow, bool bOwned, WindowBackend* pBackend, PlatformWindow* hOwner);
    // Forgets the native window after it is gone.
    void ForgetNativeWindow();

    Context* m_pContext;
    Util::Preferences* m_pPreferences;
    Util::CriticalSection* m_pUILock;
    bool m_bOwnsWindow = false;
    PlatformWindow* m_hWindow = nullptr;
    WindowBackend* m_pBackend = nullptr; // the backend that made or adopted m_hWindow
    bool m_bCloseRejected = false;
    bool m_bClosing = false;
    // A close request is being answered (its receivers may ask a question): a second
    // request meanwhile raises the open question instead of asking again.
    bool m_bAnsweringClose = false;
    // A close request waits for the nested loops over the window to end (kCloseEventKind).
    bool m_bClosePending = false;
    bool m_bControlClick = false;
    MemoryDrawContext* m_pDrawContext = nullptr; // owned
    Frame* m_pFrame = nullptr;                   // owned
    bool m_bShown = false;
    bool m_bMaximized = false;
    bool m_bSaveGeometry = false;
    bool m_bDropUsed = false; // set by a receiver of the drop being delivered
    WindowStyle m_Style;
    Rect m_rcBounds;
    std::unique_ptr<EventLoopTimer> m_pTimer;
    std::unique_ptr<MenuBar> m_pMenuBar;
    IdleCallback m_pfnIdle = nullptr;
    void* m_pIdleData = nullptr;
    KeyboardMessageHandler* m_pPreKeyHandler = nullptr;
    KeyboardMessageHandler* m_pPostKeyHandler = nullptr;
    const char* m_pszKeyText = "";
    PlatformWindow* m_hWindowGroup = nullptr;
    WindowBackend* m_pGroupBackend = nullptr;
    uint32_t m_uStoredMode = 0;
    uint32_t m_uStoredValue = 0;
    CustomEventHandler m_pfnCustomEvent = nullptr;
    void* m_pCustomEventData = nullptr;
    std::vector<uint32_t> m_customKinds;
    // True while the object lives: handlers that emit signals check it afterwards, so that
    // they touch nothing of a window a receiver deleted.
    std::shared_ptr<bool> m_pAlive;
};
} // namespace UI::Native
