#pragma once

#include <cstdint>
#include <vector>

#include "UI/Color.h"
#include "UI/Native/PlatformWindow.h"
#include "UI/Point.h"
#include "UI/Rect.h"
#include "UI/Size.h"
#include "Util/SharedPtr.h"
#include "Util/String.h"

namespace UI
{
class Font;
class PixelBuffer;
struct ImageData;

// The drawing target every widget paints through, in window-local coordinates: the context
// adds its origin to every point and clips to its clip rectangle (which the origin does
// not move). Transparency arguments: 0 opaque ... 255 invisible. UI thread only.
class DrawContext
{
public:
    explicit DrawContext(const SharedPtr<String>& name) : m_name(name) {}
    virtual ~DrawContext() = default;
    DrawContext(const DrawContext&) = delete;
    DrawContext& operator=(const DrawContext&) = delete;

    const SharedPtr<String>& GetName() const noexcept { return m_name; }

    // Sizes the surface and makes the clip the whole surface.
    virtual void SetSize(const Size& size) = 0;
    // Copies finished rectangles (surface coordinates) to the native window.
    virtual void BlitRects(const std::vector<Rect>& rects, Native::PlatformWindow* pWindow,
                           Native::PlatformPort* pPort) = 0;
    virtual void BlitRect(const Rect& rect, Native::PlatformWindow* pWindow, Native::PlatformPort* pPort) = 0;
    // Where surface pixel (0, 0) lands in the native window's port.
    virtual Point GetWindowOffset() const = 0;
    virtual void SetWindowOffset(const Point& offset) = 0;
    virtual Rect GetClipRect() const = 0;
    virtual void SetClipRect(const Rect& rect) = 0;
    virtual Point GetOrigin() const = 0;
    virtual void SetOrigin(const Point& origin) = 0;

    enum RectMode : int
    {
        Outline = 0,
        Fill = 1,
    };
    // iMode 1 fills, 0 outlines; any other mode draws nothing.
    virtual void DrawRect(const Rect& rect, int iMode, Color colour, uint8_t uTransparency) = 0;
    virtual void DrawLine(const Point& from, const Point& to, Color colour, bool bAntialiased,
                          uint8_t uTransparency) = 0;
    virtual void SetPixel(const Point& point, Color colour, uint8_t uTransparency) = 0;
    virtual void DrawText(Font* pFont, const Point& point, const String& strText, Color colour,
                          uint8_t uTransparency) = 0;
    // Draws srcRect of the image (the record of a non-empty UI::Image) with its top-left at dst.
    virtual void DrawImage(const ImageData& image, const Rect& srcRect, const Point& dst, uint8_t uTransparency)
    {
        DrawImageEx(image, srcRect, dst, uTransparency, false);
    }
    virtual void DrawBuffer(const PixelBuffer& source, const Rect& srcRect, const Point& dst, bool bSrcHasTransparency,
                            uint8_t uTransparency) = 0;
    virtual void DrawImageEx(const ImageData& image, const Rect& srcRect, const Point& dst, uint8_t uTransparency,
                             bool bDither) = 0;

private:
    SharedPtr<String> m_name;
};
} // namespace UI
