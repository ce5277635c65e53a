#pragma once

#include "host/display/RulerWindow.h"

#include <cstdint>

namespace UI
{
class TimeScale;

// The horizontal ruler of the time axis: labels the visible part of the clip in seconds
// (minutes and hours once the part reaches them) or samples; a drag moves the clip with the
// pointer, holding it past an end keeps scrolling, the wheel zooms by 1.2 per notch around
// the pointer and a double click shows the whole clip. UI thread only.
class TimeRuler : public RulerWindow
{
    TAMBORO_OBJECT(UI::TimeRuler, UI::RulerWindow, SLOTS((slotSamplingRateChanged), (slotUserChangedVisibleSamples)))
public:
    enum Unit : int32_t
    {
        kSeconds = 0,
        kSamples = 1,
        kTimeCode = 2,
    };
    TimeRuler(AudioCanvas* pCanvas, Frame* pFrame, Window* pParent, const String& strName, TimeScale* pScale,
              int32_t nUnit);

    int32_t GetUnit() const noexcept { return m_nUnit; }
    // Nothing when unchanged; otherwise stores it and lays the labels out again.
    void SetUnit(int32_t nUnit);
    float GetFrameRate() const noexcept { return m_fFrameRate; }
    // Clamped to 1 .. 1000 frames per second; a new rate lays the labels out again.
    void SetFrameRate(float fFramesPerSecond);
    bool m_bDropFrame = false;

    void LayoutLabels() override;

    bool OnMouseDown(const Point& pt, uint32_t uModifiers) override;
    bool OnMouseUp(const Point& pt, uint32_t uModifiers) override;
    bool OnMouseDoubleClick(const Point& pt, uint32_t uModifiers) override;
    bool OnMouseMove(const Point& pt, uint32_t uModifiers) override;
    bool OnMouseWheel(const Point& pt, int32_t iDelta, uint32_t uModifiers) override;

    void slotSamplingRateChanged() { LayoutLabels(); }
    void slotUserChangedVisibleSamples() { LayoutLabels(); }

protected:
    void ScrollBy(float fFactor) override;

private:
    uint64_t SampleUnder(int32_t x) const;
    void LayoutTimeCodeLabels();

    TimeScale* m_pScale;
    int32_t m_nUnit;
    float m_fFrameRate = 30.0f;
    uint64_t m_uAnchor = 0;
};
} // namespace UI
