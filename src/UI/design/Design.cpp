/*
 * Decides when the designer of a frame wakes and sleeps, and does the shared work behind its key
 * and mouse handling. UpdateActivation is the hub: it asks ShouldBeActive and, on a change, clears
 * the editing state and builds or drops the readout window. OnKey and OnMouse pass events on only
 * while m_bActive is set. SetWindowRect turns two inclusive corners into a limited window
 * geometry, and the Invalidate functions repaint what the overlay draws on. The selection holds
 * borrowed pointers, so ForgetWindow must hear of a window before it is gone.
 */
#include "UI/design/Design.h"

#include <algorithm>
#include <cstring>

#include "UI/Box.h"
#include "UI/Context.h"
#include "UI/Cursor.h"
#include "UI/Frame.h"
#include "UI/Native/HostWindow.h"
#include "UI/Native/WindowStyle.h"
#include "UI/Native/WindowSystem.h"
#include "UI/Text.h"
#include "UI/Window.h"
#include "Util/Preferences.h"
#include "platform/DesignerSlot.h"

namespace UI
{
namespace
{
// Classes designed as one unit even with design role 0, by exact class name (a subclass has
// a name of its own and does not match).
constexpr const char* kUnitClasses[] = {"UI::ComboBox",     "UI::Knob",   "UI::ListBox",     "UI::PushButton",
                                        "UI::PixmapButton", "UI::Slider", "UI::SliderGroup", "UI::Edit"};

bool IsUnitClass(const Window* pWindow)
{
    const char* pszClass = pWindow->GetClassName();
    // Compares the characters, since equal names need not share one address.
    return std::any_of(std::begin(kUnitClasses), std::end(kUnitClasses),
                       [pszClass](const char* pszUnit) { return std::strcmp(pszClass, pszUnit) == 0; });
}
} // namespace

Design::Design(Frame* pFrame) : m_pFrame(pFrame)
{
    {
        const Util::Preferences preferences(kPreferencesDomain);
        // A missing preference reads as false, which leaves the designer disabled.
        m_bDisabled = !preferences.GetBool("RuntimeDesignEnable", false);
    }
    m_pMouseProxy = new Window(pFrame, nullptr, "Runtime Design Mouse Proxy Window");
    m_pMouseProxy->Hide();
    // With the preference on, this already asks the frame for its context, so the frame must have
    // one before it makes its designer.
    UpdateActivation();
}

// The proxy window is a top-level window: the frame deletes it with the others. The host
// window goes with its frame, which deletes the readout box and text.
Design::~Design()
{
    Platform::DesignerSlot::Unpin(this);
    Platform::DesignerSlot::Release(this);
}

bool Design::MayBeActive() const
{
    if (m_bDisabled || m_bSuppressed)
        return false;
    Context* pContext = m_pFrame->GetContext();
    if (!pContext->m_bDesignFollowsCapsLock || !IsCapsLockDown())
        return false;
    Native::HostWindow* pHost = m_pFrame->GetHostWindow();
    if (!pHost || !m_pFrame->GetNativeWindow() || !pHost->IsShown())
        return false;
    // The frame that shows tool tips is ruled out, so a tool tip never competes for the designer
    // slot.
    return pHost != pContext->GetToolTipHost();
}

bool Design::ShouldBeActive()
{
    // One designer of the whole process may be active (the host's copy of this library and
    // the core's each make designers): the frame with the keyboard focus gets it.
    if (!MayBeActive())
    {
        // Given up as soon as the designer's own conditions fail, so that another frame's designer
        // can claim it.
        Platform::DesignerSlot::Release(this);
        return false;
    }
    using Platform::DesignerSlot::Focus;
    const Native::PlatformWindow* pFocus = Native::GetWindowSystem()->GetUserFocusWindow();
    // No focus window at all is told apart from one that belongs to another window, because Claim
    // takes the three cases separately.
    const Focus eFocus = !pFocus                                 ? Focus::Nowhere
                         : pFocus == m_pFrame->GetNativeWindow() ? Focus::Mine
                                                                 : Focus::Elsewhere;
    return Platform::DesignerSlot::Claim(this, eFocus);
}

void Design::PinWhileOwnDialog::Pin(const Design* pDesign)
{
    Platform::DesignerSlot::Pin(pDesign);
}

void Design::PinWhileOwnDialog::Unpin(const Design* pDesign)
{
    Platform::DesignerSlot::Unpin(pDesign);
}

// Does nothing unless the answer differs from m_bActive, so it can be called as often as wanted
// without losing the selection. Both waking and going to sleep start from a clean editing state;
// the trim settings and the choice to show the selection are kept.
void Design::UpdateActivation()
{
    const bool bActive = ShouldBeActive();
    if (bActive == m_bActive)
        return;
    m_bActive = bActive;

    InvalidateBand();
    m_ptBandAnchor = {};
    m_ptBandEnd = {};
    m_selection.clear();
    m_uMetricIndex = 0;
    m_bMetricMode = false;
    m_ptDragStart = {};
    m_uDragPart = kMove;
    CancelPrompt();

    if (!m_bActive)
    {
        // Box and text belong to the host window's frame, so these pointers are dropped along with
        // it; ShowStatus takes null as "no readout".
        m_pReadoutBox = nullptr;
        m_pReadoutText = nullptr;
        m_pHostWindow.reset();
        Native::SetArrowCursor();
        ReleaseMouse();
    }
    else
        BuildReadoutWindow();
    // The overlay covers the frame's own picture, so a full repaint is needed both to show it and
    // to remove it.
    InvalidateFrame();
}

void Design::BuildReadoutWindow()
{
    Context* pContext = m_pFrame->GetContext();
    // The readout window's frame has a designer of its own, which must not wake while the
    // window is built (nor later: it is suppressed for good below).
    const bool bPermitted = pContext->m_bDesignFollowsCapsLock;
    pContext->m_bDesignFollowsCapsLock = false;
    m_pHostWindow.reset();
    m_pHostWindow = std::make_unique<Native::HostWindow>(pContext, "Runtime Design Host Window");
    // Borderless and resizable.
    const Native::WindowStyle style(true, false, true, true, true, true, false, false);
    m_pHostWindow->Create(nullptr, "Dynamic Layout", Rect(1, 1, 1, 1), false, false, &style, true);
    Frame* pReadoutFrame = m_pHostWindow->GetFrame();
    pReadoutFrame->SetPaintingEnabled(true);
    // Needed because the context's flag is restored on the next line, after which Caps Lock alone
    // would let the readout frame's own designer qualify.
    pReadoutFrame->SetDesignerSuppressed(true);
    pContext->m_bDesignFollowsCapsLock = bPermitted;

    const Point origin = m_pFrame->GetScreenOrigin();
    const Rect bounds = m_pHostWindow->GetBounds();
    // Puts the top left corner at the frame's lower left corner on the screen. ShowStatus later
    // changes only the size and keeps this position.
    m_pHostWindow->SetGeometry(origin.x, origin.y + m_pFrame->GetSize().height, bounds.Width(), bounds.Height());
    m_pHostWindow->Show();

    m_pReadoutBox = new Box(pReadoutFrame, nullptr, "Runtime Design Readout Background Box", false, 3);
    m_pReadoutBox->SetColor(pReadoutFrame->m_Colors[1]);
    m_pReadoutText = new Text(pReadoutFrame, nullptr, "Runtime Design Readout Text", String(), FontRef(), 3);
    m_pReadoutText->SetColor(pReadoutFrame->m_Colors[0]);
    UpdateReadout();
}

bool Design::OnKey(uint32_t uType, uint32_t uKey, char c, uint32_t uModifiers, bool bRepeat)
{
    if (!m_bActive)
        return false;
    // Option+F4 and Option+Space stay the window system's.
    if (IsOptionKeyDown() && (uKey == 115 || uKey == 32))
        return false;
    // HandleKey takes every event that reaches it, so a key meant for the window system has to be
    // turned away before this call.
    return HandleKey(uType, uKey, c, uModifiers, bRepeat);
}

bool Design::OnMouse(uint32_t uType, const Point& pt, uint32_t uModifiers, int32_t iWheel)
{
    if (!m_bActive)
        return false;
    return HandleMouse(uType, pt, uModifiers, iWheel);
}

void Design::ForgetWindow(const Window* pWindow) noexcept
{
    const auto it = std::find(m_selection.begin(), m_selection.end(), pWindow);
    if (it != m_selection.end())
    {
        // The start rectangles follow the selection's order; a drag over a changed
        // selection does nothing anyway, so they go with it.
        m_dragStartRects.clear();
        m_selection.erase(it);
    }
    if (m_pBandParent == pWindow)
        m_pBandParent = nullptr;
}

// Searches depth first and returns the deepest match. A unit (role 1 or a listed class) is
// returned whole, without a look at its children. A child outside its parent's rectangle is not
// reached, because the parent fails the first test.
Window* Design::FindDesignableWindow(const Point& ptFrame, Window* pWindow)
{
    if (!pWindow || !pWindow->GetAbsoluteRect().Contains(ptFrame))
        return nullptr;
    if (pWindow->GetDesignRole() == 1 || IsUnitClass(pWindow))
        return pWindow;
    const std::vector<Window*>& children = pWindow->GetChildren();
    // Runs from the last child to the first, so where siblings overlap the later one wins.
    for (size_t i = children.size(); i-- > 0;)
    {
        Window* pChild = children[i];
        if (!pChild || !pChild->IsVisible())
            continue;
        if (pChild->GetDesignRole() == 1 && pChild->GetAbsoluteRect().Contains(ptFrame))
            return pChild;
        if (Window* pFound = FindDesignableWindow(ptFrame, pChild))
            return pFound;
    }
    // A window with role 3 is looked through: its children can be picked, but it is not picked
    // itself. The null makes the caller go on to the next sibling.
    return pWindow->GetDesignRole() == 3 ? nullptr : pWindow;
}

// Both corners belong to the rectangle, so 10 and 29 give a width of 20. The steps are: settle
// crossed corners, find the limits, then fit position and size to them.
void Design::SetWindowRect(Window* pWindow, const Point& p1In, const Point& p2, uint32_t uPart)
{
    Point p1 = p1In;
    int32_t iWidthTerm = p2.x - p1.x;
    if (p1.x > p2.x)
    {
        // The edges have crossed, so the width becomes 1. When the left side is being dragged, the
        // right edge must hold still: p1.x 30 and p2.x 20 give x 20. With the right side dragged,
        // x stays 30.
        iWidthTerm = 0;
        if (uPart == kTopLeft || uPart == kLeft || uPart == kBottomLeft)
            p1.x = p2.x;
    }
    int32_t iHeightTerm = p2.y - p1.y;
    if (p2.y < p1.y)
    {
        iHeightTerm = 0;
        if (uPart == kTopLeft || uPart == kTopRight || uPart == kTop)
            p1.y = p2.y;
    }
    int32_t w = iWidthTerm + 1;
    int32_t h = iHeightTerm + 1;

    const bool bOption = IsOptionKeyDown();
    Window* pParent = pWindow->GetParent();
    Size area = m_pFrame->GetSize();
    int32_t iMinX = 0;
    int32_t iMinY = 0;
    if (pParent)
    {
        if (!bOption)
            area = pParent->GetSize();
        // The frame's left edge in the parent's coordinates: for a parent at 40 it is -40, so with
        // Option held a window may leave its parent as far as the frame's edge.
        iMinX = -pParent->GetAbsolutePosition().x;
        iMinY = -pParent->GetAbsolutePosition().y;
    }
    if (!bOption)
    {
        // Without Option the parent's own edge limits too. For a parent at -5 the limit stays 5,
        // which is where the frame begins.
        iMinX = std::max(iMinX, 0);
        iMinY = std::max(iMinY, 0);
    }

    int32_t x = 0;
    int32_t y = 0;
    if (uPart == kMove)
    {
        int32_t iMaxX = area.width - w;
        if (w <= 0)
        {
            w = 1;
            iMaxX = area.width - 1;
        }
        else if (w > area.width)
        {
            // A move keeps the size, except that a window larger than the area is cut down to it.
            w = area.width;
            iMaxX = 0;
        }
        int32_t iMaxY = area.height - h;
        if (h <= 0)
        {
            h = 1;
            iMaxY = area.height - 1;
        }
        else if (h > area.height)
        {
            h = area.height;
            iMaxY = 0;
        }
        x = p1.x < iMinX ? iMinX : std::min(p1.x, iMaxX + 1);
        y = p1.y < iMinY ? iMinY : std::min(p1.y, iMaxY + 1);
    }
    else
    {
        x = p1.x < iMinX ? iMinX : std::min(p1.x, area.width - 1);
        y = p1.y < iMinY ? iMinY : std::min(p1.y, area.height - 1);
        // The size is fitted after x and y, because the room left depends on where the corner
        // ended up.
        w = w <= 0 ? 1 : std::min(w, area.width - x + 1);
        h = h <= 0 ? 1 : std::min(h, area.height - y + 1);
    }
    pWindow->SetGeometry(x, y, w, h);
}

void Design::InvalidateOutline(Window* pWindow)
{
    const Rect rc = pWindow->GetAbsoluteRect();
    // One pixel wider on each side than the window, so a frame drawn just around it is repainted
    // too.
    m_pFrame->InvalidateRect(Rect(rc.left - 1, rc.right + 1, rc.top - 1, rc.bottom + 1), true);
}

void Design::InvalidateSelection()
{
    for (Window* pWindow : m_selection)
        if (pWindow)
            InvalidateOutline(pWindow);
}

void Design::InvalidateFrame()
{
    m_pFrame->InvalidateRect(Rect(Point(0, 0), m_pFrame->GetSize()), true);
}

void Design::InvalidateWindowFrame(Window* pWindow)
{
    if (pWindow)
        InvalidateOutline(pWindow);
}

void Design::ShowStatus(const String& strText)
{
    if (!m_pHostWindow || !m_pReadoutBox || !m_pReadoutText || !m_pHostWindow->GetNativeWindow())
        return;
    m_pReadoutText->SetText(strText);
    // One less than the width because rectangles include their last pixel. A text 100 wide gives
    // 99, content from 0 to 109 and a box 110 wide; with the text at 5, it leaves 5 pixels on
    // either side.
    const int32_t tw = m_pReadoutText->GetWidth() - 1;
    const int32_t th = m_pReadoutText->GetHeight() - 1;
    const Rect content(0, tw + 10, 0, th + 10);
    const Rect outer =
        Native::HostWindow::StructureRectFor(content, false, &m_pHostWindow->GetStyle(), m_pHostWindow->GetTitle());
    const Rect bounds = m_pHostWindow->GetBounds();
    m_pHostWindow->SetGeometry(bounds.left, bounds.top, outer.Width(), outer.Height());
    m_pReadoutBox->SetGeometry(0, 0, tw + 11, th + 11);
    m_pReadoutText->SetGeometry(5, 5, m_pReadoutText->GetWidth(), m_pReadoutText->GetHeight());
}

Rect Design::GetTrimRect() const
{
    // Worked out on each call, so it follows the frame when that is resized.
    if (m_bTrimWholeFrame)
        return Rect(Point(0, 0), m_pFrame->GetSize());
    return m_rcTrim;
}

void Design::CancelPrompt()
{
    // Ends a waiting two-key command as well as both kinds of prompt. It does not touch the
    // readout, which is left to the caller.
    m_cCommand = 0;
    m_bCommandPending = false;
    m_cPrompt = 0;
    m_bPromptPending = false;
    m_cButtonPrompt = 0;
    m_bButtonPromptPending = false;
    m_strPromptName = String();
    m_strPromptText = String();
    m_bPromptSecond = false;
}

void Design::SetSelection(std::vector<Window*> selection)
{
    // Invalidated before and after the change: first to erase the old outlines, then to draw the
    // new ones.
    InvalidateSelection();
    m_selection = std::move(selection);
    InvalidateSelection();
}

void Design::SetTrim(bool bTrimMode, bool bWholeFrame, const Rect& rcTrim)
{
    m_bTrimMode = bTrimMode;
    m_bTrimWholeFrame = bWholeFrame;
    m_rcTrim = rcTrim;
    InvalidateFrame();
}
} // namespace UI
