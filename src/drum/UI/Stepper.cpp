/*
 * Turns presses, timer ticks and wheel turns into sigStep signals. A press fixes the direction,
 * steps once, captures the mouse and starts the first timer; OnTimer repeats the step until
 * OnMouseUp clears the state and stops the timer. At most one timer id is kept, in m_uRepeatTimer.
 */
#include "drum/UI/Stepper.h"

#include "UI/Frame.h"

namespace UI
{
Stepper::Stepper(Frame* pFrame, Window* pParent, const String& strName, const Image& background,
                 const std::optional<Point>& position)
    : Window(pFrame, pParent, strName)
    , m_background(background)
{
    const Size size = m_background.IsEmpty() ? Size{0, 0} : m_background.GetSize();
    SetSize(size.width, size.height);
    if (position)
        SetGeometry(position->x, position->y, size.width, size.height);
}

Rect Stepper::GetUpperHalfRect() const
{
    const Size size = GetSize();
    // Edges are inclusive: a height of 15 gives rows 0 to 7 here and 8 to 14 below.
    return Rect(0, size.width - 1, 0, (size.height + 1) / 2 - 1);
}

Rect Stepper::GetLowerHalfRect() const
{
    const Size size = GetSize();
    return Rect(0, size.width - 1, (size.height + 1) / 2, size.height - 1);
}

void Stepper::Paint(DrawContext* pDC)
{
    m_background.DrawTo(*pDC, Point(0, 0), GetEffectiveTransparency());
    Window::Paint(pDC);
}

bool Stepper::OnMouseDown(const Point& pt, uint32_t)
{
    if (GetUpperHalfRect().Contains(pt))
        m_bUp = true;
    else if (GetLowerHalfRect().Contains(pt))
        m_bUp = false;
    else
        return false;
    m_bPressed = true;
    sigStep(m_bUp, 1);
    GetFrame()->SetMouseCapture(this);
    m_bRepeating = false;
    if (m_uRepeatTimer)
        GetFrame()->StopTimer(m_uRepeatTimer.uValue);
    m_uRepeatTimer = GetFrame()->StartTimer(this, kFirstDelayMs, true);
    return true;
}

void Stepper::OnTimer(uint32_t uTimerId)
{
    if (!m_bPressed)
    {
        GetFrame()->StopTimer(uTimerId);
        return;
    }
    sigStep(m_bUp, 1);
    // The first tick swaps the long delay for the short repeating timer; later ticks only step.
    if (!m_bRepeating)
    {
        m_bRepeating = true;
        m_uRepeatTimer = GetFrame()->StartTimer(this, kRepeatMs, false);
    }
}

bool Stepper::OnMouseUp(const Point&, uint32_t)
{
    GetFrame()->ReleaseMouseCapture();
    m_bRepeating = false;
    m_bUp = false;
    m_bPressed = false;
    if (m_uRepeatTimer)
    {
        GetFrame()->StopTimer(m_uRepeatTimer.uValue);
        m_uRepeatTimer = checked_uint();
    }
    return true;
}

bool Stepper::OnMouseWheel(const Point&, int32_t iDelta, uint32_t)
{
    // A delta of 240 signals two steps up, -120 one down; 60 truncates to a count of 0, which is
    // still signalled.
    if (iDelta >= 0)
        sigStep(true, uint32_t(iDelta / 120));
    else
        sigStep(false, uint32_t(-(iDelta / 120)));
    return true;
}
} // namespace UI
