/*
 * Keeps what the frames of one context share: the frame list, fonts, text table, press filter and
 * the tooltip. Mouse events reach TrackMouseForToolTip, which only records times and positions;
 * OnTimer then ticks the frames and lets UpdateToolTip show or hide the tip from those records.
 * The tooltip needs CreateToolTipHost first and SetToolTipWidget second. Frames and windows are
 * held as plain pointers, so RemoveFrame and ForgetWindow must be called before one of them goes
 * away. ModalInputBlock disables the input of other frames for its own lifetime.
 */
#include "UI/Context.h"

#include <algorithm>

#include "UI/Font.h"
#include "UI/Dialog/Base.h"
#include "UI/FocusIndicator.h"
#include "UI/Frame.h"
#include "UI/Native/DisplayGeometry.h"
#include "UI/Native/HostWindow.h"
#include "UI/Native/InPlaceEditor.h"
#include "UI/Native/WindowStyle.h"
#include "UI/Native/WindowSystem.h"
#include "UI/Window.h"
#include "UI/Palette.h"
#include "Util/TextTable.h"

namespace UI
{
Context::Context(const String& strProduct, uint32_t uId, int32_t bFlag, const String& strResourceFolder,
                 const String& strLayoutFolder)
    : m_strProduct(strProduct)
    , m_uId(uId)
    , m_bFlag(bFlag)
    , m_strResourceFolder(strResourceFolder)
    , m_strLayoutFolder(strLayoutFolder)
    , m_pPalette(std::make_unique<Palette>())
{
    m_valueEditor = [](Frame* pFrame, const Point& centre, String& strText, uint32_t uWidth,
                       const std::vector<uint8_t>& refused) {
        return Native::EditValueInPlace(pFrame, centre, strText, int32_t(uWidth), refused);
    };
}

Context::~Context()
{
    // Done in the body because the host was given this context: here the other members still
    // exist, whereas member destruction would already be under way afterwards.
    DestroyToolTipHost();
}

void Context::AddFrame(Frame* pFrame)
{
    m_frames.push_back(pFrame);
}

void Context::RemoveFrame(Frame* pFrame)
{
    std::erase(m_frames, pFrame);
    // Each remembered role is dropped along with the list entry, since these are plain pointers
    // that would otherwise outlive the frame.
    if (m_pSwallowReleaseFrame == pFrame)
        m_pSwallowReleaseFrame = nullptr;
    if (m_pMainFrame == pFrame)
        m_pMainFrame = nullptr;
    if (m_pKeyTargetFrame == pFrame)
        m_pKeyTargetFrame = nullptr;
}

Font* Context::GetFont(const FontRef& ref) const
{
    // An unset reference means font 0, and so does an index that is out of range or has an empty
    // slot. The result is null when the list is empty or slot 0 itself holds no font.
    const uint32_t uIndex = ref.bSet ? ref.uIndex : 0;
    if (uIndex < m_fonts.size() && m_fonts[uIndex])
        return m_fonts[uIndex].Get();
    return m_fonts.empty() ? nullptr : m_fonts[0].Get();
}

void Context::SetFont(uint32_t uIndex, const SharedPtr<Font>& font)
{
    // Growing may leave gaps: setting index 5 in an empty list makes six entries, of which 0 to 4
    // hold no font. GetFont answers font 0 for such gaps.
    if (uIndex >= m_fonts.size())
        m_fonts.resize(size_t(uIndex) + 1);
    m_fonts[uIndex] = font;
}

const SharedPtr<Font>& Context::GetFontEntry(uint32_t uIndex) const
{
    // Static, so that the returned reference stays valid after the call. A reference into m_fonts,
    // by contrast, lasts only until SetFont enlarges the list.
    static const SharedPtr<Font> s_none;
    return uIndex < m_fonts.size() ? m_fonts[uIndex] : s_none;
}

void Context::OnTimer()
{
    // A frame's tick may destroy frames (a closing popup): the list is read afresh and each
    // frame is checked to be still registered before it ticks.
    const std::vector<Frame*> frames = m_frames;
    for (Frame* pFrame : frames)
        if (std::find(m_frames.begin(), m_frames.end(), pFrame) != m_frames.end())
            pFrame->OnTimer();
    UpdateToolTip();
}

// ---- Tooltips

namespace
{
bool HasElapsed(uint32_t uNow, uint32_t uStart, uint32_t uInterval) noexcept
{
    // The unsigned difference stays right when the millisecond counter wraps: from 0xFFFFFFF0 to
    // 0x00000010 it gives 0x20, that is 32 ms.
    return uint32_t(uNow - uStart) >= uInterval;
}

// The window's area in screen coordinates, right and bottom inclusive.
Rect ScreenRectOf(const Window* pWindow)
{
    return pWindow->GetAbsoluteRect().Offset(pWindow->GetFrame()->GetScreenOrigin());
}

// True when a later sibling of pWindow (or of an ancestor) that is shown, is a dialog and
// contains pt covers it; a window missing from its parent's list counts as covered.
bool IsCoveredByDialog(const Window* pWindow, const Point& pt)
{
    // Climbs towards the top level, because a dialog beside an ancestor covers the window just as
    // one beside the window itself does. At the top level the siblings are the frame's top-level
    // windows.
    for (const Window* p = pWindow; p; p = p->GetParent())
    {
        std::vector<Window*> siblings;
        if (p->GetParent())
            siblings = p->GetParent()->GetChildren();
        else
            for (uint32_t i = 0; i < p->GetFrame()->GetTopLevelWindowCount(); ++i)
                siblings.push_back(p->GetFrame()->GetTopLevelWindow(i));
        const auto it = std::find(siblings.begin(), siblings.end(), p);
        if (it == siblings.end())
            return true;
        for (auto later = it + 1; later != siblings.end(); ++later)
        {
            const Window* pOther = *later;
            if (pOther && pOther->IsShownUpTo() && pOther->Inherits("UI::Dialog::Base", true) &&
                pOther->GetAbsoluteRect().Contains(pt))
                return true;
        }
    }
    return false;
}
} // namespace

Frame* Context::CreateToolTipHost()
{
    if (!m_pToolTipHost)
    {
        m_pToolTipHost = std::make_unique<Native::HostWindow>(this, "ToolTip HostWindow");
        m_pToolTipHost->GetFrame()->SetPaintingEnabled(true);
        // Borderless and resizable.
        const Native::WindowStyle style(true, false, true, true, true, true, false, false);
        m_pToolTipHost->Create(nullptr, "ToolTip HostWindow", Rect(0, 0, 0, 0), false, false, &style, false);
    }
    return m_pToolTipHost->GetFrame();
}

void Context::DestroyToolTipHost()
{
    // The pointers are cleared before the host is destroyed, so a ForgetWindow call made during
    // that destruction matches none of them.
    m_pToolTipWidget = nullptr;
    m_pToolTipOwner = nullptr;
    m_pLastToolTipWindow = nullptr;
    m_pToolTipHost.reset();
}

void Context::SetToolTipWidget(Window* pWidget)
{
    // Without a host the widget is not remembered, so the host has to be created first. Otherwise
    // all hover state starts afresh, and no tip appears until a mouse event sets m_hoverStart
    // again.
    if (!m_pToolTipHost)
        return;
    m_pToolTipWidget = pWidget;
    m_pToolTipOwner = nullptr;
    m_pLastToolTipWindow = nullptr;
    m_lastCheck.reset();
    m_hideTime.reset();
    m_hoverStart.reset();
    m_lastMousePos.reset();
    m_pToolTipHost->GetFrame()->SetMainWindow(pWidget);
}

Context::PressFilter Context::SetPressFilter(PressFilter filter)
{
    // After the swap the parameter holds the previous filter, which the caller can put back later;
    // this lets filters nest.
    std::swap(filter, m_pressFilter);
    return filter;
}

bool Context::FilterPress(Frame* pFrame, const Point& ptFrame, bool bRightButton)
{
    // A press whose release never came (released over another program) takes nothing.
    m_pSwallowReleaseFrame = nullptr;
    if (!m_pressFilter)
        return false;
    // A copy: the filter may replace itself while it runs.
    const PressFilter filter = m_pressFilter;
    if (!filter(pFrame, ptFrame))
        return false;
    // The matching release must be withheld too, or the frame would see a release without its
    // press. Frame and button are kept for FilterRelease to compare.
    m_pSwallowReleaseFrame = pFrame;
    m_bSwallowRightRelease = bRightButton;
    return true;
}

bool Context::FilterRelease(Frame* pFrame, bool bRightButton)
{
    // Only the release of the same button in the same frame is taken, and only once; a release of
    // the other button passes and leaves the record in place.
    if (!m_pSwallowReleaseFrame || pFrame != m_pSwallowReleaseFrame || bRightButton != m_bSwallowRightRelease)
        return false;
    m_pSwallowReleaseFrame = nullptr;
    return true;
}

void Context::ForgetWindow(Window* pWindow)
{
    if (!pWindow)
        return;
    if (pWindow == m_pToolTipWidget)
        SetToolTipWidget(nullptr);
    else if (pWindow == m_pToolTipOwner)
        HideToolTip();
    else if (pWindow == m_pLastToolTipWindow)
        m_pLastToolTipWindow = nullptr;
    // A widget removed while no host is installed is still forgotten.
    if (pWindow == m_pToolTipWidget)
        m_pToolTipWidget = nullptr;
    if (pWindow == m_pToolTipOwner)
        m_pToolTipOwner = nullptr;
    // HideToolTip leaves this pointer alone, and UpdateToolTip sets it to the same window as the
    // owner, so it needs its own check after the chain above.
    if (pWindow == m_pLastToolTipWindow)
        m_pLastToolTipWindow = nullptr;
}

void Context::TrackMouseForToolTip(Frame* pFrame, int iType, const Point& ptFrame)
{
    if (!m_pToolTipHost || pFrame == m_pToolTipHost->GetFrame())
        return;
    constexpr int kMove = 6;
    // While the mouse stays on the window whose tip was last shown, the pointer is kept and the
    // search skips that window, so a tip hidden by a click does not come straight back. Leaving
    // the window makes it eligible again.
    if (m_pLastToolTipWindow && !m_pLastToolTipWindow->GetAbsoluteRect().Contains(ptFrame))
        m_pLastToolTipWindow = nullptr;
    if (m_pToolTipOwner)
    {
        if (iType == kMove && m_pToolTipOwner->GetAbsoluteRect().Contains(ptFrame))
        {
            m_lastMousePos = ptFrame;
            return;
        }
        HideToolTip();
    }
    // Any event other than a move ends the follow-up period, so the next tip waits the full delay.
    if (iType != kMove)
        m_hideTime.reset();
    if (m_pToolTipOwner)
    {
        m_lastMousePos = ptFrame;
        return;
    }
    // A move event that reports an unchanged position does not restart the delay; otherwise
    // repeated events at a resting mouse could hold the tip back for good.
    if (!(iType == kMove && m_lastMousePos && *m_lastMousePos == ptFrame))
        m_hoverStart = Native::GetTimeMs();
    m_lastMousePos = ptFrame;
}

Frame* Context::FindFrameUnderMouse(const Point& ptGlobal) const
{
    // The frame that has the user's focus wins where frames overlap.
    Native::PlatformWindow* hFocus = Native::GetWindowSystem()->GetUserFocusWindow();
    Frame* pFound = nullptr;
    for (Frame* pFrame : m_frames)
    {
        if (!pFrame->GetNativeWindow() || (m_pToolTipHost && pFrame == m_pToolTipHost->GetFrame()))
            continue;
        if (!Rect(pFrame->GetScreenOrigin(), pFrame->GetSize()).Contains(ptGlobal))
            continue;
        if (pFrame->GetNativeWindow() == hFocus)
            return pFrame;
        // Fallback for when the focused window is not under the mouse: the frame registered first
        // among those containing the point.
        if (!pFound)
            pFound = pFrame;
    }
    return pFound;
}

void Context::UpdateToolTip()
{
    if (!m_pToolTipWidget || !m_pToolTipHost)
        return;
    const uint32_t uNow = Native::GetTimeMs();
    // Shortly after a tip was hidden the next one comes without delay. The + 1 makes the limit
    // inclusive: with a follow-up time of 500 ms, a tip hidden 500 ms ago still counts and one
    // hidden 501 ms ago does not.
    const uint32_t uDelay =
        m_hideTime && !HasElapsed(uNow, *m_hideTime, m_uToolTipFollowUpMs + 1) ? 0 : m_uToolTipDelayMs;
    if (m_hoverStart && HasElapsed(uNow, *m_hoverStart, uDelay))
    {
        // One search per rest of the mouse: if it finds nothing, later ticks do not search again
        // until a mouse event starts a new hover.
        m_hoverStart.reset();
        const Point ptMouse = Native::GetGlobalMousePosition();
        Frame* pFrame = FindFrameUnderMouse(ptMouse);
        if (!pFrame)
            return;
        Window* pFound = nullptr;
        if (FindToolTipWindow(pFrame, pFrame->GetMousePosition(), &pFound))
        {
            // Emitted before the tip text is read, so a receiver can still set it.
            pFound->sigToolTipShowing(pFound);
            // A receiver may have deleted the window or the widget.
            if (pFound == m_pLastToolTipWindow || !m_pToolTipWidget || !pFrame->IsInTree(pFound))
                return;
            m_pToolTipOwner = m_pLastToolTipWindow = pFound;
            const Window* pSource = pFound->GetToolTipSource() ? pFound->GetToolTipSource() : pFound;
            m_pToolTipWidget->SetShownText(pSource->GetToolTip());
            // The size is read after the text is set, so a widget that fits itself to its text is
            // placed at its new size. The tip goes 20 below the mouse, then is moved to suit the
            // display.
            Rect place(Point(ptMouse.x, ptMouse.y + 20), m_pToolTipWidget->GetSize());
            place = Native::ConstrainRectToDisplay(place);
            m_pToolTipHost->SetGeometry(place.left, place.top, place.Width(), place.Height());
            m_pToolTipHost->ShowAndSelect(true, false);
        }
    }
    if (!m_pToolTipOwner)
        return;
    if (m_lastCheck && !HasElapsed(uNow, *m_lastCheck, m_uToolTipFollowUpMs))
        return;
    m_lastCheck = uNow;
    // Polls the mouse position because a mouse that leaves the frame altogether may send it no
    // further move. The check runs at most once per follow-up time.
    if (ScreenRectOf(m_pToolTipOwner).Contains(Native::GetGlobalMousePosition()))
        return;
    HideToolTip();
    // Has to follow HideToolTip, which clears m_hoverStart. With the hide time just set, a window
    // now under the mouse can show its tip on the next tick.
    m_hoverStart = uNow;
    m_pLastToolTipWindow = nullptr;
}

void Context::HideToolTip()
{
    if (!m_pToolTipWidget || !m_pToolTipHost)
        return;
    if (m_pToolTipHost->IsShown())
    {
        m_pToolTipHost->Hide();
        m_hideTime = Native::GetTimeMs();
    }
    m_pToolTipOwner = nullptr;
    m_hoverStart.reset();
    // Forgotten so that the next move starts a new hover even if it reports the same position as
    // before.
    m_lastMousePos.reset();
}

bool Context::FindToolTipWindow(Frame* pFrame, const Point& pt, Window** ppOut) const
{
    Window* pFound = nullptr;
    uint32_t uCount = pFrame->GetTopLevelWindowCount();
    if (uCount > 0 && pFrame->GetFocusIndicator())
        --uCount; // always the last entry
    // Goes from the last window to the first, as later ones lie in front, and stops at the first
    // hit.
    for (uint32_t i = uCount; i-- > 0 && !pFound;)
    {
        Window* pWindow = pFrame->GetTopLevelWindow(i);
        if (pWindow && pWindow->IsVisible())
            pFound = FindToolTipWindowIn(pWindow, pt);
    }
    if (ppOut)
        *ppOut = pFound;
    return pFound != nullptr;
}

Window* Context::FindToolTipWindowIn(Window* pWindow, const Point& pt) const
{
    if (!pWindow->GetAbsoluteRect().Contains(pt))
        return nullptr;
    const std::vector<Window*>& children = pWindow->GetChildren();
    // Children are asked before their parent, so the innermost window with a tip wins. A child is
    // reached only where its parent's area also contains the point. If a child offers nothing, the
    // parent's own tip is tried.
    for (size_t i = children.size(); i-- > 0;)
        if (children[i] && children[i]->IsVisible())
            if (Window* pFound = FindToolTipWindowIn(children[i], pt))
                return pFound;
    const Window* pSource = pWindow->GetToolTipSource() ? pWindow->GetToolTipSource() : pWindow;
    const bool bOffers = !pSource->GetToolTip().IsEmpty() || pSource->IsToolTipAlways();
    if (bOffers && pWindow != m_pLastToolTipWindow && !IsCoveredByDialog(pWindow, pt))
        return pWindow;
    return nullptr;
}

Util::TextTable& Context::GetTextTable()
{
    if (!m_pTextTable)
        m_pTextTable = std::make_unique<Util::TextTable>();
    return *m_pTextTable;
}

String Context::Translate(const String& strKey, const String& strContext)
{
    return GetTextTable().Translate(strKey, strContext);
}

ModalInputBlock::ModalInputBlock(Context* pContext, Frame* pExcept) : m_pContext(pContext)
{
    // Only frames whose input was enabled are recorded. An inner block therefore leaves alone what
    // an outer block disabled, and its end does not enable those frames early.
    for (Frame* pFrame : m_pContext->GetFrames())
        if (pFrame != pExcept && pFrame->GetNativeWindow() && pFrame->IsInputEnabled())
        {
            pFrame->SetInputEnabled(false);
            m_frames.push_back(pFrame);
        }
}

ModalInputBlock::~ModalInputBlock()
{
    const std::vector<Frame*>& live = m_pContext->GetFrames();
    // A recorded frame may have been destroyed in the meantime, so its pointer is looked up among
    // the registered frames before it is used.
    for (Frame* pFrame : m_frames)
        if (std::find(live.begin(), live.end(), pFrame) != live.end())
            pFrame->SetInputEnabled(true);
}
} // namespace UI
