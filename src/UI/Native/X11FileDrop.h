#pragma once

typedef struct _XDisplay Display;
union _XEvent;

namespace UI::Native
{
class HostWindow;

// Files dropped on a host window from other programs, through XDND version 5: the window
// announces itself (XdndAware), answers every position with a status (a drag is taken as a
// copy, whatever it carries) and emits the host window's sigDragMoved with the point in frame
// coordinates; on a drop that offers "text/uri-list" it asks the source for the list and
// emits sigFilenamesDropped once with the local paths it names (PathsFromUriList), nothing
// when none remains. A drop without a URI list is accepted and emits nothing. Leaving emits
// nothing. Signals are emitted under the host window's UI lock.
namespace X11FileDrop
{
// Sets XdndAware on the window; false without the X11 window system or a native window.
bool Enable(HostWindow& host);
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
