/*
 * Reads a window's pixels back from the X server over a short-lived connection and passes them to
 * the PNG writer. Each failure along the way leaves the result false, and the connection is closed
 * on every path once it has been opened.
 */
#include "host/app/WindowScreenshot.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <vector>

#include "UI/Native/X11WindowSystem.h"
#include "UI/PngEncoder.h"

namespace Standalone
{
bool WriteWindowScreenshot(UI::Native::PlatformWindow* hWindow, const String& strPath)
{
    if (!hWindow)
        return false;
    Display* pDisplay = XOpenDisplay(nullptr);
    if (!pDisplay)
        return false;
    const ::Window xid = UI::Native::X11WindowSystem::ToXWindow(hWindow);
    bool bWritten = false;
    XWindowAttributes attributes{};
    // XGetImage on a window that is not viewable raises a BadMatch error, which Xlib's default
    // handler answers by ending the process, so the map state is checked first.
    if (XGetWindowAttributes(pDisplay, xid, &attributes) && attributes.map_state == IsViewable)
    {
        if (XImage* pImage = XGetImage(pDisplay, xid, 0, 0, unsigned(attributes.width), unsigned(attributes.height),
                                       AllPlanes, ZPixmap))
        {
            // Rows are packed without padding, so the stride passed on is the width; XGetPixel
            // deals with the image's own byte order and padding.
            std::vector<uint32_t> pixels(size_t(attributes.width) * size_t(attributes.height));
            for (int y = 0; y < attributes.height; ++y)
                for (int x = 0; x < attributes.width; ++x)
                    pixels[size_t(y) * size_t(attributes.width) + size_t(x)] =
                        uint32_t(XGetPixel(pImage, x, y)) & 0xFFFFFFu;
            XDestroyImage(pImage);
            bWritten = UI::WritePngFile(strPath, pixels.data(), attributes.width,
                                        Size(attributes.width, attributes.height), false);
        }
    }
    XCloseDisplay(pDisplay);
    return bWritten;
}
} // namespace Standalone
