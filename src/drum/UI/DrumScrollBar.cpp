/*
 * Lays out and paints a vertical scroll bar whose geometry comes from image heights and three skin
 * integers. The arrow and track rectangles are computed from the current height on each call, and
 * painting combines them with the base class's press state, thumb length and thumb offset.
 * Painting runs from back to front: cap, track, arrows, thumb.
 */
#include "drum/UI/DrumScrollBar.h"

#include "drum/UI/DrumImages.h"
#include "drum/UI/Skin.h"

namespace UI
{
using DrumImages::Height;
using DrumImages::Width;

DrumScrollBar::DrumScrollBar(Frame* pFrame, Window* pParent, const String& strPrefix, Skin* pSkin)
    : ScrollBar(pFrame, pParent, String("%1 ScrollBar").Arg(strPrefix), 1)
    , m_upArrow(DrumImages::Load("%1/%1ScrollBarUpArrowUnselectedImage.png", strPrefix))
    , m_upArrowPressed(DrumImages::Load("%1/%1ScrollBarUpArrowSelectedImage.png", strPrefix))
    , m_upArrowPressedExtra(DrumImages::Load("%1/%1ScrollBarUpArrowSelectedExtraImage.png", strPrefix))
    , m_downArrow(DrumImages::Load("%1/%1ScrollBarDownArrowUnselectedImage.png", strPrefix))
    , m_downArrowPressed(DrumImages::Load("%1/%1ScrollBarDownArrowSelectedImage.png", strPrefix))
    , m_top(DrumImages::Load("%1/%1ScrollBarTopImage.png", strPrefix))
    , m_trackTop(DrumImages::Load("%1/%1ScrollBarTrackTopImage.png", strPrefix))
    , m_trackBottom(DrumImages::Load("%1/%1ScrollBarTrackBottomImage.png", strPrefix))
    , m_trackTile(DrumImages::Load("%1/%1ScrollBarTrackVTileImage.png", strPrefix))
    , m_iArrowOverlap(pSkin->GetInt(String("%1ScrollBarArrowOverlap").Arg(strPrefix)))
    , m_iThumbTopExtra(pSkin->GetInt(String("%1ScrollBarThumbTopExtra").Arg(strPrefix)))
    , m_iThumbBottomExtra(pSkin->GetInt(String("%1ScrollBarThumbBottomExtra").Arg(strPrefix)))
    , m_thumb(DrumImages::Load("%1/%1ScrollBarThumbImage.png", strPrefix))
    , m_thumbFill(DrumImages::Load("%1/%1ScrollBarThumbFillImage.png", strPrefix))
{
    SetWidth(Width(m_upArrow));
}

Rect DrumScrollBar::GetDecrementArrowRect() const
{
    const int32_t H = GetHeight();
    // The extra 1 moves the arrow down a row onto the down arrow's first: with H 200 and both
    // arrows 20 high, up covers rows 161 to 180 and down 180 to 199.
    return Rect(0, Width(m_upArrow) - 1, H - Height(m_upArrow) - Height(m_downArrow) + 1, H - Height(m_downArrow));
}

Rect DrumScrollBar::GetIncrementArrowRect() const
{
    const int32_t H = GetHeight();
    return Rect(0, Width(m_downArrow) - 1, H - Height(m_downArrow), H - 1);
}

Rect DrumScrollBar::GetTrackRect() const
{
    const int32_t H = GetHeight();
    // The extras let the thumb travel beyond the drawn track, over the cap and towards the arrows.
    // With H 200, a cap of 10, arrows of 20, overlap 4 and extras 3 and 2, the thumb's range is
    // rows 7 to 165, while the drawn track ends at 163.
    return Rect(0, GetWidth() - 1, Height(m_top) - m_iThumbTopExtra,
                H - Height(m_upArrow) - Height(m_downArrow) + m_iArrowOverlap + m_iThumbBottomExtra - 1);
}

int32_t DrumScrollBar::GetMinThumbLength() const
{
    // One of the 16 stacked frames: at this length the two caps just meet, and a shorter thumb
    // would make them overlap.
    return Height(m_thumb) / 16;
}

void DrumScrollBar::Paint(DrawContext* pDC)
{
    const uint8_t t = GetEffectiveTransparency();
    const int32_t H = GetHeight();
    const int32_t ht = Height(m_top);
    const int32_t uh = Height(m_upArrow);
    const int32_t dh = Height(m_downArrow);

    DrumImages::Draw(pDC, m_top, Point(0, 0), t);
    DrumImages::Draw(pDC, m_trackTop, Point(0, ht), t);
    // The track's last piece reaches into the arrow area by the overlap, so the arrows must be
    // painted after it to cover that part.
    const int32_t ye = H - dh - uh + m_iArrowOverlap - Height(m_trackBottom);
    if (!m_trackTile.IsEmpty())
        for (int32_t y = ht + Height(m_trackTop); y < ye; ++y)
            m_trackTile.DrawTo(*pDC, Point(0, y), t);
    DrumImages::Draw(pDC, m_trackBottom, Point(0, ye), t);

    const bool bUpPressed = GetPressState() == DecrementArrow;
    const Rect up = GetDecrementArrowRect();
    DrumImages::DrawRows(pDC, bUpPressed ? m_upArrowPressed : m_upArrow, 0, uh - 1, Point(up.left, up.top), t);
    // The extra image ends on the same row as the drawn track and goes over the pressed arrow.
    if (bUpPressed)
        DrumImages::Draw(pDC, m_upArrowPressedExtra,
                         Point(0, H - dh - uh + m_iArrowOverlap - Height(m_upArrowPressedExtra)), t);
    DrumImages::DrawRows(pDC, GetPressState() == IncrementArrow ? m_downArrowPressed : m_downArrow, 0, dh - 1,
                         Point(0, H - dh), t);

    const int32_t L = GetThumbLength();
    if (!HasRange() || L <= 0)
        return;
    const Rect track = GetTrackRect();
    const int32_t o = GetThumbOffset();
    const int32_t ytop = track.top + o;
    const int32_t ybottom = ytop + L - 1;
    const int32_t fh = Height(m_thumb) / 16;
    const int32_t h2 = fh / 2;
    // The offset picks the frame: offset 35 gives frame 3, so with frames 20 high the top cap is
    // rows 60 to 69 of the image and the bottom cap rows 70 to 79.
    const int32_t p = o % 16;
    DrumImages::DrawRows(pDC, m_thumb, fh * p, fh * p + h2 - 1, Point(track.left, ytop), t);
    int32_t iRow = p;
    // Starting at row p cancels the thumb's own movement, so a given y shows the same fill row at
    // any offset. With ytop 42, a length of 50 and caps of 10, the fill covers rows 52 to 81 and
    // the bottom cap 82 to 91.
    for (int32_t y = ytop + h2; y <= ybottom - h2; ++y)
    {
        DrumImages::DrawRows(pDC, m_thumbFill, iRow, iRow, Point(0, y), t);
        iRow = iRow == 15 ? 0 : iRow + 1;
    }
    DrumImages::DrawRows(pDC, m_thumb, fh * p + h2, fh * p + 2 * h2 - 1, Point(track.left, ybottom + 1 - h2), t);
}
} // namespace UI
