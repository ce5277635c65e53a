/*
 * Carries mouse and key events from a frame to the window that handles them. A mouse event passes
 * the context's filters and the design layer, then goes to the capture window or down the window
 * tree, topmost first. A key is offered to the design layer, the main window, the active dialog,
 * the focus window and its parents, and at last the context's key target frame. Handlers may
 * delete windows, so the walks compare m_uDestroyedWindows around a call and ask IsInTree before
 * touching a window again.
 */
#include "UI/Frame.h"

#include "UI/Context.h"
#include "UI/design/Design.h"
#include "UI/Dialog/Base.h"
#include "UI/FocusIndicator.h"
#include "UI/Native/KeyCodes.h"
#include "UI/Native/WindowSystem.h"
#include "UI/Window.h"

namespace UI
{
namespace
{
bool IsInTransition(const Dialog::Base* pDialog) noexcept
{
    return pDialog &&
           (pDialog->GetDialogState() == Dialog::Base::Showing || pDialog->GetDialogState() == Dialog::Base::Hiding);
}
} // namespace

bool Frame::HandleMouse(int iType, const Point& ptWindow, uint32_t uModifiers, int32_t iWheel)
{
    if (!m_hWindow)
        return false;
    const Point ptFrame = ptWindow - m_ptOrigin;
    if (!m_bInputEnabled)
        return false;
    m_pContext->TrackMouseForToolTip(this, iType, ptFrame);
    const bool bPress = iType == kMouseDown || iType == kRightMouseDown || iType == kMouseDoubleClick ||
                        iType == kRightMouseDoubleClick;
    const bool bRightButton = iType == kRightMouseDown || iType == kRightMouseUp || iType == kRightMouseDoubleClick;
    // A press the filter takes ends here: it neither sets the user focus nor reaches the design
    // layer or a window.
    if (bPress && m_pContext->FilterPress(this, ptFrame, bRightButton))
        return true;
    if ((iType == kMouseUp || iType == kRightMouseUp) && m_pContext->FilterRelease(this, bRightButton))
        return true;
    if (iType == kMouseDown || iType == kRightMouseDown)
        Native::GetWindowSystem()->SetUserFocusWindow(m_hWindow);
    // While a dialog appears or goes away, windows get no mouse events, except that a capture is
    // still served, so a drag under way sees its release.
    if (IsInTransition(GetActiveDialog()) && !m_pMouseCapture)
        return false;
    if (m_pDesign->OnMouse(iType, ptFrame, uModifiers, iWheel))
        return true;
    bool bHandled = false;
    Window* pCursorOwner = nullptr;
    const uint64_t uDestroyed = m_uDestroyedWindows;
    if (Window* pCapture = m_pMouseCapture)
    {
        bHandled =
            DispatchMouseToWindow(iType, pCapture, ptFrame - pCapture->GetAbsolutePosition(), uModifiers, iWheel);
        // Read again rather than taken from pCapture, because the handler may have released or
        // moved the capture.
        pCursorOwner = m_pMouseCapture;
    }
    else
        bHandled = HitTest(iType, ptFrame, uModifiers, iWheel, &pCursorOwner);
    // A cursor owner that a handler deleted is no owner.
    if (pCursorOwner && uDestroyed != m_uDestroyedWindows && !IsInTree(pCursorOwner))
        pCursorOwner = nullptr;
    // The cursor follows moves, handled or not; without an owner a default Cursor replaces the
    // previous one.
    if (iType == kMouseMove)
        (pCursorOwner ? pCursorOwner->GetCursor() : Cursor()).Apply();
    return bHandled;
}

bool Frame::HitTest(int iType, const Point& ptFrame, uint32_t uModifiers, int32_t iWheel, Window** ppCursorOwner)
{
    // A modal dialog is the sole candidate: a click outside its rectangle returns false and
    // reaches nothing behind it.
    if (Dialog::Base* pDialog = GetActiveDialog(); pDialog && pDialog->IsModal())
        return HitTestWindow(pDialog, iType, ptFrame, uModifiers, iWheel, ppCursorOwner);
    // Topmost first; the focus indicator, always last, never takes mouse events. The list is
    // re-checked at each step because a handler may delete windows.
    size_t uCount = m_TopLevelWindows.size();
    if (m_pFocusIndicator && uCount > 0 && m_TopLevelWindows.back() == m_pFocusIndicator)
        --uCount;
    for (size_t i = uCount; i-- > 0;)
    {
        // With five windows, if the handler at index 4 deletes three and returns false, indexes 3
        // and 2 are past the end and the walk resumes at 1.
        if (i >= m_TopLevelWindows.size())
            continue;
        Window* pWindow = m_TopLevelWindows[i];
        if (!pWindow || pWindow == m_pFocusIndicator || !pWindow->IsVisible() || !pWindow->IsEnabled())
            continue;
        if (HitTestWindow(pWindow, iType, ptFrame, uModifiers, iWheel, ppCursorOwner))
            return true;
    }
    return false;
}

// Children are asked before the window itself, so an event they leave unhandled falls back to the
// parent. The rectangle test comes first, so a part of a child outside its parent is not hit.
bool Frame::HitTestWindow(Window* pWindow, int iType, const Point& ptFrame, uint32_t uModifiers, int32_t iWheel,
                          Window** ppCursorOwner)
{
    if (!pWindow || !pWindow->GetAbsoluteRect().Contains(ptFrame))
        return false;
    // Set on the way down and kept once set, so an outer window's own cursor wins over its
    // children's.
    if (pWindow->HasOwnCursor() && !*ppCursorOwner)
        *ppCursorOwner = pWindow;
    // Children topmost first. A copy of the list: a handler may delete or add children, and
    // each entry is checked to be still a child before it is visited.
    const std::vector<Window*> children = pWindow->GetChildren();
    for (size_t i = children.size(); i-- > 0;)
    {
        Window* pChild = children[i];
        // HasChild comes first because the copied pointer may belong to a deleted window, on which
        // IsVisible must not be called.
        if (!pWindow->HasChild(pChild) || !pChild->IsVisible() || !pChild->IsEnabled())
            continue;
        const uint64_t uDestroyed = m_uDestroyedWindows;
        if (HitTestWindow(pChild, iType, ptFrame, uModifiers, iWheel, ppCursorOwner))
            return true;
        // A handler deleted windows: go on only while this one still stands.
        if (uDestroyed != m_uDestroyedWindows && !IsInTree(pWindow))
            return false;
    }
    return DispatchMouseToWindow(iType, pWindow, ptFrame - pWindow->GetAbsolutePosition(), uModifiers, iWheel);
}

bool Frame::DispatchMouseToWindow(int iType, Window* pWindow, const Point& ptLocal, uint32_t uModifiers, int32_t iWheel)
{
    switch (iType)
    {
    case kMouseDown:
        return pWindow->OnMouseDown(ptLocal, uModifiers);
    case kMouseUp:
        return pWindow->OnMouseUp(ptLocal, uModifiers);
    case kMouseDoubleClick:
        return pWindow->OnMouseDoubleClick(ptLocal, uModifiers);
    case kRightMouseDown:
        return pWindow->OnRightMouseDown(ptLocal, uModifiers);
    case kRightMouseUp:
        return pWindow->OnRightMouseUp(ptLocal, uModifiers);
    case kRightMouseDoubleClick:
        return pWindow->OnRightMouseDoubleClick(ptLocal, uModifiers);
    case kMouseMove:
        // Plain moves are dropped for windows that did not ask for them; a held button, the
        // capture or WantsMouseMoves lets them through.
        if ((uModifiers & (kModLeftButton | kModRightButton)) || pWindow == m_pMouseCapture ||
            pWindow->WantsMouseMoves())
            return pWindow->OnMouseMove(ptLocal, uModifiers);
        return false;
    case kMouseWheel:
        return pWindow->OnMouseWheel(ptLocal, iWheel, uModifiers);
    default:
        return false;
    }
}

// The window losing the capture gets a mouse up at (0, 0), not the real position, so it can end
// its press. Setting the same window again sends nothing.
void Frame::SetMouseCapture(Window* pWindow)
{
    if (pWindow == m_pMouseCapture)
        return;
    if (Window* pOld = m_pMouseCapture)
        pOld->OnMouseUp(Point(0, 0), 0);
    m_pMouseCapture = pWindow;
}

bool Frame::HandleKey(int iType, uint32_t uKey, char ch, uint32_t uModifiers, bool bRepeat)
{
    if (!m_bInputEnabled)
        return false;
    bool bDesigner = false;
    if (DispatchKey(iType, uKey, ch, uModifiers, bRepeat, &bDesigner))
    {
        if (iType == kKeyDown && uKey == Native::kKeyTab && !bDesigner)
            ShowFocusIndicator();
        return true;
    }
    Frame* pTarget = m_pContext->m_pKeyTargetFrame;
    if (pTarget && pTarget != this)
        return pTarget->HandleKey(iType, uKey, ch, uModifiers, bRepeat);
    return false;
}

bool Frame::DeliverKey(Window* pWindow, int iType, uint32_t uKey, char ch, uint32_t uModifiers, bool bRepeat)
{
    switch (iType)
    {
    case kChar:
        return pWindow->OnChar(ch, uModifiers, bRepeat);
    case kKeyUp:
        return pWindow->OnKeyUp(uKey, uModifiers);
    case kKeyDown:
        return pWindow->OnKeyDown(uKey, uModifiers, bRepeat);
    default:
        return false;
    }
}

bool Frame::DispatchKey(int iType, uint32_t uKey, char ch, uint32_t uModifiers, bool bRepeat, bool* pbDesigner)
{
    if (!m_hWindow)
        return false;
    if (m_pDesign->OnKey(iType, uKey, ch, uModifiers, bRepeat))
    {
        *pbDesigner = true;
        return true;
    }
    if (m_pMainWindow && DeliverKey(m_pMainWindow, iType, uKey, ch, uModifiers, bRepeat))
        return true;
    Dialog::Base* pDialog = GetActiveDialog();
    // The main window has had the key by now; during a transition the dialog and the focus chain
    // get nothing.
    if (IsInTransition(pDialog))
        return false;
    if (iType == kKeyDown)
    {
        if (uKey == Native::kKeyTab)
        {
            // Tab ends here, so its key down reaches neither the dialog nor the focus window; with
            // Shift the argument is false.
            FocusNext(!(uModifiers & kModShift));
            return true;
        }
        if (pDialog && pDialog->HandleDialogKey(uKey, uModifiers, bRepeat))
            return true;
    }
    else if (iType == kKeyUp)
    {
        if (pDialog && pDialog->HandleDialogKeyUp(uKey, uModifiers))
            return true;
    }
    Window* pWindow = m_pFocusWindow;
    // The main window was offered the key above, so neither this test nor the walk below offers it
    // a second time.
    if (pWindow == m_pMainWindow)
        return false;
    while (pWindow && pWindow != m_pMainWindow)
    {
        const uint64_t uDestroyed = m_uDestroyedWindows;
        if (DeliverKey(pWindow, iType, uKey, ch, uModifiers, bRepeat))
            return true;
        // The handler may have deleted the window: walk on only while it still stands.
        if (uDestroyed != m_uDestroyedWindows && !IsInTree(pWindow))
            return false;
        pWindow = pWindow->GetParent();
    }
    return false;
}
} // namespace UI
