/*
 * Connects the framework's windows to one X display: it creates and places windows, turns X events
 * into NativeEvents for host windows, and copies finished pixel rows to the screen. Install makes
 * the instance and registers it as window system and blit function; Bind then ties a window id to
 * a HostWindow through an event-loop target, whose events run through HandleXEvent and
 * TranslateXEvent to HostWindow::HandleEvent. Pixels go the other way through Blit, which chooses
 * between shared memory, the socket and a per-pixel conversion. The recursive m_mutex guards the
 * maps of bindings, styles, frame extents and copy counts and the shared image, and is released
 * before a host window is called. Unbind has to remove the event-loop target before it frees the
 * binding, because the loop holds a raw pointer to it.
 */
#include "UI/Native/X11WindowSystem.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrandr.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "UI/Native/HostWindow.h"
#include "UI/Native/KeyCodes.h"
#include "UI/Native/NativeEvent.h"
#include "UI/Native/WindowBlit.h"
#include "UI/Native/X11FileDrop.h"
#include "Util/CriticalSection.h"
#include "Util/GetTimeMs.h"
#include "Util/PageAdvice.h"
#include "platform/X11Connection.h"
#include "platform/X11Keyboard.h"

namespace UI::Native
{
// One native window whose events go to a host window.
struct X11WindowSystem::Binding
{
    // Lets the static callbacks, which receive only a Binding pointer, find the instance to work
    // on.
    X11WindowSystem* pSystem = nullptr;
    unsigned long xid = 0;
    // While this is null, OnPosted and HandleXEvent drop whatever arrives for the window.
    HostWindow* pHostWindow = nullptr;
    bool keysDown[256] = {};         // by key code, to tell repeats from presses
    unsigned long focusDelegate = 0; // takes the keyboard focus this window is given; 0: none
};

// A shared-memory image the server reads copies from.
struct X11WindowSystem::SharedImage
{
    // Needed until the image is released: the detach request names the segment, and its address is
    // what gets unmapped.
    XShmSegmentInfo segment = {};
    XImage* pImage = nullptr;
    bool bPending = false; // a put from it may not have been read by the server yet
};

namespace
{
// Set by Install and cleared by the destructor. The static Blit reaches its instance through it.
X11WindowSystem* s_pInstalled = nullptr;

// Selected on the windows made to be shown and added to the mask of windows made elsewhere (Bind).
// Client messages and selection answers need no bit here, since X delivers them whatever the mask
// says.
constexpr long kEventMask = ExposureMask | StructureNotifyMask | FocusChangeMask | KeyPressMask | KeyReleaseMask |
                            ButtonPressMask | ButtonReleaseMask | PointerMotionMask | EnterWindowMask;

Atom AtomOf(const char* pszName)
{
    return static_cast<Atom>(Platform::X11::GetAtom(pszName));
}

// Translates the modifier mask of an X event. A state with ShiftMask and Mod1Mask, for example,
// gives kShiftKeyBit and kOptionKeyBit. The mask describes the moment before the event, so a
// modifier key's own press is not in it yet.
uint32_t KeyModifiersOfState(unsigned int uState)
{
    uint32_t uBits = 0;
    if (uState & ShiftMask)
        uBits |= kShiftKeyBit;
    if (uState & LockMask)
        uBits |= kCapsLockBit;
    if (uState & ControlMask)
        uBits |= kControlKeyBit;
    if (uState & Mod1Mask) // Alt stands for Option
        uBits |= kOptionKeyBit;
    if (uState & Mod4Mask) // Super stands for Command
        uBits |= kCommandKeyBit;
    return uBits;
}

// Only buttons 1 to 3 count as held. The bits of the wheel buttons are ignored, so a wheel step
// does not make the next motion look like a drag.
uint32_t ButtonsOfState(unsigned int uState)
{
    uint32_t uBits = 0;
    if (uState & Button1Mask)
        uBits |= kLeftButtonBit;
    if (uState & Button2Mask)
        uBits |= kMiddleButtonBit;
    if (uState & Button3Mask)
        uBits |= kRightButtonBit;
    return uBits;
}

// X buttons 1 left, 2 middle, 3 right become 1 primary, 3 tertiary, 2 secondary.
uint32_t ButtonNumber(unsigned int uXButton)
{
    switch (uXButton)
    {
    case Button1:
        return 1;
    case Button3:
        return 2;
    case Button2:
        return 3;
    default:
        // Tells TranslateXEvent that the button has no number in the framework, as with button 8:
        // the press is then not delivered.
        return 0;
    }
}

// Uses the same bits as ButtonsOfState, so that TranslateXEvent can correct a state that is one
// event behind. The 0 for other buttons changes nothing, whether it is added or masked out.
uint32_t ButtonBit(unsigned int uXButton)
{
    switch (uXButton)
    {
    case Button1:
        return kLeftButtonBit;
    case Button2:
        return kMiddleButtonBit;
    case Button3:
        return kRightButtonBit;
    default:
        return 0;
    }
}

// Left and right keys share one bit. Caps Lock gives 0, because it is a toggle and not a key that
// counts while held; RefreshCapsLock looks after it.
uint32_t ModifierBitOfKeySym(KeySym keysym)
{
    switch (keysym)
    {
    case XK_Shift_L:
    case XK_Shift_R:
        return kShiftKeyBit;
    case XK_Control_L:
    case XK_Control_R:
        return kControlKeyBit;
    case XK_Alt_L:
    case XK_Alt_R:
        return kOptionKeyBit;
    case XK_Super_L:
    case XK_Super_R:
        return kCommandKeyBit;
    default:
        return 0;
    }
}

// Succeeds only when the property holds exactly iCount values of type CARDINAL; otherwise pValues
// stays as it was. The caller provides room for iCount longs: Xlib hands out 32-bit items as an
// array of long, which is 8 bytes each on 64-bit Linux, so the copy is sized by long and not by 4.
bool ReadCardinals(Display* pDisplay, Window xid, Atom property, long* pValues, int iCount)
{
    Atom actualType = None;
    int iFormat = 0;
    unsigned long uItems = 0;
    unsigned long uAfter = 0;
    unsigned char* pData = nullptr;
    const int iStatus = XGetWindowProperty(pDisplay, xid, property, 0, iCount, False, XA_CARDINAL, &actualType,
                                           &iFormat, &uItems, &uAfter, &pData);
    const bool bOk = iStatus == Success && actualType == XA_CARDINAL && iFormat == 32 &&
                     uItems == static_cast<unsigned long>(iCount) && pData;
    if (bOk)
        std::memcpy(pValues, pData, sizeof(long) * size_t(iCount));
    // Xlib may allocate a buffer even for an answer that was turned down above, so it is freed on
    // both paths.
    if (pData)
        XFree(pData);
    return bOk;
}

// Follows ReadCardinals for one id of type WINDOW; value keeps what the caller put there when the
// read fails.
bool ReadWindowId(Display* pDisplay, Window xid, Atom property, long& value)
{
    Atom actualType = None;
    int iFormat = 0;
    unsigned long uItems = 0;
    unsigned long uAfter = 0;
    unsigned char* pData = nullptr;
    const int iStatus = XGetWindowProperty(pDisplay, xid, property, 0, 1, False, XA_WINDOW, &actualType, &iFormat,
                                           &uItems, &uAfter, &pData);
    const bool bOk = iStatus == Success && actualType == XA_WINDOW && iFormat == 32 && uItems == 1 && pData;
    if (bOk)
        value = *reinterpret_cast<const long*>(pData);
    if (pData)
        XFree(pData);
    return bOk;
}
} // namespace

// ---------------------------------------------------------------- installation

X11WindowSystem* X11WindowSystem::Install()
{
    // A repeated call hands back the first instance and leaves the registrations as they are, even
    // if another window system was set in between.
    if (s_pInstalled)
        return s_pInstalled;
    // Without a display nothing is registered, so the caller can go on with whatever window system
    // is set.
    Display* pDisplay = Platform::X11::GetDisplay();
    if (!pDisplay)
        return nullptr;
    // Lives until the process ends: windows and cursors of the connection may be in use
    // until then.
    s_pInstalled = new X11WindowSystem(pDisplay);
    SetWindowSystem(s_pInstalled);
    SetWindowBlitFunction(&X11WindowSystem::Blit);
    return s_pInstalled;
}

X11WindowSystem* X11WindowSystem::GetInstalled()
{
    return s_pInstalled;
}

// Takes back what Install set up, in an order that matters: first the two entry points, so that no
// new call comes in through them, then the server's resources, then the instance, and the
// connection last because the earlier steps still use it.
void X11WindowSystem::Uninstall()
{
    X11WindowSystem* pSystem = s_pInstalled;
    if (!pSystem)
        return;
    // Someone else may have registered another window system or blit function since Install; only
    // our own registrations are cleared.
    if (GetWindowSystem() == pSystem)
        SetWindowSystem(nullptr);
    if (GetWindowBlitFunction() == &X11WindowSystem::Blit)
        SetWindowBlitFunction(nullptr);
    // Nothing more is asked of a connection whose server went away (see DisposeWindow).
    if (!Platform::X11::IsConnectionLost())
    {
        // Detaching needs a round trip to the server, so it happens while the connection is open.
        // The destructor's own call then finds m_pShm empty.
        pSystem->ReleaseSharedImage();
        XFreeGC(pSystem->m_pDisplay, static_cast<GC>(pSystem->m_pGC));
    }
    else
    {
        // Kept with the abandoned connection, to the process's end: never destroyed, so that
        // what it holds stays reachable.
        static auto* s_abandoned = new std::vector<void*>;
        s_abandoned->push_back(pSystem->m_pGC);
    }
    delete pSystem;
    Platform::X11::CloseDisplay();
}

// Decides once, for the default visual, whether framework pixels can go to the screen unchanged.
// Blit relies on that answer for every copy.
X11WindowSystem::X11WindowSystem(Display* pDisplay) : m_pDisplay(pDisplay)
{
    const int iScreen = DefaultScreen(pDisplay);
    Visual* pVisual = DefaultVisual(pDisplay, iScreen);
    int iBitsPerPixel = 0;
    int iFormats = 0;
    // The depth alone does not tell how wide a stored pixel is: depth 24 may be kept in 24 or in
    // 32 bits. The pixmap format of the same depth gives the width.
    if (XPixmapFormatValues* pFormats = XListPixmapFormats(pDisplay, &iFormats))
    {
        for (int i = 0; i < iFormats; ++i)
            if (pFormats[i].depth == DefaultDepth(pDisplay, iScreen))
                iBitsPerPixel = pFormats[i].bits_per_pixel;
        XFree(pFormats);
    }
    // True only when a screen pixel has the layout of the framework's words: 32 bits with red,
    // green and blue at these masks. A 16-bit screen with red mask 0xF800 fails the test, and its
    // copies go through BlitConverted.
    m_bDirectPixels = pVisual->c_class == TrueColor && DefaultDepth(pDisplay, iScreen) == 24 && iBitsPerPixel == 32 &&
                      pVisual->red_mask == 0xFF0000 && pVisual->green_mask == 0xFF00 && pVisual->blue_mask == 0xFF;
    // DirectColor gets no warning although it is not copied directly: it has channel masks too,
    // which is all that BlitConverted needs.
    if (!m_bDirectPixels && pVisual->c_class != TrueColor && pVisual->c_class != DirectColor)
        std::fprintf(stderr,
                     "Tamboro: the X visual is neither TrueColor nor DirectColor; windows may show wrong colours\n");
    // A graphics context belongs to a screen and a depth, not to a window, so this one serves the
    // copies to all windows of the root's depth.
    m_pGC = XCreateGC(pDisplay, RootWindow(pDisplay, iScreen), 0, nullptr);
}

X11WindowSystem::~X11WindowSystem()
{
    ReleaseSharedImage();
    // After this a new Install can make another instance, and Blit returns at once until then.
    if (s_pInstalled == this)
        s_pInstalled = nullptr;
}

// ---------------------------------------------------------------- windows

PlatformWindow* X11WindowSystem::CreateWindow(const WindowStyle& style, const Rect& rcContent, const String& strTitle,
                                              PlatformWindow* pTransientFor)
{
    // Held until the style is recorded. Helpers called below, such as FrameExtents, lock again,
    // which works because the mutex is recursive.
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    // The X protocol carries positions as signed and sizes as unsigned 16-bit numbers, and a width
    // or height of 0 is an error.
    const Rect rc = ClampToXGeometry(rcContent);
    const int iScreen = DefaultScreen(m_pDisplay);
    XSetWindowAttributes attributes = {};
    attributes.background_pixel = BlackPixel(m_pDisplay, iScreen);
    attributes.event_mask = kEventMask;
    attributes.bit_gravity = NorthWestGravity; // a resize keeps what is shown in place
    const WindowKind eKind = KindOfStyle(style);
    // An override-redirect window is left alone by the window manager: it gets no frame and stays
    // where it is put, which is why PlaceContent is skipped for it below.
    attributes.override_redirect = eKind == WindowKind::Borderless ? True : False;
    const Window xid = XCreateWindow(m_pDisplay, RootWindow(m_pDisplay, iScreen), rc.left, rc.top, unsigned(rc.Width()),
                                     unsigned(rc.Height()), 0, DefaultDepth(m_pDisplay, iScreen), InputOutput,
                                     DefaultVisual(m_pDisplay, iScreen),
                                     CWBackPixel | CWEventMask | CWBitGravity | CWOverrideRedirect, &attributes);
    if (!xid)
        return nullptr;

    // With this protocol the manager's close button sends a message, which HandleXEvent passes on
    // as RequestUserClose. Without it a manager usually cuts the client's connection instead.
    Atom deleteWindow = AtomOf("WM_DELETE_WINDOW");
    XSetWMProtocols(m_pDisplay, xid, &deleteWindow, 1);
    // Only floating and modal windows follow an owner. The window given may lie inside another
    // one, while the manager knows top-level windows only, so the owner is first traced up with
    // TopLevelOf.
    const bool bOwned = eKind == WindowKind::Floating || eKind == WindowKind::MovableModal;
    SetManagerHints(xid, style, bOwned && pTransientFor ? TopLevelOf(ToXWindow(pTransientFor)) : 0);
    // An entry here also marks the window as made by this class: Bind then leaves its event mask
    // alone, Hide withdraws it, and SetResizable works on it.
    m_styles[xid] = style;
    ApplySizeHints(xid, style, rc.GetSize(), true);
    SetTitle(ToPlatformWindow(xid), strTitle);
    // The creation position is where the frame's corner would go, so a framed window is moved once
    // its margins are known.
    if (eKind != WindowKind::Borderless)
        PlaceContent(xid, style, rc.TopLeft());
    Platform::X11::Flush();
    return ToPlatformWindow(xid);
}

// Writes the properties a window manager reads when the window is mapped, so it has to run before
// that: a mapped window's _NET_WM_STATE is changed by a message to the root, not by writing the
// property. An owner of 0 leaves out the transient hint, as for the probe window of
// AskFrameExtents.
void X11WindowSystem::SetManagerHints(unsigned long xid, const WindowStyle& style, unsigned long owner)
{
    XClassHint classHint;
    // XClassHint wants pointers to writable characters, hence the arrays instead of string
    // literals.
    char szName[] = "tamboro";
    char szClass[] = "Tamboro";
    classHint.res_name = szName;
    classHint.res_class = szClass;
    XSetClassHint(m_pDisplay, xid, &classHint);

    const WindowKind eKind = KindOfStyle(style);
    const char* pszType = "_NET_WM_WINDOW_TYPE_NORMAL";
    if (eKind == WindowKind::Floating)
        pszType = "_NET_WM_WINDOW_TYPE_UTILITY";
    else if (eKind == WindowKind::MovableModal)
        pszType = "_NET_WM_WINDOW_TYPE_DIALOG";
    else if (eKind == WindowKind::Borderless)
        pszType = "_NET_WM_WINDOW_TYPE_TOOLTIP";
    const Atom type = AtomOf(pszType);
    // Data of format 32 is handed to Xlib as longs. An Atom is an unsigned long, so its address
    // can be passed as it stands.
    XChangeProperty(m_pDisplay, xid, AtomOf("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&type), 1);
    if (eKind == WindowKind::MovableModal)
    {
        const Atom modal = AtomOf("_NET_WM_STATE_MODAL");
        XChangeProperty(m_pDisplay, xid, AtomOf("_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&modal), 1);
    }
    // The window takes the keyboard when the manager gives it the focus, and shows at once.
    XWMHints hints = {};
    hints.flags = InputHint | StateHint;
    hints.input = True;
    hints.initial_state = NormalState;
    XSetWMHints(m_pDisplay, xid, &hints);
    if (owner)
        XSetTransientForHint(m_pDisplay, xid, owner);
}

// Climbs from xid to the window the manager deals with: the first one that carries WM_STATE, a
// property managers put on their client windows, or else the one directly below the root. When the
// tree cannot be read, or after 64 levels, the answer is xid itself.
unsigned long X11WindowSystem::TopLevelOf(unsigned long xid)
{
    const Atom wmState = AtomOf("WM_STATE");
    Window window = xid;
    for (int iDepth = 0; window && iDepth < 64; ++iDepth)
    {
        Atom actualType = None;
        int iFormat = 0;
        unsigned long uItems = 0;
        unsigned long uAfter = 0;
        unsigned char* pData = nullptr;
        // A length of 0 fetches no data. The type is enough, because it comes back as None when
        // the property does not exist.
        XGetWindowProperty(m_pDisplay, window, wmState, 0, 0, False, AnyPropertyType, &actualType, &iFormat, &uItems,
                           &uAfter, &pData);
        if (pData)
            XFree(pData);
        if (actualType != None)
            return window;
        Window root = None;
        Window parent = None;
        Window* pChildren = nullptr;
        unsigned int uCount = 0;
        if (!XQueryTree(m_pDisplay, window, &root, &parent, &pChildren, &uCount))
            return xid;
        if (pChildren)
            XFree(pChildren);
        // No window on the way had the mark, for example because no manager runs or the window was
        // not mapped yet, so the one below the root is taken.
        if (parent == root || parent == None)
            return window;
        window = parent;
    }
    return xid;
}

// Moves the window so that its content, not its frame, starts at ptContent. With margins of 4 on
// the left and 24 on top, content wanted at (100, 100) needs the window moved to (96, 76).
void X11WindowSystem::PlaceContent(unsigned long xid, const WindowStyle& style, const Point& ptContent)
{
    const Rect e = FrameExtents(xid, style);
    // Only the position is used; the size of 1 by 1 is there to make a valid rectangle for the
    // clamping.
    const Rect rc = ClampToXGeometry(Rect(Point(ptContent.x - e.left, ptContent.y - e.top), Size(1, 1)));
    XMoveWindow(m_pDisplay, xid, rc.left, rc.top);
    Platform::X11::Flush();
}

PlatformWindow* X11WindowSystem::CreateChildWindow(PlatformWindow* pParent, const Rect& rcInParent)
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    const unsigned long parent = ToXWindow(pParent);
    XWindowAttributes parentAttributes;
    // A parent id that names no window of the display makes nothing.
    if (!parent)
        return nullptr;
    // Asking about a window that does not exist raises an X error, and Xlib's default handler for
    // it ends the process. The trap turns that into a null result.
    Platform::X11::BeginErrorTrap();
    const Status iStatus = XGetWindowAttributes(m_pDisplay, parent, &parentAttributes);
    if (Platform::X11::EndErrorTrap() || !iStatus)
        return nullptr;
    const Rect rc = ClampToXGeometry(rcInParent);
    XSetWindowAttributes attributes = {};
    attributes.background_pixel = BlackPixel(m_pDisplay, DefaultScreen(m_pDisplay));
    attributes.event_mask = kEventMask;
    attributes.bit_gravity = NorthWestGravity;
    // Depth and visual are the parent's, not the screen's default. X lets a window inherit border
    // and colormap only when these match, and a parent made elsewhere may use another visual.
    const Window xid = XCreateWindow(m_pDisplay, parent, rc.left, rc.top, unsigned(rc.Width()), unsigned(rc.Height()),
                                     0, parentAttributes.depth, InputOutput, parentAttributes.visual,
                                     CWBackPixel | CWEventMask | CWBitGravity, &attributes);
    if (!xid)
        return nullptr;
    // A child has no frame of the window manager: its structure is its content.
    WindowStyle style;
    style.bBorderless = true;
    m_styles[xid] = style;
    Platform::X11::Flush();
    return ToPlatformWindow(xid);
}

// Rewrites the size limits and keeps the other hints the window already has. A fixed size is
// expressed as equal limits: content of 400 by 300 gets both minimum and maximum 400 by 300. With
// bPosition the place and size are marked as chosen by the user, which asks the manager not to
// pick a place of its own.
void X11WindowSystem::ApplySizeHints(unsigned long xid, const WindowStyle& style, const Size& size, bool bPosition)
{
    XSizeHints* pHints = XAllocSizeHints();
    if (!pHints)
        return;
    long lSupplied = 0;
    XGetWMNormalHints(m_pDisplay, xid, pHints, &lSupplied);
    // The old limits go first, since a window that has just become resizable would otherwise stay
    // locked to its former size.
    pHints->flags &= ~(PMinSize | PMaxSize);
    if (bPosition)
        pHints->flags |= USPosition | USSize | PWinGravity;
    pHints->win_gravity = NorthWestGravity;
    // A movable modal window stays fixed whatever bResizable says. ExtentsKey uses the same rule,
    // and the two have to agree.
    const bool bFixed = !style.bResizable || KindOfStyle(style) == WindowKind::MovableModal;
    if (bFixed)
    {
        pHints->flags |= PMinSize | PMaxSize;
        pHints->min_width = pHints->max_width = size.width;
        pHints->min_height = pHints->max_height = size.height;
    }
    XSetWMNormalHints(m_pDisplay, xid, pHints);
    XFree(pHints);
}

// Ends a window in a fixed order: the host hears Closed, the binding goes, the records are erased,
// and the X window is destroyed last. The mutex is held only around the map accesses, so that the
// host can call back and Unbind can wait for a running delivery without a deadlock.
void X11WindowSystem::DisposeWindow(PlatformWindow* pWindow)
{
    const unsigned long xid = ToXWindow(pWindow);
    HostWindow* pHost = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(m_mutex);
        auto it = m_bindings.find(xid);
        if (it != m_bindings.end())
            pHost = it->second->pHostWindow;
    }
    if (pHost)
    {
        // The host window hears of the end first and lets the window go (Unbind).
        NativeEvent closed;
        closed.eKind = NativeEvent::Kind::Closed;
        pHost->HandleEvent(closed);
        Unbind(pWindow);
    }
    {
        std::lock_guard<std::recursive_mutex> guard(m_mutex);
        m_styles.erase(xid);
        // The id may be given to a new window later, and a remembered one would then be taken for
        // it.
        if (m_appliedCursorWindow == xid)
            m_appliedCursorWindow = 0;
    }
    // Clears the pointer window only if it is still this one. A plain store of 0 could wipe out a
    // newer window that the event side has set in the meantime.
    unsigned long pointerWindow = xid;
    m_pointerWindow.compare_exchange_strong(pointerWindow, 0);
    // A connection whose server went away takes no more requests: Xlib may wait forever for
    // a reply another thread was waiting for when the loss came.
    if (Platform::X11::IsConnectionLost())
        return;
    XDestroyWindow(m_pDisplay, xid);
    Platform::X11::Flush();
}

// Binds a window for the first time or gives it another host. An existing Binding is reused, so
// the pointer held by the event loop stays valid, and its key states and focus delegate carry
// over.
void X11WindowSystem::Bind(PlatformWindow* pWindow, HostWindow* pHostWindow, Util::CriticalSection* pLock)
{
    const unsigned long xid = ToXWindow(pWindow);
    std::unique_lock<std::recursive_mutex> guard(m_mutex);
    auto& pBinding = m_bindings[xid];
    if (!pBinding)
        pBinding = std::make_unique<Binding>();
    pBinding->pSystem = this;
    pBinding->xid = xid;
    pBinding->pHostWindow = pHostWindow;
    // Fetched while the map is locked, because pBinding refers into the map. The Binding itself is
    // allocated separately and does not move when the map changes.
    Binding* const pBound = pBinding.get();
    const bool bMadeHere = m_styles.count(xid) != 0;
    // The server round trip and the registration below run without the mutex, so a delivery that
    // needs it is not held up.
    guard.unlock();
    if (!bMadeHere)
    {
        // A window made elsewhere: ask for the events we translate. (Button presses can be
        // selected by one client only; the window's maker keeps them when it has them.)
        XWindowAttributes attributes;
        // XSelectInput replaces this client's whole mask for the window. The present mask is
        // merged in, or whoever else on this connection asked for other events would stop getting
        // them.
        if (XGetWindowAttributes(m_pDisplay, xid, &attributes))
            XSelectInput(m_pDisplay, xid, attributes.your_event_mask | kEventMask);
    }
    Platform::EventTarget target;
    // Stays valid until Unbind, which removes the target first and erases the binding afterwards.
    target.pData = pBound;
    target.pfnXEvent = &X11WindowSystem::OnXEvent;
    target.pfnPosted = &X11WindowSystem::OnPosted;
    target.pLock = pLock ? pLock->GetNativeHandle() : nullptr;
    Platform::EventLoop::Instance().AddTarget(xid, target);
    Platform::X11::Flush();
}

void X11WindowSystem::Unbind(PlatformWindow* pWindow)
{
    const unsigned long xid = ToXWindow(pWindow);
    // Not under our mutex: the removal waits for a delivery that may want it.
    Platform::EventLoop::Instance().RemoveTarget(xid);
    // Comes after the removal of the target: a delivery still running could otherwise enter a new
    // drag for the window right after its state was dropped.
    X11FileDrop::Forget(xid);
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    m_bindings.erase(xid);
    // The copy count goes too, so a window bound again under this id is treated as having its
    // first copy before it (see Blit).
    m_presented.erase(xid);
}

// Counts the copies since the window was bound. A window that is not bound, or has had none, gets
// a zero count and not an error.
X11WindowSystem::PresentCount X11WindowSystem::GetPresentCount(PlatformWindow* pWindow)
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    auto it = m_presented.find(ToXWindow(pWindow));
    return it == m_presented.end() ? PresentCount() : it->second;
}

void X11WindowSystem::SetBindingLock(PlatformWindow* pWindow, Util::CriticalSection* pLock)
{
    Platform::EventLoop::Instance().SetTargetLock(ToXWindow(pWindow), pLock ? pLock->GetNativeHandle() : nullptr);
}

// Returns before the window is on the screen; the host learns of it from the MapNotify, which
// becomes a Shown event.
void X11WindowSystem::Show(PlatformWindow* pWindow)
{
    XMapRaised(m_pDisplay, ToXWindow(pWindow));
    Platform::X11::Flush();
}

void X11WindowSystem::Hide(PlatformWindow* pWindow)
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    const unsigned long xid = ToXWindow(pWindow);
    // Withdrawing also sends the notice to the root that the ICCCM asks for, so the manager lets
    // go even of an iconified window. A window made elsewhere is simply unmapped.
    if (m_styles.count(xid))
        XWithdrawWindow(m_pDisplay, xid, DefaultScreen(m_pDisplay));
    else
        XUnmapWindow(m_pDisplay, xid);
    Platform::X11::Flush();
}

bool X11WindowSystem::WindowIsViewable(unsigned long xid)
{
    XWindowAttributes attributes;
    // IsViewable means that all ancestors are mapped as well, so a mapped child of a hidden window
    // does not count.
    return XGetWindowAttributes(m_pDisplay, xid, &attributes) && attributes.map_state == IsViewable;
}

void X11WindowSystem::BringToFront(PlatformWindow* pWindow, bool bActivate)
{
    const unsigned long xid = ToXWindow(pWindow);
    XRaiseWindow(m_pDisplay, xid);
    // The focus request is passed over for a window that is not viewable, so a hidden window is
    // only raised in the stacking order.
    if (bActivate)
        SetUserFocusWindow(pWindow);
    Platform::X11::Flush();
}

void X11WindowSystem::SendBehind(PlatformWindow* pWindow)
{
    XLowerWindow(m_pDisplay, ToXWindow(pWindow));
    Platform::X11::Flush();
}

void X11WindowSystem::Collapse(PlatformWindow* pWindow)
{
    XIconifyWindow(m_pDisplay, ToXWindow(pWindow), DefaultScreen(m_pDisplay));
    Platform::X11::Flush();
}

// Gives the content area in root coordinates, or false with rcContent unchanged when the window
// cannot be read.
bool X11WindowSystem::GetContentBounds(PlatformWindow* pWindow, Rect& rcContent)
{
    const unsigned long xid = ToXWindow(pWindow);
    XWindowAttributes attributes;
    if (!xid || !XGetWindowAttributes(m_pDisplay, xid, &attributes))
        return false;
    // The x and y among the attributes are relative to the parent, which is often the manager's
    // frame. Translating the window's own corner gives its true place on the root.
    int x = 0;
    int y = 0;
    Window child = None;
    if (!XTranslateCoordinates(m_pDisplay, xid, attributes.root, 0, 0, &x, &y, &child))
        return false;
    rcContent = Rect(Point(x, y), Size(attributes.width, attributes.height));
    return true;
}

namespace
{
// Frame extents are kept by window kind and by whether the size is fixed: a manager may give
// a window it can resize wider borders or a handle.
int ExtentsKey(const WindowStyle& style)
{
    const WindowKind eKind = KindOfStyle(style);
    const bool bFixed = !style.bResizable || eKind == WindowKind::MovableModal;
    // Gives each kind two neighbouring keys: a kind with value 2 has key 4 when resizable and 5
    // when fixed.
    return int(eKind) * 2 + (bFixed ? 1 : 0);
}

// How long a window manager may take to announce the extents it will give a window.
constexpr int kExtentsWaitMs = 250;
} // namespace

// Looks for the frame's margins in three places: the property on the window itself, the value last
// learnt for its kind, and a question to the manager. With an xid of 0, as ContentRectFor and
// StructureRectFor pass, only the last two apply. The Rect returned is a set of four margins and
// not an area.
Rect X11WindowSystem::FrameExtents(unsigned long xid, const WindowStyle& style)
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    if (KindOfStyle(style) == WindowKind::Borderless)
        return Rect(0, 0, 0, 0);
    const int iKey = ExtentsKey(style);
    long extents[4] = {}; // left, right, top, bottom
    if (xid && ReadCardinals(m_pDisplay, xid, AtomOf("_NET_FRAME_EXTENTS"), extents, 4))
    {
        // Rect takes left, right, top, bottom, which is also the order of the property, so the
        // values go in unchanged.
        const Rect rc{int32_t(extents[0]), int32_t(extents[1]), int32_t(extents[2]), int32_t(extents[3])};
        // Every real frame refreshes the value for its kind, which also corrects zeros stored
        // after an unanswered question.
        m_knownExtents[iKey] = rc;
        return rc;
    }
    auto it = m_knownExtents.find(iKey);
    if (it != m_knownExtents.end())
        return it->second;
    // Asked once per kind: a manager that did not answer in time is not waited for again, and
    // the first framed window of the kind tells the extents then.
    Rect rc(0, 0, 0, 0);
    // True includes a manager that was asked and stayed silent: its zeros are stored, so the wait
    // happens once. False means that the question could not be put; nothing is stored, and a later
    // call tries again.
    if (AskFrameExtents(xid, style, rc))
        m_knownExtents[iKey] = rc;
    return rc;
}

// Looks the atom up in the root's _NET_SUPPORTED list, but only after _NET_SUPPORTING_WM_CHECK
// names a window, because a manager that has ended can leave the list behind.
bool X11WindowSystem::ManagerSupports(const char* pszAtom)
{
    // A running manager names a window of its own on the root. (One that went away without
    // taking the name down is asked all the same, and does not answer.)
    const Window root = DefaultRootWindow(m_pDisplay);
    long check = 0;
    if (!ReadWindowId(m_pDisplay, root, AtomOf("_NET_SUPPORTING_WM_CHECK"), check) || !check)
        return false;
    Atom actualType = None;
    int iFormat = 0;
    unsigned long uItems = 0;
    unsigned long uAfter = 0;
    unsigned char* pData = nullptr;
    const Atom wanted = AtomOf(pszAtom);
    bool bFound = false;
    // The length is counted in 32-bit units, so up to 4096 atoms are read. A name further down the
    // list would count as not supported.
    if (XGetWindowProperty(m_pDisplay, root, AtomOf("_NET_SUPPORTED"), 0, 4096, False, XA_ATOM, &actualType, &iFormat,
                           &uItems, &uAfter, &pData) == Success &&
        pData && actualType == XA_ATOM && iFormat == 32)
    {
        const Atom* pAtoms = reinterpret_cast<const Atom*>(pData);
        bFound = std::find(pAtoms, pAtoms + uItems, wanted) != pAtoms + uItems;
    }
    if (pData)
        XFree(pData);
    return bFound;
}

// Asks the manager what frame a window of this style would get before it has one. False means the
// question was not sent; true means it was, with zeros in rcExtents when no answer came.
// FrameExtents calls this with m_mutex held, so the limit on the waiting time also limits how long
// other threads are blocked.
bool X11WindowSystem::AskFrameExtents(unsigned long xid, const WindowStyle& style, Rect& rcExtents)
{
    if (Platform::X11::IsConnectionLost() || !ManagerSupports("_NET_REQUEST_FRAME_EXTENTS"))
        return false;
    // Without a window, one of the kind that is never mapped stands in for it.
    Window window = xid;
    if (!window)
    {
        XSetWindowAttributes attributes = {};
        window = XCreateWindow(m_pDisplay, DefaultRootWindow(m_pDisplay), -100, -100, 100, 100, 0, CopyFromParent,
                               InputOutput, CopyFromParent, 0, &attributes);
        if (!window)
            return false;
        SetManagerHints(window, style, 0);
        ApplySizeHints(window, style, Size(100, 100), true);
    }
    XEvent request = {};
    request.xclient.type = ClientMessage;
    request.xclient.window = window;
    request.xclient.message_type = AtomOf("_NET_REQUEST_FRAME_EXTENTS");
    request.xclient.format = 32;
    // Goes to the root with the substructure masks, as for other requests to the manager: it is
    // the client that has selected these events there.
    XSendEvent(m_pDisplay, DefaultRootWindow(m_pDisplay), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &request);
    // The answer is the property on the window; it is read, not waited for as an event,
    // since the event loop (perhaps on another thread) takes the window's events.
    long extents[4] = {};
    bool bAnswered = false;
    const uint32_t uStart = Util::GetTimeMs();
    // The difference is taken in unsigned 32-bit arithmetic, so a wrap of the millisecond counter
    // does no harm: a start of 0xFFFFFFF0 and a present time of 0x10 give 32 ms.
    while (!bAnswered && uint32_t(Util::GetTimeMs() - uStart) < uint32_t(kExtentsWaitMs))
    {
        // Sends the request on the first round. False keeps the events that arrive in the queue,
        // where the event loop still finds them.
        XSync(m_pDisplay, False);
        bAnswered = ReadCardinals(m_pDisplay, window, AtomOf("_NET_FRAME_EXTENTS"), extents, 4);
        if (!bAnswered)
            usleep(2000);
    }
    if (!xid)
        XDestroyWindow(m_pDisplay, window);
    Platform::X11::Flush();
    rcExtents = bAnswered ? Rect{int32_t(extents[0]), int32_t(extents[1]), int32_t(extents[2]), int32_t(extents[3])}
                          : Rect(0, 0, 0, 0);
    return true;
}

bool X11WindowSystem::GetStructureBounds(PlatformWindow* pWindow, Rect& rcStructure)
{
    Rect rcContent;
    if (!GetContentBounds(pWindow, rcContent))
        return false;
    const unsigned long xid = ToXWindow(pWindow);
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    auto it = m_styles.find(xid);
    // The margins are added outside the content: content from 100 to 500 with margins of 4 on
    // either side gives a structure from 96 to 504. A window without a recorded style is treated
    // as having the default one.
    const Rect e = FrameExtents(xid, it != m_styles.end() ? it->second : WindowStyle());
    rcStructure =
        Rect(rcContent.left - e.left, rcContent.right + e.right, rcContent.top - e.top, rcContent.bottom + e.bottom);
    return true;
}

// Takes the outer rectangle apart into content size and frame position, because X sizes a window
// by its content while the manager places it by its frame. With a left margin of 4, a structure at
// 96 has its content at 100, and the move goes to 100 - 4 = 96 again.
void X11WindowSystem::SetStructureBounds(PlatformWindow* pWindow, const Rect& rcStructure)
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    const unsigned long xid = ToXWindow(pWindow);
    auto it = m_styles.find(xid);
    const WindowStyle style = it != m_styles.end() ? it->second : WindowStyle();
    const Rect rcContent = ClampToXGeometry(ContentRectFor(rcStructure, style));
    // With north-west gravity the window manager puts the frame's corner at the position.
    const Rect e = FrameExtents(xid, style);
    // The hints come before the resize. A fixed window still has its old size as both limits, and
    // the manager would hold it to them.
    ApplySizeHints(xid, style, rcContent.GetSize(), true);
    XMoveResizeWindow(m_pDisplay, xid, rcContent.left - e.left, rcContent.top - e.top, unsigned(rcContent.Width()),
                      unsigned(rcContent.Height()));
    Platform::X11::Flush();
}

// Works without a window, from the margins known or asked for the kind. Nothing is clamped here: a
// structure narrower than its margins gives a negative width, so SetStructureBounds clamps the
// result before it uses it.
Rect X11WindowSystem::ContentRectFor(const Rect& rcStructure, const WindowStyle& style)
{
    const Rect e = FrameExtents(0, style);
    return Rect(rcStructure.left + e.left, rcStructure.right - e.right, rcStructure.top + e.top,
                rcStructure.bottom - e.bottom);
}

// The inverse of ContentRectFor: as long as the known margins do not change, one undoes the other.
Rect X11WindowSystem::StructureRectFor(const Rect& rcContent, const WindowStyle& style)
{
    const Rect e = FrameExtents(0, style);
    return Rect(rcContent.left - e.left, rcContent.right + e.right, rcContent.top - e.top, rcContent.bottom + e.bottom);
}

void X11WindowSystem::SetTitle(PlatformWindow* pWindow, const String& strTitle)
{
    const unsigned long xid = ToXWindow(pWindow);
    const char* pszTitle = strTitle.GetCString();
    const size_t uLength = std::strlen(pszTitle);
    // The UTF-8 title that current window managers read, and the one GetTitle reads back. The
    // length is in bytes and leaves out the terminating zero.
    XChangeProperty(m_pDisplay, xid, AtomOf("_NET_WM_NAME"), AtomOf("UTF8_STRING"), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(pszTitle), int(uLength));
    // The old property for window managers that read only it, in the form Xlib converts to.
    char* pList[] = {const_cast<char*>(pszTitle)};
    XTextProperty text;
    // A positive result counts characters that could not be converted and still comes with a
    // usable text; only negative results are errors.
    if (Xutf8TextListToTextProperty(m_pDisplay, pList, 1, XStdICCTextStyle, &text) >= Success)
    {
        XSetWMName(m_pDisplay, xid, &text);
        XFree(text.value);
    }
    Platform::X11::Flush();
}

bool X11WindowSystem::GetTitle(PlatformWindow* pWindow, String& strTitle)
{
    Atom actualType = None;
    int iFormat = 0;
    unsigned long uItems = 0;
    unsigned long uAfter = 0;
    unsigned char* pData = nullptr;
    constexpr long kMaxLongs = 1000000 / 4; // titles of up to 1,000,000 bytes
    const int iStatus = XGetWindowProperty(m_pDisplay, ToXWindow(pWindow), AtomOf("_NET_WM_NAME"), 0, kMaxLongs, False,
                                           AtomOf("UTF8_STRING"), &actualType, &iFormat, &uItems, &uAfter, &pData);
    const bool bOk = iStatus == Success && pData && iFormat == 8 && actualType == AtomOf("UTF8_STRING");
    // With format 8 the item count is the number of bytes. strTitle is written only on success.
    if (bOk)
        strTitle = String(reinterpret_cast<const char*>(pData), uint32_t(uItems));
    if (pData)
        XFree(pData);
    return bOk;
}

// The group leader belongs to the caller, who ends it with DisposeWindowGroup. It is not entered
// in m_styles, so other methods do not take it for a window made here.
PlatformWindow* X11WindowSystem::CreateWindowGroup()
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    // The leader is never mapped; it names the group, and is its own group as the ICCCM asks.
    XSetWindowAttributes attributes = {};
    const Window leader = XCreateWindow(m_pDisplay, DefaultRootWindow(m_pDisplay), -10, -10, 1, 1, 0, CopyFromParent,
                                        InputOnly, CopyFromParent, 0, &attributes);
    if (!leader)
        return nullptr;
    XWMHints hints = {};
    hints.flags = WindowGroupHint;
    hints.window_group = leader;
    XSetWMHints(m_pDisplay, leader, &hints);
    Platform::X11::Flush();
    return ToPlatformWindow(leader);
}

void X11WindowSystem::DisposeWindowGroup(PlatformWindow* pGroup)
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    if (const Window leader = ToXWindow(pGroup))
    {
        XDestroyWindow(m_pDisplay, leader);
        Platform::X11::Flush();
    }
}

void X11WindowSystem::JoinWindowGroup(PlatformWindow* pWindow, PlatformWindow* pGroup)
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    const Window xid = ToXWindow(pWindow), leader = ToXWindow(pGroup);
    if (!xid || !leader)
        return;
    // The hints the window has keep their other fields.
    XWMHints hints = {};
    if (XWMHints* pOld = XGetWMHints(m_pDisplay, xid))
    {
        hints = *pOld;
        XFree(pOld);
    }
    hints.flags |= WindowGroupHint;
    hints.window_group = leader;
    XSetWMHints(m_pDisplay, xid, &hints);
    Platform::X11::Flush();
}

// Does nothing for a window without a recorded style. The changed style also selects another key
// in ExtentsKey, so later margins are looked up among windows of the new sort.
void X11WindowSystem::SetResizable(PlatformWindow* pWindow, bool bResizable)
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    const unsigned long xid = ToXWindow(pWindow);
    auto it = m_styles.find(xid);
    if (it == m_styles.end())
        return;
    it->second.bResizable = bResizable;
    Rect rc;
    // The size the window has now becomes the fixed one. Passing false leaves the hints about its
    // place as they were.
    if (GetContentBounds(pWindow, rc))
        ApplySizeHints(xid, it->second, rc.GetSize(), false);
    Platform::X11::Flush();
}

bool X11WindowSystem::PostFrameworkEvent(PlatformWindow* pWindow, uint32_t uKind, const void* pAddressee,
                                         uint32_t uValue)
{
    if (!pWindow)
        return false;
    // The message does not pass through the X server: the event loop queues it under the window's
    // id, and OnPosted turns it back into a Framework event. A true result therefore means queued,
    // not handled.
    Platform::Message message;
    message.uKind = uKind;
    message.uValue = uValue;
    message.pAddressee = pAddressee;
    Platform::EventLoop::Instance().Post(ToXWindow(pWindow), message);
    return true;
}

bool X11WindowSystem::PostEvent(const PostedEvent& event)
{
    return PostFrameworkEvent(event.pTarget, event.uKind, event.pHostWindow, event.uValue);
}

// ---------------------------------------------------------------- state

uint32_t X11WindowSystem::GetTimeMs()
{
    return Util::GetTimeMs();
}

PlatformWindow* X11WindowSystem::GetUserFocusWindow()
{
    Window focus = None;
    int iRevert = 0;
    XGetInputFocus(m_pDisplay, &focus, &iRevert);
    // None means that keys are discarded, and PointerRoot that they follow the pointer. Neither
    // stands for a window.
    if (focus == None || focus == PointerRoot)
        return nullptr;
    return ToPlatformWindow(focus);
}

void X11WindowSystem::SetUserFocusWindow(PlatformWindow* pWindow)
{
    const unsigned long xid = ToXWindow(pWindow);
    // Only a viewable window can take the focus (anything else is a protocol error).
    if (xid && WindowIsViewable(xid))
        XSetInputFocus(m_pDisplay, xid, RevertToParent, CurrentTime);
    Platform::X11::Flush();
}

// Names a window inside pWindow that is to receive the keyboard focus given to pWindow; without a
// delegate the former one is cleared. A window that is not bound, or a delegate outside it, gives
// false and leaves the former delegate in place.
bool X11WindowSystem::SetFocusDelegate(PlatformWindow* pWindow, PlatformWindow* pDelegate)
{
    const unsigned long xid = ToXWindow(pWindow);
    const unsigned long delegate = ToXWindow(pDelegate);
    if (delegate)
    {
        // Only a window inside this one: the focus handed to it stays in this window.
        bool bInside = false;
        unsigned long window = delegate;
        // Climbs from the delegate towards the root and compares each parent. The window itself
        // does not pass as its own delegate, and a nesting deeper than 32 levels counts as
        // outside.
        for (int iDepth = 0; iDepth < 32 && window && !bInside; ++iDepth)
        {
            Window root = None, parent = None;
            Window* pChildren = nullptr;
            unsigned int uCount = 0;
            if (!XQueryTree(m_pDisplay, window, &root, &parent, &pChildren, &uCount))
                break;
            if (pChildren)
                XFree(pChildren);
            bInside = parent == xid;
            window = parent == root ? 0 : parent;
        }
        if (!bInside)
            return false;
    }
    {
        std::lock_guard<std::recursive_mutex> guard(m_mutex);
        auto it = m_bindings.find(xid);
        if (it == m_bindings.end())
            return false;
        it->second->focusDelegate = delegate;
    }
    // A window that has the focus already gets no new FocusIn, so the focus is handed on here.
    // From then on HandleXEvent does it.
    Window focus = None;
    int iRevert = 0;
    XGetInputFocus(m_pDisplay, &focus, &iRevert);
    if (delegate && focus == xid && WindowIsViewable(delegate))
        XSetInputFocus(m_pDisplay, delegate, RevertToParent, CurrentTime);
    Platform::X11::Flush();
    return true;
}

bool X11WindowSystem::GetContentOrigin(PlatformWindow* pWindow, Point& origin)
{
    Rect rc;
    if (!GetContentBounds(pWindow, rc))
        return false;
    origin = rc.TopLeft();
    return true;
}

// The pointer's place on the root window and the modifier state, as the server has them now.
bool X11WindowSystem::QueryPointer(Point& position, unsigned int& uMask)
{
    Window root = None;
    Window child = None;
    int iX = 0;
    int iY = 0;
    // The query fails when the pointer is on another screen than this root; GetGlobalMousePosition
    // then returns a default Point, not the last place known.
    if (!XQueryPointer(m_pDisplay, DefaultRootWindow(m_pDisplay), &root, &child, &position.x, &position.y, &iX, &iY,
                       &uMask))
        return false;
    return true;
}

Point X11WindowSystem::GetGlobalMousePosition()
{
    Point position;
    unsigned int uMask = 0;
    return QueryPointer(position, uMask) ? position : Point();
}

// The lock is released when the key that unlocks it goes up, after the event's state was
// taken: only the server's state now tells that Caps Lock is off.
uint32_t X11WindowSystem::GetKeyModifiers()
{
    const uint32_t uTracked = m_uKeyModifiers.load() & ~kCapsLockBit;
    return Platform::X11::IsCapsLockOn() ? (uTracked | kCapsLockBit) : uTracked;
}

// Asks the server, because the release of the Caps Lock key carries the state from before it and
// would leave the bit set. A failed query keeps the tracked bit.
void X11WindowSystem::RefreshCapsLock()
{
    Point position;
    unsigned int uMask = 0;
    if (QueryPointer(position, uMask))
        m_uKeyModifiers = (m_uKeyModifiers & ~kCapsLockBit) | ((uMask & LockMask) ? kCapsLockBit : 0u);
}

// Replaces both states completely, so a change missed while another program had the pointer or the
// keyboard is made good by the next event. Callers then add the change that the event itself
// brings.
void X11WindowSystem::TrackState(unsigned int uState)
{
    m_uButtons = ButtonsOfState(uState);
    m_uKeyModifiers = KeyModifiersOfState(uState);
}

DisplayList X11WindowSystem::GetDisplays()
{
    DisplayList list;
    const Window root = DefaultRootWindow(m_pDisplay);
    int iEventBase = 0;
    int iErrorBase = 0;
    if (XRRQueryExtension(m_pDisplay, &iEventBase, &iErrorBase))
    {
        int iCount = 0;
        // True asks for active monitors only.
        if (XRRMonitorInfo* pMonitors = XRRGetMonitors(m_pDisplay, root, True, &iCount))
        {
            for (int i = 0; i < iCount; ++i)
            {
                const XRRMonitorInfo& m = pMonitors[i];
                // Read before the entry is appended, so the present size is the index it will get:
                // when the second of two monitors is the primary one, the list holds one entry and
                // uMain becomes 1.
                if (m.primary)
                    list.uMain = list.displays.size();
                list.displays.emplace_back(Point(m.x, m.y), Size(m.width, m.height));
            }
            XRRFreeMonitors(pMonitors);
        }
    }
    // Without RandR, or when it reports no monitor, the whole screen counts as one display, so the
    // list has at least one entry.
    if (list.displays.empty())
    {
        const int iScreen = DefaultScreen(m_pDisplay);
        list.displays.emplace_back(Point(0, 0),
                                   Size(DisplayWidth(m_pDisplay, iScreen), DisplayHeight(m_pDisplay, iScreen)));
        list.uMain = 0;
    }
    return list;
}

// Numbers the presses of a series: a press continues it when it has the same button and is close
// to the previous press in time and on both axes. Three quick clicks in one place give 1, 2 and 3,
// and another button starts again at 1. Each press is compared with the one before it and not with
// the first, so a series may drift.
uint32_t X11WindowSystem::ClickTracker::OnPress(uint32_t uButtonPressed, uint32_t uTime, const Point& ptPress) noexcept
{
    // The unsigned difference stays right when the server's 32-bit millisecond time wraps, as it
    // does after about 49.7 days.
    const bool bSeries = uCount > 0 && uButtonPressed == uButton && uint32_t(uTime - uTimeMs) < kDoubleClickMs &&
                         std::abs(ptPress.x - pt.x) <= kDoubleClickDistance &&
                         std::abs(ptPress.y - pt.y) <= kDoubleClickDistance;
    uCount = bSeries ? uCount + 1 : 1;
    uButton = uButtonPressed;
    uTimeMs = uTime;
    pt = ptPress;
    return uCount;
}

// ---------------------------------------------------------------- events

void X11WindowSystem::OnXEvent(void* pData, const XEvent& event)
{
    auto* pBinding = static_cast<Binding*>(pData);
    pBinding->pSystem->HandleXEvent(*pBinding, event);
}

void X11WindowSystem::OnPosted(void* pData, const Platform::Message& message)
{
    auto* pBinding = static_cast<Binding*>(pData);
    if (!pBinding->pHostWindow)
        return;
    NativeEvent event;
    event.eKind = NativeEvent::Kind::Framework;
    event.uFrameworkKind = message.uKind;
    event.pAddressee = message.pAddressee;
    // PostFrameworkEvent puts a 32-bit value in, so the cast loses nothing of it.
    event.uValue = static_cast<uint32_t>(message.uValue);
    pBinding->pHostWindow->HandleEvent(event);
}

// Tries the handlers in order: drag and drop, the manager's close request, focus changes, which
// become two host events, and last the plain events of TranslateXEvent. The host may end the
// window from within HandleEvent, so after such a call the binding must not be used unless it has
// been looked up again.
void X11WindowSystem::HandleXEvent(Binding& binding, const XEvent& xevent)
{
    HostWindow* pHost = binding.pHostWindow;
    if (!pHost)
        return;
    using Kind = NativeEvent::Kind;
    if ((xevent.type == ClientMessage || xevent.type == SelectionNotify) &&
        X11FileDrop::HandleEvent(m_pDisplay, binding.xid, pHost, xevent))
        return;
    if (xevent.type == ClientMessage)
    {
        // Only passes the wish on. No window is destroyed here; that happens in DisposeWindow.
        if (xevent.xclient.message_type == AtomOf("WM_PROTOCOLS") && xevent.xclient.format == 32 &&
            Atom(xevent.xclient.data.l[0]) == AtomOf("WM_DELETE_WINDOW"))
            pHost->RequestUserClose();
        return;
    }
    if (xevent.type == FocusIn || xevent.type == FocusOut)
    {
        // The focus this window is given from elsewhere goes on to its delegate: keys then reach
        // the window that fills this one wherever the pointer is (X sends them to the focus
        // window, or to the window under the pointer only when that lies inside the focus
        // window). Only when this window itself became the focus window (not one inside it, as
        // the virtual details say), and only while it still is: the event may come after the
        // manager moved the focus on to a dialog, which keeps it.
        if (xevent.type == FocusIn &&
            (xevent.xfocus.detail == NotifyAncestor || xevent.xfocus.detail == NotifyNonlinear) &&
            xevent.xfocus.mode != NotifyGrab)
        {
            unsigned long delegate = 0;
            {
                // SetFocusDelegate writes the field under the same mutex, possibly from another
                // thread.
                std::lock_guard<std::recursive_mutex> guard(m_mutex);
                delegate = binding.focusDelegate;
            }
            Window focus = None;
            int iRevert = 0;
            if (delegate)
                XGetInputFocus(m_pDisplay, &focus, &iRevert);
            if (delegate && focus == binding.xid && WindowIsViewable(delegate))
            {
                XSetInputFocus(m_pDisplay, delegate, RevertToParent, CurrentTime);
                Platform::X11::Flush();
            }
        }
        // These events do not change whether the window is the active one: the focus moved to or
        // from a window inside it, only the pointer was involved, or a keyboard grab began or
        // ended. The hand-over to a delegate above relies on this, since the FocusOut it causes
        // has the detail NotifyInferior and so does not deactivate the host.
        if (xevent.xfocus.detail == NotifyInferior || xevent.xfocus.detail == NotifyPointer ||
            xevent.xfocus.mode == NotifyGrab || xevent.xfocus.mode == NotifyUngrab)
            return;
        // On X the window with the keyboard focus is the active one. The first of the two
        // events may end the window.
        NativeEvent first;
        // A gain is told as Activated, then FocusAcquired, and a loss as FocusRelinquish, then
        // Deactivated, so the host is active for as long as it has the focus.
        first.eKind = xevent.type == FocusIn ? Kind::Activated : Kind::FocusRelinquish;
        NativeEvent second;
        second.eKind = xevent.type == FocusIn ? Kind::FocusAcquired : Kind::Deactivated;
        // Copied now, since the binding may be freed during the first event.
        const unsigned long xid = binding.xid;
        pHost->HandleEvent(first);
        {
            std::lock_guard<std::recursive_mutex> guard(m_mutex);
            auto it = m_bindings.find(xid);
            // The order of the tests matters: the map is asked first and only the address of
            // binding is compared, so its fields are read only once it is known to exist. A new
            // binding under the same id, or a new host, also ends the pair.
            if (it == m_bindings.end() || it->second.get() != &binding || binding.pHostWindow != pHost)
                return;
        }
        pHost->HandleEvent(second);
        return;
    }
    NativeEvent event;
    // Translation changes the tracked buttons, keys and clicks, so it runs under the mutex; the
    // host is called after the unlock.
    bool bDeliver = false;
    {
        std::lock_guard<std::recursive_mutex> guard(m_mutex);
        bDeliver = TranslateXEvent(binding, xevent, event);
    }
    if (bDeliver)
        pHost->HandleEvent(event);
}

// Makes at most one NativeEvent of an X event. False means that there is nothing to deliver,
// though tracked state may have changed all the same, as on EnterNotify. The caller holds m_mutex.
bool X11WindowSystem::TranslateXEvent(Binding& binding, const XEvent& xevent, NativeEvent& event)
{
    using Kind = NativeEvent::Kind;
    switch (xevent.type)
    {
    case Expose:
    {
        // Each rectangle joins the frame's dirty areas; the last of a series paints them.
        const XExposeEvent& expose = xevent.xexpose;
        if (expose.width <= 0 || expose.height <= 0)
            return false;
        event.eKind = Kind::DrawContent;
        event.rcExposed = Rect(Point(expose.x, expose.y), Size(expose.width, expose.height));
        // The count tells how many rectangles of the series still follow: for three it runs 2, 1,
        // 0, and only the last one arrives with bMoreExposed false.
        event.bMoreExposed = expose.count != 0;
        break;
    }
    case MapNotify:
        event.eKind = Kind::Shown;
        break;
    case UnmapNotify:
        event.eKind = Kind::Hidden;
        break;
    case ConfigureNotify:
    {
        // Only the last of a burst of moves and resizes matters.
        XEvent later;
        // The later events can be thrown away unread, because BoundsChanged carries no position or
        // size that could become outdated.
        while (XCheckTypedWindowEvent(m_pDisplay, binding.xid, ConfigureNotify, &later))
        {
        }
        event.eKind = Kind::BoundsChanged;
        break;
    }
    case DestroyNotify:
        // A window made elsewhere may also have substructure events selected and then hears of the
        // end of its children. Only its own end closes the host.
        if (xevent.xdestroywindow.window != binding.xid)
            return false;
        event.eKind = Kind::Closed;
        break;
    case EnterNotify:
        m_pointerWindow = binding.xid;
        // Buttons and modifiers may have changed while the pointer was over another program, so
        // the state is brought up to date on entry.
        TrackState(xevent.xcrossing.state);
        return false;
    case ButtonPress:
    case ButtonRelease:
    {
        const XButtonEvent& button = xevent.xbutton;
        m_pointerWindow = binding.xid;
        const bool bPress = xevent.type == ButtonPress;
        event.ptContent = Point(button.x, button.y);
        // X reports the wheel as presses of buttons 4 to 7, each followed by a release. One event
        // is made for each press and the releases are dropped: three presses of button 5 give
        // three events with a delta of -1.
        if (button.button >= 4 && button.button <= 7)
        {
            if (!bPress)
                return false;
            TrackState(button.state);
            event.eKind = Kind::MouseWheel;
            event.iWheelDelta = (button.button == 4 || button.button == 6) ? 1 : -1; // 4: away from the user
            break;
        }
        // The state an event carries is the one before it; the handlers want the one after.
        TrackState(button.state);
        const uint32_t uBit = ButtonBit(button.button);
        // A left press arrives without its own bit, so TrackState leaves m_uButtons at 0 and the
        // bit is added here. The release arrives with the bit still set, and it is removed.
        m_uButtons = bPress ? (m_uButtons | uBit) : (m_uButtons & ~uBit);
        event.uButton = ButtonNumber(button.button);
        if (event.uButton == 0)
            return false;
        event.eKind = bPress ? Kind::MouseDown : Kind::MouseUp;
        if (bPress)
            event.uClickCount = m_clicks.OnPress(event.uButton, static_cast<uint32_t>(button.time), event.ptContent);
        break;
    }
    case MotionNotify:
    {
        // Starts as this event and may be replaced by a newer one. Everything below reads from it
        // alone, so that position and button state belong to the same moment.
        XEvent latest = xevent;
        Platform::X11::TakeLatestMotion(m_pDisplay, latest, binding.xid);
        m_pointerWindow = binding.xid;
        TrackState(latest.xmotion.state);
        event.ptContent = Point(latest.xmotion.x, latest.xmotion.y);
        event.eKind = m_uButtons ? Kind::MouseDragged : Kind::MouseMoved;
        // With several buttons held, the drag is reported for the primary one first, then the
        // secondary, then the tertiary: left and right together give 1.
        if (m_uButtons)
            event.uButton = (m_uButtons & kLeftButtonBit) ? 1 : (m_uButtons & kRightButtonBit) ? 2 : 3;
        break;
    }
    case KeyPress:
    case KeyRelease:
    {
        const XKeyEvent& key = xevent.xkey;
        const bool bPress = xevent.type == KeyPress;
        // X key codes do not exceed 255, and the mask keeps the index within keysDown.
        const unsigned int uCode = key.keycode & 0xFF;
        // XPeekEvent blocks on an empty queue, so it is called only when an event is known to be
        // there.
        if (!bPress && !Platform::X11::HasDetectableKeyRepeat() && XEventsQueued(m_pDisplay, QueuedAfterReading))
        {
            // Without detectable repeat a held key sends release and press with one time
            // stamp; the release is dropped and the press becomes a repeat.
            XEvent next;
            XPeekEvent(m_pDisplay, &next);
            // Because this release is dropped, keysDown stays true for the key, and that is what
            // makes the next press a KeyRepeat.
            if (next.type == KeyPress && next.xkey.keycode == key.keycode && next.xkey.time == key.time)
                return false;
        }
        // Group 0 and level 0 name the key itself, without Shift or the like, so press and release
        // give the same keysym even when a modifier changed in between. The character typed is
        // worked out separately below.
        const KeySym keysym = XkbKeycodeToKeysym(m_pDisplay, KeyCode(uCode), 0, 0);
        TrackState(key.state);
        // The state does not include this key's own change yet, so the modifier is added or
        // removed by hand, as with the buttons above.
        if (const uint32_t uModifier = ModifierBitOfKeySym(keysym))
            m_uKeyModifiers = bPress ? (m_uKeyModifiers | uModifier) : (m_uKeyModifiers & ~uModifier);
        if (keysym == XK_Caps_Lock && !bPress)
            RefreshCapsLock();
        event.uKeySym = static_cast<uint32_t>(keysym);
        event.bHasKey = keysym != NoSymbol;
        if (bPress)
        {
            // The typed character: the keysym at the level the modifiers choose, as Unicode.
            XKeyEvent copy = key;
            // What counts is this keysym, which XLookupString chooses by the modifiers held. Its
            // Latin-1 text is not used, since that could not express characters outside Latin-1.
            KeySym typed = NoSymbol;
            char szLatin1[8] = {};
            XLookupString(&copy, szLatin1, sizeof(szLatin1) - 1, &typed, nullptr);
            EncodeUtf8(KeySymToCodePoint(static_cast<uint32_t>(typed)), event.szText);
        }
        if (bPress)
        {
            // A held key that sends press, press, release gives KeyDown, KeyRepeat, KeyUp.
            event.eKind = binding.keysDown[uCode] ? Kind::KeyRepeat : Kind::KeyDown;
            binding.keysDown[uCode] = true;
        }
        else
        {
            event.eKind = Kind::KeyUp;
            binding.keysDown[uCode] = false;
        }
        break;
    }
    default:
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- the copy to the screen

void X11WindowSystem::Blit(PlatformWindow* pWindow, const uint32_t* pTopLeft, int32_t iStride, const Rect& windowRect)
{
    // The registered blit function. It sends the rectangle through BlitConverted, BlitShared or a
    // plain XPutImage. iStride counts pixels, not bytes, and must be at least the width; a null
    // pointer, an empty rectangle or a shorter stride makes the call do nothing.
    X11WindowSystem* pSystem = s_pInstalled;
    if (!pSystem || !pWindow || !pTopLeft || windowRect.IsEmpty() || iStride < windowRect.Width())
        return;
    const unsigned long xid = ToXWindow(pWindow);
    bool bFirstCopy = false;
    {
        std::lock_guard<std::recursive_mutex> guard(pSystem->m_mutex);
        // Only bound windows are counted, so no record is left for a window that Unbind will not
        // clean up. For an unbound window bFirstCopy stays false, and shared memory is tried at
        // once.
        if (pSystem->m_bindings.count(xid))
        {
            PresentCount& count = pSystem->m_presented[xid];
            bFirstCopy = count.uCopies == 0;
            ++count.uCopies;
            count.uPixels += uint64_t(windowRect.Width()) * uint64_t(windowRect.Height());
        }
    }
    if (!pSystem->m_bDirectPixels)
    {
        pSystem->BlitConverted(xid, pTopLeft, iStride, windowRect);
        return;
    }
    // A window's first copy goes through the socket: the pixels reach the screen sooner than
    // through a new segment, which costs round trips to make, and the server more to read the
    // first time than the socket does. Later copies go through shared memory.
    if (!bFirstCopy && pSystem->BlitShared(xid, pTopLeft, iStride, windowRect))
        return;
    // Reached on a first copy and whenever BlitShared fails, so missing shared memory costs speed
    // and not the picture. The image is a local header over the caller's pixels: it must not go to
    // XDestroyImage, which frees the data as well.
    XImage image;
    if (!DescribeBufferImage(image, pTopLeft, iStride, windowRect.GetSize()))
        return;
    XPutImage(pSystem->m_pDisplay, xid, static_cast<GC>(pSystem->m_pGC), &image, 0, 0, windowRect.left, windowRect.top,
              unsigned(image.width), unsigned(image.height));
    Platform::X11::Flush();
}

// Describes the caller's rows to Xlib without copying them, so the result is usable only as long
// as the rows are.
bool X11WindowSystem::DescribeBufferImage(XImage& image, const uint32_t* pTopLeft, int32_t iStride, const Size& size)
{
    // The rows go out as they are: 0xTTRRGGBB words read as 24-bit pixels ignore the top
    // byte, and Xlib swaps bytes itself when the server's byte order differs.
    image = XImage{};
    image.width = size.width;
    image.height = size.height;
    image.format = ZPixmap;
    image.data = reinterpret_cast<char*>(const_cast<uint32_t*>(pTopLeft));
    image.byte_order = LSBFirst;
    image.bitmap_unit = 32;
    image.bitmap_bit_order = LSBFirst;
    image.bitmap_pad = 32;
    image.depth = 24;
    // A stride of 640 pixels gives 2560 bytes a row. This lets a narrow rectangle be sent out of a
    // wider buffer.
    image.bytes_per_line = iStride * 4;
    image.bits_per_pixel = 32;
    image.red_mask = 0xFF0000;
    image.green_mask = 0xFF00;
    image.blue_mask = 0xFF;
    // Checks the fields and fills in the image's function pointers, which Xlib needs for an image
    // it did not create itself.
    return XInitImage(&image) != 0;
}

// Returns a segment at least as large as size, or null when shared memory cannot be used. Failures
// of the extension or the segment set m_bShmRefused, so later copies do not pay for another
// attempt. The caller holds m_mutex, and the pointer is good until the image is next released or
// replaced.
X11WindowSystem::SharedImage* X11WindowSystem::SharedImageFor(const Size& size)
{
    if (m_pShm && m_pShm->pImage->width >= size.width && m_pShm->pImage->height >= size.height)
        return m_pShm.get();
    // Nothing new is asked of a connection whose server went away (a half-made extension
    // record would outlive it in Xlib's lists).
    if (Platform::X11::IsConnectionLost())
        return nullptr;
    if (m_bShmRefused || !XShmQueryExtension(m_pDisplay))
    {
        m_bShmRefused = true;
        return nullptr;
    }
    // Grows to the largest copy seen, so that a window's full frame needs one segment.
    Size want = size;
    if (m_pShm)
    {
        // Width and height grow separately: after a copy of 800 by 600, one of 600 by 900 makes a
        // segment of 800 by 900, which then serves both.
        want.width = std::max(want.width, m_pShm->pImage->width);
        want.height = std::max(want.height, m_pShm->pImage->height);
    }
    ReleaseSharedImage();
    auto pShm = std::make_unique<SharedImage>();
    const int iScreen = DefaultScreen(m_pDisplay);
    pShm->pImage = XShmCreateImage(m_pDisplay, DefaultVisual(m_pDisplay, iScreen), 24, ZPixmap, nullptr, &pShm->segment,
                                   unsigned(want.width), unsigned(want.height));
    if (!pShm->pImage)
    {
        m_bShmRefused = true;
        return nullptr;
    }
    // The row length is taken from the image, since Xlib computes it and may pad the rows.
    const size_t uBytes = size_t(pShm->pImage->bytes_per_line) * size_t(want.height);
    pShm->segment.shmid = shmget(IPC_PRIVATE, uBytes, IPC_CREAT | 0600);
    // shmat reports failure as -1 and not as null, so a failed shmget is given the same value and
    // one test covers both.
    void* pAddress = pShm->segment.shmid >= 0 ? shmat(pShm->segment.shmid, nullptr, 0) : reinterpret_cast<void*>(-1);
    if (pAddress == reinterpret_cast<void*>(-1))
    {
        if (pShm->segment.shmid >= 0)
            shmctl(pShm->segment.shmid, IPC_RMID, nullptr);
        XDestroyImage(pShm->pImage);
        m_bShmRefused = true;
        return nullptr;
    }
    // Whole frames are copied in: the segment's pages are mapped in one call rather than
    // faulted in one by one on the first copy (a kernel without the call faults them as before).
    Util::PopulatePagesForWriting(pAddress, uBytes);
    pShm->segment.shmaddr = pShm->pImage->data = static_cast<char*>(pAddress);
    pShm->segment.readOnly = True;
    // A server on another machine (or in another IPC namespace) refuses the segment.
    Platform::X11::BeginErrorTrap();
    // The return value says only that the request was sent. A refusal arrives later as an X error,
    // which the trap has to catch.
    const bool bAttached = XShmAttach(m_pDisplay, &pShm->segment);
    // EndErrorTrap stands first so that it runs in every case; behind the || it would be skipped
    // when the attach had failed at once, and the trap would stay open.
    const bool bFailed = Platform::X11::EndErrorTrap() || !bAttached;
    shmctl(pShm->segment.shmid, IPC_RMID, nullptr); // freed once both sides let go
    if (bFailed)
    {
        shmdt(pShm->segment.shmaddr);
        // The pixels lay in the segment that has just been unmapped, so the image is destroyed
        // without a pointer to them.
        pShm->pImage->data = nullptr;
        XDestroyImage(pShm->pImage);
        m_bShmRefused = true;
        return nullptr;
    }
    m_pShm = std::move(pShm);
    return m_pShm.get();
}

// Tells whether copies use shared memory or would try it. No segment is made for the answer, so
// before the first one exists a true can still be followed by a refusal.
bool X11WindowSystem::UsesSharedMemory()
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    if (m_pShm)
        return true;
    return m_bDirectPixels && !m_bShmRefused && !Platform::X11::IsConnectionLost() && XShmQueryExtension(m_pDisplay);
}

// Sets the flag that a refused segment sets, so SharedImageFor returns null from now on and direct
// copies take the socket.
void X11WindowSystem::DisableSharedMemory()
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    ReleaseSharedImage();
    m_bShmRefused = true;
}

// The order is needed: the detach is requested, XSync waits until the server has finished earlier
// copies and let go, and only then is the memory unmapped here. The segment was marked for removal
// when it was made, so the kernel frees it after the last detach.
void X11WindowSystem::ReleaseSharedImage()
{
    if (!m_pShm)
        return;
    XShmDetach(m_pDisplay, &m_pShm->segment);
    XSync(m_pDisplay, False);
    shmdt(m_pShm->segment.shmaddr);
    m_pShm->pImage->data = nullptr;
    XDestroyImage(m_pShm->pImage);
    m_pShm.reset();
}

bool X11WindowSystem::BlitShared(unsigned long xid, const uint32_t* pTopLeft, int32_t iStride, const Rect& windowRect)
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    SharedImage* pShm = SharedImageFor(windowRect.GetSize());
    if (!pShm)
        return false;
    // The server may still read the previous copy out of the segment.
    if (pShm->bPending)
        XSync(m_pDisplay, False);
    const size_t uRowBytes = size_t(windowRect.Width()) * sizeof(uint32_t);
    // Copied row by row because the row lengths differ: a row of 300 pixels takes 1200 bytes,
    // after which the source moves on by iStride pixels and the segment by its own bytes_per_line,
    // which fits the largest copy so far.
    for (size_t y = 0; y < size_t(windowRect.Height()); ++y)
        std::memcpy(pShm->pImage->data + y * size_t(pShm->pImage->bytes_per_line), pTopLeft + y * size_t(iStride),
                    uRowBytes);
    // The final False asks for no completion event. The caller's pixels are free again at once,
    // but the segment is not, which bPending records for the next copy.
    XShmPutImage(m_pDisplay, xid, static_cast<GC>(m_pGC), pShm->pImage, 0, 0, windowRect.left, windowRect.top,
                 unsigned(windowRect.Width()), unsigned(windowRect.Height()), False);
    pShm->bPending = true;
    Platform::X11::Flush();
    return true;
}

// The slow path for screens with another pixel layout: builds an image in the screen's own format
// and sets every pixel through Xlib, which takes care of pixel size and byte order.
void X11WindowSystem::BlitConverted(unsigned long xid, const uint32_t* pTopLeft, int32_t iStride,
                                    const Rect& windowRect)
{
    const int iScreen = DefaultScreen(m_pDisplay);
    Visual* pVisual = DefaultVisual(m_pDisplay, iScreen);
    const size_t uWidth = size_t(windowRect.Width());
    const size_t uHeight = size_t(windowRect.Height());
    XImage* pImage = XCreateImage(m_pDisplay, pVisual, unsigned(DefaultDepth(m_pDisplay, iScreen)), ZPixmap, 0, nullptr,
                                  unsigned(uWidth), unsigned(uHeight), 32, 0);
    if (!pImage)
        return;
    // Allocated with malloc because XDestroyImage frees the pixels together with the image.
    pImage->data = static_cast<char*>(std::malloc(size_t(pImage->bytes_per_line) * uHeight));
    if (!pImage->data)
    {
        XDestroyImage(pImage);
        return;
    }
    // Each 8-bit channel is scaled into its mask.
    const auto Channel = [](uint32_t uValue8, unsigned long ulMask) -> unsigned long {
        // Also keeps the loop below from running for ever, since a mask of 0 has no bit to find.
        if (!ulMask)
            return 0;
        int iShift = 0;
        while (!((ulMask >> iShift) & 1))
            ++iShift;
        // The largest value the channel can hold; adding 127 before the division rounds to the
        // nearest step. For the mask 0xF800 the shift is 11 and the maximum 31, so a value of 128
        // gives (3968 + 127) / 255 = 16, placed as 0x8000, while 0 stays 0 and 255 becomes 31.
        const unsigned long ulMax = ulMask >> iShift;
        return ((uValue8 * ulMax + 127) / 255) << iShift;
    };
    for (size_t y = 0; y < uHeight; ++y)
    {
        const uint32_t* pRow = pTopLeft + y * size_t(iStride);
        for (size_t x = 0; x < uWidth; ++x)
        {
            const uint32_t uPixel = pRow[x];
            const unsigned long ulValue = Channel((uPixel >> 16) & 0xFF, pVisual->red_mask) |
                                          Channel((uPixel >> 8) & 0xFF, pVisual->green_mask) |
                                          Channel(uPixel & 0xFF, pVisual->blue_mask);
            XPutPixel(pImage, int(x), int(y), ulValue);
        }
    }
    XPutImage(m_pDisplay, xid, static_cast<GC>(m_pGC), pImage, 0, 0, windowRect.left, windowRect.top, unsigned(uWidth),
              unsigned(uHeight));
    XDestroyImage(pImage);
    Platform::X11::Flush();
}
} // namespace UI::Native
