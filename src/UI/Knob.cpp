/*
 * Turns pointer drags into an integer position and maps that position linearly to and from an
 * angle. A press takes the frame's mouse capture and records where the drag starts; a captured
 * move adds its own step to the position and becomes the start of the next one; the release gives
 * the capture back and clears the record. The position is stored before sigPositionChanged goes
 * out, so a handler that asks the knob reads the new value.
 */
#include "UI/Knob.h"

#include <algorithm>

#include "UI/Frame.h"
#include "UI/Keyboard.h"

namespace UI
{
Knob::Knob(Frame* pFrame, Window* pParent, const String& strName) : Window(pFrame, pParent, strName) {}

bool Knob::IsCaptured() const noexcept
{
    return GetFrame()->GetMouseCapture() == this;
}

void Knob::SetPosition(int32_t iPosition)
{
    if (iPosition == m_iPosition)
        return;
    // The inner max keeps the bounds in order, which std::clamp requires; an inverted range
    // collapses to its minimum.
    m_iPosition = std::clamp(iPosition, m_iMinimum, std::max(m_iMinimum, m_iMaximum));
    sigPositionChanged(m_iPosition);
    Invalidate();
}

void Knob::SetRange(const std::pair<int32_t, int32_t>& range)
{
    if (range.first == m_iMinimum && range.second == m_iMaximum)
        return;
    m_iMinimum = range.first;
    m_iMaximum = range.second;
    if (m_iPosition < m_iMinimum || m_iPosition > m_iMaximum)
    {
        m_iPosition = m_iPosition < m_iMinimum ? m_iMinimum : m_iMaximum;
        sigPositionChanged(m_iPosition);
    }
    Invalidate();
}

void Knob::SetAngleRange(const std::pair<float, float>& angles)
{
    if (angles.first == m_fMinAngle && angles.second == m_fMaxAngle)
        return;
    m_fMinAngle = angles.first;
    m_fMaxAngle = angles.second;
    Invalidate();
}

int32_t Knob::AngleToPosition(float fAngle) const
{
    if (m_fMinAngle == m_fMaxAngle)
        return m_iMinimum;
    const float f =
        float(m_iMinimum) + (fAngle - m_fMinAngle) / (m_fMaxAngle - m_fMinAngle) * float(m_iMaximum - m_iMinimum);
    // Clamped as a float first, so an angle far outside the range cannot overflow the cast.
    const float fClamped = std::clamp(f, float(m_iMinimum), float(std::max(m_iMinimum, m_iMaximum)));
    return std::clamp(int32_t(fClamped), m_iMinimum, std::max(m_iMinimum, m_iMaximum));
}

float Knob::PositionToAngle(int32_t iPosition) const
{
    if (m_iMinimum == m_iMaximum)
        return m_fMinAngle;
    // With the default ranges, position 0 lies halfway: 3.927 + 0.5 * -4.712 gives about 1.571,
    // straight up.
    return m_fMinAngle + float(iPosition - m_iMinimum) / float(m_iMaximum - m_iMinimum) * (m_fMaxAngle - m_fMinAngle);
}

bool Knob::OnMouseDown(const Point& pt, uint32_t /*uModifiers*/)
{
    if (IsOptionKeyDown())
    {
        sigAltClicked();
        return true;
    }
    GetFrame()->SetMouseCapture(this);
    m_lastDragPoint = pt;
    m_lastDragPosition = m_iPosition;
    return true;
}

bool Knob::OnMouseMove(const Point& pt, uint32_t /*uModifiers*/)
{
    if (!IsCaptured() || !m_lastDragPoint)
        return false;
    // The y axis grows downwards, so it is subtracted: 3 pixels right and 2 up make d = 5.
    const int32_t d = (pt.x - m_lastDragPoint->x) - (pt.y - m_lastDragPoint->y);
    const float fSpan = m_iMaximum < m_iMinimum ? 0.0f : float(m_iMaximum - m_iMinimum + 1);
    float v = fSpan * (float(d) * 0.01f) + float(m_lastDragPosition.value_or(m_iPosition));
    // The cast below cuts towards zero, so half is added away from zero. By default one pixel is
    // 20001 * 0.01 = 200.01, which from 0 gives 200, or -200 the other way.
    v = v >= 0.0f ? v + 0.5f : v - 0.5f;
    // Clamping before SetPosition keeps a drag beyond the end quiet: an out-of-range value would
    // pass its equality test and emit again.
    v = std::clamp(v, float(m_iMinimum), float(std::max(m_iMinimum, m_iMaximum)));
    const int32_t iNew = int32_t(v);
    const int32_t iBefore = m_iPosition;
    SetPosition(iNew);
    if (m_iPosition != iBefore)
        sigUserPositionChanged(m_iPosition);
    // Starting again from the clamped position drops any overshoot, so the knob answers at once
    // when the drag turns back at an end.
    m_lastDragPoint = pt;
    m_lastDragPosition = m_iPosition;
    return true;
}

bool Knob::OnMouseUp(const Point& /*pt*/, uint32_t /*uModifiers*/)
{
    if (!IsCaptured())
        return false;
    GetFrame()->ReleaseMouseCapture();
    m_lastDragPoint.reset();
    m_lastDragPosition.reset();
    return true;
}
} // namespace UI
