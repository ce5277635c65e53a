#pragma once

// Requests a test's own X client makes of another client's windows, as a window manager or
// a file manager would.

#include <X11/Xlib.h>

namespace TestSupport
{

// A window's content rectangle in root coordinates.
struct WindowArea
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

inline WindowArea ContentArea(Display* pDisplay, ::Window window)
{
    XWindowAttributes attributes{};
    XGetWindowAttributes(pDisplay, window, &attributes);
    WindowArea area;
    ::Window child = 0;
    XTranslateCoordinates(pDisplay, window, DefaultRootWindow(pDisplay), 0, 0, &area.x, &area.y, &child);
    area.width = attributes.width;
    area.height = attributes.height;
    return area;
}

// Asks the window to close (WM_DELETE_WINDOW). Without the flush, messages pile up in the
// connection until the next request that flushes it.
inline void SendDeleteWindow(Display* pDisplay, ::Window window, bool bFlush = true)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(pDisplay, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(pDisplay, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(pDisplay, window, False, NoEventMask, &event);
    if (bFlush)
        XFlush(pDisplay);
}

} // namespace TestSupport
