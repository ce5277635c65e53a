#pragma once

#include "Util/checked_uint.h"
#include "host/display/RulerWindow.h"

#include <cstdint>

namespace UI
{
class AmpScale;

// The vertical ruler of the amplitude axis: labels the visible amplitude range once per
// channel lane in decibels, sample values, 16-bit values or percent (the preference
// "AmpRuler.Mode"); a drag pans the range with the pointer, the wheel zooms by 1.1 per notch
// (about the zero line when the pointer is near it), a double click shows -1 .. 1. UI thread
// only.
class AmpRuler : public RulerWindow
{
    TAMBORO_OBJECT(UI::AmpRuler, UI::RulerWindow, SLOTS((slotUserChangedVisibleAmpRange)))
public:
    static constexpr const char* kModePreference = "AmpRuler.Mode";

    AmpRuler(AudioCanvas* pCanvas, Frame* pFrame, Window* pParent, const String& strName, AmpScale* pScale);

    uint32_t GetMode() const noexcept { return m_uMode; }
    // 0 decibels, 1 sample values, 2 16-bit values, 3 percent; others give empty texts. A new
    // mode is laid out and written to the application's preferences.
    void SetMode(uint32_t uMode);

    void LayoutLabels() override;

    bool OnMouseDown(const Point& pt, uint32_t uModifiers) override;
    bool OnMouseDoubleClick(const Point& pt, uint32_t uModifiers) override;
    bool OnMouseMove(const Point& pt, uint32_t uModifiers) override;
    bool OnMouseWheel(const Point& pt, int32_t iDelta, uint32_t uModifiers) override;

    void slotUserChangedVisibleAmpRange() { LayoutLabels(); }

protected:
    std::vector<int32_t> GetLaneSeparatorStarts() const override;
    void ScrollBy(float fFactor) override;

private:
    // The first lane whose rows hold y; unset when none does.
    checked_uint FindLane(int32_t y) const;
    void UpdateUnitLabel();

    AmpScale* m_pScale;
    uint32_t m_uMode = 0;
    uint32_t m_uDragLane = 0;
};
} // namespace UI
