#pragma once

#include <cstdint>

#include "UI/Point.h"
#include "UI/Rect.h"

namespace UI::Native
{
// One event of a native window as the window system reports it, before the host window
// translates it (HostWindow::HandleEvent). The X11 backend fills it from X events; tests
// make it by hand.
struct NativeEvent
{
    enum class Kind
    {
        FocusAcquired,   // the window got the keyboard focus
        FocusRelinquish, // it lost it
        DrawContent,     // the window must be drawn again (exposed)
        Showing,         // it is about to be shown
        Shown,
        Hidden,
        CursorChange,
        Close,  // the user asks to close the window
        Closed, // the native window is gone
        Activated,
        Deactivated,
        BoundsChanging,
        BoundsChanged,
        KeyDown,
        KeyRepeat,
        KeyUp,
        MouseDown,
        MouseUp,
        MouseMoved,
        MouseDragged,
        MouseWheel,
        Command,   // a menu command
        Framework, // a posted event of the framework's own class
    };

    Kind eKind = Kind::MouseMoved;

    // DrawContent: the area to draw again in content coordinates (empty: the whole window),
    // and whether more areas of the same exposure follow (then painting waits for the last).
    Rect rcExposed;
    bool bMoreExposed = false;

    // Mouse: the point in the window's content (top-left pixel (0, 0)); the button
    // (1 primary, 2 secondary, 3 tertiary; 0 when the event names none); the click count
    // (0 when the event has none); the wheel delta in notches, positive away from the user.
    Point ptContent;
    uint32_t uButton = 0;
    uint32_t uClickCount = 0;
    int32_t iWheelDelta = 0;

    // Keys: the X keysym of the key at the keyboard's first level; bHasKey false when the
    // event carried no readable key.
    uint32_t uKeySym = 0;
    bool bHasKey = true;
    // The text the key types with the modifiers held (UTF-8, NUL-terminated; empty for keys
    // that type nothing: function keys, arrows, modifiers).
    char szText[8] = {};

    // Menu commands: the attributes word (1 = from a menu) and the command id.
    uint32_t uCommandAttributes = 0;
    uint32_t uCommandId = 0;

    // Framework events: the kind, the host window the sender meant, and the owner's value.
    uint32_t uFrameworkKind = 0;
    const void* pAddressee = nullptr;
    uint32_t uValue = 0;
};
} // namespace UI::Native
