#pragma once

#include "host/display/RulerWindow.h"

#include <cstdint>

namespace UI
{
class MagScale;

// The vertical ruler of magnitudes in decibels, with an optional colour bar of the scale's
// colour map (high end at the top). Every press starts a drag that moves the range with the
// pointer within -200 .. 10 dB keeping its span; the wheel zooms by 1.1 per notch around
// the pointer. UI thread only.
class MagRuler : public RulerWindow
{
    TAMBORO_OBJECT(UI::MagRuler, UI::RulerWindow, SLOTS((slotUserChangedVisibleMagRange), (slotColorMapChanged)))
public:
    MagRuler(AudioCanvas* pCanvas, Frame* pFrame, Window* pParent, const String& strName, MagScale* pScale,
             bool bColorBar, int32_t iWidth);

    bool HasColorBar() const noexcept { return m_bColorBar; }

    void LayoutLabels() override;

    bool OnMouseDown(const Point& pt, uint32_t uModifiers) override;
    bool OnMouseDoubleClick(const Point& pt, uint32_t uModifiers) override;
    bool OnMouseMove(const Point& pt, uint32_t uModifiers) override;
    bool OnMouseWheel(const Point& pt, int32_t iDelta, uint32_t uModifiers) override;

    void slotUserChangedVisibleMagRange() { LayoutLabels(); }
    // The colour bar is drawn again; the labels stay.
    void slotColorMapChanged() { Invalidate(); }

protected:
    void PaintBackground(DrawContext* pDC) override;
    void ScrollBy(float fFactor) override;

private:
    int32_t LabelLeft() const { return m_bColorBar ? 14 : 6; }

    MagScale* m_pScale;
    bool m_bColorBar;
};
} // namespace UI
