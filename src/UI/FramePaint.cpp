/*
 * Repaints a frame's dirty rectangles and keeps its size. Paint composes background, top-level
 * windows and design overlay in m_pDrawContext and copies the finished rectangles to the native
 * window at the end; what windows invalidate meanwhile collects in m_DirtyRects and calls for
 * another pass.
 */
#include "UI/Frame.h"

#include "UI/design/Design.h"
#include "UI/MemoryDrawContext.h"
#include "UI/Native/WindowSystem.h"
#include "UI/Window.h"

namespace UI
{
void Frame::OnRedrawEvent()
{
    // Reset before Paint, which may itself call PostRedraw; a reset afterwards would come on top
    // of that new request.
    m_bRedrawPending = false;
    m_uRedrawPostedMs = 0;
    Paint(true);
}

void Frame::PaintBackground(const Rect& clip)
{
    const Size imageSize = m_backgroundImage.GetSize();
    if (!m_backgroundImage.IsEmpty() && imageSize == m_rect.GetSize())
    {
        // Source rectangle and target point come from the same clip, so the picture stays fixed to
        // the frame's corner whichever part is repainted.
        m_pDrawContext->DrawImage(*m_backgroundImage, clip, clip.TopLeft(), 0);
        return;
    }
    m_pDrawContext->DrawRect(clip, DrawContext::Fill, m_backgroundColor, 0);
    if (!m_backgroundImage.IsEmpty())
        m_pDrawContext->DrawImage(*m_backgroundImage, clip, clip.TopLeft(), 0);
}

void Frame::Paint(bool bClearDirty)
{
    // The dirty list is kept on this way out, so its rectangles wait until painting is possible.
    if (m_DirtyRects.empty() || !m_pDrawContext || !m_bPaintingEnabled)
        return;
    // A local copy: windows that change while they paint invalidate into the frame's list,
    // which the next pass serves.
    const std::vector<Rect> rects = m_DirtyRects;
    if (bClearDirty)
        m_DirtyRects.clear();
    const int32_t iWidth = m_rect.Width();
    const int32_t iHeight = m_rect.Height();
    m_pDrawContext->SetSize(Size(iWidth, iHeight));
    // Right and bottom are inclusive: 800 x 600 gives 0 to 799 and 0 to 599.
    const Rect whole(0, iWidth - 1, 0, iHeight - 1);
    for (const Rect& dirty : rects)
    {
        const Rect clip = Rect::Intersect(dirty, whole);
        m_pDrawContext->SetClipRect(clip);
        m_pDrawContext->SetOrigin(Point(0, 0));
        PaintBackground(clip);
        // The list is read afresh at each step: painting code may add or remove windows.
        for (size_t i = 0; i < m_TopLevelWindows.size(); ++i)
        {
            Window* pWindow = m_TopLevelWindows[i];
            if (!pWindow || !pWindow->IsVisible() || pWindow->GetEffectiveTransparency() == 255)
                continue;
            const Rect common = Rect::Intersect(pWindow->GetAbsoluteRect(), clip);
            if (common.Width() > 0 && common.Height() > 0)
                Window::DrawWindow(m_pDrawContext, pWindow);
        }
    }
    if (m_pDesign->IsActive())
    {
        m_pDrawContext->SetClipRect(whole);
        m_pDrawContext->SetOrigin(Point(0, 0));
        m_pDesign->PaintOverlay(m_pDrawContext);
    }
    m_pDrawContext->BlitRects(rects, m_hWindow, nullptr);
    // After Paint(false) the list still holds the rectangles just painted, so RepaintRectNow is
    // followed by a regular pass as well.
    if (!m_DirtyRects.empty())
        PostRedraw();
}

void Frame::RepaintRectNow(const Rect& rect)
{
    const Rect clipped = Rect::Intersect(rect, m_rect);
    if (clipped.Width() <= 0 || clipped.Height() <= 0)
        return;
    m_DirtyRects.push_back(clipped);
    Paint(false);
}

void Frame::SetSize(const Rect& rect)
{
    const Rect next = rect.IsEmpty() ? Rect(0, 0, 0, 0) : rect;
    if (next == m_rect)
        return;
    m_rect = next;
    m_size = m_rect.GetSize();
    // The main window takes the frame's new size but keeps its own left and top.
    if (m_pMainWindow)
        m_pMainWindow->SetGeometry(m_pMainWindow->GetRect().left, m_pMainWindow->GetRect().top, m_size.width,
                                   m_size.height);
    InvalidateRect(Rect(0, m_size.width - 1, 0, m_size.height - 1), true);
}

// Global position less the content origin, the frame's offset and m_ptOrigin: 500 - 100 - 0 - 20
// gives x = 380.
Point Frame::GetMousePosition() const
{
    Point content;
    if (!m_hWindow || !Native::GetWindowSystem()->GetContentOrigin(m_hWindow, content))
        return Point();
    const Point mouse = Native::GetGlobalMousePosition();
    return Point(mouse.x - content.x - m_rect.left - m_ptOrigin.x, mouse.y - content.y - m_rect.top - m_ptOrigin.y);
}
} // namespace UI
