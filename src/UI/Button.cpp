/*
 * Runs the press, drag and release handling that clickable buttons share. A press that starts a
 * gesture takes the frame's mouse capture, and that capture is the record of the gesture: the move
 * and release handlers leave the event alone without it. The left-button and key handlers read the
 * mode anew, so a mode changed during a held press decides how its release is treated.
 */
#include "UI/Button.h"

#include "UI/Frame.h"
#include "UI/Keyboard.h"
#include "UI/Native/KeyCodes.h"

namespace UI
{
Button::Button(Frame* pFrame, Window* pParent, const String& strName, int32_t iMode)
    : Window(pFrame, pParent, strName)
    , m_iMode(iMode)
{
}

void Button::SetDown(bool bDown)
{
    // OnMouseMove calls this for each move of a drag, so an unchanged state returns before the
    // repaint.
    if (bDown == m_bDown)
        return;
    m_bDown = bDown;
    Invalidate();
}

bool Button::IsInside(const Point& pt) const noexcept
{
    return pt.x >= 0 && pt.x <= GetWidth() - 1 && pt.y >= 0 && pt.y <= GetHeight() - 1;
}

bool Button::IsCaptured() const noexcept
{
    return GetFrame()->GetMouseCapture() == this;
}

void Button::Capture()
{
    GetFrame()->SetMouseCapture(this);
    Invalidate();
}

void Button::ReleaseCapture()
{
    GetFrame()->ReleaseMouseCapture();
    Invalidate();
}

void Button::FlipAndClick()
{
    SetDown(!m_bDown);
    sigClicked();
}

void Button::OnEnabledChanged()
{
    SetPropagatedTransparency(IsEnabled() ? 0 : GetDisabledDimming());
}

bool Button::OnMouseDown(const Point& pt, uint32_t /*uModifiers*/)
{
    // A second press during a held gesture is swallowed, so it neither restarts the gesture nor
    // goes on to the parent.
    if (IsCaptured())
        return true;
    if (!IsInside(pt))
        return false;
    if (m_bTakeFocusOnClick)
        GetFrame()->SetFocus(this);
    if (IsOptionKeyDown())
    {
        sigAltClicked();
        return true;
    }
    switch (m_iMode)
    {
    case Momentary:
        Capture();
        SetDown(true);
        if (m_bPressSignals)
            sigMousePress();
        return true;
    case Latch:
        if (m_bDown)
            return true;
        Capture();
        SetDown(true);
        return true;
    case ClickOnPress:
        sigClicked();
        return true;
    case Toggle:
        FlipAndClick();
        return true;
    default:
        return false;
    }
}

bool Button::OnMouseMove(const Point& pt, uint32_t /*uModifiers*/)
{
    if (!IsCaptured())
        return false;
    switch (m_iMode)
    {
    case Momentary:
    case Latch:
        SetDown(IsInside(pt));
        return true;
    case ClickOnPress:
        return true;
    default:
        return false;
    }
}

bool Button::OnMouseUp(const Point& pt, uint32_t /*uModifiers*/)
{
    if (!IsCaptured())
        return false;
    // The capture goes before any signal is emitted, so receivers find the mouse free.
    ReleaseCapture();
    switch (m_iMode)
    {
    case Momentary:
        SetDown(false);
        if (m_bPressSignals)
            sigMouseRelease();
        if (IsInside(pt))
            sigClicked();
        return true;
    case Latch:
    case ClickOnPress:
        // The down state stays as the last move set it: in Latch a release inside leaves the
        // button down, one outside leaves it up.
        if (IsInside(pt))
            sigClicked();
        return true;
    default:
        return false;
    }
}

bool Button::OnRightMouseDown(const Point& pt, uint32_t /*uModifiers*/)
{
    if (IsCaptured())
        return true;
    if (!m_bRightClickEnabled || !IsInside(pt))
        return false;
    Capture();
    if (m_bTakeFocusOnClick)
        GetFrame()->SetFocus(this);
    return true;
}

bool Button::OnRightMouseUp(const Point& pt, uint32_t /*uModifiers*/)
{
    if (!m_bRightClickEnabled || !IsCaptured())
        return false;
    ReleaseCapture();
    // The right press does not touch the down state, but moves while captured may have set it in
    // Momentary and Latch, since OnMouseMove does not ask which button is held.
    SetDown(false);
    if (IsInside(pt))
        sigRightClicked();
    return true;
}

bool Button::OnKeyDown(uint32_t uKey, uint32_t uModifiers, bool /*bRepeat*/)
{
    if (uKey != Native::kKeyKeypadEnter)
        return false;
    switch (m_iMode)
    {
    case Momentary:
    case ClickOnPress:
        if (uModifiers & kModShift)
            sigRightClicked();
        else
            sigClicked();
        return true;
    case Latch:
        // Already latched: Enter is consumed without a second click.
        if (m_bDown)
            return true;
        SetDown(true);
        sigClicked();
        return true;
    case Toggle:
        FlipAndClick();
        return true;
    default:
        return false;
    }
}
} // namespace UI
