#pragma once

#include "UI/DrawContext.h"
#include "UI/Image.h"
#include "UI/PixelBuffer.h"

namespace UI
{
// Draws into an off-screen pixel buffer the size of the frame and copies finished
// rectangles of it into the native window. SetSize gives it a buffer and a full clip;
// BlitRects ends a paint and forgets the size, so that every clip stays empty until the
// next SetSize. Drawing requires a buffer (the frame sizes the context before it paints);
// without one nothing is drawn. UI thread only.
class MemoryDrawContext : public DrawContext
{
public:
    explicit MemoryDrawContext(const SharedPtr<String>& name);
    ~MemoryDrawContext() override;

    // A new opaque copy of the whole buffer (stride = width, hasTransparency false, the
    // transparency bytes copied as they are); empty without a buffer.
    Image CopyToImage() const;

    // The buffer itself, shared.
    SharedPtr<PixelBuffer> GetBuffer() const noexcept { return m_buffer; }

    // A new buffer only when the size changes; the clip becomes the whole buffer.
    void SetSize(const Size& size) override;
    void BlitRects(const std::vector<Rect>& rects, Native::PlatformWindow* pWindow,
                   Native::PlatformPort* pPort) override;
    void BlitRect(const Rect& rect, Native::PlatformWindow* pWindow, Native::PlatformPort* pPort) override;
    Point GetWindowOffset() const override { return m_windowOffset; }
    void SetWindowOffset(const Point& offset) override { m_windowOffset = offset; }
    Rect GetClipRect() const override { return m_clip; }
    // The rectangle is cut to the size last given to SetSize.
    void SetClipRect(const Rect& rect) override;
    Point GetOrigin() const override { return m_origin; }
    void SetOrigin(const Point& origin) override { m_origin = origin; }
    void DrawRect(const Rect& rect, int iMode, Color colour, uint8_t uTransparency) override;
    void DrawLine(const Point& from, const Point& to, Color colour, bool bAntialiased, uint8_t uTransparency) override;
    void SetPixel(const Point& point, Color colour, uint8_t uTransparency) override;
    void DrawText(Font* pFont, const Point& point, const String& strText, Color colour, uint8_t uTransparency) override;
    void DrawBuffer(const PixelBuffer& source, const Rect& srcRect, const Point& dst, bool bSrcHasTransparency,
                    uint8_t uTransparency) override;
    void DrawImageEx(const ImageData& image, const Rect& srcRect, const Point& dst, uint8_t uTransparency,
                     bool bDither) override;

private:
    // A usable surface: a buffer with storage and a clip that is not empty.
    bool CanDraw() const noexcept;

    SharedPtr<PixelBuffer> m_buffer;
    Size m_size{-1, -1};
    Rect m_clip;
    Point m_origin;
    Point m_windowOffset;
};

// Copies the part of rect that lies inside the buffer into the native window at the same
// place moved by windowOffset, through the native layer's window blit. Nothing without a
// buffer, a window or a registered blit.
void BlitBufferToWindow(const SharedPtr<PixelBuffer>& buffer, Native::PlatformWindow* pWindow,
                        const Point& windowOffset, const Rect& rect);
} // namespace UI
