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

// The client window in a window manager's frame, as file managers and pagers find it: the
// window, or the first below it, that carries WM_STATE; the window itself when none does (no
// manager runs, or an override-redirect window).
inline ::Window ClientWindowIn(Display* pDisplay, ::Window window, int iDepth = 0)
{
    Atom type = None;
    int iFormat = 0;
    unsigned long uItems = 0, uAfter = 0;
    unsigned char* pData = nullptr;
    XGetWindowProperty(pDisplay, window, XInternAtom(pDisplay, "WM_STATE", False), 0, 0, False, AnyPropertyType, &type,
                       &iFormat, &uItems, &uAfter, &pData);
    if (pData)
        XFree(pData);
    if (type != None)
        return window;
    ::Window root = 0, parent = 0, found = 0;
    ::Window* pChildren = nullptr;
    unsigned int uCount = 0;
    if (iDepth < 3 && XQueryTree(pDisplay, window, &root, &parent, &pChildren, &uCount))
        for (unsigned int i = 0; i < uCount && !found; ++i)
            found = ClientWindowIn(pDisplay, pChildren[i], iDepth + 1);
    if (pChildren)
        XFree(pChildren);
    return found ? found : iDepth == 0 ? window : 0;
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
