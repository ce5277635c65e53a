/*
 * Keeps the state of one window tree between events: how its top-level windows stack, which window
 * has the focus, which areas wait to be painted and which timers run. Changed areas enter through
 * InvalidateRect, which merges them and lets PostRedraw queue an event, while OnTimer drives
 * animations, the designer, the focus display and the timers from one tick. Window callbacks run
 * in the middle of these methods and can change the same members, so SetFocus and OnTimer check
 * them again after a callback. ForgetWindow clears the pointers held here when a window goes.
 */
#include "UI/Frame.h"

#include <algorithm>

#include "UI/Context.h"
#include "UI/design/Design.h"
#include "UI/Dialog/Base.h"
#include "UI/FocusIndicator.h"
#include "UI/Font.h"
#include "UI/MemoryDrawContext.h"
#include "UI/Native/WindowSystem.h"
#include "UI/Window.h"
#include "UI/WindowAnimator.h"

namespace UI
{
namespace
{
// Width x height, 0 when either is negative; unsigned, as the merge rule compares it.
uint64_t Area(const Rect& r) noexcept
{
    // Edges are inclusive, so left 0 and right 9 make a width of 10. The subtraction is done in 64
    // bits because the edges of a large rectangle could overflow 32.
    const int64_t w = int64_t(r.right) - r.left + 1;
    const int64_t h = int64_t(r.bottom) - r.top + 1;
    // Without the sign test, two negative sides, as a disjoint intersection can have, would
    // multiply to a positive area.
    return w < 0 || h < 0 ? 0 : uint64_t(w) * uint64_t(h);
}

// Elapsed-time test that survives the wrap of the 32-bit clock.
bool HasElapsed(uint32_t uNow, uint32_t uStart, uint32_t uInterval) noexcept
{
    // Unsigned subtraction wraps along with the clock: a start of 0xFFFFFFF0 and a current time of
    // 0x10 give 0x20, so 32 ms have passed.
    return uint32_t(uNow - uStart) >= uInterval;
}
} // namespace

Frame::Frame(Context* pContext, Native::PlatformWindow* hWindow, MemoryDrawContext* pDC, const Point& origin,
             const String& strName, const Rect& rect)
    : Object(strName)
    , m_pContext(pContext)
    , m_hWindow(hWindow)
    , m_pDrawContext(pDC)
    , m_size(rect.GetSize())
    , m_ptOrigin(origin)
    , m_rect(rect)
{
    m_pContext->AddFrame(this);
    m_Colors.fill(0x000000);
    m_Colors[1] = 0xFFFFFF;
    m_Colors[6] = 0xFFFFFF;
    // Only the first frame of a context without fonts gets here. Entries 0 to 2 share one Font
    // object and so also its glyph cache.
    if (m_pContext->GetFontCount() == 0)
    {
        FontSpec spec;
        spec.strFace = "Arial";
        spec.fSize = 11.0f;
        const SharedPtr<Font> font(new Font(spec));
        for (uint32_t i = 0; i < 3; ++i)
            m_pContext->SetFont(i, font);
    }
    m_pDesign = std::make_unique<Design>(this);
    m_pAnimator = std::make_unique<WindowAnimator>(this);
    m_pFocusIndicator = CreateFocusIndicator(this, nullptr);
    // The factory may return null, so the other methods also test the indicator before using it.
    if (m_pFocusIndicator)
        m_pFocusIndicator->Hide();
    m_DirtyRects.push_back(rect);
    PostRedraw();
}

Frame::~Frame()
{
    // Set before any window is deleted: from here on InvalidateRect ignores the areas that dying
    // windows report.
    m_bBeingDestroyed = true;
    m_pMouseCapture = nullptr;
    // ForgetWindow leaves the list alone while the frame is being destroyed; a window's
    // destructor may still delete other top-level windows, so each entry is taken out first.
    for (size_t i = 0; i < m_TopLevelWindows.size(); ++i)
    {
        Window* pWindow = m_TopLevelWindows[i];
        if (!pWindow)
            continue;
        m_TopLevelWindows[i] = nullptr;
        delete pWindow;
    }
    m_pFocusIndicator = nullptr;
    // Comes last because ForgetWindow, which runs while windows are deleted, still uses the
    // context. The animator and the designer are members and outlive this body, so they are also
    // there for those calls.
    m_pContext->RemoveFrame(this);
}

// ---- Binding

void Frame::AttachNativeWindow(Native::PlatformWindow* hWindow, MemoryDrawContext* pDC)
{
    if (hWindow == m_hWindow && pDC == m_pDrawContext)
        return;
    m_hWindow = hWindow;
    m_pDrawContext = pDC;
    if (m_pDrawContext)
        m_pDrawContext->SetWindowOffset(m_ptOrigin);
    // Replaces the whole list, since nothing painted earlier can be relied on in the new target. A
    // size of 800 x 600 gives the inclusive edges 0..799 and 0..599.
    m_DirtyRects.assign(1, Rect(0, m_size.width - 1, 0, m_size.height - 1));
    // An event still pending was addressed to the previous native window. Left set, the flag would
    // make PostRedraw hold back the new window's first redraw for up to kRedrawRetryMs.
    m_bRedrawPending = false;
    m_uRedrawPostedMs = 0;
    PostRedraw();
}

void Frame::ActivateNativeWindow()
{
    Native::WindowSystem* pSystem = Native::GetWindowSystem();
    if (m_hWindow && pSystem->GetUserFocusWindow() != m_hWindow)
        pSystem->SetUserFocusWindow(m_hWindow);
}

bool Frame::IsUserFocusWindow() const
{
    return m_hWindow && Native::GetWindowSystem()->GetUserFocusWindow() == m_hWindow;
}

void Frame::GetOrigin(int32_t& x, int32_t& y) const noexcept
{
    x = m_ptOrigin.x;
    y = m_ptOrigin.y;
}

// ---- Window tree

void Frame::SetMainWindow(Window* pWindow)
{
    // Replacing a main window takes two calls, one with null and one with the new window.
    if (m_pMainWindow && pWindow)
        return;
    m_pMainWindow = pWindow;
    if (m_pMainWindow)
        m_pMainWindow->SetGeometry(0, 0, m_size.width, m_size.height);
}

void Frame::MoveFocusIndicatorToTop()
{
    if (!m_pFocusIndicator)
        return;
    auto it = std::find(m_TopLevelWindows.begin(), m_TopLevelWindows.end(), m_pFocusIndicator);
    // The end of the list is the top of the stack. An indicator already there, or not in the list,
    // needs no move.
    if (it == m_TopLevelWindows.end() || it + 1 == m_TopLevelWindows.end())
        return;
    m_TopLevelWindows.erase(it);
    m_TopLevelWindows.push_back(m_pFocusIndicator);
}

void Frame::AddTopLevelWindow(Window* pWindow)
{
    m_TopLevelWindows.push_back(pWindow);
    MoveFocusIndicatorToTop();
}

void Frame::LowerTopLevel(Window* pWindow, Window* pSibling)
{
    Window::MoveInList(m_TopLevelWindows, pWindow, pSibling, false);
}

void Frame::RaiseTopLevel(Window* pWindow, Window* pSibling)
{
    if (Window::MoveInList(m_TopLevelWindows, pWindow, pSibling, true))
        MoveFocusIndicatorToTop();
}

Window* Frame::GetTopLevelWindow(uint32_t uIndex) const noexcept
{
    return uIndex < m_TopLevelWindows.size() ? m_TopLevelWindows[uIndex] : nullptr;
}

Window* Frame::FindTopLevelWindow(const String& strName) const
{
    for (Window* pWindow : m_TopLevelWindows)
        if (pWindow && pWindow->GetName() == strName)
            return pWindow;
    return nullptr;
}

// With bRemoveTimers the window is treated as destroyed and vanishes from the lists that outlast a
// focus change; without it only the short-lived references go, and timers, Tab order and dialog
// registrations stay.
void Frame::ForgetWindow(Window* pWindow, bool bRemoveTimers)
{
    m_pContext->ForgetWindow(pWindow);
    m_pAnimator->RemoveWindow(pWindow);
    if (m_pFocusWindow == pWindow)
        m_pFocusWindow = nullptr;
    if (m_pPendingFocus == pWindow)
        m_pPendingFocus = nullptr;
    if (m_pMouseCapture == pWindow)
        m_pMouseCapture = nullptr;
    if (bRemoveTimers)
    {
        ++m_uDestroyedWindows;
        std::erase_if(m_Timers, [pWindow](const TimerRecord& t) { return t.pTarget == pWindow; });
        // A window that goes must not stay reachable as the main window, through the Tab
        // order or the dialog lists, or as the focus indicator.
        if (m_pMainWindow == pWindow)
            m_pMainWindow = nullptr;
        // The slot is nulled rather than erased, so the other entries keep their positions in the
        // Tab order; FocusFirst and FocusNext treat null as unusable.
        std::replace(m_FocusChain.begin(), m_FocusChain.end(), pWindow, static_cast<Window*>(nullptr));
        // m_Dialogs and m_DialogKeys are parallel, so both lose the same index. Going backwards
        // keeps the indices still to be visited valid and also removes a dialog registered more
        // than once.
        for (size_t i = m_Dialogs.size(); i-- > 0;)
            if (m_Dialogs[i] == pWindow)
            {
                m_Dialogs.erase(m_Dialogs.begin() + ptrdiff_t(i));
                m_DialogKeys.erase(m_DialogKeys.begin() + ptrdiff_t(i));
            }
        if (m_pActiveDialog == pWindow)
            m_pActiveDialog = nullptr;
        if (m_pFocusIndicator == pWindow)
            m_pFocusIndicator = nullptr;
        if (m_pDesign)
            m_pDesign->ForgetWindow(pWindow);
    }
    // A child is owned by its parent and has no entry in the top-level list.
    if (pWindow->GetParent())
        return;
    auto it = std::find(m_TopLevelWindows.begin(), m_TopLevelWindows.end(), pWindow);
    if (it == m_TopLevelWindows.end())
        return;
    // While the frame deletes its windows the list keeps its positions: an entry deleted by
    // another window's destructor becomes null, so the frame does not delete it again.
    if (m_bBeingDestroyed)
        *it = nullptr;
    else
        m_TopLevelWindows.erase(it);
}

// Walks down from the top-level windows with an explicit stack and only compares pWindow as an
// address, never reading through it, so the question may be asked about a window that has already
// been deleted.
bool Frame::IsInTree(const Window* pWindow) const
{
    std::vector<const Window*> pending(m_TopLevelWindows.begin(), m_TopLevelWindows.end());
    while (!pending.empty())
    {
        const Window* p = pending.back();
        pending.pop_back();
        if (!p)
            continue;
        if (p == pWindow)
            return true;
        pending.insert(pending.end(), p->GetChildren().begin(), p->GetChildren().end());
    }
    return false;
}

// ---- Dirty rectangles and redraw

void Frame::InvalidateRect(const Rect& rect, bool bPost)
{
    if (m_bBeingDestroyed)
        return;
    const Rect R = Rect::Intersect(rect, m_rect);
    if (R.right < R.left || R.bottom < R.top)
        return;
    const uint64_t uAreaR = Area(R);
    // Dirty rectangles are never empty, so an empty one marks a rectangle absorbed by the
    // first mergeable one; the marks are removed after the scan.
    const size_t uNone = m_DirtyRects.size();
    // The list's size can't be a valid index, so it stands for "nothing merged yet".
    size_t uFirst = uNone;
    bool bAbsorbed = false;
    for (size_t i = 0; i < m_DirtyRects.size(); ++i)
    {
        const Rect D = m_DirtyRects[i];
        // Growing D by one pixel on each side lets rectangles that merely touch count as
        // neighbours: D covering columns 0..9 and R starting at column 10 do not overlap, but G
        // reaches column 10.
        const Rect G(D.left - 1, D.right + 1, D.top - 1, D.bottom + 1);
        if (Area(Rect::Intersect(G, R)) == 0)
            continue;
        const Rect U = Rect::Union(D, R);
        // Merging must not add too many clean pixels. Two adjacent 10 x 10 squares have a union of
        // 200, below 2 * (100 + 100), and merge; a 100 x 1 row and a 1 x 100 column meeting at a
        // corner have a union of 10000 against 400 and stay apart.
        if (Area(U) >= 2 * (Area(D) + uAreaR))
            continue;
        if (uFirst == uNone)
        {
            uFirst = i;
            m_DirtyRects[i] = U;
        }
        else
        {
            // The first merged entry already contains R, so only D has to be added. Later entries
            // are tested against R and not against this growing union, so one pass suffices, and
            // entries in the final list may still overlap.
            m_DirtyRects[uFirst] = Rect::Union(m_DirtyRects[uFirst], D);
            m_DirtyRects[i] = Rect();
            bAbsorbed = true;
        }
    }
    if (uFirst == uNone)
        m_DirtyRects.push_back(R);
    if (bAbsorbed)
        std::erase_if(m_DirtyRects, [](const Rect& r) { return r.IsEmpty(); });
    if (bPost)
        PostRedraw();
}

void Frame::PostRedraw()
{
    if (!m_hWindow)
        return;
    Native::WindowSystem* pSystem = Native::GetWindowSystem();
    const uint32_t uNow = pSystem->GetTimeMs();
    // The time limit keeps a lost event from stopping redraws for good. With a post at 1000 ms, a
    // call at 3999 ms returns here and one at 4000 ms posts again.
    if (m_bRedrawPending && !HasElapsed(uNow, m_uRedrawPostedMs, kRedrawRetryMs))
        return;
    Native::PostedEvent event;
    event.pTarget = m_hWindow;
    event.uKind = Native::kRedrawEventKind;
    event.pHostWindow = m_pHostWindow;
    // The guard is set only for an event that is really queued: after a failed post the next
    // invalidation tries again rather than leaving the dirty areas waiting.
    if (!pSystem->PostEvent(event))
        return;
    m_uRedrawPostedMs = uNow;
    m_bRedrawPending = true;
}

Point Frame::GetScreenOrigin() const
{
    Point content;
    // A window system that can't report the content origin gives the same (0, 0) as a missing
    // native window.
    if (!m_hWindow || !Native::GetWindowSystem()->GetContentOrigin(m_hWindow, content))
        return Point();
    return content + m_ptOrigin;
}

// ---- Focus

void Frame::SetFocus(Window* pWindow)
{
    // One step only: a proxy's own proxy is not followed.
    if (pWindow)
        if (Window* pProxy = pWindow->GetFocusProxy())
            pWindow = pProxy;
    if (pWindow == m_pFocusWindow)
        return;
    if (IsUserFocusWindow())
    {
        m_pPendingFocus = nullptr;
        Window* pPrevious = m_pFocusWindow;
        // Assigned before the callbacks, so that a handler asking for the focus window gets the
        // new one.
        m_pFocusWindow = pWindow;
        if (pPrevious)
            pPrevious->SetFocused(false);
        // The handler of the window losing focus may have moved the focus again or deleted
        // pWindow, in which case ForgetWindow nulled the member. Either way pWindow must not be
        // touched any more.
        if (m_pFocusWindow != pWindow)
            return;
        if (pWindow)
            pWindow->SetFocused(true);
        if (m_pFocusWindow == pWindow)
            UpdateFocusIndicator();
        return;
    }
    Window* pPrevious = m_pFocusWindow;
    if (pPrevious)
        pPrevious->SetFocused(false);
    // If the handler changed the focus itself, its result stands and nothing is made pending.
    if (m_pFocusWindow != pPrevious)
        return;
    m_pPendingFocus = pWindow;
    m_pFocusWindow = nullptr;
    if (m_pFocusIndicator)
        m_pFocusIndicator->Hide();
}

// Takes the focus away but keeps the window as pending for RestoreFocus. The result is normally
// null; it is a window only when a handler set a new focus during the removal, and that window
// then becomes the pending one.
Window* Frame::SuspendFocus()
{
    if (!m_hWindow)
        return nullptr;
    Window* pRemembered = m_pFocusWindow;
    SetFocus(nullptr);
    Window* pFound = m_pFocusWindow;
    if (pFound)
    {
        m_pPendingFocus = pFound;
        m_pFocusWindow = nullptr;
    }
    else
        m_pPendingFocus = pRemembered;
    return pFound;
}

// While this native window has the user's focus, SetFocus makes the pending window the real one
// and clears the pending entry. With nothing pending it removes the current focus.
void Frame::RestoreFocus()
{
    if (m_hWindow)
        SetFocus(m_pPendingFocus);
}

void Frame::ShowFocusIndicator()
{
    // Each call restarts the display time, but the focus window is notified only when the display
    // goes from off to on.
    m_uFocusDisplayStart = Native::GetTimeMs();
    const bool bWasOn = m_bFocusDisplay;
    m_bFocusDisplay = true;
    if (!bWasOn && m_pFocusWindow)
        m_pFocusWindow->OnFocusIndicatorChanged();
    UpdateFocusIndicator();
}

void Frame::UpdateFocusIndicator()
{
    if (!m_pFocusIndicator)
        return;
    if (!m_bFocusDisplay || !m_pFocusWindow)
    {
        m_pFocusIndicator->Hide();
        return;
    }
    Rect rect = m_pFocusWindow->GetFrameRect();
    m_pFocusIndicator->AdjustFocusRect(rect);
    const void* pGroup = m_pFocusWindow->GetFocusGroup();
    // A visible indicator is sent on from where it is. A hidden one is placed directly, with its
    // animation stopped and its geometry set before Show, so it doesn't appear at its old
    // position.
    if (m_pFocusIndicator->IsVisible())
    {
        m_pFocusIndicator->MoveTo(rect, pGroup);
        return;
    }
    m_pFocusIndicator->SetCurrentFocusGroup(pGroup);
    m_pFocusIndicator->StopAnimation();
    m_pFocusIndicator->SetGeometry(rect.left, rect.top, rect.Width(), rect.Height());
    m_pFocusIndicator->Show();
}

void Frame::FocusFirst()
{
    if (m_FocusChain.empty())
        return;
    Window* pFirst = m_FocusChain.front();
    const bool bUsable = pFirst && pFirst->IsShownUpTo() && pFirst->IsEnabledUpTo();
    // Only the front entry is considered; if it is null, hidden or disabled the focus is removed
    // rather than passed to the next entry.
    SetFocus(bUsable ? pFirst : nullptr);
    if (m_bFocusDisplay)
        ShowFocusIndicator();
}

void Frame::FocusNext(bool bForward)
{
    const size_t n = m_FocusChain.size();
    if (n == 0)
        return;
    // The first Tab while the display is off only reveals where the focus is; the next one moves
    // it.
    if (!m_bFocusDisplay && m_pFocusWindow)
    {
        ShowFocusIndicator();
        return;
    }
    auto it = std::find(m_FocusChain.begin(), m_FocusChain.end(), m_pFocusWindow);
    // A focus outside the chain starts just before the first candidate: with 4 entries, forward
    // starts at 3 and tries 0 first, backward starts at 0 and tries 3 first. The null test matters
    // because the chain may hold null slots, which find would match when nothing has the focus.
    size_t uStart =
        it != m_FocusChain.end() && m_pFocusWindow ? size_t(it - m_FocusChain.begin()) : (bForward ? n - 1 : 0);
    auto usable = [](const Window* p) { return p && p->IsShownUpTo() && p->IsEnabledUpTo(); };
    bool bFound = false;
    // Adding n - 1 steps back without going below zero in unsigned arithmetic: from 0 with 4
    // entries, (0 + 3) % 4 is 3. The loop stops on returning to uStart, so a chain of one entry
    // never enters it.
    for (size_t i = (bForward ? uStart + 1 : uStart + n - 1) % n; i != uStart; i = (bForward ? i + 1 : i + n - 1) % n)
    {
        if (usable(m_FocusChain[i]))
        {
            SetFocus(m_FocusChain[i]);
            bFound = true;
            // The chain must not be scanned further, because the focus handlers may have replaced
            // it.
            break;
        }
    }
    // The starting entry is tried last, which covers a chain of one and a starting point chosen
    // because the focus lay outside the chain.
    if (!bFound && usable(m_FocusChain[uStart]))
        SetFocus(m_FocusChain[uStart]);
    ShowFocusIndicator();
}

// ---- Timers

uint32_t Frame::StartTimer(Window* pTarget, uint32_t uIntervalMs, bool bSingleShot)
{
    size_t i = 0;
    // Ids are sorted and start at 1, so the first position whose id is not index + 1 is a gap.
    // With ids 1, 2 and 4 the scan stops at index 2, and id 3 is inserted there. An id is
    // therefore reused once its timer has been stopped.
    while (i < m_Timers.size() && m_Timers[i].uId == i + 1)
        ++i;
    const uint32_t uId = uint32_t(i + 1);
    m_Timers.insert(m_Timers.begin() + ptrdiff_t(i),
                    TimerRecord{uId, uIntervalMs, Native::GetTimeMs(), pTarget, bSingleShot});
    return uId;
}

void Frame::StopTimer(uint32_t uId)
{
    std::erase_if(m_Timers, [uId](const TimerRecord& t) { return t.uId == uId; });
}

void Frame::OnTimer()
{
    m_pAnimator->Tick();
    m_pDesign->UpdateActivation();
    const uint32_t uNow = Native::GetTimeMs();
    if (m_bFocusDisplay && HasElapsed(uNow, m_uFocusDisplayStart, m_uFocusDisplayMs))
    {
        m_uFocusDisplayStart = 0;
        // Cleared before the callback, so the window finds the display already off when it asks.
        m_bFocusDisplay = false;
        if (m_pFocusWindow)
            m_pFocusWindow->OnFocusIndicatorChanged();
        UpdateFocusIndicator();
    }
    size_t i = 0;
    while (i < m_Timers.size())
    {
        // A copy, because the handler may start or stop timers and so move or free the vector's
        // elements.
        const TimerRecord record = m_Timers[i];
        if (!HasElapsed(uNow, record.uStart, record.uInterval))
        {
            ++i;
            continue;
        }
        if (record.pTarget)
            record.pTarget->OnTimer(record.uId);
        // The handler may have stopped or started timers: look at position i again unless it
        // still holds the record that fired.
        if (i >= m_Timers.size() || m_Timers[i].uId != record.uId)
            continue;
        // The next interval counts from this tick, not from the moment it was due: a 100 ms timer
        // started at 1000 and fired at 1130 is next due at 1230. Missed intervals are not made up.
        m_Timers[i].uStart = uNow;
        // A single-shot timer is removed only after its handler ran, so a timer started inside the
        // handler can't get the same id. Removal moves the next record to position i, which is why
        // i stays.
        if (m_Timers[i].bSingleShot)
            StopTimer(record.uId);
        else
            ++i;
    }
}

// ---- Dialogs

void Frame::SetActiveDialog(Dialog::Base* pDialog)
{
    if (pDialog == m_pActiveDialog)
        return;
    if (Dialog::Base* pCurrent = m_pActiveDialog)
        pCurrent->HideDialog(false);
    // Assigned after hiding the old dialog, so that whatever the hiding does to m_pActiveDialog,
    // the new dialog ends up active.
    m_pActiveDialog = pDialog;
}

void Frame::ClearActiveDialog(Dialog::Base* pDialog)
{
    // A dialog that closes after another has taken over must not clear its successor.
    if (m_pActiveDialog == pDialog)
        m_pActiveDialog = nullptr;
}

Dialog::Base* Frame::GetActiveDialog() const
{
    return m_pActiveDialog && m_pActiveDialog->IsShownUpTo() ? m_pActiveDialog : nullptr;
}

void Frame::RegisterDialog(Dialog::Base* pDialog, uint32_t uKey)
{
    // Keys above 9 are dropped silently; such a dialog is not registered at all.
    if (uKey > 9)
        return;
    m_Dialogs.push_back(pDialog);
    m_DialogKeys.push_back(uKey);
}

void Frame::ShowDialogForKey(uint32_t uKey)
{
    for (size_t i = 0; i < m_Dialogs.size(); ++i)
    {
        if (m_DialogKeys[i] != uKey)
            continue;
        Dialog::Base* pDialog = m_Dialogs[i];
        // Several dialogs may share a key; the first registered one that has no parent, or whose
        // parent is shown up to the root, wins.
        if (!pDialog->GetParent() || pDialog->GetParent()->IsShownUpTo())
        {
            pDialog->slotShowDialog();
            // Leaves at once, as showing a dialog may run code that changes these lists.
            return;
        }
    }
}

// ---- Designer and others

void Frame::SetDesignerSuppressed(bool bSuppressed)
{
    m_pDesign->SetSuppressed(bSuppressed);
    // Applies the change now instead of at the next OnTimer, which makes the same call.
    m_pDesign->UpdateActivation();
}

bool Frame::IsDesignerSuppressed() const
{
    return m_pDesign->IsSuppressed();
}

String Frame::Translate(const String& strKey, const String& strContext) const
{
    return m_pContext->Translate(strKey, strContext);
}
} // namespace UI
