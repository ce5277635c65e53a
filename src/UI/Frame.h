#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "UI/Color.h"
#include "UI/Image.h"
#include "UI/Native/PlatformWindow.h"
#include "UI/Point.h"
#include "UI/Rect.h"
#include "UI/Size.h"
#include "Util/String.h"
#include "object/Object.h"

namespace UI
{
class Context;
class Design;
class FocusIndicator;
class MemoryDrawContext;
class Window;
class WindowAnimator;
namespace Dialog
{
class Base;
}
namespace Native
{
class HostWindow;
}

// The root of one tree of windows and its bridge to one native window. The frame owns the
// top-level windows (and so the whole tree), the keyboard focus with the focus indicator,
// the mouse capture, millisecond timers, the window animator and the layout designer.
//
// Painting: windows report dirty rectangles (frame coordinates); the frame merges them and
// posts one redraw event to the UI thread's queue; when the host window hands it back
// (OnRedrawEvent) the frame paints every dirty rectangle into its memory draw context
// (background, top-level windows bottom to top, designer overlay) and copies exactly those
// rectangles to the native window.
//
// Input: the host window's event translation calls HandleMouse and HandleKey; the frame
// routes mouse events to the capture window or the deepest enabled window under the point,
// bubbling outwards, and keys to the main window, the focus window and its ancestors, and
// finally the context's key-target frame.
//
// Everything the frame needs of the platform (focus window, posting, content origin, mouse,
// clock, cursor) goes through the current Native::WindowSystem.
//
// UI thread only. The frame takes no lock: its entry points run inside the host window's
// event handler and the UI tick, which hold the context's UI lock. Handlers it calls may
// change its lists, focus, capture and timers, and may delete windows.
class Frame : public Object
{
    TAMBORO_OBJECT(UI::Frame, Object)

public:
    // Timer record; ids are unique, 1 or more, kept in increasing order.
    struct TimerRecord
    {
        uint32_t uId;
        uint32_t uInterval;
        uint32_t uStart; // the time the interval counts from
        Window* pTarget;
        bool bSingleShot;
    };

    // Mouse event types of HandleMouse.
    enum MouseType : int
    {
        kMouseDown = 0,
        kMouseUp = 1,
        kMouseDoubleClick = 2,
        kRightMouseDown = 3,
        kRightMouseUp = 4,
        kRightMouseDoubleClick = 5,
        kMouseMove = 6,
        kMouseWheel = 7,
    };
    // Key event types of HandleKey.
    enum KeyType : int
    {
        kKeyDown = 0,
        kKeyUp = 1,
        kChar = 2,
    };

    static constexpr uint32_t kRedrawRetryMs = 3000;  // a pending redraw older than this no longer blocks posting
    static constexpr uint32_t kFocusDisplayMs = 3000; // focus display time after the last Tab

    // hWindow and pDC may be null (host windows attach them later). Registers in the context,
    // installs the default font when the context has none, makes the designer, the animator
    // and the hidden focus indicator, and marks the whole rect dirty.
    Frame(Context* pContext, Native::PlatformWindow* hWindow, MemoryDrawContext* pDC, const Point& origin,
          const String& strName, const Rect& rect);
    // Deletes every top-level window (and so every window), unregisters from the context.
    ~Frame() override;

    // ---- Binding

    Context* GetContext() const noexcept { return m_pContext; }
    Native::HostWindow* GetHostWindow() const noexcept { return m_pHostWindow; }
    void SetHostWindow(Native::HostWindow* pHostWindow) noexcept { m_pHostWindow = pHostWindow; }
    Native::PlatformWindow* GetNativeWindow() const noexcept { return m_hWindow; }
    MemoryDrawContext* GetDrawContext() const noexcept { return m_pDrawContext; }
    // Binds (or with nulls unbinds) the native window and the draw context; the whole frame
    // becomes dirty and a redraw is posted. Nothing when both are the current ones.
    void AttachNativeWindow(Native::PlatformWindow* hWindow, MemoryDrawContext* pDC);
    // Gives the native window the keyboard focus when it does not have it.
    void ActivateNativeWindow();

    const Size& GetSize() const noexcept { return m_size; }
    const Rect& GetRect() const noexcept { return m_rect; }
    void GetOrigin(int32_t& x, int32_t& y) const noexcept;
    const Point& GetOriginPoint() const noexcept { return m_ptOrigin; }
    // Changes nothing else (no repaint, no new window offset).
    void SetOrigin(int32_t x, int32_t y) noexcept { m_ptOrigin = Point(x, y); }
    const Point& GetDrawOffset() const noexcept { return m_ptDrawOffset; }
    void SetDrawOffset(const Point& offset) noexcept { m_ptDrawOffset = offset; }
    bool IsInputEnabled() const noexcept { return m_bInputEnabled; }
    void SetInputEnabled(bool bEnabled) noexcept { m_bInputEnabled = bEnabled; }
    WindowAnimator* GetAnimator() const noexcept { return m_pAnimator.get(); }
    const String& GetLayoutName() const noexcept { return m_strLayoutName; }
    void SetLayoutName(const String& strName) { m_strLayoutName = strName; }
    // Window::SaveLayout and LoadLayout for all top-level windows, with the frame's name.
    bool SaveLayout();
    bool LoadLayout();

    // Default colours widgets take when they are made: entry 2 every window's colour, entry 6
    // the text colour, entries 0 and 1 the designer's readout. Owners may overwrite them.
    std::array<Color, 8> m_Colors{};

    // ---- Window tree

    Window* GetMainWindow() const noexcept { return m_pMainWindow; }
    // The first main window stays; null clears it. A new one fills the frame.
    void SetMainWindow(Window* pWindow);
    // Appends, keeping the focus indicator last.
    void AddTopLevelWindow(Window* pWindow);
    void LowerTopLevel(Window* pWindow, Window* pSibling);
    void RaiseTopLevel(Window* pWindow, Window* pSibling);
    Window* GetTopLevelWindow(uint32_t uIndex) const noexcept;
    uint32_t GetTopLevelWindowCount() const noexcept { return uint32_t(m_TopLevelWindows.size()); }
    Window* FindTopLevelWindow(const String& strName) const;
    // Whether the window is still part of this frame's tree; asked after a handler ran
    // during which windows were destroyed (the frame counts destructions).
    bool IsInTree(const Window* pWindow) const;
    // Drops every reference to the window (tooltips, animations, focus, pending focus,
    // capture, with bRemoveTimers its timers, and a top-level entry), without notifications.
    void ForgetWindow(Window* pWindow, bool bRemoveTimers);
    bool IsBeingDestroyed() const noexcept { return m_bBeingDestroyed; }

    // ---- Dirty rectangles and redraw

    // Merges the rectangle (frame coordinates, clipped to the frame) into the dirty list;
    // with bPost posts a redraw. A rectangle wholly outside the frame changes nothing.
    void InvalidateRect(const Rect& rect, bool bPost);
    // Posts the redraw event unless one is pending and younger than kRedrawRetryMs. Nothing
    // without a native window.
    void PostRedraw();
    const std::vector<Rect>& GetDirtyRects() const noexcept { return m_DirtyRects; }
    bool IsRedrawPending() const noexcept { return m_bRedrawPending; }
    // The screen position of frame pixel (0, 0); (0, 0) without a native window.
    Point GetScreenOrigin() const;

    // ---- Painting

    // The host window's answer to the redraw event: paints and clears the dirty list.
    void OnRedrawEvent();
    // Paints every dirty rectangle and copies them to the native window; with bClearDirty
    // the list is emptied first. Nothing without a draw context, with painting disabled or
    // with nothing dirty.
    void Paint(bool bClearDirty);
    // Paints the rectangle at once (without merging or clearing); the posted redraw at the
    // end of the pass paints it once more.
    void RepaintRectNow(const Rect& rect);
    // New frame rectangle (an empty one becomes one pixel); the main window takes its size.
    void SetSize(const Rect& rect);
    bool IsPaintingEnabled() const noexcept { return m_bPaintingEnabled; }
    void SetPaintingEnabled(bool bEnabled) noexcept { m_bPaintingEnabled = bEnabled; }
    // The mouse in frame coordinates; (0, 0) without a native window.
    Point GetMousePosition() const;
    Color GetBackgroundColor() const noexcept { return m_backgroundColor; }
    void SetBackgroundColor(Color colour) noexcept { m_backgroundColor = colour; }
    void SetBackgroundImage(const Image& image) { m_backgroundImage = image; }

    // ---- Input

    // ptWindow in native-window content coordinates; iWheel 120 per notch (type 7 only).
    bool HandleMouse(int iType, const Point& ptWindow, uint32_t uModifiers, int32_t iWheel);
    bool HandleKey(int iType, uint32_t uKey, char ch, uint32_t uModifiers, bool bRepeat);
    bool DispatchMouseToWindow(int iType, Window* pWindow, const Point& ptLocal, uint32_t uModifiers, int32_t iWheel);
    // Ends a current capture with OnMouseUp((0, 0), 0) to its window, then captures (null ends it).
    void SetMouseCapture(Window* pWindow);
    void ReleaseMouseCapture() noexcept { m_pMouseCapture = nullptr; }
    Window* GetMouseCapture() const noexcept { return m_pMouseCapture; }

    // ---- Focus

    Window* GetFocusWindow() const noexcept { return m_pFocusWindow; }
    Window* GetPendingFocus() const noexcept { return m_pPendingFocus; }
    // Focuses the window (or its focus proxy); null removes the focus. While another native
    // window has the keyboard focus the window becomes pending instead.
    void SetFocus(Window* pWindow);
    Window* SuspendFocus();
    void RestoreFocus();
    void ShowFocusIndicator();
    void UpdateFocusIndicator();
    void FocusFirst();
    void FocusNext(bool bForward);
    void FocusForward() { FocusNext(true); }
    void FocusBackward() { FocusNext(false); }
    void SetFocusDisplayTime(uint32_t uMs) noexcept { m_uFocusDisplayMs = uMs; }
    bool IsFocusDisplayOn() const noexcept { return m_bFocusDisplay; }
    FocusIndicator* GetFocusIndicator() const noexcept { return m_pFocusIndicator; }
    // The Tab order, replaced as a whole by whoever shows a group of focusable windows.
    std::vector<Window*> m_FocusChain;

    // ---- Timers

    // The lowest free id; the first firing is due one interval from now.
    uint32_t StartTimer(Window* pTarget, uint32_t uIntervalMs, bool bSingleShot);
    void StopTimer(uint32_t uId);
    const std::vector<TimerRecord>& GetTimers() const noexcept { return m_Timers; }
    // The frame tick: animator, designer, focus display time-out, due timers.
    void OnTimer();

    // ---- Dialogs

    void SetActiveDialog(Dialog::Base* pDialog);
    void ClearActiveDialog(Dialog::Base* pDialog);
    // The active dialog when it is shown up to the root, else null.
    Dialog::Base* GetActiveDialog() const;
    void RegisterDialog(Dialog::Base* pDialog, uint32_t uKey);
    void ShowDialogForKey(uint32_t uKey);

    // ---- Designer and others

    Design* GetDesign() const noexcept { return m_pDesign.get(); }
    void SetDesignerSuppressed(bool bSuppressed);
    bool IsDesignerSuppressed() const;
    String Translate(const String& strKey, const String& strContext) const;

private:
    bool IsUserFocusWindow() const;
    void MoveFocusIndicatorToTop();
    bool HitTest(int iType, const Point& ptFrame, uint32_t uModifiers, int32_t iWheel, Window** ppCursorOwner);
    bool HitTestWindow(Window* pWindow, int iType, const Point& ptFrame, uint32_t uModifiers, int32_t iWheel,
                       Window** ppCursorOwner);
    bool DispatchKey(int iType, uint32_t uKey, char ch, uint32_t uModifiers, bool bRepeat, bool* pbDesigner);
    static bool DeliverKey(Window* pWindow, int iType, uint32_t uKey, char ch, uint32_t uModifiers, bool bRepeat);
    void PaintBackground(const Rect& clip);

    Context* m_pContext;
    Native::HostWindow* m_pHostWindow = nullptr;
    Native::PlatformWindow* m_hWindow;
    MemoryDrawContext* m_pDrawContext;
    Size m_size;
    bool m_bPaintingEnabled = false;
    bool m_bInputEnabled = true;
    Point m_ptDrawOffset;
    Point m_ptOrigin;
    Rect m_rect;
    std::unique_ptr<WindowAnimator> m_pAnimator;
    Window* m_pMainWindow = nullptr;
    std::vector<Window*> m_TopLevelWindows;
    bool m_bBeingDestroyed = false;
    Window* m_pFocusWindow = nullptr;
    Window* m_pPendingFocus = nullptr;
    uint32_t m_uFocusDisplayMs = kFocusDisplayMs;
    uint32_t m_uFocusDisplayStart = 0;
    bool m_bFocusDisplay = false;
    FocusIndicator* m_pFocusIndicator = nullptr;
    Window* m_pMouseCapture = nullptr;
    String m_strLayoutName;
    Dialog::Base* m_pActiveDialog = nullptr;
    std::vector<Dialog::Base*> m_Dialogs;
    std::vector<uint32_t> m_DialogKeys;
    Color m_backgroundColor = 0;
    Image m_backgroundImage;
    std::vector<Rect> m_DirtyRects;
    std::vector<TimerRecord> m_Timers;
    std::unique_ptr<Design> m_pDesign;
    uint32_t m_uRedrawPostedMs = 0;
    bool m_bRedrawPending = false;
    uint64_t m_uDestroyedWindows = 0; // windows destroyed so far, for the routing's checks
};
} // namespace UI
