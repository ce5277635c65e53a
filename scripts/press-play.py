#!/usr/bin/env python3
"""Presses Play in the drum machine's window on the X display of $DISPLAY, as a user would:
waits for the program's top-level window to be shown, moves the pointer over it and types
Space (the editor's play key) through the XTest extension.

Used by scripts/run.sh for its headless run, so that the render log shows the pattern
playing. Exits 0 once the key went out, 1 when no window showed within the wait.

Usage: press-play.py [SECONDS_TO_WAIT]
"""
import ctypes
import sys
import time

IS_VIEWABLE = 2
XK_SPACE = 0x20


class XWindowAttributes(ctypes.Structure):
    _fields_ = [
        ("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
        ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
        ("root", ctypes.c_ulong), ("c_class", ctypes.c_int), ("bit_gravity", ctypes.c_int),
        ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
        ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
        ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
        ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
        ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p),
    ]


def load():
    x11 = ctypes.CDLL("libX11.so.6")
    xtst = ctypes.CDLL("libXtst.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                               ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                               ctypes.POINTER(ctypes.c_uint)]
    x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(XWindowAttributes)]
    x11.XFree.argtypes = [ctypes.c_void_p]
    x11.XKeysymToKeycode.restype = ctypes.c_ubyte
    x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
    xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
    return x11, xtst


def largest_shown_window(x11, display):
    """The largest viewable, managed top-level window: the program's main window on a
    display of its own."""
    root = x11.XDefaultRootWindow(display)
    root_return, parent_return = ctypes.c_ulong(), ctypes.c_ulong()
    children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
    if not x11.XQueryTree(display, root, ctypes.byref(root_return), ctypes.byref(parent_return),
                          ctypes.byref(children), ctypes.byref(count)):
        return None
    best = None
    for i in range(count.value):
        attributes = XWindowAttributes()
        if not x11.XGetWindowAttributes(display, children[i], ctypes.byref(attributes)):
            continue
        if attributes.map_state != IS_VIEWABLE or attributes.override_redirect:
            continue
        if best is None or attributes.width * attributes.height > best.width * best.height:
            best = attributes
    if children:
        x11.XFree(children)
    return best


def main():
    wait = float(sys.argv[1]) if len(sys.argv) > 1 else 10.0
    x11, xtst = load()
    display = x11.XOpenDisplay(None)
    if not display:
        print("press-play: cannot open the display", file=sys.stderr)
        return 1
    try:
        deadline = time.monotonic() + wait
        window = None
        while window is None or window.width < 100:
            window = largest_shown_window(x11, display)
            if time.monotonic() > deadline:
                print("press-play: no window showed", file=sys.stderr)
                return 1
            time.sleep(0.05)
        # The editor takes its first events once it has drawn; a short grace covers that.
        time.sleep(0.3)
        xtst.XTestFakeMotionEvent(display, -1, window.x + window.width // 2, window.y + window.height // 2, 0)
        x11.XSync(display, 0)
        time.sleep(0.05)
        keycode = x11.XKeysymToKeycode(display, XK_SPACE)
        xtst.XTestFakeKeyEvent(display, keycode, 1, 0)
        xtst.XTestFakeKeyEvent(display, keycode, 0, 30)
        x11.XSync(display, 0)
        print("Pressed Play (Space) in the drum machine's window")
        return 0
    finally:
        x11.XCloseDisplay(display)


if __name__ == "__main__":
    sys.exit(main())
