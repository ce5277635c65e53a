#pragma once

#include "Util/checked_uint.h"
#include "host/display/RulerWindow.h"

#include <cstdint>

namespace UI
{
class FreqScale;

// The frequency axis: per channel lane, labels in hertz stepped evenly while the axis is
// close to linear, and taken from fixed lists of round frequencies when a mel, Bark or
// logarithmic axis is strongly warped (on mel and Bark axes a label that would land on an
// earlier one is dropped). A drag pans the visible range, the wheel zooms by 1.1 per notch
// around the pointer, a double click shows the full range. Vertical (frequency rising
// upward) or horizontal. UI thread only.
class FreqRuler : public RulerWindow
{
    TAMBORO_OBJECT(UI::FreqRuler, UI::RulerWindow, SLOTS((slotUserChangedVisibleFreqRange)))
public:
    enum Orientation : int32_t
    {
        kHorizontal = 0,
        kVertical = 1,
    };
    FreqRuler(AudioCanvas* pCanvas, Frame* pFrame, Window* pParent, const String& strName, FreqScale* pScale,
              int32_t iOrientation, int32_t iThickness);

    void LayoutLabels() override;

    bool OnMouseDown(const Point& pt, uint32_t uModifiers) override;
    bool OnMouseDoubleClick(const Point& pt, uint32_t uModifiers) override;
    bool OnMouseMove(const Point& pt, uint32_t uModifiers) override;
    bool OnMouseWheel(const Point& pt, int32_t iDelta, uint32_t uModifiers) override;

    void slotUserChangedVisibleFreqRange() { LayoutLabels(); }

protected:
    std::vector<int32_t> GetLaneSeparatorStarts() const override;
    void ScrollBy(float fFactor) override;

private:
    checked_uint FindLane(int32_t iPixel) const;
    bool LayoutLinear();
    void LayoutLevels();
    // Whether a label at that rectangle would land on one kept before (any lane).
    bool Overlaps(const Rect& rect) const;

    FreqScale* m_pScale;
};
} // namespace UI
