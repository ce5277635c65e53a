/*
 * Keeps a tree of windows whose absolute positions and transparency levels are cached in each
 * node: a change recurses down m_Children, so painting and invalidation read them without walking
 * up. Setters such as SetColor return early on an unchanged value, otherwise store it, call the
 * virtual hook and report a dirty area through Invalidate to the frame. For painting, DrawWindow
 * sets clip and origin and calls Paint, whose base version calls DrawWindow for the children.
 * Loops over m_Children must allow for null entries, which exist while a parent is being
 * destroyed.
 */
#include "UI/Window.h"

#include <algorithm>

#include "UI/DrawContext.h"
#include "UI/Frame.h"
#include "UI/Native/WindowSystem.h"

namespace UI
{
namespace
{
// The sum is formed as int, so 200 + 100 gives 255 and does not wrap to 44.
uint8_t AddLevels(uint8_t a, uint8_t b) noexcept
{
    return uint8_t(std::min(255, int(a) + int(b)));
}

bool HasArea(const Rect& r) noexcept
{
    return r.Width() > 0 && r.Height() > 0;
}
} // namespace

Window::Window(Frame* pFrame, Window* pParent, const String& strName)
    : Object(strName)
    , m_pFrame(pFrame)
    , m_pParent(pParent)
    , m_color(pFrame->m_Colors[2])
{
    if (m_pParent)
    {
        m_pParent->m_Children.push_back(this);
        m_pParent->OnChildAdded(this);
        UpdateTransparency(m_pParent->m_uInheritedTransparency);
    }
    else
        m_pFrame->AddTopLevelWindow(this);
    UpdateAbsolutePosition();
}

Window::~Window()
{
    // Calls made from this destructor no longer reach subclass overrides, as the derived parts are
    // already gone.
    if (m_bVisible)
        Invalidate(GetAbsoluteRect(), true);
    // Must be set before the children are deleted: each child's destructor calls RemoveChild here,
    // which then returns at once and leaves the indices of the loop below valid.
    m_bBeingDestroyed = true;
    if (m_pParent)
        m_pParent->RemoveChild(this);
    m_pFrame->ForgetWindow(this, true);
    // The list is read afresh at each step: a child's destructor may still run code that
    // looks at it, but cannot shrink it while this window is being destroyed.
    for (size_t i = 0; i < m_Children.size(); ++i)
    {
        Window* pChild = m_Children[i];
        // The slot is cleared before the delete, so code run by the child's destructor finds null
        // here and not a half-destroyed window.
        m_Children[i] = nullptr;
        delete pChild;
    }
}

// ---- Tree

Context* Window::GetContext() const
{
    return m_pFrame->GetContext();
}

Window* Window::GetChild(uint32_t uIndex) const noexcept
{
    return uIndex < m_Children.size() ? m_Children[uIndex] : nullptr;
}

Window* Window::FindChild(const String& strName) const
{
    for (Window* pChild : m_Children)
        if (pChild && pChild->GetName() == strName)
            return pChild;
    return nullptr;
}

bool Window::HasChild(Window* pChild) const
{
    return std::find(m_Children.begin(), m_Children.end(), pChild) != m_Children.end();
}

void Window::AddChild(Window* pChild)
{
    m_Children.push_back(pChild);
    OnChildAdded(pChild);
}

void Window::RemoveChild(Window* pChild)
{
    if (m_bBeingDestroyed)
        return;
    auto it = std::find(m_Children.begin(), m_Children.end(), pChild);
    if (it == m_Children.end())
        return;
    m_Children.erase(it);
    OnChildRemoved(pChild);
}

void Window::Reparent(Window* pNewParent, const Point& pos)
{
    // The old parent is told while m_pParent still names it, so its OnChildRemoved sees the former
    // link.
    if (m_pParent)
        m_pParent->RemoveChild(this);
    m_pFrame->ForgetWindow(this, false);
    m_pParent = pNewParent;
    if (m_pParent)
        m_pParent->AddChild(this);
    else
        m_pFrame->AddTopLevelWindow(this);
    SetGeometry(pos.x, pos.y, GetWidth(), GetHeight());
    if (m_pParent)
        UpdateTransparency(m_pParent->m_uInheritedTransparency);
    // SetGeometry refreshes the absolute position only when the parent-relative one changes. The
    // same pos under another parent is still a different place in the frame, so the subtree is
    // recomputed here in any case.
    UpdateAbsolutePosition();
}

void Window::Raise(Window* pSibling)
{
    if (!m_pParent)
        m_pFrame->RaiseTopLevel(this, pSibling);
    else
        Restack(pSibling, true);
}

void Window::Lower(Window* pSibling)
{
    if (!m_pParent)
        m_pFrame->LowerTopLevel(this, pSibling);
    else
        Restack(pSibling, false);
}

// Needs a parent; Raise and Lower send top-level windows to the frame instead.
void Window::Restack(Window* pSibling, bool bAbove)
{
    if (!MoveInList(m_pParent->m_Children, this, pSibling, bAbove))
        return;
    Invalidate();
    if (pSibling)
        pSibling->Invalidate();
}

bool Window::MoveInList(std::vector<Window*>& list, Window* pWindow, Window* pSibling, bool bAbove)
{
    auto it = std::find(list.begin(), list.end(), pWindow);
    if (it == list.end())
        return false;
    // Erasing comes before the search for the sibling, because it shifts positions. Moving A above
    // B in A, B, C leaves B, C, finds B at 0 and inserts at 1: B, A, C. A window given as its own
    // sibling is no longer found and goes to the end of the list, or to the front when bAbove is
    // false.
    list.erase(it);
    auto at = pSibling ? std::find(list.begin(), list.end(), pSibling) : list.end();
    if (at == list.end())
        list.insert(bAbove ? list.end() : list.begin(), pWindow);
    else
        list.insert(bAbove ? at + 1 : at, pWindow);
    return true;
}

// When pAncestor is not among the ancestors, the walk runs on to the root and tests every window
// on the way.
bool Window::IsShownUpTo(const Window* pAncestor) const
{
    for (const Window* p = this; p && p != pAncestor; p = p->m_pParent)
        if (!p->m_bVisible)
            return false;
    return true;
}

bool Window::IsEnabledUpTo(const Window* pAncestor) const
{
    for (const Window* p = this; p && p != pAncestor; p = p->m_pParent)
        if (!p->m_bEnabled)
            return false;
    return true;
}

// ---- Geometry

void Window::SetGeometry(int32_t x, int32_t y, int32_t iWidth, int32_t iHeight)
{
    if (m_bWidthLocked)
        iWidth = GetWidth();
    if (m_bHeightLocked)
        iHeight = GetHeight();
    const bool bMoved = x != m_rect.left || y != m_rect.top;
    const bool bResized = iWidth != GetWidth() || iHeight != GetHeight();
    if (!bMoved && !bResized)
        return;
    // Taken before m_rect and m_ptAbsolute change, since the area being left must be repainted
    // too.
    const Rect old = GetAbsoluteRect();
    // Right and bottom are inclusive: x = 10 with a width of 5 covers pixels 10 to 14.
    m_rect = Rect(x, x + iWidth - 1, y, y + iHeight - 1);
    // The children's positions hang on the top-left corner alone, so a mere resize needs no walk
    // through the subtree.
    if (bMoved)
        UpdateAbsolutePosition();
    if (m_bFocused)
        m_pFrame->UpdateFocusIndicator();
    // Runs for hidden windows as well, so a subclass can keep its layout current before it is
    // shown.
    OnGeometryChanged();
    if (!m_bVisible)
        return;
    const Rect now = GetAbsoluteRect();
    const Rect common = Rect::Intersect(old, now);
    // With inclusive edges an overlap one pixel wide has right equal to left, hence >= and not >.
    if (common.right >= common.left && common.bottom >= common.top)
        Invalidate(Rect::Union(old, now), true);
    else
    {
        Invalidate(old, true);
        Invalidate(now, true);
    }
}

void Window::SetSize(int32_t iWidth, int32_t iHeight)
{
    // The locks of an earlier call would make SetGeometry keep the old size, so they are opened
    // for this one call and closed after it.
    m_bWidthLocked = false;
    m_bHeightLocked = false;
    SetGeometry(m_rect.left, m_rect.top, iWidth, iHeight);
    m_bWidthLocked = true;
    m_bHeightLocked = true;
}

void Window::SetWidth(int32_t iWidth)
{
    m_bWidthLocked = false;
    SetGeometry(m_rect.left, m_rect.top, iWidth, GetHeight());
    m_bWidthLocked = true;
}

void Window::SetHeight(int32_t iHeight)
{
    m_bHeightLocked = false;
    SetGeometry(m_rect.left, m_rect.top, GetWidth(), iHeight);
    m_bHeightLocked = true;
}

void Window::SetFrameGeometry(int32_t x, int32_t y, int32_t iWidth, int32_t iHeight)
{
    if (m_pParent)
    {
        // With the parent at x = 100, a frame x of 130 becomes 30 in the parent's coordinates.
        x -= m_pParent->m_ptAbsolute.x;
        y -= m_pParent->m_ptAbsolute.y;
    }
    SetGeometry(x, y, iWidth, iHeight);
}

Rect Window::GetFrameRect() const
{
    return GetAbsoluteRect();
}

void Window::UpdateAbsolutePosition()
{
    // Relies on the parent's absolute position being current, which the recursion from parent to
    // child ensures within a subtree.
    m_ptAbsolute = m_rect.TopLeft();
    if (m_pParent)
        m_ptAbsolute = m_ptAbsolute + m_pParent->m_ptAbsolute;
    for (Window* pChild : m_Children)
        if (pChild)
            pChild->UpdateAbsolutePosition();
}

// ---- State and appearance

void Window::Show()
{
    if (m_bVisible)
        return;
    // Set before Invalidate, which ignores a window whose flag is off.
    m_bVisible = true;
    OnShow();
    Invalidate();
}

void Window::Hide()
{
    if (!m_bVisible)
        return;
    OnHide();
    m_bVisible = false;
    if (m_pFrame->GetFocusWindow() == this)
        m_pFrame->SetFocus(nullptr);
    // The flag is already off here, so the last argument is needed to get the vacated area
    // reported.
    Invalidate(std::nullopt, false, true);
}

void Window::SetEnabled(bool bEnabled)
{
    if (bEnabled == m_bEnabled)
        return;
    m_bEnabled = bEnabled;
    OnEnabledChanged();
    if (!m_bEnabled && m_pFrame->GetFocusWindow() == this)
        m_pFrame->SetFocus(nullptr);
    Invalidate();
}

void Window::SetFocused(bool bFocused)
{
    if (bFocused == m_bFocused)
        return;
    // The flag changes before the hooks run, so IsFocused gives the new state inside them.
    m_bFocused = bFocused;
    if (m_bFocused)
        OnFocusIn();
    else
        OnFocusOut();
    Invalidate();
}

void Window::SetColor(Color colour)
{
    if (colour == m_color)
        return;
    m_color = colour;
    OnColorChanged();
    Invalidate();
}

void Window::SetTransparency(uint8_t uLevel)
{
    if (uLevel == m_uTransparency)
        return;
    m_uTransparency = uLevel;
    m_uEffectiveTransparency = AddLevels(m_uInheritedTransparency, uLevel);
    OnTransparencyChanged();
    Invalidate();
}

void Window::SetPropagatedTransparency(uint8_t uLevel)
{
    m_uPropagatedTransparency = uLevel;
    UpdateTransparency(m_pParent ? m_pParent->m_uInheritedTransparency : 0);
    Invalidate();
}

// The own level stays out of what the children get. With a propagated level of 40, a parent level
// of 100 and an own level of 200, the inherited level is 140 and the effective one 255, while the
// children are passed 140.
void Window::UpdateTransparency(uint8_t uParentInherited)
{
    m_uInheritedTransparency = AddLevels(m_uPropagatedTransparency, uParentInherited);
    m_uEffectiveTransparency = AddLevels(m_uInheritedTransparency, m_uTransparency);
    for (Window* pChild : m_Children)
        if (pChild)
            pChild->UpdateTransparency(m_uInheritedTransparency);
}

void Window::Invalidate(const std::optional<Rect>& rect, bool bFrameCoords, bool bEvenIfHidden)
{
    if (!bEvenIfHidden && !m_bVisible)
        return;
    Rect dirty = GetAbsoluteRect();
    // A frame rectangle is not clipped to the window, because SetGeometry and the destructor
    // report areas by it that may lie outside the present rectangle, such as the place a window
    // has just left.
    if (rect)
        dirty = bFrameCoords ? *rect : Rect::Intersect(rect->Offset(m_ptAbsolute), dirty);
    m_pFrame->InvalidateRect(dirty, true);
}

void Window::RepaintNow(const std::optional<Rect>& rect)
{
    // The visible flag is not consulted here, unlike in Invalidate.
    Rect dirty = GetAbsoluteRect();
    if (rect)
        dirty = Rect::Intersect(rect->Offset(m_ptAbsolute), dirty);
    m_pFrame->InvalidateRect(dirty, false);
    m_pFrame->Paint(true);
}

// ---- Painting

void Window::Paint(DrawContext* pDC)
{
    // The clip is in drawing coordinates, so window rectangles are shifted by the frame's draw
    // offset before they are compared with it.
    const Rect area = Rect::Intersect(pDC->GetClipRect(), GetAbsoluteRect().Offset(m_pFrame->GetDrawOffset()));
    // Going by index with the size read at each step means that a Paint which appends a child does
    // not leave the loop with a dangling iterator.
    for (size_t i = 0; i < m_Children.size(); ++i)
    {
        Window* pChild = m_Children[i];
        if (!pChild || !pChild->m_bVisible || pChild->m_uEffectiveTransparency == 255)
            continue;
        if (HasArea(Rect::Intersect(pChild->GetAbsoluteRect().Offset(m_pFrame->GetDrawOffset()), area)))
            DrawWindow(pDC, pChild);
    }
}

void Window::DrawWindow(DrawContext* pDC, Window* pWindow)
{
    const Point offset = pWindow->m_pFrame->GetDrawOffset();
    const Rect savedClip = pDC->GetClipRect();
    // A child may reach beyond its parent's rectangle; cutting the clip to both keeps it from
    // drawing there.
    Rect clip = savedClip;
    if (pWindow->m_pParent)
        clip = Rect::Intersect(clip, pWindow->m_pParent->GetAbsoluteRect().Offset(offset));
    const Point savedOrigin = pDC->GetOrigin();
    pDC->SetOrigin(pWindow->m_ptAbsolute + offset);
    pDC->SetClipRect(Rect::Intersect(clip, pWindow->GetAbsoluteRect().Offset(offset)));
    pWindow->Paint(pDC);
    // The caller goes on to the next sibling with the same context, so it must get back its own
    // clip and origin.
    pDC->SetClipRect(savedClip);
    pDC->SetOrigin(savedOrigin);
}

// ---- Cursor, metrics, texts

void Window::SetCursor(const Cursor& cursor, bool bForce)
{
    // Kept apart from m_pCursor, which is null for the default cursor: a window that explicitly
    // sets the default one still counts as having its own.
    m_bOwnCursor = true;
    StoreCursor(cursor, bForce);
}

void Window::ResetCursor()
{
    m_bOwnCursor = false;
    StoreCursor(Cursor(), false);
}

Cursor Window::GetCursor() const
{
    return m_pCursor ? *m_pCursor : Cursor();
}

void Window::StoreCursor(const Cursor& cursor, bool bForce)
{
    if (cursor == GetCursor() && !bForce)
        return;
    // The default cursor is stored as null, so a window without a special cursor needs no
    // allocation.
    if (cursor == Cursor())
        m_pCursor.reset();
    else if (m_pCursor)
        *m_pCursor = cursor;
    else
        m_pCursor = std::make_unique<Cursor>(cursor);
    if (!m_pFrame->GetNativeWindow())
        return;
    // The global mouse position less the frame's screen origin gives frame coordinates, the ones
    // GetAbsoluteRect uses. The change shows at once only with the mouse over this window.
    const Point mouse = Native::GetGlobalMousePosition() - m_pFrame->GetScreenOrigin();
    if (!GetAbsoluteRect().Contains(mouse))
        return;
    if (m_pCursor)
        m_pCursor->Apply();
    else
        Native::SetArrowCursor();
}

void Window::SetMetric(uint32_t uIndex, int32_t iValue, bool bNotify)
{
    // Skipped entries are filled with 0: index 5 on an empty table makes six entries. Widening
    // before the + 1 keeps the largest index from wrapping to 0 where size_t has 64 bits.
    if (uIndex >= m_Metrics.size())
        m_Metrics.resize(size_t(uIndex) + 1, 0);
    m_Metrics[uIndex] = iValue;
    if (bNotify)
        OnMetricChanged(uIndex, iValue);
}

int32_t Window::GetMetric(uint32_t uIndex) const noexcept
{
    return uIndex < m_Metrics.size() ? m_Metrics[uIndex] : 0;
}

void Window::SetMetricNamed(uint32_t uIndex, const String& strName, std::optional<int32_t> value)
{
    // Names have a table of their own, so naming a metric without a value does not grow m_Metrics
    // and leaves GetMetricCount unchanged.
    if (uIndex >= m_MetricNames.size())
        m_MetricNames.resize(size_t(uIndex) + 1);
    m_MetricNames[uIndex] = strName;
    if (value)
        SetMetric(uIndex, *value, false);
}

String Window::GetMetricName(uint32_t uIndex) const
{
    return uIndex < m_MetricNames.size() ? m_MetricNames[uIndex] : String();
}

String Window::Translate(const String& strKey, const String& strContext) const
{
    return m_pFrame->Translate(strKey, strContext);
}

// ---- Slots

void Window::slotSetFocus()
{
    // Only the window's own flags are tested; a hidden or disabled ancestor does not stop the
    // request here.
    if (m_bVisible && m_bEnabled)
        m_pFrame->SetFocus(this);
}

void Window::slotUpdate()
{
    Invalidate();
}
} // namespace UI
