#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "UI/Window.h"

namespace UI
{
// The abstract rotary control: an integer position in a range (default -10000..10000),
// mapped linearly onto an angle range for drawing (radians counter-clockwise, pi/2 straight
// up; default from 5pi/4 at the minimum over the top to -pi/4 at the maximum). A drag
// changes the position by one percent of the range per pixel, right and up increasing,
// each move measured from the previous one and rounded on its own. An Option-press only
// emits sigAltClicked. Subclasses paint; no keys, wheel, focus or timers. UI thread only.
class Knob : public Window
{
    TAMBORO_OBJECT(UI::Knob, UI::Window,
                   SIGNALS((sigPositionChanged, (int, iPosition)), (sigUserPositionChanged, (int, iPosition)),
                           (sigAltClicked)))

public:
    Knob(Frame* pFrame, Window* pParent, const String& strName);

    // Nothing when equal to the current position (tested before clamping); otherwise
    // clamps into the range, stores, emits sigPositionChanged and repaints.
    void SetPosition(int32_t iPosition);
    // {minimum, maximum}; a position outside the new range moves to its end, with
    // sigPositionChanged.
    void SetRange(const std::pair<int32_t, int32_t>& range);
    // {angle of the minimum, angle of the maximum}.
    void SetAngleRange(const std::pair<float, float>& angles);

    // The position an angle stands for, truncated and clamped into the range.
    int32_t AngleToPosition(float fAngle) const;
    // The angle of a position, not clamped.
    float PositionToAngle(int32_t iPosition) const;

    int32_t GetPosition() const noexcept { return m_iPosition; }
    int32_t GetMinimum() const noexcept { return m_iMinimum; }
    int32_t GetMaximum() const noexcept { return m_iMaximum; }
    float GetMinAngle() const noexcept { return m_fMinAngle; }
    float GetMaxAngle() const noexcept { return m_fMaxAngle; }

    bool OnMouseDown(const Point& pt, uint32_t uModifiers) override;
    bool OnMouseUp(const Point& pt, uint32_t uModifiers) override;
    bool OnMouseMove(const Point& pt, uint32_t uModifiers) override;

private:
    bool IsCaptured() const noexcept;

    int32_t m_iPosition = 0;
    int32_t m_iMinimum = -10000;
    int32_t m_iMaximum = 10000;
    float m_fMinAngle = 3.9269910f;
    float m_fMaxAngle = -0.78539819f;
    std::optional<Point> m_lastDragPoint;
    std::optional<int32_t> m_lastDragPosition;
};
} // namespace UI
