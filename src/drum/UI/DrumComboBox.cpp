/*
 * Draws a combo box from left, tile and right images, and its drop-down list with highlight, check
 * mark and scroll arrows. The list holds no items of its own: it asks the box for count, texts and
 * selection whenever it needs them. GetContentSize and GetPopupOffset give its size and place, and
 * OnPopupOpened then derives the scroll state from the height the window really got. While the
 * list is open a timer follows the pointer and scrolls when it rests on an arrow. An empty
 * m_scrollOffset means that all rows fit, and measuring, hit testing and painting must agree on
 * the same row arithmetic.
 */
#include "drum/UI/DrumComboBox.h"

#include <algorithm>

#include "UI/Context.h"
#include "UI/DrawContext.h"
#include "UI/Font.h"
#include "UI/Frame.h"
#include "UI/Native/DisplayGeometry.h"
#include "UI/Native/HostWindow.h"
#include "drum/UI/DrumImages.h"
#include "drum/UI/DrumScrollBar.h"
#include "drum/UI/Skin.h"

namespace UI
{
namespace
{
// The font for a default FontRef, shared by the box and the list so that measured and drawn text
// agree. The callers treat null as a possible result.
Font* ListFont(Frame* pFrame)
{
    return pFrame->GetContext()->GetFont(FontRef());
}

// Division rounded up, for a not negative and b above zero: 250 by 100 gives (250 + 99) / 100 = 3.
int32_t CeilDiv(int32_t a, int32_t b)
{
    return (a + b - 1) / b;
}
} // namespace

// ---- The box

DrumComboBox::DrumComboBox(Frame* pFrame, Window* pParent, const String& strName, const String& strPrefix, Skin* pSkin)
    : ComboBox(pFrame, pParent, strName, String(),
               [pSkin](Frame* pPopupFrame) {
                   // The list's bars are the channel strip's, whatever the box's prefix.
                   auto* pVBar = new DrumScrollBar(pPopupFrame, nullptr, "Channel", pSkin);
                   auto* pHBar = new DrumScrollBar(pPopupFrame, nullptr, "Channel", pSkin);
                   // The pair is horizontal bar first, the reverse of the order of creation above.
                   return std::pair<ScrollBar*, ScrollBar*>(pHBar, pVBar);
               })
    , m_normalLeft(DrumImages::Load("%1/%1ComboBoxNormalLeftImage.png", strPrefix))
    , m_normalRight(DrumImages::Load("%1/%1ComboBoxNormalRightImage.png", strPrefix))
    , m_normalTile(DrumImages::Load("%1/%1ComboBoxNormalHTileImage.png", strPrefix))
    , m_disabledLeft(DrumImages::Load("%1/%1ComboBoxDisabledLeftImage.png", strPrefix))
    , m_disabledRight(DrumImages::Load("%1/%1ComboBoxDisabledRightImage.png", strPrefix))
    , m_disabledTile(DrumImages::Load("%1/%1ComboBoxDisabledHTileImage.png", strPrefix))
    , m_selectedItemColour(pSkin->GetColor(String("%1ComboBoxSelectedItemColor").Arg(strPrefix)))
{
    SetPopup(new DrumComboBoxPopup(GetPopupHostWindow(), this, strPrefix, pSkin));
    // The height follows the image, so Paint can draw the pieces unscaled from the top edge.
    SetHeight(DrumImages::Height(m_normalLeft));
}

// Lays the left piece, the tiles and the right piece side by side, then the selected text over
// them. The disabled images are placed by the widths of the normal ones, so the layout doesn't
// shift with the state.
void DrumComboBox::Paint(DrawContext* pDC)
{
    const int32_t W = GetWidth();
    const int32_t H = GetHeight();
    const uint8_t t = GetEffectiveTransparency();
    const bool bEnabled = IsEnabled();
    const Image& left = bEnabled ? m_normalLeft : m_disabledLeft;
    const Image& tile = bEnabled ? m_normalTile : m_disabledTile;
    const Image& right = bEnabled ? m_normalRight : m_disabledRight;
    // Every piece is drawn by the size of its normal image.
    const auto draw = [&](const Image& image, const Image& normal, const Point& pt) {
        if (!image.IsEmpty() && !normal.IsEmpty())
            pDC->DrawImage(*image, Rect(0, normal->width - 1, 0, normal->height - 1), pt, t);
    };
    draw(left, m_normalLeft, Point(0, 0));
    const int32_t xr = W - DrumImages::Width(m_normalRight);
    // The tile advances by one pixel, whatever its width. With a width of 100, a left piece of 8
    // and a right piece of 20, tiles go to x = 8 to 79. The right piece is drawn last and covers
    // what a wider tile leaves beyond that.
    for (int32_t x = DrumImages::Width(m_normalLeft); x < xr; ++x)
        draw(tile, m_normalTile, Point(x, 0));
    draw(right, m_normalRight, Point(xr, 0));

    const checked_uint selected = GetSelectedIndex();
    Font* pFont = ListFont(GetFrame());
    // The index is checked against the count before the text is fetched; without a usable
    // selection or font the box stays blank.
    if (!selected || selected.uValue >= GetItemCount() || !pFont)
        return;
    // Centred by line height, then raised by one pixel: a height of 24 and a line of 14 give y =
    // 4.
    pDC->DrawText(pFont, Point(9, (H - pFont->GetLineHeight()) / 2 - 1), GetItemText(selected.uValue),
                  m_selectedItemColour, t);
}

// ---- The list

DrumComboBoxPopup::DrumComboBoxPopup(Native::HostWindow* pHost, ComboBox* pBox, const String& strPrefix, Skin* pSkin)
    : ComboBoxPopup(pHost, pBox)
    , m_background(DrumImages::Load("%1/%1ComboBoxPopupBackgroundImage.png", strPrefix))
    , m_highlightTile(DrumImages::Load("%1/%1ComboBoxPopupHighlightHTileImage.png", strPrefix))
    , m_check(DrumImages::Load("%1/%1ComboBoxPopupCheckImage.png", strPrefix))
    , m_checkSelected(DrumImages::Load("%1/%1ComboBoxPopupCheckSelectedImage.png", strPrefix))
    , m_upArrowImage(DrumImages::Load("%1/%1ComboBoxPopupUpArrowImage.png", strPrefix))
    , m_downArrowImage(DrumImages::Load("%1/%1ComboBoxPopupDownArrowImage.png", strPrefix))
    , m_borderColour(pSkin->GetColor(String("%1ComboBoxPopupBorderColor").Arg(strPrefix)))
    , m_itemColour(pSkin->GetColor(String("%1ComboBoxPopupItemColor").Arg(strPrefix)))
    , m_selectedItemColour(pSkin->GetColor(String("%1ComboBoxPopupSelectedItemColor").Arg(strPrefix)))
    , m_iItemHeight(pSkin->GetInt("InfoPanelComboBoxPopupItemHeight"))
{
    SetWantsMouseMoves(true);
}

// A missing box counts as an empty list. The loops over the items rely on this, as they use the
// box without a test of their own.
int32_t DrumComboBoxPopup::GetItemCount() const
{
    const ComboBox* pBox = GetComboBox();
    return pBox ? int32_t(pBox->GetItemCount()) : 0;
}

bool DrumComboBoxPopup::HasSelection() const
{
    const ComboBox* pBox = GetComboBox();
    return pBox && pBox->GetSelectedIndex().IsValid();
}

// The box's position within its frame plus the frame's origin on the screen. The list lives in
// another window, so the two can be related only in screen coordinates.
Point DrumComboBoxPopup::GetBoxScreenPosition() const
{
    const ComboBox* pBox = GetComboBox();
    return pBox ? pBox->GetFrame()->GetScreenOrigin() + pBox->GetAbsolutePosition() : Point();
}

Rect DrumComboBoxPopup::GetDisplayRect() const
{
    const ComboBox* pBox = GetComboBox();
    const Point s = GetBoxScreenPosition();
    return Native::GetLargestOverlapDisplayRect(Rect(Point(s.x, s.y), pBox ? pBox->GetSize() : Size(1, 1)));
}

// The size the list wants: the widest text and all rows, with the height cut to the display.
// Size(-1, -1) says there is nothing to show.
Size DrumComboBoxPopup::GetContentSize()
{
    const int32_t n = GetItemCount();
    Font* pFont = ListFont(GetFrame());
    if (n == 0 || !pFont)
        return Size(-1, -1);
    const ComboBox* pBox = GetComboBox();
    int32_t iWidest = 0;
    for (int32_t i = 0; i < n; ++i)
        iWidest = std::max(iWidest, pFont->GetTextWidth(pBox->GetItemText(uint32_t(i))));
    int32_t iWidth = iWidest + 20;
    // Room for the check mark on the left, where Paint shifts the texts by one check width, and
    // the same again on the right.
    if (HasSelection())
        iWidth += 2 * DrumImages::Width(m_check);
    // No taller than the display that shows the box, inside its margins (unbounded when the
    // window system reports no display).
    int32_t iHeight = n * m_iItemHeight + 2 * kMargin;
    if (!Native::GetDisplays().displays.empty())
    {
        const Rect display = GetDisplayRect();
        // Rectangles include their last pixel, so a display from 0 to 1079 is 1080 high and allows
        // 1079 - 0 - 9 = 1070, five pixels less at either end.
        iHeight = std::min(iHeight, display.bottom - display.top - 9);
    }
    return Size(iWidth, iHeight);
}

// Works out the list's rectangle in screen coordinates, moves it inside the display and returns
// its corner relative to the box.
Point DrumComboBoxPopup::GetPopupOffset()
{
    const Size size = GetContentSize();
    const ComboBox* pBox = GetComboBox();
    const Point s = GetBoxScreenPosition();
    // The selected item's row lies over the box.
    int32_t top = s.y - kMargin;
    // With a margin of 5, rows of 20, item 3 selected and the box at y = 500, the top is 500 - 5 -
    // 60 = 435. Row 3 then starts at 435 + 5 + 60 = 500, level with the box.
    if (pBox && pBox->GetSelectedIndex())
        top -= int32_t(pBox->GetSelectedIndex().uValue) * m_iItemHeight;
    Rect r(s.x, s.x + size.width - 1, top, top + size.height - 1);
    // The display that will show the list, from the list's own rectangle; its top may lie
    // anywhere on the screen, not at 0.
    const Rect d = Native::GetLargestOverlapDisplayRect(r);
    // The list is moved, not shrunk. The top edge is tested first and wins when both edges are out
    // of bounds; the left edge has the same priority below.
    if (r.top < d.top + kMargin)
        r = Rect(r.left, r.right, d.top + kMargin, d.top + kMargin + size.height - 1);
    else if (r.bottom > d.bottom - kMargin)
        r = Rect(r.left, r.right, d.bottom - size.height - kMargin, d.bottom - kMargin - 1);
    if (r.left < d.left + kMargin)
        r = Rect(d.left + kMargin, d.left + kMargin + size.width - 1, r.top, r.bottom);
    else if (r.right > d.right - kMargin)
        r = Rect(d.right - size.width - kMargin, d.right - kMargin - 1, r.top, r.bottom);
    return Point(r.left, r.top) - GetBoxScreenPosition();
}

// An invalid item clears the highlight. The value lasts only until TrackHighlight next finds a
// different item under the pointer.
void DrumComboBoxPopup::SetHighlightedItem(const checked_uint& item)
{
    m_highlighted = item;
    Invalidate();
}

// The item under a point in the list's own coordinates, or an invalid index. Points on a shown
// arrow give none, so that an arrow scrolls without highlighting the row beneath it.
checked_uint DrumComboBoxPopup::ItemAt(const Point& pt) const
{
    const int32_t W = GetWidth();
    const int32_t H = GetHeight();
    if (pt.x < 0 || pt.x >= W)
        return checked_uint();
    if (IsUpArrowShown() && pt.y < DrumImages::Height(m_upArrowImage))
        return checked_uint();
    if (IsDownArrowShown() && pt.y >= H - DrumImages::Height(m_downArrowImage))
        return checked_uint();
    // The margin must be excluded before the division, which rounds towards zero and would count
    // it as row 0. The row height comes from the skin and is the divisor below.
    if (pt.y < kMargin || m_iItemHeight <= 0)
        return checked_uint();
    // With a margin of 5, rows of 20 and an offset of 30, a pointer at y = 47 gives (77 - 5) / 20
    // = 3.
    const int32_t y = pt.y + m_scrollOffset.value_or(0);
    const int32_t iIndex = (y - kMargin) / m_iItemHeight;
    if (iIndex < 0 || iIndex >= GetItemCount())
        return checked_uint();
    return checked_uint(uint32_t(iIndex));
}

void DrumComboBoxPopup::OnPopupOpened()
{
    // The box's selection was handed over just before; the pointer decides the highlight.
    m_highlighted = checked_uint();
    const int32_t c = GetItemCount() * m_iItemHeight + 2 * kMargin;
    const int32_t H = GetHeight();
    const ComboBox* pBox = GetComboBox();
    if (c > H)
    {
        // The largest offset, at which the last row and the bottom margin are just in view:
        // content of 1010 in a height of 800 gives 210.
        const int32_t m = c - H;
        if (pBox && pBox->GetSelectedIndex())
        {
            // The offset that puts the selected row over the box, the list's top lying 5
            // pixels below the top of the display that shows the list (not the screen's 0).
            const Rect list(GetFrame()->GetScreenOrigin() + GetAbsolutePosition(), GetSize());
            const int32_t iDisplayTop = Native::GetLargestOverlapDisplayRect(list).top;
            // For item 25, rows of 20, margin 5, the box at y = 400 and a display top of 0, the
            // offset is 500 + 10 - 400 = 110. The row then appears at 5 + 5 + 500 - 110 = 400.
            const int32_t offset = m_iItemHeight * int32_t(pBox->GetSelectedIndex().uValue) + 2 * kMargin -
                                   (GetBoxScreenPosition().y - iDisplayTop);
            // Near either end of the list the row can't lie over the box, and the limits win. m is
            // above zero in this branch, so the clamp's bounds are in order.
            m_scrollOffset = std::clamp(offset, 0, m);
            m_upArrow = *m_scrollOffset > 0;
            m_downArrow = *m_scrollOffset < m;
        }
        else
        {
            m_scrollOffset = 0;
            m_upArrow = false;
            m_downArrow = true;
        }
    }
    else
    {
        // Clears what an earlier, longer list may have left behind; OnTimer and Paint take the
        // missing offset as no scrolling.
        m_scrollOffset.reset();
        m_upArrow.reset();
        m_downArrow.reset();
    }
    // An already running timer is kept, so there is a single id for OnPopupClosed to stop.
    if (!m_tickTimer)
        m_tickTimer = checked_uint(GetFrame()->StartTimer(this, 0, false));
    Invalidate();
}

void DrumComboBoxPopup::OnPopupClosed()
{
    if (m_tickTimer)
    {
        GetFrame()->StopTimer(m_tickTimer.uValue);
        // Clearing the id lets the next opening start a timer again and makes OnTimer ignore a
        // late tick.
        m_tickTimer = checked_uint();
    }
}

// Reads the pointer from the frame and converts it to the list's coordinates. It repaints only on
// a change, which matters because the timer calls it on every tick.
void DrumComboBoxPopup::TrackHighlight()
{
    const checked_uint item = ItemAt(GetFrame()->GetMousePosition() - GetAbsolutePosition());
    if (item != m_highlighted)
    {
        m_highlighted = item;
        Invalidate();
    }
}

bool DrumComboBoxPopup::OnMouseMove(const Point&, uint32_t)
{
    TrackHighlight();
    return false;
}

void DrumComboBoxPopup::OnTimer(uint32_t uTimerId)
{
    if (!m_tickTimer || uTimerId != m_tickTimer.uValue)
        return;
    // Needed besides the mouse moves because scrolling shifts the rows under a resting pointer.
    // When an arrow vanishes at the end of the list, the next tick can highlight the row it had
    // covered.
    TrackHighlight();
    if (!m_scrollOffset)
        return;
    const int32_t H = GetHeight();
    const int32_t m = GetItemCount() * m_iItemHeight + 2 * kMargin - H;
    const int32_t y = (GetFrame()->GetMousePosition() - GetAbsolutePosition()).y;
    // A reference, so the changes below go straight to m_scrollOffset.
    int32_t& offset = *m_scrollOffset;
    if (IsUpArrowShown() && y < DrumImages::Height(m_upArrowImage))
    {
        if (offset <= 0)
            return;
        // The last step may be shorter: with a step of 10, an offset of 4 becomes 0. Having moved
        // away from the bottom, the list shows the down arrow again.
        offset = std::max(offset - kScrollStep, 0);
        m_downArrow = true;
        if (offset == 0)
            m_upArrow = false;
        Invalidate();
    }
    else if (IsDownArrowShown() && y >= H - DrumImages::Height(m_downArrowImage))
    {
        if (offset >= m)
            return;
        // The mirror case, stopping at m, where the down arrow goes and the up arrow stays.
        offset = std::min(offset + kScrollStep, m);
        m_upArrow = true;
        if (offset == m)
            m_downArrow = false;
        Invalidate();
    }
}

// Paints from back to front: background, border, arrows, then highlight, texts and check mark,
// clipped to the space between the arrows.
void DrumComboBoxPopup::Paint(DrawContext* pDC)
{
    const int32_t W = GetWidth();
    const int32_t H = GetHeight();
    const uint8_t t = GetEffectiveTransparency();
    if (!m_background.IsEmpty())
    {
        const int32_t bw = m_background->width;
        const int32_t bh = m_background->height;
        for (int32_t r = 0; r < CeilDiv(H, bh); ++r)
            for (int32_t c = 0; c < CeilDiv(W, bw); ++c)
                m_background.DrawTo(*pDC, Point(c * bw, r * bh), t);
    }
    // Drawn after the background, whose tiles would otherwise cover it.
    pDC->DrawRect(Rect(0, W - 1, 0, H - 1), DrawContext::Outline, m_borderColour, t);

    int32_t iAreaTop = 0;
    int32_t iAreaBottom = H - 1;
    int32_t iDrawOffset = 0;
    if (m_scrollOffset)
    {
        if (IsUpArrowShown())
        {
            DrumImages::Draw(pDC, m_upArrowImage, Point((W - DrumImages::Width(m_upArrowImage)) / 2, 0), t);
            iAreaTop = DrumImages::Height(m_upArrowImage);
        }
        if (IsDownArrowShown())
        {
            const int32_t h = DrumImages::Height(m_downArrowImage);
            DrumImages::Draw(pDC, m_downArrowImage, Point((W - DrumImages::Width(m_downArrowImage)) / 2, H - h), t);
            iAreaBottom = H - 1 - h;
        }
        // Rows move up as the offset grows, so it enters the row positions negated.
        iDrawOffset = -*m_scrollOffset;
    }
    const Rect savedClip = pDC->GetClipRect();
    // The area is in the list's coordinates and is shifted by the origin to match the clip
    // rectangle. Intersecting keeps the caller's clip in force, and it is restored at the end.
    pDC->SetClipRect(Rect::Intersect(savedClip, Rect(0, W - 1, iAreaTop, iAreaBottom).Offset(pDC->GetOrigin())));

    if (m_highlighted && !m_highlightTile.IsEmpty())
    {
        // The inverse of ItemAt: with an offset of 30, item 3 starts at -30 + 60 + 5 = 35, and
        // ItemAt returns 3 for y from 35 to 54.
        const int32_t yh = iDrawOffset + int32_t(m_highlighted.uValue) * m_iItemHeight + kMargin;
        for (int32_t x = 0; x < W; ++x)
            m_highlightTile.DrawTo(*pDC, Point(x, yh), t);
    }
    const ComboBox* pBox = GetComboBox();
    Font* pFont = ListFont(GetFrame());
    if (pBox && pFont)
    {
        const checked_uint selected = pBox->GetSelectedIndex();
        // Every text is indented once there is a selection, not just the selected one, so the
        // texts stay aligned.
        const int32_t x = 10 + (selected ? DrumImages::Width(m_check) : 0);
        for (int32_t j = 0; j < GetItemCount(); ++j)
        {
            const int32_t y = j * m_iItemHeight + iDrawOffset + (m_iItemHeight - pFont->GetLineHeight()) / 2 + kMargin;
            // Tests where the text starts, not the whole row; a text that starts under an arrow is
            // left to the clip.
            if (y < 0 || y >= H)
                continue;
            const bool bHighlighted = m_highlighted && m_highlighted.uValue == uint32_t(j);
            pDC->DrawText(pFont, Point(x, y), pBox->GetItemText(uint32_t(j)),
                          bHighlighted ? m_selectedItemColour : m_itemColour, t);
            if (selected && selected.uValue == uint32_t(j) && !m_check.IsEmpty())
            {
                // The highlighted variant is optional and falls back to the normal check. Either
                // is drawn by the normal check's size, so the two images should have equal
                // dimensions.
                const Image& check = bHighlighted && !m_checkSelected.IsEmpty() ? m_checkSelected : m_check;
                pDC->DrawImage(*check, Rect(0, m_check->width - 1, 0, m_check->height - 1), Point(5, y), t);
            }
        }
    }
    pDC->SetClipRect(savedClip);
}
} // namespace UI
