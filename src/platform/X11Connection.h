#pragma once

#include <cstdint>

#include "platform/PlatformExport.h"

typedef struct _XDisplay Display;
typedef union _XEvent XEvent;

// The process's one connection to the X server, shared by every module that loads the
// platform layer (the host and the core it loads use the same connection, as they once
// used the same window server). The core never receives the host's own connection.
namespace Platform::X11
{
// The connection to the server named by $DISPLAY, opened by the first call: XInitThreads
// first, then Xlib's process-wide error handlers, which this layer owns for every
// connection it opens (errors of connections it did not open go to the handlers installed
// before), and detectable key repeat (Xkb). The event loop watches it from then on. Null
// when no server can be reached; the reason is reported once, and later calls answer null
// at once until CloseDisplay. Any thread.
//
// Every connection of the layer behaves the same:
// - a protocol error is reported on stderr (quiet connections count it silently) and never
//   ends the process;
// - losing the server never ends the process from inside Xlib: the connection is marked
//   lost (its later requests are dropped), the loss is reported once on stderr, and the
//   event loop tells the program (EventLoop::SetConnectionLostHandler), which decides: the
//   standalone program ends, a foreign host that loaded the core lives on without windows.
TAMBORO_PLATFORM_API Display* GetDisplay();

// A further connection to the same server, with the handling above (a file drag runs on
// one of its own, so that its grabs and events stay apart from the windows'). With
// bQuietErrors its protocol errors are expected (a drop target that went away) and only
// counted. Null when it cannot be opened. Close it with CloseExtraConnection.
TAMBORO_PLATFORM_API Display* OpenExtraConnection(bool bQuietErrors);
TAMBORO_PLATFORM_API void CloseExtraConnection(Display* pDisplay);

// The source window of the last file drag this process started (on an extra connection),
// whichever image started it: its XDND messages to our own windows reach them only after the
// drag ended, and are not a drag of files onto us. Any thread.
TAMBORO_PLATFORM_API void SetOwnDragSource(unsigned long window);
TAMBORO_PLATFORM_API bool IsOwnDragSource(unsigned long window);

// True once the server went away (on any of the layer's connections), until CloseDisplay.
TAMBORO_PLATFORM_API bool IsConnectionLost();

// Null when no connection is open; never opens one.
TAMBORO_PLATFORM_API Display* GetOpenDisplay();

// Closes the connection (tests, and the end of a program); every window must be gone.
// Afterwards GetDisplay tries again.
TAMBORO_PLATFORM_API void CloseDisplay();

// Writes a line about trouble that another client caused ("Tamboro: " and the text) to
// stderr, under the same allowance as the protocol errors: the first at once, then at most
// one report a second, which counts those left out. A client that sends forged messages in
// a loop cannot grow stderr without bound.
TAMBORO_PLATFORM_API void ReportTrouble(const char* pszLine);
// The protocol errors reported on the connection since it was opened.
TAMBORO_PLATFORM_API uint64_t GetErrorCount();

// True when the key repeat of the server is detectable: a held key then sends repeated
// presses without releases between them.
TAMBORO_PLATFORM_API bool HasDetectableKeyRepeat();

// Given a MotionNotify just taken from the queue, takes the motion events that directly follow
// it (of the window, or of any window when it is 0) and leaves the last of them in the event:
// a burst of moves is handled as one, and no move is ever taken from beyond a press, a release
// or any other event, which would then be handled before it.
TAMBORO_PLATFORM_API void TakeLatestMotion(Display* pDisplay, XEvent& event, unsigned long window);

// Sends the pending requests. Called off the loop's thread, it also wakes the loop, since
// the calls before it may have read events into the queue that the loop would not see.
TAMBORO_PLATFORM_API void Flush();

// While a trap is set, protocol errors on the connection are counted by the trap alone,
// neither reported nor added to GetErrorCount: for requests that may fail by design (an
// extension the server refuses). EndErrorTrap syncs with the server and answers whether an
// error arrived since BeginErrorTrap. Traps do not nest; the loop's thread and the UI
// thread must not set them at once.
TAMBORO_PLATFORM_API void BeginErrorTrap();
TAMBORO_PLATFORM_API bool EndErrorTrap();

// The atom of the name, interned once per connection; 0 without a connection.
TAMBORO_PLATFORM_API unsigned long GetAtom(const char* pszName);

// A cursor made on the connection, as the platform object that a cursor handle holds
// (UI::Native::CocoaObjectHolder): it names the cursor and the connection it belongs to.
// Null for cursor 0. The object is given back through Platform::ReleaseObject, whose
// releasing function (ReleaseCursor, installed when a connection opens) frees the cursor
// on its connection while that one is open and not lost, and otherwise only forgets it: a
// closed connection's cursor ids may name another connection's cursors. Any thread.
TAMBORO_PLATFORM_API void* AdoptCursor(unsigned long cursor);
// The cursor that such an object names; 0 for null.
TAMBORO_PLATFORM_API unsigned long CursorOf(const void* pObject);
// The releasing function above: frees (or forgets) the cursor and deletes the object, which
// is never null. Installed by the layer; exposed so that a test can watch what is released.
TAMBORO_PLATFORM_API void ReleaseCursor(void* pObject);
} // namespace Platform::X11
