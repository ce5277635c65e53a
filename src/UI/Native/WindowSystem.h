#pragma once

#include <cstdint>

#include "UI/Native/PlatformWindow.h"
#include "UI/Point.h"
#include "UI/Size.h"
#include "Util/String.h"

namespace UI
{
class Cursor;
}

namespace UI::Native
{
class HostWindow;

// The framework's own posted events: one class, told apart by kind.
constexpr uint32_t kFrameworkEventClass = 0x4B76434E; // "KvCN"
constexpr uint32_t kRedrawEventKind = 8324823;        // a frame asks its host window to paint
constexpr uint32_t kDisposeEventKind = 2349824;       // a host window asks to be closed later
constexpr uint32_t kCloseEventKind = 2349825;         // a close request kept until nested loops end

// An event queued for the UI thread. The window system hands it, when the loop comes to
// it, to the handler of pTarget's host window, which checks that pHostWindow is itself.
struct PostedEvent
{
    PlatformWindow* pTarget = nullptr; // the native window whose handler receives it
    uint32_t uKind = 0;
    HostWindow* pHostWindow = nullptr; // the host window the event is meant for ("KvCH")
    uint32_t uValue = 0;               // a value for the owner's custom kinds ("KvCU")
};

// Keyboard modifier bits of GetKeyModifiers, the window system's own layout (not the
// modifier word that mouse and key handlers receive; see GetModifierWord).
enum KeyModifierBit : uint32_t
{
    kCommandKeyBit = 1u << 8,
    kShiftKeyBit = 1u << 9,
    kCapsLockBit = 1u << 10,
    kOptionKeyBit = 1u << 11,
    kControlKeyBit = 1u << 12,
};

// Mouse button bits of GetMouseButtons; the same values as in the modifier word.
enum MouseButtonBit : uint32_t
{
    kLeftButtonBit = 0x01,
    kMiddleButtonBit = 0x02,
    kRightButtonBit = 0x04,
};

// What the UI core asks of the window system it runs on. Two implementations exist: the X11
// one of the platform layer, and HeadlessWindowSystem, whose windows are records over a fake
// screen and whose clock, mouse and keys the tests set. Frames, windows and widgets reach
// the current one only through GetWindowSystem and the free functions below.
//
// UI thread only, except PostEvent, which an implementation may accept from any thread.
class WindowSystem
{
public:
    virtual ~WindowSystem() = default;

    // The UI clock in milliseconds, cut to 32 bits: times are compared by their unsigned
    // 32-bit difference, never by their absolute values, so the wrap after 49.7 days is
    // harmless.
    virtual uint32_t GetTimeMs() = 0;

    // The native window that has the keyboard focus, or null; making one the focus window.
    virtual PlatformWindow* GetUserFocusWindow() = 0;
    virtual void SetUserFocusWindow(PlatformWindow* pWindow) = 0;

    // The top-left corner of the window's content area in global screen coordinates; false
    // (origin untouched) when the window is unknown or its bounds cannot be read.
    virtual bool GetContentOrigin(PlatformWindow* pWindow, Point& origin) = 0;

    // The mouse in global screen coordinates, top-left origin.
    virtual Point GetGlobalMousePosition() = 0;
    // The mouse buttons held now (MouseButtonBit) and the keyboard modifiers held now
    // (KeyModifierBit, Caps Lock included).
    virtual uint32_t GetMouseButtons() = 0;
    virtual uint32_t GetKeyModifiers() = 0;

    // Queues the event for the UI thread's loop. False when it could not be queued; then
    // nothing will arrive and the caller must not wait for it.
    virtual bool PostEvent(const PostedEvent& event) = 0;

    // Makes the cursor the current mouse pointer.
    virtual void ApplyCursor(const Cursor& cursor) = 0;

    // Builds a named custom cursor from two 1-bit planes (rows top to bottom, the most
    // significant bit leftmost, (width + 7) / 8 bytes per row; transparency 1 = transparent,
    // grey 1 = white) and keeps it under the name; a name already known keeps its first shape.
    // False when it cannot be built (the cursor then stays the arrow).
    virtual bool RegisterNamedCursor(const String& strName, const Size& size, const Point& hotSpot,
                                     const uint8_t* pTransparencyBits, const uint8_t* pGreyBits) = 0;
};

// The window system in use. Before any is set, a stand-in answers: the monotonic clock
// (Util::GetTimeMs), no focus window, no content origin, the mouse at (0, 0), nothing
// held, posting fails, cursors change nothing and named cursors cannot be built.
WindowSystem* GetWindowSystem() noexcept;
// Makes pSystem current (null brings the stand-in back); the caller keeps ownership and
// keeps it alive while it is current. The copy of buffers to windows has its own seam,
// SetWindowBlitFunction, which the same backend sets.
void SetWindowSystem(WindowSystem* pSystem) noexcept;
// True while a window system set with SetWindowSystem is current (not the stand-in), so a
// backend can install itself on first need without displacing a headless one.
bool IsWindowSystemSet() noexcept;

// Short forms of the current window system's answers.
uint32_t GetTimeMs();
Point GetGlobalMousePosition();

// The modifier word that mouse and key handlers receive, from the buttons and keys held
// now: 0x01 left button, 0x02 middle button, 0x04 right button, 0x08 Control, 0x10 Shift,
// 0x20 Command. Option and Caps Lock have no bit.
uint32_t GetModifierWord();
} // namespace UI::Native

namespace UI
{
// Modifier bits of the word that mouse and key handlers receive.
enum ModifierBit : uint32_t
{
    kModLeftButton = 0x01,
    kModMiddleButton = 0x02,
    kModRightButton = 0x04,
    kModControl = 0x08,
    kModShift = 0x10,
    kModCommand = 0x20,
};

// Whether that key is held at this moment, from the window system's modifier state.
bool IsControlKeyDown();
bool IsShiftKeyDown();
bool IsOptionKeyDown();
bool IsCommandKeyDown();
bool IsCapsLockDown();
} // namespace UI
