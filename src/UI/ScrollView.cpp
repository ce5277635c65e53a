/*
 * Arranges child windows as panes in a content area, shows the part at m_offset and keeps two
 * scroll bars matching it. Changes to panes, content or offset end in Relayout, which sizes the
 * content, updates the bars, stacks the panes and then places or hides each one. A bar moved by
 * the user calls a slot that sets the offset; the layout that follows hands the offset back
 * through SetRange, which emits nothing, so the circle ends there. Until m_bConstructed is set,
 * layout requests do nothing.
 */
#include "UI/ScrollView.h"

#include <algorithm>

#include "UI/Frame.h"

namespace UI
{
ScrollView::ScrollView(Frame* pFrame, Window* pParent, const String& strName, int32_t iLayout, int32_t iHBarMode,
                       int32_t iVBarMode, ScrollBar* pHBar, ScrollBar* pVBar)
    : Window(pFrame, pParent, strName)
    , m_iLayout(iLayout)
    , m_iHBarMode(iHBarMode)
    , m_iVBarMode(iVBarMode)
    , m_pHBar(pHBar)
    , m_pVBar(pVBar)
{
    // A bar the creator did not pass may come from the plug-in's factory.
    if (!m_pHBar)
        m_pHBar = CreateCustomScrollBar(pFrame, this, String("%1 Horizontal ScrollBar").Arg(strName), 0);
    if (!m_pVBar)
        m_pVBar = CreateCustomScrollBar(pFrame, this, String("%1 Vertical ScrollBar").Arg(strName), 1);
    // A bar the factory already made in the view stays where it is (taking it out again
    // would forget it as a removed child).
    if (m_pHBar)
    {
        if (m_pHBar->GetParent() != this)
            m_pHBar->Reparent(this, Point(0, 0));
        Connect(m_pHBar, "2sigUserScrolled(int)", this, "1slotUserHScrolled(int)");
    }
    if (m_pVBar)
    {
        if (m_pVBar->GetParent() != this)
            m_pVBar->Reparent(this, Point(0, 0));
        Connect(m_pVBar, "2sigUserScrolled(int)", this, "1slotUserVScrolled(int)");
    }
    // Has to precede UpdateScrollBars, which returns at once without it. While it is false,
    // reparenting the bars above can't set off a layout of a half-built view.
    m_bConstructed = true;
    UpdateScrollBars();
    SetDesignRole(1);
    SetGeometry(GetRect().left, GetRect().top, 100, 100);
}

ScrollView::~ScrollView()
{
    // The bars and panes go as children; nothing of the view may run for them any more.
    m_bConstructed = false;
    m_pHBar = nullptr;
    m_pVBar = nullptr;
    m_panes.clear();
}

// ---- Bars

bool ScrollView::IsHBarShown() const
{
    return m_pHBar && m_pHBar->IsVisible();
}

bool ScrollView::IsVBarShown() const
{
    return m_pVBar && m_pVBar->IsVisible();
}

int32_t ScrollView::GetVisibleWidth() const
{
    return GetWidth() - (IsVBarShown() ? m_pVBar->GetWidth() : 0);
}

int32_t ScrollView::GetVisibleHeight() const
{
    return GetHeight() - (IsHBarShown() ? m_pHBar->GetHeight() : 0);
}

void ScrollView::ComputeScrollBarVisibility(bool& bHorizontal, bool& bVertical) const
{
    const int32_t W = GetWidth();
    const int32_t H = GetHeight();
    const int32_t HB = m_pHBar ? m_pHBar->GetHeight() : 0;
    const int32_t VB = m_pVBar ? m_pVBar->GetWidth() : 0;
    const int32_t CW = m_contentSize.width;
    const int32_t CH = m_contentSize.height;
    if (m_iHBarMode != AsNeeded && m_iVBarMode != AsNeeded)
    {
        bHorizontal = m_iHBarMode == Always;
        bVertical = m_iVBarMode == Always;
    }
    else if (m_iHBarMode != AsNeeded)
    {
        bHorizontal = m_iHBarMode == Always;
        // The bar with a fixed mode takes its room first. The comparison is strict, so content
        // that fits exactly needs no bar.
        bVertical = H - (bHorizontal ? HB : 0) < CH;
    }
    else if (m_iVBarMode != AsNeeded)
    {
        bVertical = m_iVBarMode == Always;
        bHorizontal = W - (bVertical ? VB : 0) < CW;
    }
    else
    {
        // Each bar is first judged alone, then again with the room the other one takes. In a 100 x
        // 100 view with bars 10 thick, content of 95 x 150 needs only the vertical bar at first;
        // that leaves 90 columns for 95, so the horizontal bar appears too. One repeat is enough,
        // since a bar added by it was called for by the other, which is already shown.
        const bool bFirstH = W < CW;
        const bool bFirstV = H < CH;
        bHorizontal = W - (bFirstV ? VB : 0) < CW;
        bVertical = H - (bFirstH ? HB : 0) < CH;
    }
    // A missing bar is never shown.
    bHorizontal = bHorizontal && m_pHBar;
    // UpdateScrollBars dereferences a bar on the strength of its flag alone, so a flag must not
    // stay true for a null pointer.
    bVertical = bVertical && m_pVBar;
}

void ScrollView::UpdateScrollBars()
{
    if (!m_bConstructed)
        return;
    bool bHorizontal = false;
    bool bVertical = false;
    ComputeScrollBarVisibility(bHorizontal, bVertical);
    // Worked out from the new flags, because GetVisibleWidth and GetVisibleHeight go by the bars'
    // present visibility, which changes only with the Show and Hide calls below.
    const int32_t iVisibleWidth = GetWidth() - (bVertical ? m_pVBar->GetWidth() : 0);
    const int32_t iVisibleHeight = GetHeight() - (bHorizontal ? m_pHBar->GetHeight() : 0);
    if (bHorizontal)
    {
        m_pHBar->Show();
        m_pHBar->Raise();
        m_pHBar->SetGeometry(0, GetHeight() - m_pHBar->GetHeight(), iVisibleWidth - m_iHBarEndMargin,
                             m_pHBar->GetHeight());
        // The end margin shortens the bar and its page but not the range. With width 300, a
        // vertical bar of 16, margin 4 and content 500, the bar is 280 wide, the page 280 and the
        // range {0, 216}.
        m_pHBar->SetRange({0, std::max(m_contentSize.width - iVisibleWidth, 0)}, m_offset.x,
                          iVisibleWidth - m_iHBarEndMargin);
    }
    else if (m_pHBar)
        m_pHBar->Hide();
    if (bVertical)
    {
        m_pVBar->Show();
        m_pVBar->Raise();
        m_pVBar->SetGeometry(GetWidth() - m_pVBar->GetWidth(), 0, m_pVBar->GetWidth(),
                             iVisibleHeight - m_iVBarEndMargin);
        m_pVBar->SetRange({0, std::max(m_contentSize.height - iVisibleHeight, 0)}, m_offset.y,
                          iVisibleHeight - m_iVBarEndMargin);
    }
    else if (m_pVBar)
        m_pVBar->Hide();
}

// ---- Layout

void ScrollView::ComputeContentSize()
{
    if (m_iLayout == Column)
    {
        int32_t iSum = 0;
        for (const Pane& pane : m_panes)
            iSum += pane.pWindow->GetHeight();
        m_contentSize.height = iSum + m_iColumnTrailingGap;
        const bool bBar = m_pVBar && GetHeight() < m_contentSize.height;
        // The width leaves out the vertical bar, so the stack itself doesn't call for a horizontal
        // one: in a view 300 wide with a bar of 16 the content is 284 wide, just what remains
        // visible.
        m_contentSize.width = GetWidth() - (bBar ? m_pVBar->GetWidth() : 0);
    }
    else if (m_iLayout == Row)
    {
        int32_t iSum = 0;
        for (const Pane& pane : m_panes)
            iSum += pane.pWindow->GetWidth();
        m_contentSize.width = iSum + m_iRowTrailingGap;
        const bool bBar = m_pHBar && GetWidth() < m_contentSize.width;
        m_contentSize.height = GetHeight() - (bBar ? m_pHBar->GetHeight() : 0);
    }
    else
        return;
    m_offset = ClampOffset(m_offset);
}

void ScrollView::StackPanes()
{
    int32_t iRunning = 0;
    if (m_iLayout == Column)
        for (Pane& pane : m_panes)
        {
            Window* p = pane.pWindow;
            // Only the width changes here; Relayout moves the window later. The height is read
            // again after this call, so the next pane starts below the height the window really
            // has.
            p->SetGeometry(p->GetRect().left, p->GetRect().top, GetVisibleWidth(), p->GetHeight());
            pane.position = Point(0, iRunning);
            iRunning += p->GetHeight();
        }
    else if (m_iLayout == Row)
        for (Pane& pane : m_panes)
        {
            Window* p = pane.pWindow;
            p->SetGeometry(p->GetRect().left, p->GetRect().top, p->GetWidth(), GetVisibleHeight());
            pane.position = Point(iRunning, 0);
            iRunning += p->GetWidth();
        }
}

Point ScrollView::ClampOffset(const Point& offset) const
{
    // The lower bound of 0 keeps the limits valid for std::clamp and pins content smaller than the
    // view to the origin.
    const int32_t iMaxX = std::max(m_contentSize.width - GetVisibleWidth(), 0);
    const int32_t iMaxY = std::max(m_contentSize.height - GetVisibleHeight(), 0);
    return Point(std::clamp(offset.x, 0, iMaxX), std::clamp(offset.y, 0, iMaxY));
}

void ScrollView::Relayout()
{
    if (!m_bConstructed)
        return;
    ComputeContentSize();
    // The bars must be settled before StackPanes, which stretches the panes to the visible size
    // that the shown bars leave.
    UpdateScrollBars();
    StackPanes();
    const Rect visible(m_offset.x, m_offset.x + GetVisibleWidth() - 1, m_offset.y, m_offset.y + GetVisibleHeight() - 1);
    for (const Pane& pane : m_panes)
    {
        Window* p = pane.pWindow;
        if (!pane.bVisible)
        {
            p->Hide();
            continue;
        }
        const Rect content(pane.position, p->GetSize());
        // A pane scrolled out of sight is hidden without touching its bVisible flag, so a later
        // layout can show it again.
        if (Rect::Intersect(content, visible).IsEmpty())
        {
            p->Hide();
            continue;
        }
        // Turns content coordinates into view coordinates: a pane at y 120 under an offset of 50
        // lands at 70. Placing it before Show keeps it from appearing at its old spot.
        p->SetGeometry(pane.position.x - m_offset.x, pane.position.y - m_offset.y, p->GetWidth(), p->GetHeight());
        p->Show();
    }
}

// ---- Panes

void ScrollView::InsertRecord(uint32_t uIndex, const Pane& pane)
{
    m_panes.insert(m_panes.begin() + uIndex, pane);
    Relayout();
}

void ScrollView::InsertPane(uint32_t uIndex, Window* pPane, const std::optional<int32_t>& minimum,
                            const std::optional<int32_t>& maximum)
{
    if (uIndex > m_panes.size() || !pPane)
        return;
    if (pPane->Inherits("UI::Splitter", true))
        Connect(pPane, "2sigDragged(Splitter*,int)", this, "1slotSplitterDragged(Splitter*,int)");
    InsertRecord(uIndex, Pane{pPane, Point(0, 0), minimum, maximum, true});
}

void ScrollView::InsertPane(uint32_t uIndex, Window* pPane, const Point& position, bool bVisible)
{
    if (uIndex > m_panes.size() || !pPane)
        return;
    InsertRecord(uIndex, Pane{pPane, position, std::nullopt, std::nullopt, bVisible});
}

void ScrollView::RemovePane(uint32_t uIndex)
{
    if (uIndex >= m_panes.size())
        return;
    // Only the record goes. The window stays a child of the view, neither hidden nor deleted here.
    m_panes.erase(m_panes.begin() + uIndex);
    Relayout();
}

void ScrollView::RemoveAllPanes()
{
    m_panes.clear();
    Relayout();
}

checked_uint ScrollView::FindPane(Window* pPane) const
{
    for (size_t i = 0; i < m_panes.size(); ++i)
        if (m_panes[i].pWindow == pPane)
            return checked_uint(uint32_t(i));
    return checked_uint();
}

Point ScrollView::GetPanePosition(uint32_t uIndex) const
{
    return uIndex < m_panes.size() ? m_panes[uIndex].position : Point(0, 0);
}

void ScrollView::SetPanePosition(Window* pPane, const Point& position)
{
    const checked_uint index = FindPane(pPane);
    if (!index)
        return;
    // Lasts only in the free layout; in a column or row StackPanes overwrites it during the
    // Relayout below.
    m_panes[index.Value()].position = position;
    Relayout();
}

void ScrollView::SetPaneVisible(Window* pPane, bool bVisible)
{
    const checked_uint index = FindPane(pPane);
    if (!index || m_panes[index.Value()].bVisible == bVisible)
        return;
    // In a column or row a hidden pane still takes up its room, since the sums and the stacking
    // count every record.
    m_panes[index.Value()].bVisible = bVisible;
    Relayout();
}

void ScrollView::EnsurePaneVisible(Window* pPane)
{
    const checked_uint index = FindPane(pPane);
    if (index)
        EnsureVisible(Rect(m_panes[index.Value()].position, pPane->GetSize()));
}

namespace
{
// The offset along one axis that shows the span [s, e] in a visible length v.
int32_t ShowSpan(int32_t s, int32_t e, int32_t v, int32_t o)
{
    const int32_t n = e - s + 1;
    // A span that lies wholly inside the view, or covers it, moves nothing. Otherwise the nearer
    // edge is aligned. With v = 100 and o = 50, the span 20 to 39 gives 20, and 160 to 179 gives
    // 160 + 20 - 100 = 80. The longer span 0 to 119 gives 20, which shows its end and moves less
    // than going to its start.
    if ((s >= o && e < o + v) || (s <= o && e >= o + v - 1))
        return o;
    if (s < o)
        return n < v ? s : s + n - v;
    return n < v ? s + n - v : s;
}
} // namespace

void ScrollView::EnsureVisible(const Rect& rect)
{
    const Point wanted(ShowSpan(rect.left, rect.right, GetVisibleWidth(), m_offset.x),
                       ShowSpan(rect.top, rect.bottom, GetVisibleHeight(), m_offset.y));
    SetScrollOffset(wanted);
}

// ---- Settings

void ScrollView::SetScrollIncrements(int32_t iRowTrailingGap, int32_t iColumnTrailingGap)
{
    // Despite the method's name these are no step sizes: ComputeContentSize adds them after the
    // last pane, the first to a row's width, the second to a column's height.
    m_iRowTrailingGap = iRowTrailingGap;
    m_iColumnTrailingGap = iColumnTrailingGap;
    Relayout();
}

void ScrollView::SetScrollBarEndMargins(int32_t iHorizontal, int32_t iVertical)
{
    m_iHBarEndMargin = iHorizontal;
    m_iVBarEndMargin = iVertical;
    UpdateScrollBars();
}

void ScrollView::SetHScrollBarMode(int32_t iMode)
{
    if (iMode == m_iHBarMode)
        return;
    m_iHBarMode = iMode;
    UpdateScrollBars();
}

void ScrollView::SetVScrollBarMode(int32_t iMode)
{
    if (iMode == m_iVBarMode)
        return;
    m_iVBarMode = iMode;
    UpdateScrollBars();
}

void ScrollView::SetContentSize(const Size& size)
{
    if (m_iLayout != Free || size == m_contentSize)
        return;
    m_contentSize = size;
    // Needed here because ComputeContentSize returns before its own clamp in the free layout, so
    // Relayout would keep an offset beyond smaller content.
    m_offset = ClampOffset(m_offset);
    Relayout();
}

void ScrollView::SetScrollOffset(const Point& offset)
{
    // Comparing after the clamp means that scrolling on at either end costs no layout.
    const Point clamped = ClampOffset(offset);
    if (clamped == m_offset)
        return;
    m_offset = clamped;
    Relayout();
}

void ScrollView::ScrollBy(int32_t dx, int32_t dy)
{
    SetScrollOffset(Point(m_offset.x + dx, m_offset.y + dy));
}

// ---- Slots and notifications

void ScrollView::slotUserHScrolled(int x)
{
    SetScrollOffset(Point(x, m_offset.y));
}

void ScrollView::slotUserVScrolled(int y)
{
    SetScrollOffset(Point(m_offset.x, y));
}

void ScrollView::slotSplitterDragged(Splitter* pSplitter, int iPosition)
{
    if (m_iLayout != Column && m_iLayout != Row)
        return;
    const checked_uint index = FindPane(pSplitter);
    if (!index || index.Value() < 1)
        return;
    const Pane& splitter = m_panes[index.Value()];
    Pane& before = m_panes[index.Value() - 1];
    const bool bColumn = m_iLayout == Column;
    // The splitter's present place in view coordinates, so iPosition - f is the distance dragged.
    // With the splitter at content y 200 and offset 50, f is 150; a drag to 170 makes a pane of
    // height 80 before it 100 high. The maximum is applied after the minimum and wins if they
    // conflict.
    const int32_t f = bColumn ? splitter.position.y - m_offset.y : splitter.position.x - m_offset.x;
    Window* p = before.pWindow;
    const int32_t e = bColumn ? p->GetHeight() : p->GetWidth();
    int32_t iSize = std::max(e + (iPosition - f), before.minimum.value_or(1));
    if (before.maximum)
        iSize = std::min(iSize, *before.maximum);
    if (iSize == e)
        return;
    if (bColumn)
        p->SetGeometry(p->GetRect().left, p->GetRect().top, p->GetWidth(), iSize);
    else
        p->SetGeometry(p->GetRect().left, p->GetRect().top, iSize, p->GetHeight());
    Relayout();
}

void ScrollView::OnChildRemoved(Window* pChild)
{
    if (!m_bConstructed)
        return;
    // The child may be leaving for good, so pointers to it are dropped before Relayout uses bars
    // and panes. Here it is only compared, not dereferenced.
    if (pChild == m_pHBar)
        m_pHBar = nullptr;
    if (pChild == m_pVBar)
        m_pVBar = nullptr;
    const checked_uint index = FindPane(pChild);
    if (index)
        m_panes.erase(m_panes.begin() + index.Value());
    Relayout();
}

void ScrollView::OnGeometryChanged()
{
    // A view that grows while scrolled to the end must move back: with content 500, a visible
    // width going from 284 to 400 lowers the largest offset from 216 to 100. In the free layout
    // Relayout doesn't clamp.
    m_offset = ClampOffset(m_offset);
    Relayout();
}

bool ScrollView::OnMouseWheel(const Point& pt, int32_t iDelta, uint32_t uModifiers)
{
    if (!m_pVBar)
        return false;
    // From view to absolute to bar coordinates: (10, 20) in a view at (100, 100) becomes (-274,
    // 20) for a bar at (384, 100). A point outside the bar is fine, as ScrollBar::OnMouseWheel
    // ignores it.
    const Point local = pt + GetAbsolutePosition() - m_pVBar->GetAbsolutePosition();
    return GetFrame()->DispatchMouseToWindow(Frame::kMouseWheel, m_pVBar, local, uModifiers, iDelta);
}
} // namespace UI
