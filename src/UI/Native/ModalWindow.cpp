// gtest-free Xlib code: X headers after our own, whose names Xlib's macros would break.
#include "UI/Native/ModalWindow.h"

#include "UI/Font.h"
#include "UI/Native/KeyCodes.h"
#include "UI/Native/ModalScript.h"
#include "UI/Native/Utf8Text.h"
#include "UI/Native/WindowSystem.h"
#include "UI/Native/X11WindowSystem.h"
#include "platform/EventLoop.h"
#include "platform/ModalState.h"
#include "platform/X11Connection.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace UI::Native
{
namespace
{
constexpr long kModalEventMask = ExposureMask | StructureNotifyMask | KeyPressMask | KeyReleaseMask | ButtonPressMask |
                                 ButtonReleaseMask | PointerMotionMask | FocusChangeMask;

// Callers that may run before a display is open (IsAvailable, GetScreenBounds, Create) come
// through here; the methods that work on an existing window use GetOpenDisplay instead.
Display* ModalDisplay()
{
    // Pixels reach the window through the installed window system's copy.
    if (!X11WindowSystem::Install())
        return nullptr;
    return Platform::X11::GetDisplay();
}

// The style whose frame a window manager gives the dialogs.
WindowStyle DialogStyle()
{
    // Create (PlaceContent) and SetScreenRect (StructureRectFor) must use the same style, or a
    // moved dialog would be placed for a different frame than a new one.
    WindowStyle style;
    style.bMovableModal = true;
    style.bResizable = false;
    return style;
}

// Turns the X state mask into the program's modifier bits: ControlMask with ShiftMask gives 0x08 |
// 0x10 = 0x18. Other state bits, such as Caps Lock and held buttons, are dropped.
uint32_t ModifiersOf(unsigned int uState)
{
    uint32_t u = 0;
    if (uState & ControlMask)
        u |= kModControl;
    if (uState & ShiftMask)
        u |= kModShift;
    if (uState & Mod4Mask)
        u |= kModCommand;
    if (uState & Mod1Mask)
        u |= kModalOptionBit;
    return u;
}

// The text of a key without an input method: Latin-1 keysyms are their code points, and
// keysyms 0x1000000 + c stand for Unicode c.
std::string TextOfKeySym(KeySym keysym)
{
    // The gap from 0x7F to 0x9F holds control characters, which are not text. Keysym 0xE9 becomes
    // U+00E9, two bytes in UTF-8.
    if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF))
        return Utf8::Encode(uint32_t(keysym));
    // Code points below 0x100 have the Latin-1 keysyms above, so this range starts at 0x1000100;
    // it ends at the last Unicode code point, 0x10FFFF. Keysym 0x10020AC gives 0x20AC, the euro
    // sign.
    if (keysym >= 0x1000100 && keysym <= 0x110FFFF)
        return Utf8::Encode(uint32_t(keysym - 0x1000000));
    return std::string();
}
} // namespace

// The handler is not owned and is called without a null check, so it must be valid for as long as
// the window can receive events. No X window exists until Create succeeds.
ModalWindow::ModalWindow(Handler* pHandler, Kind eKind) : m_pHandler(pHandler), m_eKind(eKind) {}

ModalWindow::~ModalWindow()
{
    // Create sets m_xid before it makes the input method, the drawing context or the event target,
    // so with no id there is nothing to undo.
    if (!m_xid)
        return;
    if (m_bListed)
        Platform::Modal::PopDialog(m_xid);
    Display* pDisplay = Platform::X11::GetOpenDisplay();
    // The event loop holds a raw pointer to this object, so the target is removed even when the
    // connection is lost and the X calls below are skipped.
    Platform::EventLoop::Instance().RemoveTarget(m_xid);
    if (!pDisplay || Platform::X11::IsConnectionLost())
        return;
    ReleaseGrabs();
    // The order matters: the context belongs to the input method and names the window as its
    // client, so it goes first, then the method, then the window.
    if (m_pInputContext)
        XDestroyIC(static_cast<XIC>(m_pInputContext));
    if (m_pInputMethod)
        XCloseIM(static_cast<XIM>(m_pInputMethod));
    XDestroyWindow(pDisplay, m_xid);
    Platform::X11::Flush();
}

bool ModalWindow::IsAvailable()
{
    return ModalDisplay() != nullptr;
}

Rect ModalWindow::GetScreenBounds()
{
    Display* pDisplay = ModalDisplay();
    if (!pDisplay)
        return Rect(Point(0, 0), Size(1280, 800));
    const int iScreen = DefaultScreen(pDisplay);
    return Rect(Point(0, 0), Size(DisplayWidth(pDisplay, iScreen), DisplayHeight(pDisplay, iScreen)));
}

Font* ModalWindow::GetFont()
{
    // Built on the first call and shared from then on; callers borrow the pointer and must not
    // delete it.
    static const std::unique_ptr<Font> s_pFont = std::make_unique<Font>(FontSpec{"DejaVu Sans", 12.0f, 1});
    return s_pFont.get();
}

bool ModalWindow::Create(const Rect& rcScreen, const String& strTitle)
{
    Display* pDisplay = ModalDisplay();
    // An object creates one X window at most: a second call fails and leaves the first window as
    // it was.
    if (!pDisplay || m_xid)
        return false;
    // The clamped rectangle is the one kept, so painting and later placement use the size X was
    // really given.
    m_rcScreen = ClampToXGeometry(rcScreen);
    const int iScreen = DefaultScreen(pDisplay);
    XSetWindowAttributes attributes = {};
    attributes.background_pixel = WhitePixel(pDisplay, iScreen);
    attributes.event_mask = kModalEventMask;
    const bool bPopup = m_eKind != Kind::Dialog;
    attributes.override_redirect = bPopup ? True : False;
    attributes.save_under = bPopup ? True : False;
    // The value mask names the attributes X reads: a field set in the structure without its CW bit
    // is ignored.
    m_xid = XCreateWindow(pDisplay, RootWindow(pDisplay, iScreen), m_rcScreen.left, m_rcScreen.top,
                          unsigned(m_rcScreen.Width()), unsigned(m_rcScreen.Height()), 0,
                          DefaultDepth(pDisplay, iScreen), InputOutput, DefaultVisual(pDisplay, iScreen),
                          CWBackPixel | CWEventMask | CWOverrideRedirect | CWSaveUnder, &attributes);
    if (!m_xid)
        return false;

    const std::string strName(strTitle.GetCString());
    XStoreName(pDisplay, m_xid, strName.c_str());
    // XStoreName writes WM_NAME with the type STRING, which is read as Latin-1; this property
    // carries the same bytes marked as UTF-8, so titles beyond ASCII show correctly.
    XChangeProperty(pDisplay, m_xid, Platform::X11::GetAtom("_NET_WM_NAME"), Platform::X11::GetAtom("UTF8_STRING"), 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(strName.data()), int(strName.size()));
    const Atom type = Platform::X11::GetAtom(bPopup ? "_NET_WM_WINDOW_TYPE_POPUP_MENU" : "_NET_WM_WINDOW_TYPE_DIALOG");
    // Xlib takes format 32 data as an array of long, even where long has 64 bits; an Atom has that
    // size, so its address can be passed directly.
    XChangeProperty(pDisplay, m_xid, Platform::X11::GetAtom("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&type), 1);
    if (m_eKind == Kind::Dialog)
    {
        const Atom modal = Platform::X11::GetAtom("_NET_WM_STATE_MODAL");
        // Writing the state property directly is right only before the window is mapped;
        // afterwards a change has to be requested from the window manager by a message to the root
        // window.
        XChangeProperty(pDisplay, m_xid, Platform::X11::GetAtom("_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&modal), 1);
        Atom deleteWindow = Platform::X11::GetAtom("WM_DELETE_WINDOW");
        // With this protocol a close request arrives as a ClientMessage, which HandleXEvent passes
        // to OnModalClose; without it the manager may cut the program's connection instead.
        XSetWMProtocols(pDisplay, m_xid, &deleteWindow, 1);
        // A fixed size at the place asked for; the window takes the keyboard when the manager
        // gives it the focus.
        if (XSizeHints* pHints = XAllocSizeHints())
        {
            pHints->flags = USPosition | USSize | PMinSize | PMaxSize | PWinGravity;
            // Equal minimum and maximum sizes tell the manager that the user cannot resize the
            // dialog.
            pHints->min_width = pHints->max_width = m_rcScreen.Width();
            pHints->min_height = pHints->max_height = m_rcScreen.Height();
            // With this gravity the requested position is that of the frame's outer corner, not
            // the content's, which is why SetScreenRect converts a dialog's position.
            pHints->win_gravity = NorthWestGravity;
            XSetWMNormalHints(pDisplay, m_xid, pHints);
            XFree(pHints);
        }
        XWMHints hints = {};
        hints.flags = InputHint | StateHint;
        hints.input = True;
        hints.initial_state = NormalState;
        XSetWMHints(pDisplay, m_xid, &hints);
        if (X11WindowSystem* pSystem = X11WindowSystem::GetInstalled())
            pSystem->PlaceContent(m_xid, DialogStyle(), m_rcScreen.TopLeft());
    }
    // An input method of the window's own (closed with it): characters come through it.
    m_pInputMethod = XOpenIM(pDisplay, nullptr, nullptr, nullptr);
    // XOpenIM gives null when no input method is available; both pointers then stay null and
    // KeyPress falls back to TextOfKeySym.
    if (XIM im = static_cast<XIM>(m_pInputMethod))
    {
        m_pInputContext = XCreateIC(im, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow, m_xid,
                                    XNFocusWindow, m_xid, nullptr);
    }

    m_pDC = std::make_unique<MemoryDrawContext>(SharedPtr<String>(new String("Modal Window")));
    Platform::EventTarget target;
    // OnXEvent casts this pointer back, so the object must stay at its address until the
    // destructor removes the target.
    target.pData = this;
    target.pfnXEvent = &ModalWindow::OnXEvent;
    Platform::EventLoop::Instance().AddTarget(m_xid, target);
    Platform::X11::Flush();
    return true;
}

void ModalWindow::SetTransientFor(unsigned long xidOwner)
{
    Display* pDisplay = Platform::X11::GetOpenDisplay();
    X11WindowSystem* pSystem = X11WindowSystem::GetInstalled();
    if (!pDisplay || !pSystem || !m_xid || !xidOwner)
        return;
    XSetTransientForHint(pDisplay, m_xid, pSystem->TopLevelOf(xidOwner));
    Platform::X11::Flush();
}

void ModalWindow::Show()
{
    Display* pDisplay = Platform::X11::GetOpenDisplay();
    if (!pDisplay || !m_xid)
        return;
    // Mapping takes effect later: grabs, focus and the first painting wait for MapNotify, since X
    // refuses a grab on a window that is not viewable. On a window already mapped this call just
    // raises it.
    XMapRaised(pDisplay, m_xid);
    Platform::X11::Flush();
    // A dialog that is open can be raised by a second request for it.
    if (m_eKind == Kind::Dialog && !m_bListed)
    {
        Platform::Modal::PushDialog(m_xid);
        m_bListed = true;
    }
}

void ModalWindow::Hide()
{
    // Leaving the list comes before the display check, so the process's record of open dialogs is
    // right even without a connection. Clearing the flag keeps the destructor from popping the
    // dialog again.
    if (m_bListed)
    {
        Platform::Modal::PopDialog(m_xid);
        m_bListed = false;
    }
    Display* pDisplay = Platform::X11::GetOpenDisplay();
    if (!pDisplay || !m_xid)
        return;
    ReleaseGrabs();
    XUnmapWindow(pDisplay, m_xid);
    // Cleared at once rather than at UnmapNotify, so a Repaint called in between does nothing.
    m_bMapped = false;
    Platform::X11::Flush();
}

void ModalWindow::SetScreenRect(const Rect& rcScreen)
{
    Display* pDisplay = Platform::X11::GetOpenDisplay();
    m_rcScreen = ClampToXGeometry(rcScreen);
    if (!pDisplay || !m_xid)
        return;
    // A dialog's frame corner goes where its frame begins (see Create).
    Point at = m_rcScreen.TopLeft();
    X11WindowSystem* pSystem = X11WindowSystem::GetInstalled();
    // Only the position sent to X is the frame's; m_rcScreen stays the rectangle of the content.
    if (m_eKind == Kind::Dialog && pSystem)
        at = pSystem->StructureRectFor(m_rcScreen, DialogStyle()).TopLeft();
    XMoveResizeWindow(pDisplay, m_xid, at.x, at.y, unsigned(m_rcScreen.Width()), unsigned(m_rcScreen.Height()));
    Platform::X11::Flush();
}

void ModalWindow::Repaint()
{
    // A call before MapNotify is dropped without loss, because that event repaints the window.
    if (!m_xid || !m_bMapped || !m_pDC)
        return;
    const Size size = m_rcScreen.GetSize();
    m_pDC->SetSize(size);
    m_pDC->SetOrigin(Point(0, 0));
    m_pHandler->PaintModal(*this, *m_pDC);
    // The handler paints into memory and the finished picture is copied in one step, so no
    // half-drawn state shows.
    m_pDC->BlitRect(Rect(Point(0, 0), size), X11WindowSystem::ToPlatformWindow(m_xid), nullptr);
}

void ModalWindow::TakeGrabs()
{
    Display* pDisplay = Platform::X11::GetOpenDisplay();
    if (!pDisplay || m_bGrabbed || m_eKind != Kind::Popup)
        return;
    // Another client may hold a grab for a moment (a button still down elsewhere): try a
    // few times; without the grab the popup still works, only presses outside it are not seen.
    for (int i = 0; i < 20; ++i)
    {
        // With owner_events False, pointer events are reported to this window wherever they
        // happen, which is how a press outside it reaches the handler.
        const int iPointer =
            XGrabPointer(pDisplay, m_xid, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                         GrabModeAsync, None, None, CurrentTime);
        if (iPointer == GrabSuccess)
        {
            // m_bGrabbed follows the pointer grab, yet ReleaseGrabs lets go of both; ungrabbing a
            // keyboard that is not held has no effect.
            XGrabKeyboard(pDisplay, m_xid, False, GrabModeAsync, GrabModeAsync, CurrentTime);
            m_bGrabbed = true;
            break;
        }
        // Five milliseconds between tries: 20 failures hold up the UI thread for about 100 ms.
        struct timespec pause = {0, 5 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    Platform::X11::Flush();
}

void ModalWindow::ReleaseGrabs()
{
    Display* pDisplay = Platform::X11::GetOpenDisplay();
    if (!pDisplay || !m_bGrabbed)
        return;
    XUngrabPointer(pDisplay, CurrentTime);
    XUngrabKeyboard(pDisplay, CurrentTime);
    m_bGrabbed = false;
    Platform::X11::Flush();
}

void ModalWindow::OnXEvent(void* pData, const _XEvent& event)
{
    static_cast<ModalWindow*>(pData)->HandleXEvent(event);
}

void ModalWindow::HandleXEvent(const XEvent& event)
{
    Display* pDisplay = Platform::X11::GetOpenDisplay();
    switch (event.type)
    {
    case MapNotify:
        m_bMapped = true;
        if (m_eKind == Kind::Popup)
            TakeGrabs();
        else if (pDisplay)
        {
            // This branch serves a SubPopup as well as a Dialog. X gives the focus only to a
            // viewable window, hence the wait for MapNotify.
            XSetInputFocus(pDisplay, m_xid, RevertToParent, CurrentTime);
            Platform::X11::Flush();
        }
        if (m_pInputContext)
            XSetICFocus(static_cast<XIC>(m_pInputContext));
        Repaint();
        break;
    case UnmapNotify:
        m_bMapped = false;
        break;
    case Expose:
        // The count tells how many Expose events still follow; since Repaint draws the whole
        // window, the last one is enough.
        if (event.xexpose.count == 0)
            Repaint();
        break;
    case ConfigureNotify:
        // A dialog the user moves: its place on the screen, which the server's own notice does
        // not tell once a window manager has put the window into a frame (it is relative to
        // the frame then).
        if (m_eKind == Kind::Dialog && pDisplay)
        {
            int iX = 0;
            int iY = 0;
            ::Window child = 0;
            // Translates the window's own origin to the root. For a window at (4, 24) in a frame
            // at (100, 100) this gives (104, 124). The size is kept, as a dialog's size is fixed.
            if (XTranslateCoordinates(pDisplay, m_xid, DefaultRootWindow(pDisplay), 0, 0, &iX, &iY, &child))
                m_rcScreen = Rect(Point(iX, iY), m_rcScreen.GetSize());
        }
        break;
    case ButtonPress:
    case ButtonRelease:
    {
        // Wheel buttons are not presses: a notch is the press of button 4 (away from the user)
        // or 5 (towards); 6 and 7 turn sideways.
        const uint32_t uButton = event.xbutton.button;
        // Root coordinates keep their meaning for grabbed events outside the window and match the
        // screen rectangles the handlers compare with.
        const Point pt(event.xbutton.x_root, event.xbutton.y_root);
        if (uButton == 4 || uButton == 5)
        {
            if (event.type == ButtonPress)
                m_pHandler->OnModalWheel(*this, pt, uButton == 4 ? 1 : -1);
            // The release of a wheel button ends here too, so one notch reports one step.
            break;
        }
        if (uButton > 3)
            break;
        const uint32_t uMapped = uButton == 3 ? 3 : uButton == 2 ? 2 : 1;
        if (event.type == ButtonPress)
            m_pHandler->OnModalPress(*this, pt, uMapped);
        else
            m_pHandler->OnModalRelease(*this, pt, uMapped);
        break;
    }
    case MotionNotify:
        m_pHandler->OnModalMotion(*this, Point(event.xmotion.x_root, event.xmotion.y_root));
        break;
    case KeyPress:
    {
        // XFilterEvent needs an event it may modify, and this one is const. When it takes the key
        // the handler hears nothing; the composed text comes with a later event.
        XEvent copy = event;
        // The input method may take the key (a compose sequence).
        if (m_pInputContext && XFilterEvent(&copy, None))
            break;
        XKeyEvent keyEvent = event.xkey;
        // Index 0 is the key without Shift, so the key code does not depend on the modifiers:
        // Shift+A reports the code of "a", the text "A" and the modifier 0x10.
        const KeySym level0 = XLookupKeysym(&keyEvent, 0);
        char szText[64] = {};
        KeySym keysym = NoSymbol;
        std::string strText;
        if (m_pInputContext)
        {
            Status status = 0;
            // The size passed leaves room for a terminating zero. Text too long for the buffer
            // sets another status, so strText stays empty, but the key is still reported.
            const int iLength = Xutf8LookupString(static_cast<XIC>(m_pInputContext), &keyEvent, szText,
                                                  int(sizeof(szText) - 1), &keysym, &status);
            if ((status == XLookupChars || status == XLookupBoth) && iLength > 0)
                strText.assign(szText, size_t(iLength));
        }
        else
        {
            // This call is made for the keysym with Shift applied; its own bytes are Latin-1, so
            // TextOfKeySym makes the UTF-8 text instead.
            XLookupString(&keyEvent, szText, int(sizeof(szText) - 1), &keysym, nullptr);
            strText = TextOfKeySym(keysym);
        }
        // Control characters are keys, not text.
        if (!strText.empty() && static_cast<unsigned char>(strText[0]) < 0x20)
            strText.clear();
        // Delete yields 0x7F, which the test for values below 0x20 lets through. The first byte of
        // a multi-byte UTF-8 character is above both limits.
        if (!strText.empty() && strText[0] == 0x7F)
            strText.clear();
        const bool bModifierKey = IsModifierKey(level0);
        // Called with empty text as well, so arrows, Escape and Control combinations reach the
        // handler by their key code.
        m_pHandler->OnModalKey(*this, KeySymToKey(uint32_t(level0)), String(strText.c_str()),
                               ModifiersOf(keyEvent.state), bModifierKey);
        break;
    }
    case ClientMessage:
        // The window stays open here; the handler decides what a close request means.
        if (event.xclient.format == 32 && Atom(event.xclient.data.l[0]) == Platform::X11::GetAtom("WM_DELETE_WINDOW"))
            m_pHandler->OnModalClose(*this);
        break;
    default:
        break;
    }
}

bool ModalWindow::RunUntil(const std::function<bool()>& fnDone, PlatformWindow* pOver)
{
    if (!pOver)
        return Platform::EventLoop::Instance().RunModal(fnDone);
    // The event loop knows windows by their X ids, so the host window is converted first.
    return Platform::EventLoop::Instance().RunModal(fnDone, {NativeWindowId(pOver)});
}
} // namespace UI::Native
