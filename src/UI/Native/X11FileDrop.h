#pragma once

typedef struct _XDisplay Display;
union _XEvent;

namespace UI::Native
{
class HostWindow;

// Files dropped on a host window from other programs, through XDND version 5: the window
// announces itself (XdndAware), answers every position with a status (a drag that offers
// "text/uri-list" is taken as a copy, any other is refused) and emits the host window's
// sigDragMoved with the point in frame coordinates; on a drop that offers the list it asks
// the source for it and hands the regular files it names (SortDroppedItems) to the host
// window (HostWindow::DeliverDroppedFiles, one sigFilenamesDropped). The source's
// XdndFinished says accepted only when a receiver used the files; a drop that brings no
// regular file, or that no receiver used, is refused. The other local paths of the drop
// (folders, devices, FIFOs) are logged on stderr and, once the source has its answer,
// emitted as sigDropRefused. Leaving, and a drop that emits no files, emit sigDragLeft; so
// does the end of a drag whose source went away (a request to it failed, or a watch found
// it gone while the drag was tracked), which is reported on stderr within the X error
// allowance (Platform::X11::ReportTrouble).
// Every answer names the window the source addressed, which is another one than the
// handling window when the drops are delegated (Delegate). Signals are emitted under the
// host window's UI lock.
namespace X11FileDrop
{
// Sets XdndAware on the window; false without the X11 window system or a native window.
bool Enable(HostWindow& host);
// Hands the drops over the host's window to the window hDelegate (null: takes them back).
// Only an XDND-aware delegate takes them; false when none does.
bool Delegate(HostWindow& host, void* hDelegate);
// Handles the XDND client messages and the selection answer for window xid; false for any
// other event, which the caller then handles.
bool HandleEvent(Display* pDisplay, unsigned long xid, HostWindow* pHost, const _XEvent& event);
// Drops the state of a window that goes away.
void Forget(unsigned long xid);
// Sends the XDND client message of the type to target, from self (l[0]), and flushes.
void SendMessage(Display* pDisplay, unsigned long target, unsigned long self, const char* pszType, long l1, long l2,
                 long l3, long l4);
} // namespace X11FileDrop
} // namespace UI::Native
