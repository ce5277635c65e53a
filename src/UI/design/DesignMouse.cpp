// The designer's mouse: selecting (click, Shift, Command, Option band), dragging and resizing
// the selection, editing the screenshot trim rectangle, and the overlay drawn over the frame.
#include <algorithm>
#include <cstdlib>

#include "UI/Cursor.h"
#include "UI/DrawContext.h"
#include "UI/Frame.h"
#include "UI/Native/WindowSystem.h"
#include "UI/Window.h"
#include "UI/design/Design.h"

namespace UI
{
namespace
{
constexpr Color kSelectionColor = 0xFF0000;
constexpr Color kBandColor = 0xC8C8C8;
constexpr Color kTrimColor = 0x0032C8;

// Sorts the two points into left, right, top and bottom, so a drag in any direction gives a proper
// rectangle: (30,40) and (10,50) become x 10..30, y 40..50. bValid is not looked at here.
Rect Spanned(const Design::OptionalPoint& a, const Design::OptionalPoint& b)
{
    return Rect(std::min(a.x, b.x), std::max(a.x, b.x), std::min(a.y, b.y), std::max(a.y, b.y));
}

// The outline and its eight 5 x 5 handles.
void DrawHandles(DrawContext* pDC, const Rect& rc, Color colour)
{
    pDC->DrawRect(rc, DrawContext::Outline, colour, 0);
    // Half of the handle's reach of 4 is taken off, so the middle handles are centred on their
    // edges: left 10 and width 100 give c = 58 and a handle over 58..62.
    const int32_t c = rc.left + rc.Width() / 2 - 2;
    const int32_t m = rc.top + rc.Height() / 2 - 2;
    // The handles lie inside the rectangle, and their reach of 4 is also the depth of the grab
    // zones in HitTestRect; change the two together.
    const Rect handles[] = {
        {rc.left, rc.left + 4, rc.top, rc.top + 4},
        {rc.left, rc.left + 4, rc.bottom - 4, rc.bottom},
        {rc.right - 4, rc.right, rc.bottom - 4, rc.bottom},
        {rc.right - 4, rc.right, rc.top, rc.top + 4},
        {rc.left, rc.left + 4, m, m + 4},
        {c, c + 4, rc.top, rc.top + 4},
        {c, c + 4, rc.bottom - 4, rc.bottom},
        {rc.right - 4, rc.right, m, m + 4},
    };
    for (const Rect& handle : handles)
        pDC->DrawRect(handle, DrawContext::Fill, colour, 0);
}
} // namespace

// Routes each event to the trim or the selection handlers and returns true on every path. A press
// stores a start point and a part, moves apply them and the release clears them; both modes share
// m_ptDragStart and m_uDragPart, so only one drag can run at a time.
bool Design::HandleMouse(uint32_t uType, const Point& pt, uint32_t uModifiers, int32_t)
{
    if (m_bPromptPending)
        return true;
    switch (uType)
    {
    case Frame::kMouseDown:
        if (m_bTrimMode)
            TrimPress(pt);
        else
            Press(pt, uModifiers);
        return true;
    case Frame::kMouseUp:
        Release();
        return true;
    case Frame::kMouseDoubleClick:
        if (m_bTrimMode)
            TrimDoubleClick();
        else
            UpdateReadout();
        return true;
    case Frame::kMouseMove:
        // TrimMove must run first: it may leave whole-frame trimming and take the move itself.
        // Only when it declines does Move see the event.
        if (!m_bTrimMode || !TrimMove(pt))
            Move(pt, uModifiers);
        return true;
    default:
        UpdateReadout();
        return true;
    }
}

void Design::CaptureMouse()
{
    m_pFrame->SetMouseCapture(m_pMouseProxy);
}

void Design::ReleaseMouse()
{
    // Capture that something else has taken in the meantime is left alone.
    if (m_pFrame->GetMouseCapture() == m_pMouseProxy)
        m_pFrame->ReleaseMouseCapture();
}

void Design::Press(const Point& pt, uint32_t uModifiers)
{
    CancelPrompt();
    if (IsOptionKeyDown())
    {
        // Both corners start at the press point. The selection stays as it was until the first
        // move rebuilds it from the band.
        m_ptBandAnchor = {pt.x, pt.y, true};
        m_ptBandEnd = m_ptBandAnchor;
        m_pBandParent = FindWindowAt(pt);
        // The band picks among the children of one window, so a childless hit gives way to its
        // nearest ancestor with children: a press on a button in a panel bands over the panel's
        // children. Null makes Move pick among the top-level windows.
        while (m_pBandParent && m_pBandParent->GetChildCount() == 0)
            m_pBandParent = m_pBandParent->GetParent();
        InvalidateBand();
        CaptureMouse();
        UpdateReadout();
        return;
    }

    Window* pHit = nullptr;
    // Selected windows come before the general search, so a selected container can be dragged even
    // when the pointer is over one of its children.
    for (Window* pWindow : m_selection)
        if (pWindow && pWindow->GetAbsoluteRect().Contains(pt))
        {
            pHit = pWindow;
            break;
        }
    if (!pHit)
        pHit = FindWindowAt(pt);
    const bool bSelected = pHit && std::find(m_selection.begin(), m_selection.end(), pHit) != m_selection.end();

    bool bDrag = false;
    uint32_t uPart = kMove;
    // Shift adds only an unselected window. On a selected one it falls through to the drag below,
    // where Shift holds the movement to one axis. With Shift or Command a miss keeps the
    // selection; a plain miss clears it.
    if ((uModifiers & kModShift) && !bSelected)
    {
        if (!pHit)
        {
            UpdateReadout();
            return;
        }
        m_selection.push_back(pHit);
        InvalidateOutline(pHit);
    }
    else if (uModifiers & kModCommand)
    {
        if (!pHit)
        {
            UpdateReadout();
            return;
        }
        if (bSelected)
            std::erase(m_selection, pHit);
        else
            m_selection.push_back(pHit);
        InvalidateOutline(pHit);
    }
    else if (!pHit)
    {
        // Must precede the clear, which drops the list of windows whose outlines have to be
        // repainted.
        InvalidateSelection();
        m_selection.clear();
        UpdateReadout();
        return;
    }
    else if (!bSelected)
    {
        InvalidateSelection();
        m_selection.assign(1, pHit);
        InvalidateOutline(pHit);
        // uPart is still kMove, so the press that selects a window can only move it; resizing
        // takes a second press on an edge or corner.
        bDrag = true;
    }
    else
        bDrag = HitTestSelection(pt, uPart);

    if (bDrag)
    {
        // One rectangle is stored per selection entry, null entries included, because
        // DragSelection pairs the two lists by index. Each move is worked out from these
        // originals, not from the previous step.
        m_dragStartRects.clear();
        for (Window* pWindow : m_selection)
            m_dragStartRects.push_back(pWindow ? pWindow->GetAbsoluteRect() : Rect());
        m_ptDragStart = {pt.x, pt.y, true};
        m_uDragPart = uPart;
    }
    // The metric index refers to the first selected window, which this press may have changed.
    // With index 5 and a new first window of 3 metrics, metric mode ends before the readout asks
    // for a metric that does not exist.
    if (m_bMetricMode && !m_selection.empty() && m_uMetricIndex >= m_selection.front()->GetMetricCount())
    {
        m_uMetricIndex = 0;
        m_bMetricMode = false;
    }
    CaptureMouse();
    UpdateReadout();
}

void Design::Move(const Point& pt, uint32_t uModifiers)
{
    if (m_ptBandAnchor.bValid)
    {
        // Invalidated before and after the end point changes: once for the old band to vanish,
        // once for the new one to appear.
        InvalidateBand();
        m_ptBandEnd = {pt.x, pt.y, true};
        InvalidateBand();
        InvalidateSelection();
        // Rebuilt from nothing on each move, so a window drops out again when the band shrinks
        // away from it.
        m_selection.clear();
        const Rect band = Spanned(m_ptBandAnchor, m_ptBandEnd);
        std::vector<Window*> candidates;
        if (m_pBandParent)
            candidates = m_pBandParent->GetChildren();
        else
            for (uint32_t i = 0; i < m_pFrame->GetTopLevelWindowCount(); ++i)
                candidates.push_back(m_pFrame->GetTopLevelWindow(i));
        // Overlapping the band is enough; a window need not lie wholly inside it.
        for (Window* pWindow : candidates)
            if (pWindow && pWindow->GetDesignRole() != 3 &&
                !Rect::Intersect(pWindow->GetAbsoluteRect(), band).IsEmpty())
                m_selection.push_back(pWindow);
        InvalidateSelection();
        return;
    }
    if (m_ptDragStart.bValid)
    {
        InvalidateSelection();
        // The distance runs from the press, not from the last move: a press at (100,100) and a
        // pointer at (130,90) give (30,-10).
        DragSelection(Point(pt.x - m_ptDragStart.x, pt.y - m_ptDragStart.y), (uModifiers & kModShift) != 0);
        InvalidateSelection();
        return;
    }
    uint32_t uPart = kMove;
    if (HitTestSelection(pt, uPart))
    {
        m_uDragPart = uPart;
        CursorForPart(uPart).Apply();
    }
    else
        Native::SetArrowCursor();
}

void Design::Release()
{
    // A click during whole-frame trimming that never moved does not enter here; it ends through
    // the general path below, which clears the same drag state.
    if (m_bTrimMode && !m_bTrimWholeFrame)
    {
        m_ptDragStart = {};
        m_uDragPart = kMove;
        ReleaseMouse();
        InvalidateFrame();
        Native::SetArrowCursor();
        UpdateReadout();
        return;
    }
    if (m_ptBandAnchor.bValid)
        EndBand();
    m_ptDragStart = {};
    m_uDragPart = kMove;
    ReleaseMouse();
    UpdateReadout();
}

void Design::TrimPress(const Point& pt)
{
    // A press outside the rectangle only prepares a new one. m_rcTrim is kept until the pointer
    // moves, so a mere click does not lose it.
    if (!m_bTrimWholeFrame && m_rcTrim.Contains(pt))
        m_uDragPart = HitTestRect(pt, m_rcTrim, false, false);
    else
        m_uDragPart = kNewTrim;
    m_ptDragStart = {pt.x, pt.y, true};
    InvalidateFrame();
    CaptureMouse();
    UpdateReadout();
}

void Design::TrimDoubleClick()
{
    m_bTrimWholeFrame = !m_bTrimWholeFrame;
    // The rectangle outlives a spell of whole-frame trimming; only an empty one is replaced by
    // this starting size.
    if (!m_bTrimWholeFrame && m_rcTrim.IsEmpty())
        m_rcTrim = Rect(0, 99, 0, 99);
    InvalidateFrame();
    UpdateReadout();
}

// False when the move belongs to the selection handling instead.
bool Design::TrimMove(const Point& pt)
{
    if (m_bTrimWholeFrame)
    {
        // Only a drag that began with TrimPress may end whole-frame trimming; plain hovering is
        // passed on to Move.
        if (!(m_ptDragStart.bValid && m_uDragPart == kNewTrim))
            return false;
        m_bTrimWholeFrame = false;
        m_rcTrim = Rect(m_ptDragStart.x, m_ptDragStart.x, m_ptDragStart.y, m_ptDragStart.y);
        InvalidateFrame();
    }
    if (!m_ptDragStart.bValid)
    {
        if (m_rcTrim.Contains(pt))
        {
            m_uDragPart = HitTestRect(pt, m_rcTrim, false, false);
            CursorForPart(m_uDragPart).Apply();
        }
        else
            Native::SetArrowCursor();
        return true;
    }
    if (m_uDragPart == kNewTrim)
    {
        // Not clipped while it is drawn; the screenshot clips it.
        m_rcTrim = Spanned(m_ptDragStart, {pt.x, pt.y, true});
        InvalidateFrame();
        return true;
    }
    Rect& rc = m_rcTrim;
    switch (m_uDragPart)
    {
    case kMove:
        rc = rc.Offset(Point(pt.x - m_ptDragStart.x, pt.y - m_ptDragStart.y));
        // The start point follows the pointer because the offset is added to the already moved
        // rectangle. A press at x 50 and moves to 60 and 65 add 10 and then 5; a fixed start would
        // add 10 and then 15.
        m_ptDragStart = {pt.x, pt.y, true};
        break;
    case kTopLeft:
        // Resizing puts the edge at the pointer itself, so these cases do not need the start
        // point.
        rc.left = pt.x;
        rc.top = pt.y;
        break;
    case kLeft:
        rc.left = pt.x;
        break;
    case kBottomLeft:
        rc.left = pt.x;
        rc.bottom = pt.y;
        break;
    case kBottom:
        rc.bottom = pt.y;
        break;
    case kBottomRight:
        rc.right = pt.x;
        rc.bottom = pt.y;
        break;
    case kRight:
        rc.right = pt.x;
        break;
    case kTopRight:
        rc.right = pt.x;
        rc.top = pt.y;
        break;
    case kTop:
        rc.top = pt.y;
        break;
    default:
        break;
    }
    // An edge pulled across its opposite leaves the sides swapped: left dragged to 120 with right
    // at 100 is stored as 100..120.
    if (m_uDragPart != kMove)
        rc = Rect(std::min(rc.left, rc.right), std::max(rc.left, rc.right), std::min(rc.top, rc.bottom),
                  std::max(rc.top, rc.bottom));
    ClipTrimToFrame();
    InvalidateFrame();
    return true;
}

void Design::ClipTrimToFrame()
{
    m_rcTrim = Rect::Intersect(m_rcTrim, Rect(Point(0, 0), m_pFrame->GetSize()));
}

// Corners are tested before edges, and left before right, which decides the part where zones
// overlap in a small rectangle. For x 10..50 and y 10..40, (12,12) is kTopLeft, (12,25) is kLeft
// and (30,25) is kMove. A point outside can also give kMove, so the callers check Contains first.
uint32_t Design::HitTestRect(const Point& pt, const Rect& rc, bool bWidthLocked, bool bHeightLocked)
{
    const bool bLeft = rc.left <= pt.x && pt.x <= rc.left + 4;
    const bool bRight = rc.right - 4 <= pt.x && pt.x <= rc.right;
    const bool bTop = rc.top <= pt.y && pt.y <= rc.top + 4;
    const bool bBottom = rc.bottom - 4 <= pt.y && pt.y <= rc.bottom;
    // Corners go only when both sizes are locked; with one size free a corner can still be
    // grabbed.
    const bool bCorners = !(bWidthLocked && bHeightLocked);
    if (bCorners && bLeft && bTop)
        return kTopLeft;
    if (bCorners && bLeft && bBottom)
        return kBottomLeft;
    if (bCorners && bRight && bBottom)
        return kBottomRight;
    if (bCorners && bRight && bTop)
        return kTopRight;
    const bool bInY = rc.top <= pt.y && pt.y <= rc.bottom + 1;
    const bool bInX = rc.left <= pt.x && pt.x <= rc.right + 1;
    if (!bWidthLocked && bLeft && bInY)
        return kLeft;
    if (!bWidthLocked && bRight && bInY)
        return kRight;
    if (!bHeightLocked && bInX && bTop)
        return kTop;
    if (!bHeightLocked && bInX && bBottom)
        return kBottom;
    return kMove;
}

uint32_t Design::HitTestWindow(Window* pWindow, const Point& pt)
{
    return HitTestRect(pt, pWindow->GetAbsoluteRect(), pWindow->IsWidthLocked(), pWindow->IsHeightLocked());
}

bool Design::HitTestSelection(const Point& pt, uint32_t& uPart) const
{
    for (Window* pWindow : m_selection)
        if (pWindow && pWindow->GetAbsoluteRect().Contains(pt))
        {
            uPart = HitTestWindow(pWindow, pt);
            return true;
        }
    uPart = kMove;
    return false;
}

Window* Design::FindWindowAt(const Point& pt) const
{
    // The last top-level window is the focus indicator, which is never designed.
    const uint32_t uCount = m_pFrame->GetTopLevelWindowCount();
    // With three top-level windows this visits index 1 and then 0; with one or none the body does
    // not run. Testing before the decrement keeps the unsigned index from wrapping inside the
    // loop.
    for (uint32_t i = uCount >= 1 ? uCount - 1 : 0; i-- > 0;)
    {
        Window* pWindow = m_pFrame->GetTopLevelWindow(i);
        if (!pWindow || !pWindow->IsVisible())
            continue;
        if (Window* pFound = FindDesignableWindow(pt, pWindow))
            return pFound;
    }
    return nullptr;
}

Cursor Design::CursorForPart(uint32_t uPart)
{
    switch (uPart)
    {
    case kMove:
        return Cursor(3);
    case kTopLeft:
    case kBottomRight:
        return Cursor(6);
    case kLeft:
    case kRight:
        return Cursor(7);
    case kBottomLeft:
    case kTopRight:
        return Cursor(4);
    case kBottom:
    case kTop:
        return Cursor(5);
    default:
        return Cursor();
    }
}

void Design::DragSelection(const Point& delta, bool bConstrain)
{
    // The lists differ in length when the selection has changed since the press; the stored
    // rectangles then no longer match their windows, and nothing is moved.
    if (m_dragStartRects.size() != m_selection.size())
        return;
    int32_t dx = delta.x;
    int32_t dy = delta.y;
    if (bConstrain)
    {
        // The shorter distance is dropped and a tie keeps the horizontal one: (30,-10) becomes
        // (30,0), and (20,20) becomes (20,0).
        if (std::abs(dx) < std::abs(dy))
            dx = 0;
        else
            dy = 0;
    }
    for (size_t i = 0; i < m_selection.size(); ++i)
    {
        Window* pWindow = m_selection[i];
        if (!pWindow)
            continue;
        Rect rc = m_dragStartRects[i];
        // The stored rectangles are absolute, but a child is placed relative to its parent: left
        // 150 under a parent at 100 becomes 50. A top-level window needs no shift.
        if (const Window* pParent = pWindow->GetParent())
            rc = rc.Offset(Point(-pParent->GetAbsolutePosition().x, -pParent->GetAbsolutePosition().y));
        const int32_t L = rc.left;
        const int32_t T = rc.top;
        const int32_t R = rc.right;
        const int32_t B = rc.bottom;
        // The new top-left and bottom-right corners. Only the sides named by the drag part take
        // the distance; the others keep their starting values.
        Point p1;
        Point p2;
        switch (m_uDragPart)
        {
        case kMove:
            p1 = {L + dx, T + dy};
            p2 = {R + dx, B + dy};
            break;
        case kTopLeft:
            p1 = {L + dx, T + dy};
            p2 = {R, B};
            break;
        case kLeft:
            p1 = {L + dx, T};
            p2 = {R, B};
            break;
        case kBottomLeft:
            p1 = {L + dx, T};
            p2 = {R, B + dy};
            break;
        case kBottom:
            p1 = {L, T};
            p2 = {R, B + dy};
            break;
        case kBottomRight:
            p1 = {L, T};
            p2 = {R + dx, B + dy};
            break;
        case kRight:
            p1 = {L, T};
            p2 = {R + dx, B};
            break;
        case kTopRight:
            p1 = {L, T + dy};
            p2 = {R + dx, B};
            break;
        case kTop:
            p1 = {L, T + dy};
            p2 = {R, B};
            break;
        default:
            return;
        }
        SetWindowRect(pWindow, p1, p2, m_uDragPart);
    }
}

void Design::InvalidateBand()
{
    if (m_ptBandAnchor.bValid && m_ptBandEnd.bValid)
        m_pFrame->InvalidateRect(Spanned(m_ptBandAnchor, m_ptBandEnd), true);
}

void Design::EndBand()
{
    // Comes first because InvalidateBand does nothing once the points are cleared, and the outline
    // would stay on screen.
    InvalidateBand();
    m_ptBandAnchor = {};
    m_ptBandEnd = {};
}

void Design::PaintOverlay(DrawContext* pDC)
{
    UpdateActivation();
    if (!m_bActive)
        return;
    if (m_bTrimMode)
    {
        if (!m_bTrimWholeFrame)
            DrawHandles(pDC, m_rcTrim, kTrimColor);
        // Trim mode hides the selection and the band, even when whole-frame trimming draws nothing
        // itself.
        return;
    }
    if (m_bShowSelection)
        for (const Window* pWindow : m_selection)
            if (pWindow)
            {
                const Rect rc = pWindow->GetAbsoluteRect();
                // One unit larger on each side, so the outline runs around the window and not over
                // its edge: 10..50 is drawn as 9..51.
                DrawHandles(pDC, Rect(rc.left - 1, rc.right + 1, rc.top - 1, rc.bottom + 1), kSelectionColor);
            }
    if (m_ptBandAnchor.bValid)
        pDC->DrawRect(Spanned(m_ptBandAnchor, m_ptBandEnd), DrawContext::Outline, kBandColor, 0);
}
} // namespace UI
