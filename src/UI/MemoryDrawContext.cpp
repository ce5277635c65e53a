/*
 * Moves drawing requests by the current origin, limits them to the clip and passes them to pixel
 * routines that work on an off-screen buffer, from which finished rectangles are copied to the
 * native window. The clip is held in buffer coordinates and does not move with the origin. A paint
 * has to begin with SetSize, because BlitRects sets the size back to -1 x -1 and SetClipRect cuts
 * against that size.
 */
#include "UI/MemoryDrawContext.h"

#include "UI/Font.h"
#include "UI/Native/WindowBlit.h"
#include "UI/PixelLine.h"
#include "UI/PixelOps.h"

namespace UI
{
MemoryDrawContext::MemoryDrawContext(const SharedPtr<String>& name) : DrawContext(name) {}

MemoryDrawContext::~MemoryDrawContext()
{
    m_buffer = SharedPtr<PixelBuffer>();
}

Image MemoryDrawContext::CopyToImage() const
{
    if (!m_buffer)
        return Image();
    Image image = Image::Create(m_buffer->GetSize());
    BlitBufferToImage(m_buffer, Rect(Point(0, 0), m_buffer->GetSize()), image, Point(0, 0), false, 0, BlitClip());
    return image;
}

void MemoryDrawContext::SetSize(const Size& size)
{
    // With an unchanged size the old buffer stays, pixels included. After a change, whoever still
    // holds the result of GetBuffer keeps the former buffer, not the one drawn into from now on.
    if (!m_buffer || m_buffer->GetSize() != size)
        m_buffer = SharedPtr<PixelBuffer>(new PixelBuffer(size));
    m_clip = Rect(Point(0, 0), m_buffer->GetSize());
    m_size = size;
}

void MemoryDrawContext::BlitRects(const std::vector<Rect>& rects, Native::PlatformWindow* pWindow,
                                  Native::PlatformPort* pPort)
{
    for (const Rect& rect : rects)
        BlitRect(rect, pWindow, pPort);
    // Only the size is forgotten. The buffer is kept, so CopyToImage and BlitRect still work
    // between paints and the next SetSize can reuse it.
    m_size = Size(-1, -1);
}

void MemoryDrawContext::BlitRect(const Rect& rect, Native::PlatformWindow* pWindow, Native::PlatformPort*)
{
    if (m_buffer)
        BlitBufferToWindow(m_buffer, pWindow, m_windowOffset, rect);
}

void MemoryDrawContext::SetClipRect(const Rect& rect)
{
    m_clip = Rect::Intersect(rect, Rect(Point(0, 0), m_size));
}

bool MemoryDrawContext::CanDraw() const noexcept
{
    // Width and height are tested as well, so the answer does not depend on how IsEmpty treats a
    // rectangle with one zero side.
    return m_buffer && m_buffer->GetData() && !m_clip.IsEmpty() && m_clip.Width() > 0 && m_clip.Height() > 0;
}

void MemoryDrawContext::DrawRect(const Rect& rect, int iMode, Color colour, uint8_t uTransparency)
{
    if (!CanDraw())
        return;
    const Rect moved = rect.Offset(m_origin);
    // A mode other than Fill or Outline draws nothing.
    if (iMode == Fill)
        BlendFillPixels(m_buffer->GetData(), m_buffer->GetStride(), moved, m_clip, colour, uTransparency);
    else if (iMode == Outline)
        FrameRectPixels(m_buffer->GetData(), m_buffer->GetStride(), moved, m_clip, colour, uTransparency);
}

void MemoryDrawContext::DrawLine(const Point& from, const Point& to, Color colour, bool bAntialiased,
                                 uint8_t uTransparency)
{
    if (!CanDraw())
        return;
    const Point a = from + m_origin;
    const Point b = to + m_origin;
    if (bAntialiased)
        DrawLinePixelsAA(m_buffer->GetData(), m_buffer->GetStride(), m_clip, a.x, a.y, b.x, b.y, colour, uTransparency);
    else
        DrawLinePixels(m_buffer->GetData(), m_buffer->GetStride(), m_clip, a.x, a.y, b.x, b.y, colour, uTransparency);
}

void MemoryDrawContext::SetPixel(const Point& point, Color colour, uint8_t uTransparency)
{
    const Point at = point + m_origin;
    // Contains is the only bounds check for the index below.
    if (!CanDraw() || !m_clip.Contains(at))
        return;
    // The stride counts pixels: point (5, 2) with origin (10, 20) and stride 100 becomes (15, 22),
    // index 22 * 100 + 15 = 2215. The 64-bit product keeps large buffers from overflowing the
    // index.
    BlendPixel(m_buffer->GetData()[int64_t(at.y) * m_buffer->GetStride() + at.x], colour, uTransparency);
}

void MemoryDrawContext::DrawText(Font* pFont, const Point& point, const String& strText, Color colour,
                                 uint8_t uTransparency)
{
    if (!m_buffer || !pFont)
        return;
    pFont->DrawText(point + m_origin, strText, colour, uTransparency, m_clip, m_buffer.Get());
}

void MemoryDrawContext::DrawBuffer(const PixelBuffer& source, const Rect& srcRect, const Point& dst,
                                   bool bSrcHasTransparency, uint8_t uTransparency)
{
    if (!CanDraw())
        return;
    // The origin moves only the destination; srcRect stays in the source's own coordinates.
    BlitBuffer(source, srcRect.TopLeft(), srcRect.GetSize(), m_buffer, dst + m_origin, bSrcHasTransparency,
               uTransparency, BlitClip{m_clip, true});
}

void MemoryDrawContext::DrawImageEx(const ImageData& image, const Rect& srcRect, const Point& dst,
                                    uint8_t uTransparency, bool bDither)
{
    if (!CanDraw())
        return;
    BlitImage(image, srcRect, *m_buffer, dst + m_origin, uTransparency, bDither, BlitClip{m_clip, true});
}

void BlitBufferToWindow(const SharedPtr<PixelBuffer>& buffer, Native::PlatformWindow* pWindow,
                        const Point& windowOffset, const Rect& rect)
{
    if (!buffer || !buffer->GetData() || !pWindow)
        return;
    // In a 100 x 50 buffer, a rectangle from (90, 40) to (120, 60) is cut to end at (100, 50).
    // With stride 100 the copy starts at pixel 4090, and a window offset of (5, 5) places it at
    // (95, 45).
    const Rect R = Rect::Intersect(rect, Rect(Point(0, 0), buffer->GetSize()));
    if (R.IsEmpty() || R.Width() == 0 || R.Height() == 0)
        return;
    const Native::WindowBlitFunction pBlit = Native::GetWindowBlitFunction();
    if (!pBlit)
        return;
    const uint32_t* pTopLeft = buffer->GetData() + int64_t(R.top) * buffer->GetStride() + R.left;
    pBlit(pWindow, pTopLeft, buffer->GetStride(), R.Offset(windowOffset));
}
} // namespace UI
