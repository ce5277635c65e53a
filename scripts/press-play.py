#!/usr/bin/env python3
"""Presses Play in the drum machine's window on the X display of $DISPLAY, as a user would,
and waits until it took.

It waits for what the X server reports, never for a guessed time: the program's top-level
window mapped, then its editor painted (the window's picture is no flat colour and the same on
two looks in a row). Then it moves the pointer over the window and types Space (the editor's
play key) through the XTest extension, and waits until Play took: with --log, a line of the
program's render log (TAMBORO_HOST_RENDER_LOG, one line a second) written after the key shows
sound; without it, or while the log stays silent (a kit without steps), the window's picture
changes on its own (the step indicator runs). A key that found the program not yet listening
(two whole seconds of the log silent after it, the picture unchanged) is typed again. Once
Play took it waits for --seconds more lines of the log, so that the log shows the pattern
sounding.

Used by scripts/run.sh for its headless run. Exits 0 once Play took (and the log showed the
seconds asked for), 1 when the deadline passed first, saying how far the program got.

Usage: press-play.py [--log RENDER_LOG] [--seconds N] [DEADLINE_SECONDS]
"""
import argparse
import ctypes
import re
import sys
import time

IS_VIEWABLE = 2
XK_SPACE = 0x20
Z_PIXMAP = 2
ALL_PLANES = 0xFFFFFFFF
LOOK_INTERVAL = 0.1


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


class XImage(ctypes.Structure):
    """The leading fields of Xlib's XImage, up to the pixel layout this script reads."""
    _fields_ = [
        ("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int), ("format", ctypes.c_int),
        ("data", ctypes.POINTER(ctypes.c_ubyte)), ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
        ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
        ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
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
    x11.XGetImage.restype = ctypes.POINTER(XImage)
    x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                              ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    x11.XFree.argtypes = [ctypes.c_void_p]
    x11.XKeysymToKeycode.restype = ctypes.c_ubyte
    x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    # A window that goes away between two requests must not end the script.
    handler_type = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
    load.ignore_errors = handler_type(lambda display, event: 0)
    x11.XSetErrorHandler.argtypes = [handler_type]
    x11.XSetErrorHandler(load.ignore_errors)
    xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
    xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
    return x11, xtst


def largest_shown_window(x11, display):
    """The largest viewable top-level window that is no popup, with its id: the program's main
    window on a display of its own."""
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
        if best is None or attributes.width * attributes.height > best[1].width * best[1].height:
            best = (children[i], attributes)
    if children:
        x11.XFree(children)
    return best


def picture(x11, display, window, attributes):
    """The window's pixels as the server shows them, or None."""
    image = x11.XGetImage(display, window, 0, 0, attributes.width, attributes.height, ALL_PLANES, Z_PIXMAP)
    if not image:
        return None
    try:
        return ctypes.string_at(image.contents.data, image.contents.bytes_per_line * image.contents.height)
    finally:
        x11.XFree(image.contents.data)
        x11.XFree(image)


def is_flat(pixels):
    """True when every pixel has the first one's 32-bit value."""
    return not pixels or pixels == pixels[:4] * (len(pixels) // 4)


PEAK = re.compile(r"^t=\d+ms .*peak=([0-9.]+)$")


def log_peaks(path):
    """The peaks of the render log's lines so far, one a second."""
    try:
        with open(path, encoding="utf-8", errors="replace") as log:
            return [float(m.group(1)) for m in (PEAK.match(line.strip()) for line in log) if m]
    except OSError:
        return []


class Deadline:
    def __init__(self, seconds):
        self.end = time.monotonic() + seconds

    def passed(self):
        return time.monotonic() > self.end


def wait_for_painted_window(x11, display, deadline):
    """The main window, once mapped and painted: (id, attributes), or None at the deadline."""
    previous = None
    while not deadline.passed():
        shown = largest_shown_window(x11, display)
        if shown is None or shown[1].width < 100:
            previous = None
        else:
            pixels = picture(x11, display, *shown)
            if pixels is not None and not is_flat(pixels) and pixels == previous:
                return shown
            previous = pixels
        time.sleep(LOOK_INTERVAL)
    return None


def press_space(x11, xtst, display, attributes):
    xtst.XTestFakeMotionEvent(display, -1, attributes.x + attributes.width // 2,
                              attributes.y + attributes.height // 2, 0)
    x11.XSync(display, 0)
    keycode = x11.XKeysymToKeycode(display, XK_SPACE)
    xtst.XTestFakeKeyEvent(display, keycode, 1, 0)
    xtst.XTestFakeKeyEvent(display, keycode, 0, 30)
    x11.XSync(display, 0)


def play_took(args, x11, display, shown, lines_at_key, picture_at_key):
    """'yes' once Play shows, 'no' when it did not take, else None (not yet known). The render
    log's sound after the key settles it; without a log, or while the log is silent (a kit
    without steps), the window's picture changing on its own (the step indicator runs) does."""
    now = picture(x11, display, *shown)
    changed = now is not None and picture_at_key is not None and now != picture_at_key
    if not args.log:
        return "yes" if changed else None
    peaks = log_peaks(args.log)[lines_at_key:]
    if any(peak > 0 for peak in peaks):
        return "yes"
    # The first line after the key may end a second that began before it.
    if len(peaks) >= 3:
        return "yes" if changed else "no"
    return None


def main():
    parser = argparse.ArgumentParser(description="Presses Play in the drum machine's window.")
    parser.add_argument("deadline", nargs="?", type=float, default=60.0,
                        help="seconds to wait for the window and for Play, all told")
    parser.add_argument("--log", help="the program's render log, which shows whether Play took")
    parser.add_argument("--seconds", type=int, default=3,
                        help="seconds of the log to wait for once Play took")
    args = parser.parse_args()

    x11, xtst = load()
    display = x11.XOpenDisplay(None)
    if not display:
        print("press-play: cannot open the display", file=sys.stderr)
        return 1
    deadline = Deadline(args.deadline)
    try:
        shown = wait_for_painted_window(x11, display, deadline)
        if shown is None:
            print("press-play: the program's window was not shown and painted in %g s" % args.deadline,
                  file=sys.stderr)
            return 1
        while not deadline.passed():
            lines_at_key = len(log_peaks(args.log)) if args.log else 0
            picture_at_key = picture(x11, display, *shown)
            press_space(x11, xtst, display, shown[1])
            took = None
            while took is None and not deadline.passed():
                time.sleep(LOOK_INTERVAL)
                took = play_took(args, x11, display, shown, lines_at_key, picture_at_key)
            if took == "yes":
                print("Pressed Play (Space) in the drum machine's window: it plays")
                if args.log:
                    heard_from = len(log_peaks(args.log))
                    while len(log_peaks(args.log)) < heard_from + args.seconds and not deadline.passed():
                        time.sleep(LOOK_INTERVAL)
                return 0
            if took == "no":
                print("press-play: Space found the program not yet listening; pressing it again", file=sys.stderr)
        print("press-play: Play did not take within %g s" % args.deadline, file=sys.stderr)
        return 1
    finally:
        x11.XCloseDisplay(display)


if __name__ == "__main__":
    sys.exit(main())
