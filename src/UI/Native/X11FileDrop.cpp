#include "UI/Native/X11FileDrop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "UI/Native/FileDrop.h"
#include "UI/Native/HeldMessages.h"
#include "UI/Native/HostWindow.h"
#include "UI/Native/X11FileDrag.h"
#include "UI/Native/X11WindowSystem.h"
#include "Util/CriticalSection.h"
#include "Util/ScopedLock.h"
#include "platform/EventLoop.h"
#include "platform/X11Connection.h"

namespace UI::Native::X11FileDrop
{
namespace
{
constexpr long kVersion = 5;
// A URI list longer than this is not read (32-bit units of the property request).
constexpr long kMaxListLongs = 1 << 20;

// One drag over one of our windows.
struct DragState
{
    unsigned long source = 0;
    // The window the source talks to: ours, or the window that delegates its drops to ours.
    unsigned long addressee = 0;
    bool bUriList = false;
    bool bDropPending = false;
};

std::mutex& StateMutex()
{
    static std::mutex s_mutex;
    return s_mutex;
}

std::map<unsigned long, DragState>& States()
{
    static std::map<unsigned long, DragState> s_states;
    return s_states;
}

Atom AtomOf(const char* pszName)
{
    return static_cast<Atom>(Platform::X11::GetAtom(pszName));
}

// Whether the source offers a URI list: among the three types of the enter message, or,
// when it has more, in its XdndTypeList.
bool OffersUriList(Display* pDisplay, const XClientMessageEvent& enter)
{
    const Atom uriList = AtomOf("text/uri-list");
    if ((enter.data.l[1] & 1) == 0)
        return Atom(enter.data.l[2]) == uriList || Atom(enter.data.l[3]) == uriList || Atom(enter.data.l[4]) == uriList;
    Atom type = None;
    int iFormat = 0;
    unsigned long uItems = 0, uAfter = 0;
    unsigned char* pData = nullptr;
    bool bFound = false;
    if (XGetWindowProperty(pDisplay, ::Window(enter.data.l[0]), AtomOf("XdndTypeList"), 0, 256, False, XA_ATOM, &type,
                           &iFormat, &uItems, &uAfter, &pData) == Success &&
        pData && type == XA_ATOM && iFormat == 32)
    {
        const auto* pAtoms = reinterpret_cast<const Atom*>(pData);
        for (unsigned long i = 0; i < uItems && !bFound; ++i)
            bFound = pAtoms[i] == uriList;
    }
    if (pData)
        XFree(pData);
    return bFound;
}

// Runs fn under the host window's UI lock, as its event handler does.
template <class Fn>
void UnderUILock(HostWindow* pHost, Fn&& fn)
{
    if (Util::CriticalSection* pLock = pHost->GetUILock())
    {
        Util::ScopedLock lock(*pLock);
        fn();
    }
    else
        fn();
}

// The URI list the source wrote into our property, deleted as it is read; empty when the
// conversion failed or the answer is not a plain 8-bit text.
std::string ReadList(Display* pDisplay, unsigned long xid, const XSelectionEvent& answer)
{
    if (answer.property == None)
        return {};
    Atom type = None;
    int iFormat = 0;
    unsigned long uItems = 0, uAfter = 0;
    unsigned char* pData = nullptr;
    std::string list;
    if (XGetWindowProperty(pDisplay, xid, answer.property, 0, kMaxListLongs, True, AnyPropertyType, &type, &iFormat,
                           &uItems, &uAfter, &pData) == Success &&
        pData && iFormat == 8 && uAfter == 0 && type != AtomOf("INCR"))
        list.assign(reinterpret_cast<const char*>(pData), uItems);
    if (pData)
        XFree(pData);
    return list;
}

// Runs requests that name the source with its errors trapped: false when one failed, which
// means that the source is gone (it died mid-drag, or a forged message named a window that
// never existed). Its errors are expected and not reported.
template <class Fn>
bool TowardSource(Fn&& fn)
{
    Platform::X11::BeginErrorTrap();
    fn();
    return !Platform::X11::EndErrorTrap();
}

void ReportGoneSource(unsigned long source)
{
    char szLine[96] = {};
    std::snprintf(szLine, sizeof szLine, "the drag source 0x%lx is gone; its drag ends", source);
    Platform::X11::ReportTrouble(szLine);
}

bool WindowExists(Display* pDisplay, unsigned long window)
{
    XWindowAttributes attributes;
    Status status = 0;
    return TowardSource([&] { status = XGetWindowAttributes(pDisplay, ::Window(window), &attributes); }) && status != 0;
}

// Tells the source that the drop is over: taken as a copy, or refused.
void Finish(Display* pDisplay, const DragState& drag, bool bAccepted)
{
    TowardSource([&] {
        SendMessage(pDisplay, drag.source, drag.addressee, "XdndFinished", bAccepted ? 1 : 0,
                    bAccepted ? long(AtomOf("XdndActionCopy")) : 0, 0, 0);
    });
}

// A source that dies mid-drag sends no leave, and one that dies after the drop answers no
// request for its list: the state would outlive it, and the views would go on showing the
// drag (an insertion line, a scrolling list). While a drag is tracked, a watch looks once a
// second whether each source still exists and ends the drag of one that went, by sending
// its window the leave the source never sent. The leave goes through the event loop like
// every XDND message, so the window's handler ends the drag under its own lock.
constexpr uint32_t kWatchIntervalMs = 1000;
uint64_t s_uWatchTimer = 0; // under StateMutex

void WatchSources(void*)
{
    std::vector<std::pair<unsigned long, unsigned long>> drags; // window, source
    uint64_t uStop = 0;
    {
        std::lock_guard<std::mutex> guard(StateMutex());
        if (States().empty())
            std::swap(uStop, s_uWatchTimer);
        for (const auto& [xid, drag] : States())
            drags.emplace_back(xid, drag.source);
    }
    if (uStop)
    {
        Platform::EventLoop::Instance().RemoveTimer(uStop);
        return;
    }
    Display* pDisplay = Platform::X11::GetOpenDisplay();
    if (!pDisplay || Platform::X11::IsConnectionLost())
        return;
    for (const auto& drag : drags)
    {
        const unsigned long xid = drag.first, source = drag.second;
        if (!WindowExists(pDisplay, source))
        {
            ReportGoneSource(source);
            TowardSource([&] { SendMessage(pDisplay, xid, source, "XdndLeave", 0, 0, 0, 0); });
        }
    }
}

// Called with StateMutex held, after a drag was entered.
void EnsureWatch()
{
    if (!s_uWatchTimer)
        s_uWatchTimer = Platform::EventLoop::Instance().AddTimer(kWatchIntervalMs, &WatchSources, nullptr, nullptr);
}

// Ends the drag over xid when it comes from the source; the views take back what they
// showed for it (an insertion line).
void EndDrag(unsigned long xid, unsigned long source, HostWindow* pHost)
{
    bool bTracked = false;
    {
        std::lock_guard<std::mutex> guard(StateMutex());
        auto it = States().find(xid);
        bTracked = it != States().end() && it->second.source == source;
        if (bTracked)
            States().erase(it);
    }
    if (bTracked && pHost)
        UnderUILock(pHost, [&] { pHost->sigDragLeft(); });
}

void EndDragOfGoneSource(unsigned long xid, unsigned long source, HostWindow* pHost)
{
    ReportGoneSource(source);
    EndDrag(xid, source, pHost);
}

// One line on stderr for the items of a drop that were refused, however many there are,
// within the allowance of the X reports: a client that drops in a loop cannot grow stderr
// without bound either.
void LogRefused(const std::vector<String>& refused)
{
    if (refused.empty())
        return;
    const std::string strFirst = refused.front().GetCString();
    const std::string strLine = refused.size() == 1
                                    ? "a dropped item was refused: \"" + strFirst + "\" is not a regular file"
                                    : std::to_string(refused.size()) + " dropped items were refused (the first: \"" +
                                          strFirst + "\"): not regular files";
    Platform::X11::ReportTrouble(strLine.c_str());
}
} // namespace

bool Enable(HostWindow& host)
{
    X11WindowSystem* pSystem = X11WindowSystem::GetInstalled();
    if (!pSystem || !host.GetNativeWindow())
        return false;
    const long version = kVersion;
    XChangeProperty(pSystem->GetDisplay(), X11WindowSystem::ToXWindow(host.GetNativeWindow()), AtomOf("XdndAware"),
                    XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&version), 1);
    XFlush(pSystem->GetDisplay());
    return true;
}

bool Delegate(HostWindow& host, void* hDelegate)
{
    X11WindowSystem* pSystem = X11WindowSystem::GetInstalled();
    if (!pSystem || !host.GetNativeWindow())
        return false;
    const unsigned long window = X11WindowSystem::ToXWindow(host.GetNativeWindow());
    const unsigned long delegate = hDelegate ? X11WindowSystem::ToXWindow(static_cast<PlatformWindow*>(hDelegate)) : 0;
    bool bAware = false;
    if (delegate)
    {
        Atom type = None;
        int iFormat = 0;
        unsigned long uItems = 0, uAfter = 0;
        unsigned char* pData = nullptr;
        bAware = XGetWindowProperty(pSystem->GetDisplay(), delegate, AtomOf("XdndAware"), 0, 1, False, XA_ATOM, &type,
                                    &iFormat, &uItems, &uAfter, &pData) == Success &&
                 pData && type == XA_ATOM && iFormat == 32 && uItems == 1;
        if (pData)
            XFree(pData);
    }
    Platform::EventLoop::Instance().SetDropDelegate(window, bAware ? delegate : 0);
    return bAware;
}

bool HandleEvent(Display* pDisplay, unsigned long xid, HostWindow* pHost, const XEvent& event)
{
    if (event.type == SelectionNotify)
    {
        if (event.xselection.selection != AtomOf("XdndSelection"))
            return false;
        DragState drag;
        {
            std::lock_guard<std::mutex> guard(StateMutex());
            auto it = States().find(xid);
            if (it == States().end() || !it->second.bDropPending)
                return true;
            drag = it->second;
            States().erase(it);
        }
        const DroppedItems items = SortDroppedItems(ReadList(pDisplay, xid, event.xselection), LocalHostName());
        LogRefused(items.refused);
        bool bUsed = false;
        // A file that cannot be used is said with a message that waits for the user; the
        // source must not wait with it, so the messages come after the source has its answer.
        HeldMessages held;
        if (pHost)
            UnderUILock(pHost, [&] {
                if (items.files.empty())
                    pHost->sigDragLeft();
                else
                    bUsed = pHost->DeliverDroppedFiles(items.files);
            });
        Finish(pDisplay, drag, bUsed);
        if (pHost)
            UnderUILock(pHost, [&] {
                held.ShowHeld();
                if (!items.refused.empty())
                    pHost->sigDropRefused(items.refused);
            });
        return true;
    }
    if (event.type != ClientMessage || event.xclient.format != 32)
        return false;
    const XClientMessageEvent& message = event.xclient;
    const unsigned long source = static_cast<unsigned long>(message.data.l[0]);
    if (message.message_type == AtomOf("XdndEnter"))
    {
        // A drag out of this program (the MIDI file of the drum editor) held the event loop
        // while it ran: its messages to our own windows arrive only after it ended, when no
        // view expects them any more. They are not a drag of files onto us.
        if (Platform::X11::IsOwnDragSource(source))
            return true;
        bool bUriList = false;
        if (!TowardSource([&] { bUriList = OffersUriList(pDisplay, message); }))
        {
            EndDragOfGoneSource(xid, source, pHost);
            return true;
        }
        std::lock_guard<std::mutex> guard(StateMutex());
        States()[xid] = DragState{source, message.window, bUriList, false};
        EnsureWatch();
        return true;
    }
    if (message.message_type == AtomOf("XdndPosition"))
    {
        DragState drag;
        {
            std::lock_guard<std::mutex> guard(StateMutex());
            auto it = States().find(xid);
            if (it == States().end() || it->second.source != source)
                return true; // no enter from this source
            drag = it->second;
        }
        // Bit 0: the drop would be taken; bit 1: send every position.
        if (!TowardSource([&] {
                SendMessage(pDisplay, source, drag.addressee, "XdndStatus", drag.bUriList ? 1 | 2 : 2, 0, 0,
                            drag.bUriList ? long(AtomOf("XdndActionCopy")) : 0);
            }))
        {
            EndDragOfGoneSource(xid, source, pHost);
            return true;
        }
        const Point root(int32_t(int16_t(message.data.l[2] >> 16)), int32_t(int16_t(message.data.l[2] & 0xFFFF)));
        Point origin;
        X11WindowSystem* pSystem = X11WindowSystem::GetInstalled();
        if (pHost && pSystem && pSystem->GetContentOrigin(X11WindowSystem::ToPlatformWindow(xid), origin))
        {
            const Point ptFrame(root.x - origin.x, root.y - origin.y);
            UnderUILock(pHost, [&] { pHost->sigDragMoved(ptFrame); });
        }
        return true;
    }
    if (message.message_type == AtomOf("XdndLeave"))
    {
        EndDrag(xid, source, pHost);
        return true;
    }
    if (message.message_type == AtomOf("XdndDrop"))
    {
        DragState drag;
        {
            std::lock_guard<std::mutex> guard(StateMutex());
            auto it = States().find(xid);
            if (it == States().end() || it->second.source != source)
                return true;
            drag = it->second;
            if (drag.bUriList)
                it->second.bDropPending = true;
            else
                States().erase(it);
        }
        if (drag.bUriList)
        {
            XConvertSelection(pDisplay, AtomOf("XdndSelection"), AtomOf("text/uri-list"), AtomOf("TAMBORO_XDND_DROP"),
                              xid, Time(message.data.l[2]));
            XFlush(pDisplay);
        }
        else // nothing to read: refused, the drag is over
        {
            if (pHost)
                UnderUILock(pHost, [&] { pHost->sigDragLeft(); });
            Finish(pDisplay, drag, false);
        }
        return true;
    }
    return false;
}

void SendMessage(Display* pDisplay, unsigned long target, unsigned long self, const char* pszType, long l1, long l2,
                 long l3, long l4)
{
    XEvent message = {};
    message.xclient.type = ClientMessage;
    message.xclient.display = pDisplay;
    message.xclient.window = target;
    message.xclient.message_type = XInternAtom(pDisplay, pszType, False);
    message.xclient.format = 32;
    message.xclient.data.l[0] = long(self);
    message.xclient.data.l[1] = l1;
    message.xclient.data.l[2] = l2;
    message.xclient.data.l[3] = l3;
    message.xclient.data.l[4] = l4;
    XSendEvent(pDisplay, target, False, NoEventMask, &message);
    XFlush(pDisplay);
}

void Forget(unsigned long xid)
{
    std::lock_guard<std::mutex> guard(StateMutex());
    States().erase(xid);
}
} // namespace UI::Native::X11FileDrop
