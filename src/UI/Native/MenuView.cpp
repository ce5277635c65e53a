/*
 * Paints one menu and finds the entry under a point, both from a table of row tops that the
 * constructor fills. The table counts from the first entry's top, and EntriesTop shifts it into
 * window coordinates by the view's top and the scroll. RowOf, EntryAt and Paint go through that
 * shift, so drawing and hit testing stay in step. ScrollShowing only works out a scroll; ScrollTo
 * applies one and reports a change, and repainting is left to the caller.
 */
#include "UI/Native/MenuView.h"

#include <algorithm>
#include <string>

#include "UI/DrawContext.h"
#include "UI/Font.h"
#include "UI/Native/MenuWindow.h"
#include "UI/Native/ModalWindow.h"

namespace UI::Native
{
namespace
{
constexpr Color kMenuBackground = 0xF4F4F4;
constexpr Color kMenuBorder = 0x7A7A7A;
constexpr Color kMenuText = ModalWindow::kText;
constexpr Color kMenuDisabledText = 0xA0A0A0;
constexpr Color kMenuHighlight = ModalWindow::kAccent;
constexpr Color kMenuHighlightText = ModalWindow::kAccentText;
constexpr Color kMenuSeparator = 0xC8C8C8;

// Stacks five one-pixel rows, 1, 3, 5, 7 and 9 wide, starting at the tip and going down for an up
// arrow, up for a down arrow.
void DrawScrollArrow(DrawContext& dc, const Point& tip, bool bUp, Color colour)
{
    for (int32_t i = 0; i < 5; ++i)
    {
        const int32_t y = bUp ? tip.y + i : tip.y - i;
        dc.DrawRect(Rect(tip.x - i, tip.x + i, y, y), DrawContext::Fill, colour, 0);
    }
}

// The same two strokes are drawn twice, the second time one pixel lower, which thickens the mark.
void DrawCheckMark(DrawContext& dc, const Point& at, Color colour)
{
    dc.DrawLine(Point(at.x, at.y + 5), Point(at.x + 3, at.y + 8), colour, true, 0);
    dc.DrawLine(Point(at.x + 3, at.y + 8), Point(at.x + 9, at.y + 1), colour, true, 0);
    dc.DrawLine(Point(at.x, at.y + 6), Point(at.x + 3, at.y + 9), colour, true, 0);
    dc.DrawLine(Point(at.x + 3, at.y + 9), Point(at.x + 9, at.y + 2), colour, true, 0);
}

// Four one-pixel columns, 9, 7, 5 and 3 high, form a triangle that points right.
void DrawSubmenuArrow(DrawContext& dc, const Point& at, Color colour)
{
    for (int32_t i = 0; i < 4; ++i)
        dc.DrawRect(Rect(at.x + i, at.x + i, at.y + i, at.y + 8 - i), DrawContext::Fill, colour, 0);
}
} // namespace

// The menu scrolls as soon as the window is lower than the full layout height. m_tops gets one
// value more than there are entries: heights of 20, 7 and 20 give 0, 20, 27, 47. The extra last
// value is the total height, and it keeps the table from being empty even for a menu without
// entries.
MenuView::MenuView(const PopupMenu& menu, const Size& windowSize)
    : m_pMenu(&menu)
    , m_size(windowSize)
    , m_bScrolls(windowSize.height < MenuLayout::Height(menu))
{
    const std::vector<PopupMenu::Item>& items = menu.GetItems();
    m_tops.reserve(items.size() + 1);
    int32_t y = 0;
    for (const PopupMenu::Item& item : items)
    {
        m_tops.push_back(y);
        y += MenuLayout::EntryHeight(item.bSeparator);
    }
    m_tops.push_back(y);
}

String MenuView::ShortcutText(const PopupMenu::Item& item)
{
    if (item.uCommandChar == 0)
        return String();
    std::string str;
    const uint32_t m = item.uMenuModifiers;
    // Ctrl is implied unless kMenuNoCommand is set, and kMenuControl brings it back even then. The
    // letter O with only kMenuShift reads "Ctrl+Shift+O".
    if ((m & PopupMenu::kMenuControl) || !(m & PopupMenu::kMenuNoCommand))
        str += "Ctrl+";
    if (m & PopupMenu::kMenuOption)
        str += "Alt+";
    if (m & PopupMenu::kMenuShift)
        str += "Shift+";
    // A glyph's text wins over the character. With no such text and a character outside printable
    // ASCII the whole result is empty, so no bare "Ctrl+" is shown.
    const String strGlyph = item.uGlyph ? MenuGlyphText(item.uGlyph) : String();
    if (!strGlyph.IsEmpty())
        str += strGlyph.GetCString();
    else if (item.uCommandChar >= 0x20 && item.uCommandChar < 0x7F)
        str += char(item.uCommandChar);
    else
        return String();
    return String(str.c_str());
}

int32_t MenuView::EntriesTop() const
{
    return GetViewRect().top - m_iScroll;
}

std::optional<uint32_t> MenuView::EntryAtHeight(int32_t y) const
{
    // Rows include their top and exclude the next one's. With tops 0, 20, 27, 47, y = 20 finds 27
    // as the first greater value, at index 2, and so gives entry 1; y = 47 is already outside.
    if (y < 0 || y >= m_tops.back())
        return std::nullopt;
    // The last row whose top is not below y.
    return uint32_t(std::upper_bound(m_tops.begin(), m_tops.end(), y) - m_tops.begin() - 1);
}

Rect MenuView::GetViewRect() const
{
    // The arrow strips take the place of the border as the inset at top and bottom. Edges are
    // inclusive: a window 100 high with an inset of 20 shows entries in rows 20 to 79.
    const int32_t iInset = m_bScrolls ? MenuLayout::kScrollArrowHeight : MenuLayout::kBorder;
    return Rect(0, m_size.width - 1, iInset, m_size.height - 1 - iInset);
}

int32_t MenuView::GetMaxScroll() const
{
    if (!m_bScrolls)
        return 0;
    // At this scroll the last entry ends at the bottom of the view. The result is not negative,
    // which std::clamp in ScrollTo needs, as its lower bound is 0.
    return std::max(0, m_tops.back() - GetViewRect().Height());
}

bool MenuView::ScrollTo(int32_t iScroll)
{
    iScroll = std::clamp(iScroll, 0, GetMaxScroll());
    if (iScroll == m_iScroll)
        return false;
    m_iScroll = iScroll;
    return true;
}

// With a view of 20 to 79, a row at 75 to 94 needs 15 more pixels of scroll. A row that sticks out
// at both ends is aligned by its top, since that is tested first. The result is not clamped here;
// ScrollTo does that.
int32_t MenuView::ScrollShowing(uint32_t uIndex) const
{
    if (!m_bScrolls)
        return m_iScroll;
    const Rect rcRow = RowOf(uIndex);
    const Rect rcView = GetViewRect();
    if (rcRow.IsEmpty())
        return m_iScroll;
    if (rcRow.top < rcView.top)
        return m_iScroll - (rcView.top - rcRow.top);
    if (rcRow.bottom > rcView.bottom)
        return m_iScroll + (rcRow.bottom - rcView.bottom);
    return m_iScroll;
}

Rect MenuView::RowOf(uint32_t uIndex) const
{
    // The table has one value more than there are entries, so its size less one is the entry
    // count.
    if (uIndex >= m_tops.size() - 1)
        return Rect();
    const int32_t iTop = EntriesTop();
    return Rect(MenuLayout::kBorder, m_size.width - 1 - MenuLayout::kBorder, iTop + m_tops[uIndex],
                iTop + m_tops[uIndex + 1] - 1);
}

std::optional<uint32_t> MenuView::EntryAt(const Point& pt) const
{
    // Entries scrolled under an arrow strip are out of reach, and so is the border beside them.
    if (!GetViewRect().Contains(pt) || pt.x < MenuLayout::kBorder || pt.x > m_size.width - 1 - MenuLayout::kBorder)
        return std::nullopt;
    // Separators and disabled entries are returned like others; the caller decides whether they
    // can be chosen.
    return EntryAtHeight(pt.y - EntriesTop());
}

// Tests the rows that GetViewRect leaves out: with a height of 100 and strips of 20, y 0 to 19
// gives -1 and y 80 to 99 gives 1. The strips span the whole width, border included.
int32_t MenuView::ArrowAt(const Point& pt) const
{
    if (!m_bScrolls || pt.x < 0 || pt.x >= m_size.width || pt.y < 0 || pt.y >= m_size.height)
        return 0;
    if (pt.y < MenuLayout::kScrollArrowHeight)
        return -1;
    if (pt.y > m_size.height - 1 - MenuLayout::kScrollArrowHeight)
        return 1;
    return 0;
}

// The order matters: rows first, then the arrow strips over rows that reach under them, and the
// outline last, because rows and strips would paint over it.
void MenuView::Paint(DrawContext& dc, int32_t iHighlight) const
{
    const Rect rcAll(Point(0, 0), m_size);
    dc.DrawRect(rcAll, DrawContext::Fill, kMenuBackground, 0);
    Font* pFont = ModalWindow::GetFont();
    const int32_t iTextTop = (MenuLayout::kRowHeight - pFont->GetLineHeight()) / 2;
    // The rows that reach into the view, those half under a strip too.
    const Rect rcView = GetViewRect();
    const std::vector<PopupMenu::Item>& items = m_pMenu->GetItems();
    const uint32_t uFirst = EntryAtHeight(std::max(0, rcView.top - EntriesTop())).value_or(uint32_t(items.size()));
    // A view that reaches past the last entry finds none, so the last index is used. For an empty
    // menu the unsigned 0 - 1 + 1 comes back to 0, and the loop does not run.
    const uint32_t uEnd = EntryAtHeight(rcView.bottom - EntriesTop()).value_or(uint32_t(items.size()) - 1) + 1;
    for (uint32_t u = uFirst; u < uEnd && u < items.size(); ++u)
    {
        const PopupMenu::Item& item = items[u];
        const Rect rcRow = RowOf(u);
        if (item.bSeparator)
        {
            const int32_t y = rcRow.top + rcRow.Height() / 2;
            dc.DrawRect(Rect(rcRow.left + 4, rcRow.right - 4, y, y), DrawContext::Fill, kMenuSeparator, 0);
            continue;
        }
        // A disabled entry can be the highlighted one, since the pointer may rest on it, but it is
        // not drawn so.
        const bool bHighlighted = int32_t(u) == iHighlight && item.bEnabled;
        if (bHighlighted)
            dc.DrawRect(rcRow, DrawContext::Fill, kMenuHighlight, 0);
        const Color text = !item.bEnabled ? kMenuDisabledText : bHighlighted ? kMenuHighlightText : kMenuText;
        const int32_t yText = rcRow.top + iTextTop;
        if (item.bChecked)
            DrawCheckMark(dc, Point(rcRow.left + 6, rcRow.top + 5), text);
        dc.DrawText(pFont, Point(rcRow.left + MenuLayout::kCheckColumn, yText), item.strText, text, 0);
        const String strShortcut = ShortcutText(item);
        if (!strShortcut.IsEmpty())
        {
            // The shortcut is placed by its right edge, so the shortcuts of all rows end at the
            // same x, just before the arrow column.
            const int32_t iShortcutWidth = pFont->GetTextWidth(strShortcut);
            dc.DrawText(pFont, Point(rcRow.right - MenuLayout::kArrowColumn - iShortcutWidth, yText), strShortcut, text,
                        0);
        }
        if (item.submenu)
            DrawSubmenuArrow(dc, Point(rcRow.right - 11, rcRow.top + 6), text);
    }
    if (m_bScrolls)
    {
        // The strips cover the entries that scroll under them.
        const int32_t iArrow = MenuLayout::kScrollArrowHeight;
        const Rect rcUp(Point(0, 0), Size(rcAll.Width(), iArrow));
        const Rect rcDown(Point(0, rcAll.Height() - iArrow), Size(rcAll.Width(), iArrow));
        dc.DrawRect(rcUp, DrawContext::Fill, kMenuBackground, 0);
        dc.DrawRect(rcDown, DrawContext::Fill, kMenuBackground, 0);
        const int32_t xMiddle = rcAll.Width() / 2;
        DrawScrollArrow(dc, Point(xMiddle, 5), true, m_iScroll > 0 ? kMenuText : kMenuDisabledText);
        // Mirrors the upper arrow: its tip is five pixels from the bottom edge, as the other's is
        // from the top.
        DrawScrollArrow(dc, Point(xMiddle, rcAll.Height() - 6), false,
                        m_iScroll < GetMaxScroll() ? kMenuText : kMenuDisabledText);
    }
    dc.DrawRect(rcAll, DrawContext::Outline, kMenuBorder, 0);
}
} // namespace UI::Native
