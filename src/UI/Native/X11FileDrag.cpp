#include "UI/Native/X11FileDrag.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>
#include <X11/keysym.h>
#include <poll.h>
#include <sys/stat.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "UI/Native/FileDrop.h"
#include "UI/Native/X11FileDrop.h"
#include "UI/Native/HostWindow.h"
#include "UI/Native/X11WindowSystem.h"
#include "UI/PixelBuffer.h"
#include "platform/X11Connection.h"

namespace UI::Native::X11FileDrag
{
namespace
{
constexpr long kVersion = 5;
// How long a drop waits for the target's XdndFinished.
constexpr int kFinishWaitMs = 3000;

// One drag on its own connection.
class Drag
{
public:
    Drag(Display* pDisplay, std::string strUri) : m_pDisplay(pDisplay), m_strUri(std::move(strUri))
    {
        m_root = DefaultRootWindow(m_pDisplay);
        XSetWindowAttributes attributes = {};
        attributes.override_redirect = True;
        m_owner = XCreateWindow(m_pDisplay, m_root, -10, -10, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent,
                                CWOverrideRedirect, &attributes);
    }
    ~Drag()
    {
        if (m_image)
            XDestroyWindow(m_pDisplay, m_image);
        if (m_colormap)
            XFreeColormap(m_pDisplay, m_colormap);
        XDestroyWindow(m_pDisplay, m_owner);
        Platform::X11::CloseExtraConnection(m_pDisplay);
    }

    // The picture window at the offset from the mouse: 32-bit with alpha when the server has
    // such a visual, else the colours alone. It never takes input.
    void MakeImage(const PixelBuffer& image, const Point& offset)
    {
        m_offset = offset;
        const int w = image.GetWidth(), h = image.GetHeight();
        if (w <= 0 || h <= 0)
            return;
        XVisualInfo info = {};
        const bool bAlpha = XMatchVisualInfo(m_pDisplay, DefaultScreen(m_pDisplay), 32, TrueColor, &info) != 0;
        Visual* pVisual = bAlpha ? info.visual : DefaultVisual(m_pDisplay, DefaultScreen(m_pDisplay));
        const int iDepth = bAlpha ? 32 : DefaultDepth(m_pDisplay, DefaultScreen(m_pDisplay));
        XSetWindowAttributes attributes = {};
        attributes.override_redirect = True;
        attributes.border_pixel = 0;
        attributes.background_pixel = 0;
        unsigned long uMask = CWOverrideRedirect | CWBorderPixel | CWBackPixel;
        if (bAlpha)
        {
            m_colormap = XCreateColormap(m_pDisplay, m_root, pVisual, AllocNone);
            attributes.colormap = m_colormap;
            uMask |= CWColormap;
        }
        m_image = XCreateWindow(m_pDisplay, m_root, 0, 0, unsigned(w), unsigned(h), 0, iDepth, InputOutput, pVisual,
                                uMask, &attributes);
        XShapeCombineRectangles(m_pDisplay, m_image, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
        // The darker translucency: three quarters of the picture's own alpha, premultiplied.
        m_pixels.resize(size_t(w) * size_t(h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const uint32_t p = image.GetData()[size_t(y) * size_t(image.GetStride()) + size_t(x)];
                const uint32_t a = (p >> 24) * 3 / 4;
                const auto scale = [a](uint32_t c) { return c * a / 255; };
                m_pixels[size_t(y) * size_t(w) + size_t(x)] =
                    bAlpha ? a << 24 | scale(p >> 16 & 0xFF) << 16 | scale(p >> 8 & 0xFF) << 8 | scale(p & 0xFF)
                           : (p & 0xFFFFFFu);
            }
        m_size = Size(w, h);
        m_iDepth = iDepth;
        m_pVisual = pVisual;
    }

    void MoveImage(const Point& ptRoot)
    {
        if (!m_image)
            return;
        XMoveWindow(m_pDisplay, m_image, ptRoot.x + m_offset.x, ptRoot.y + m_offset.y);
        if (!m_bMapped)
        {
            XMapRaised(m_pDisplay, m_image);
            m_bMapped = true;
        }
        PaintImage();
    }

    bool Grab()
    {
        // The root window is always viewable; the owner window never is.
        return XGrabPointer(m_pDisplay, m_root, False, PointerMotionMask | ButtonPressMask | ButtonReleaseMask,
                            GrabModeAsync, GrabModeAsync, None, None, CurrentTime) == GrabSuccess;
    }

    // Whether a mouse button is still down. Asked once the grab holds: a release after this
    // comes to the grab; one before it went to the window that was pressed, and no release
    // would ever end the drag (the next click would, and be lost).
    bool IsButtonDown()
    {
        Window root = None, child = None;
        int iRootX = 0, iRootY = 0, iX = 0, iY = 0;
        unsigned int uMask = 0;
        if (!XQueryPointer(m_pDisplay, m_root, &root, &child, &iRootX, &iRootY, &iX, &iY, &uMask))
            return false;
        return (uMask & (Button1Mask | Button2Mask | Button3Mask)) != 0;
    }

    Window GetOwner() const { return m_owner; }

    // The keyboard, for Escape. Another client may hold it for a moment (a shortcut, a menu
    // closing): the grab is tried again for up to half a second; without it the drag still
    // ends on the button's release.
    void GrabKeyboard()
    {
        for (int i = 0; i < 50; ++i)
        {
            if (XGrabKeyboard(m_pDisplay, m_root, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    // Runs the drag from the point until the drop is finished or the drag cancelled.
    void Run(const Point& ptStart)
    {
        XSetSelectionOwner(m_pDisplay, AtomOf("XdndSelection"), m_owner, CurrentTime);
        GrabKeyboard();
        MoveTo(ptStart, CurrentTime);
        XFlush(m_pDisplay);
        for (;;)
        {
            XEvent event;
            if (!NextEvent(event))
                return; // the server went away: the drag ends with it
            if (event.type == MotionNotify)
            {
                Platform::X11::TakeLatestMotion(m_pDisplay, event, 0);
                MoveTo(Point(event.xmotion.x_root, event.xmotion.y_root), event.xmotion.time);
            }
            else if (event.type == ButtonRelease)
            {
                Drop(event.xbutton.time);
                return;
            }
            else if (event.type == KeyPress && XLookupKeysym(&event.xkey, 0) == XK_Escape)
            {
                Leave();
                return;
            }
            else
                Handle(event);
        }
    }

private:
    ::Atom AtomOf(const char* psz) { return XInternAtom(m_pDisplay, psz, False); }

    // Waits for the next event of the drag's connection; false once the server went away
    // (noticed on this connection or on another of the process's).
    bool NextEvent(XEvent& event)
    {
        while (XPending(m_pDisplay) <= 0)
        {
            if (Platform::X11::IsConnectionLost())
                return false;
            pollfd fd = {ConnectionNumber(m_pDisplay), POLLIN, 0};
            poll(&fd, 1, 100);
        }
        XNextEvent(m_pDisplay, &event);
        return true;
    }

    void PaintImage()
    {
        if (!m_image || m_pixels.empty())
            return;
        XImage* pImage = XCreateImage(m_pDisplay, m_pVisual, unsigned(m_iDepth), ZPixmap, 0,
                                      reinterpret_cast<char*>(m_pixels.data()), unsigned(m_size.width),
                                      unsigned(m_size.height), 32, m_size.width * 4);
        if (!pImage)
            return;
        GC gc = XCreateGC(m_pDisplay, m_image, 0, nullptr);
        XPutImage(m_pDisplay, m_image, gc, pImage, 0, 0, 0, 0, unsigned(m_size.width), unsigned(m_size.height));
        XFreeGC(m_pDisplay, gc);
        pImage->data = nullptr; // ours
        XDestroyImage(pImage);
    }

    void Send(Window target, const char* pszType, long l1, long l2, long l3, long l4)
    {
        X11FileDrop::SendMessage(m_pDisplay, target, m_owner, pszType, l1, l2, l3, l4);
    }

    // The window under the point that speaks XDND 5 or later, or none.
    Window AwareWindowAt(const Point& pt)
    {
        Window window = m_root;
        for (int iDepth = 0; iDepth < 32 && window; ++iDepth)
        {
            if (window != m_root && IsAware(window))
                return window;
            int x = 0, y = 0;
            Window child = None;
            if (!XTranslateCoordinates(m_pDisplay, m_root, window, pt.x, pt.y, &x, &y, &child) || !child)
                return None;
            window = child;
        }
        return None;
    }

    bool IsAware(Window window)
    {
        ::Atom type = None;
        int iFormat = 0;
        unsigned long uItems = 0, uAfter = 0;
        unsigned char* pData = nullptr;
        bool bAware = false;
        if (XGetWindowProperty(m_pDisplay, window, AtomOf("XdndAware"), 0, 1, False, XA_ATOM, &type, &iFormat, &uItems,
                               &uAfter, &pData) == Success &&
            pData && iFormat == 32 && uItems == 1)
            bAware = *reinterpret_cast<const long*>(pData) >= kVersion;
        if (pData)
            XFree(pData);
        return bAware;
    }

    void MoveTo(const Point& pt, Time time)
    {
        MoveImage(pt);
        const Window target = AwareWindowAt(pt);
        if (target != m_target)
        {
            Leave();
            m_target = target;
            if (m_target)
                Send(m_target, "XdndEnter", kVersion << 24, long(AtomOf("text/uri-list")), 0, 0);
        }
        if (m_target)
            Send(m_target, "XdndPosition", 0, long(pt.x) << 16 | long(pt.y & 0xFFFF), long(time),
                 long(AtomOf("XdndActionCopy")));
        XFlush(m_pDisplay);
    }

    void Leave()
    {
        if (m_target)
            Send(m_target, "XdndLeave", 0, 0, 0, 0);
        m_target = None;
        m_bAccepted = false;
    }

    // Status, finish and the requests for the list.
    void Handle(const XEvent& event)
    {
        if (event.type == ClientMessage && event.xclient.message_type == AtomOf("XdndStatus") &&
            Window(event.xclient.data.l[0]) == m_target)
            m_bAccepted = (event.xclient.data.l[1] & 1) != 0;
        else if (event.type == ClientMessage && event.xclient.message_type == AtomOf("XdndFinished"))
            m_bFinished = true;
        else if (event.type == SelectionRequest)
            Answer(event.xselectionrequest);
    }

    void Answer(const XSelectionRequestEvent& request)
    {
        XEvent answer = {};
        answer.xselection.type = SelectionNotify;
        answer.xselection.requestor = request.requestor;
        answer.xselection.selection = request.selection;
        answer.xselection.target = request.target;
        answer.xselection.time = request.time;
        answer.xselection.property = None;
        if (request.selection == AtomOf("XdndSelection") && request.target == AtomOf("text/uri-list"))
        {
            const ::Atom property = request.property != None ? request.property : request.target;
            XChangeProperty(m_pDisplay, request.requestor, property, request.target, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(m_strUri.data()), int(m_strUri.size()));
            answer.xselection.property = property;
        }
        XSendEvent(m_pDisplay, request.requestor, False, NoEventMask, &answer);
        XFlush(m_pDisplay);
    }

    // Drops on an accepting target and serves it until it has finished (or the wait ends).
    void Drop(Time time)
    {
        // Statuses that arrived with the last moves decide.
        while (XPending(m_pDisplay))
        {
            XEvent event;
            XNextEvent(m_pDisplay, &event);
            Handle(event);
        }
        if (!m_target || !m_bAccepted)
        {
            Leave();
            return;
        }
        Send(m_target, "XdndDrop", 0, long(time), 0, 0);
        XUngrabPointer(m_pDisplay, CurrentTime);
        XUngrabKeyboard(m_pDisplay, CurrentTime);
        if (m_image)
            XUnmapWindow(m_pDisplay, m_image);
        XFlush(m_pDisplay);
        const int iFd = ConnectionNumber(m_pDisplay);
        for (int iWaited = 0; !m_bFinished && iWaited < kFinishWaitMs && !Platform::X11::IsConnectionLost();)
        {
            if (!XPending(m_pDisplay))
            {
                fd_set fds;
                FD_ZERO(&fds);
                FD_SET(iFd, &fds);
                timeval tv{0, 10000};
                select(iFd + 1, &fds, nullptr, nullptr, &tv);
                iWaited += 10;
                continue;
            }
            XEvent event;
            XNextEvent(m_pDisplay, &event);
            Handle(event);
        }
    }

    Display* m_pDisplay;
    std::string m_strUri;
    Window m_root = None;
    Window m_owner = None;
    Window m_image = None;
    Colormap m_colormap = None;
    Visual* m_pVisual = nullptr;
    int m_iDepth = 0;
    Size m_size;
    Point m_offset;
    std::vector<uint32_t> m_pixels;
    bool m_bMapped = false;
    Window m_target = None;
    bool m_bAccepted = false;
    bool m_bFinished = false;
};
} // namespace

std::string FileUri(const std::string& strPath, const std::string& strHostName)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string uri = "file://" + strHostName;
    for (unsigned char c : strPath)
    {
        const bool bPlain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                            c == '-' || c == '_' || c == '.' || c == '~';
        if (bPlain)
            uri += char(c);
        else
        {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 15];
        }
    }
    return uri;
}

bool StartDrag(HostWindow& /*host*/, const String& strPath, const std::optional<Point>& startPoint, PixelBuffer* pImage,
               const std::optional<Point>& hotSpot)
{
    struct stat status = {};
    const std::string strFile = strPath.GetCString();
    if (strFile.empty() || strFile[0] != '/' || stat(strFile.c_str(), &status) != 0)
        return false;
    X11WindowSystem* pSystem = X11WindowSystem::GetInstalled();
    if (!pSystem)
        return false;
    // Errors on the drag's connection (a target window that went away) are expected.
    Display* pDisplay = Platform::X11::OpenExtraConnection(true);
    if (!pDisplay)
        return false;
    Drag drag(pDisplay, FileUri(strFile, LocalHostName()) + "\r\n");
    if (pImage)
    {
        InvertTransparency(*pImage);
        drag.MakeImage(*pImage, DragImageOffset(pImage->GetSize(), hotSpot));
    }
    // The pointer may be held by the press that began the drag, on the host's connection. The
    // server must have let it go before the drag's own connection asks for it: requests of two
    // connections are not served in the order they were sent, and a grab that came first
    // would be refused and the drag never start.
    XUngrabPointer(pSystem->GetDisplay(), CurrentTime);
    XSync(pSystem->GetDisplay(), False);
    if (!drag.Grab() || !drag.IsButtonDown())
        return false;
    Platform::X11::SetOwnDragSource(drag.GetOwner());
    drag.Run(startPoint.value_or(Point(0, 0)));
    return true;
}

} // namespace UI::Native::X11FileDrag
