#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "UI/Color.h"
#include "UI/MemoryDrawContext.h"
#include "UI/Native/PlatformWindow.h"
#include "UI/Rect.h"
#include "Util/String.h"

union _XEvent;

namespace UI
{
class Font;
}

namespace UI::Native
{
// A window of the modal pieces of the UI (menus, alerts, the in-place editor): an X window
// of our own, painted with our drawing context and fonts, whose events reach its Handler
// while a nested loop of the event loop runs (RunModal). Not a host window: it has no
// frame, and its handler sees the pointer in screen coordinates, so that a press outside
// the window (which a pointer grab reports to it) ends a menu or an editing.
//
// Kinds: a popup (menus, the editor) is override-redirect and, once shown, grabs the
// pointer and the keyboard, so every press and key of the display comes to it; a dialog
// (alerts) is a managed modal dialog, transient for its owner's top-level window, that takes the
// keyboard focus when it appears.
//
// Keys come with their program key code, the modifiers held (modifier word bits plus
// kModalOptionBit) and the text the input method makes of them (Xutf8LookupString), so
// that characters beyond ASCII arrive whole.
//
// UI thread only (the thread that runs the event loop).
class ModalWindow
{
public:
    // The colours every modal piece shares: text, and the accent of a highlighted entry, an
    // open title, the default button and the field's frame with the text drawn on it.
    static constexpr Color kText = 0x1A1A1A;
    static constexpr Color kAccent = 0x3A6EA5;
    static constexpr Color kAccentText = 0xFFFFFF;

    enum class Kind
    {
        Popup,    // override-redirect; grabs pointer and keyboard while shown
        SubPopup, // override-redirect without grabs (a submenu beside its grabbing menu)
        Dialog,
    };

    // Receives the window's events; each window has one.
    class Handler
    {
    public:
        virtual ~Handler() = default;
        virtual void PaintModal(ModalWindow& window, DrawContext& dc) = 0;
        // Button 1 primary, 2 middle, 3 secondary; the point in screen coordinates.
        virtual void OnModalPress(ModalWindow& /*window*/, const Point& /*ptScreen*/, uint32_t /*uButton*/) {}
        // A handler takes the input it needs; the rest is ignored.
        virtual void OnModalRelease(ModalWindow& /*window*/, const Point& /*ptScreen*/, uint32_t /*uButton*/) {}
        virtual void OnModalMotion(ModalWindow& /*window*/, const Point& /*ptScreen*/) {}
        // A notch of the wheel: +1 away from the user, -1 towards.
        virtual void OnModalWheel(ModalWindow& /*window*/, const Point& /*ptScreen*/, int32_t /*iNotches*/) {}
        // uKey 0 for keys without a program code (modifier keys among them: bModifierKey).
        virtual void OnModalKey(ModalWindow& /*window*/, uint32_t /*uKey*/, const String& /*strText*/,
                                uint32_t /*uModifiers*/, bool /*bModifierKey*/)
        {
        }
        // The window manager asks to close a dialog.
        virtual void OnModalClose(ModalWindow& /*window*/) {}
    };

    ModalWindow(Handler* pHandler, Kind eKind);
    // Releases the grabs, destroys the window.
    ~ModalWindow();
    ModalWindow(const ModalWindow&) = delete;
    ModalWindow& operator=(const ModalWindow&) = delete;

    // True when a display can be opened, so modal windows can be shown.
    static bool IsAvailable();

    // Creates the window at rcScreen (not shown); false without a display or when X refuses.
    bool Create(const Rect& rcScreen, const String& strTitle);
    // Makes the dialog transient for the top-level window that holds the X window xidOwner
    // (a host window or an editor inside one), so that window managers keep it above.
    void SetTransientFor(unsigned long xidOwner);
    // Maps it; the popup grabs pointer and keyboard, the dialog takes the focus, once the
    // window is viewable.
    void Show();
    void Hide();
    // Paints the whole window now.
    void Repaint();
    // Moves and resizes it.
    void SetScreenRect(const Rect& rcScreen);
    const Rect& GetScreenRect() const noexcept { return m_rcScreen; }
    // The X window id.
    unsigned long GetId() const noexcept { return m_xid; }
    bool IsViewable() const noexcept { return m_bMapped; }

    // The screen's size (1280 x 800 stand-in without a display).
    static Rect GetScreenBounds();
    // The font every modal piece draws with.
    static Font* GetFont();

    // Runs the event loop until fnDone holds (asked before every delivery) or the loop is
    // asked to quit while it runs; false in the second case. Requests to quit are not lost:
    // the caller's loop sees them afterwards. The nested loop runs over the window it was
    // opened for (may be null) and over the window whose event opened it: their closes, and
    // the closes of the windows that own them, end it (EventLoop::RunModal).
    static bool RunUntil(const std::function<bool()>& fnDone, PlatformWindow* pOver = nullptr);

private:
    static void OnXEvent(void* pData, const _XEvent& event);
    void HandleXEvent(const _XEvent& event);
    void TakeGrabs();
    void ReleaseGrabs();

    Handler* m_pHandler;
    Kind m_eKind;
    unsigned long m_xid = 0;
    void* m_pInputMethod = nullptr;
    void* m_pInputContext = nullptr;
    Rect m_rcScreen;
    bool m_bMapped = false;
    bool m_bGrabbed = false;
    bool m_bListed = false; // among the open dialogs of the process (Platform::Modal)
    std::unique_ptr<MemoryDrawContext> m_pDC;
};
} // namespace UI::Native
