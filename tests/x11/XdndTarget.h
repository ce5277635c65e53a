#pragma once

// The other side of a file dragged out of our windows: an XDND 5 target played by an X client
// of its own, as a file manager's window would be. Include it after the fixture (Xlib).

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "UI/Point.h"
#include "UI/Rect.h"

namespace X11Testing
{
// Sends one XDND client message to window to, naming from as its sender in the first word.
inline void SendXdndMessage(Display* pDisplay, ::Window to, Atom type, ::Window from, long l1, long l2, long l3,
                            long l4)
{
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = to;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(from);
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    XSendEvent(pDisplay, to, False, NoEventMask, &event);
}

// The drag source's answer to a request for its selection: the URI list when "text/uri-list"
// is asked for, a refusal (no property) for any other type.
inline void AnswerUriListRequest(Display* pDisplay, const XSelectionRequestEvent& request, const std::string& strList)
{
    XEvent answer = {};
    answer.xselection.type = SelectionNotify;
    answer.xselection.requestor = request.requestor;
    answer.xselection.selection = request.selection;
    answer.xselection.target = request.target;
    answer.xselection.time = request.time;
    answer.xselection.property = None;
    if (request.target == XInternAtom(pDisplay, "text/uri-list", False))
    {
        XChangeProperty(pDisplay, request.requestor, request.property, request.target, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(strList.data()), int(strList.size()));
        answer.xselection.property = request.property;
    }
    XSendEvent(pDisplay, request.requestor, False, NoEventMask, &answer);
    XSync(pDisplay, False);
}

// An XDND-aware override-redirect window over the given screen area. Serve answers the
// protocol on the calling thread: it notes the version of the source's enter, hands each
// position to OnPosition, asks for the "text/uri-list" on the drop and, once the list is
// read, finishes the drop and ends. A subclass decides in OnPosition what the target does
// there (accept it, move or release the pointer).
class XdndTarget
{
public:
    XdndTarget(const std::string& strDisplay, const Rect& area) : m_pDisplay(XOpenDisplay(strDisplay.c_str()))
    {
        XSetWindowAttributes attributes = {};
        attributes.override_redirect = True;
        m_window = XCreateWindow(m_pDisplay, DefaultRootWindow(m_pDisplay), area.left, area.top, unsigned(area.Width()),
                                 unsigned(area.Height()), 0, CopyFromParent, InputOutput, CopyFromParent,
                                 CWOverrideRedirect, &attributes);
        const long version = 5;
        XChangeProperty(m_pDisplay, m_window, Named("XdndAware"), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&version), 1);
        XMapRaised(m_pDisplay, m_window);
        XSync(m_pDisplay, False);
    }
    virtual ~XdndTarget() { XCloseDisplay(m_pDisplay); }
    XdndTarget(const XdndTarget&) = delete;
    XdndTarget& operator=(const XdndTarget&) = delete;

    // Serves until the drop is read (or bDone is set) or the time is up.
    void Serve(int iLimitMs)
    {
        const auto tEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(iLimitMs);
        while (!bDone && std::chrono::steady_clock::now() < tEnd)
        {
            if (!XPending(m_pDisplay))
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            XEvent event;
            XNextEvent(m_pDisplay, &event);
            if (event.type == SelectionNotify)
            {
                Read(event.xselection);
                Reply("XdndFinished", 1, long(Named("XdndActionCopy")));
                bDone = true;
            }
            if (event.type != ClientMessage)
                continue;
            const XClientMessageEvent& m = event.xclient;
            m_source = ::Window(m.data.l[0]);
            ++iMessages;
            if (m.message_type == Named("XdndEnter"))
                iVersion = int(m.data.l[1] >> 24);
            else if (m.message_type == Named("XdndPosition"))
                OnPosition(Point(int(m.data.l[2] >> 16), int(m.data.l[2] & 0xFFFF)));
            else if (m.message_type == Named("XdndDrop"))
            {
                XConvertSelection(m_pDisplay, Named("XdndSelection"), Named("text/uri-list"), Named("DROPPED"),
                                  m_window, Time(m.data.l[2]));
                XFlush(m_pDisplay);
            }
        }
    }

    // The names of the client messages waiting for the window, taken without answering
    // (for a target nobody serves).
    std::vector<std::string> Received()
    {
        std::vector<std::string> names;
        XSync(m_pDisplay, False);
        while (XPending(m_pDisplay))
        {
            XEvent event;
            XNextEvent(m_pDisplay, &event);
            if (event.type == ClientMessage)
            {
                char* psz = XGetAtomName(m_pDisplay, event.xclient.message_type);
                names.emplace_back(psz ? psz : "");
                XFree(psz);
            }
        }
        return names;
    }

    std::atomic<bool> bDone{false};
    std::atomic<int> iMessages{0}; // the client messages served
    int iVersion = 0;              // announced by the source's enter
    std::string strList;           // the dropped list, as read

protected:
    // A position message with the pointer at pt (screen coordinates).
    virtual void OnPosition(const Point& pt) = 0;

    // Accepts the position with the copy action.
    void Accept() { Reply("XdndStatus", 1, long(Named("XdndActionCopy"))); }
    // Presses and releases button 1 where the pointer is: the drag drops there.
    void ClickButton()
    {
        XTestFakeButtonEvent(m_pDisplay, 1, True, CurrentTime);
        XTestFakeButtonEvent(m_pDisplay, 1, False, CurrentTime);
        XSync(m_pDisplay, False);
    }
    Atom Named(const char* psz) { return XInternAtom(m_pDisplay, psz, False); }

    Display* m_pDisplay;
    ::Window m_window = 0;

private:
    void Reply(const char* pszType, long l1, long l4)
    {
        SendXdndMessage(m_pDisplay, m_source, Named(pszType), m_window, l1, 0, 0, l4);
        XFlush(m_pDisplay);
    }
    void Read(const XSelectionEvent& answer)
    {
        Atom type = 0;
        int iFormat = 0;
        unsigned long uItems = 0, uAfter = 0;
        unsigned char* pData = nullptr;
        if (answer.property != 0 &&
            XGetWindowProperty(m_pDisplay, m_window, answer.property, 0, 65536, True, AnyPropertyType, &type, &iFormat,
                               &uItems, &uAfter, &pData) == Success &&
            pData)
            strList.assign(reinterpret_cast<const char*>(pData), uItems);
        if (pData)
            XFree(pData);
    }

    ::Window m_source = 0;
};
} // namespace X11Testing
