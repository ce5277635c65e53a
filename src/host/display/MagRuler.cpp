/*
 * Ties pointer input on a vertical decibel ruler to a MagScale and draws what that scale shows.
 * The drag and the wheel work out a new range in rows, turn it into decibels through the scale and
 * hand it to SetRange. They don't lay out labels themselves: the scale's signal leads back to
 * LayoutLabels, which takes text and rows from MagRulerLayout and makes the label windows. The
 * optional colour bar is painted from the same scale, one row at a time.
 */
#include "host/display/MagRuler.h"

#include "UI/DrawContext.h"
#include "host/display/MagRulerLayout.h"
#include "host/display/MagScale.h"
#include "host/display/RulerGestures.h"

#include <algorithm>
#include <cmath>

namespace UI
{
namespace
{
constexpr const char* kLabelName = "MagRuler Label %1";
// The wheel's limits. They equal MagScale's kScrollFloor and kScrollCeiling, which bound the drag
// and the scroll, so changing one pair alone would let the gestures reach different ranges.
constexpr float kFloorDb = -200.0f;
constexpr float kCeilingDb = 10.0f;
constexpr int32_t kColorBarWidth = 8;
} // namespace

MagRuler::MagRuler(AudioCanvas* pCanvas, Frame* pFrame, Window* pParent, const String& strName, MagScale* pScale,
                   bool bColorBar, int32_t iWidth)
    : RulerWindow(pCanvas, pFrame, pParent, strName, true, iWidth, "Mag Ruler Unit Label", Point{14, 2}, TickEnds{4, 1})
    , m_pScale(pScale)
    , m_bColorBar(bColorBar)
{
    Object::Connect(pScale, "2sigUserChangedVisibleMagRange()", this, "1slotUserChangedVisibleMagRange()");
    Object::Connect(pScale, "2sigColorMapChanged()", this, "1slotColorMapChanged()");
    GetUnitLabel()->SetText("dB");
    // With the colour bar the ticks stand beside it.
    SetTickInset(m_bColorBar ? kColorBarWidth : 0);
    LayoutLabels();
}

void MagRuler::LayoutLabels()
{
    const float_range range = m_pScale->GetRange();
    BeginLayout(range.lo <= range.hi);
    const MagRulerLayout layout = MagRulerLayout::Make(*m_pScale, GetHeight());
    if (!layout.bLaidOut)
    {
        Invalidate();
        return;
    }
    Text* pUnit = GetUnitLabel();
    pUnit->SetGeometry(LabelLeft(), 2, pUnit->GetWidth(), pUnit->GetHeight());
    const int32_t iLast = m_pScale->GetPixelCount() - 1;
    uint32_t uIndex = 0;
    for (const MagRulerLayout::Label& label : layout.labels)
        AddLabel(kLabelName, uIndex++, label.text, label.y, LabelLeft(), 0, iLast);
    MajorTicks() = layout.majorTicks;
    MinorTicks() = layout.minorTicks;
    FinishLayout();
}

void MagRuler::PaintBackground(DrawContext* pDC)
{
    const int32_t H = GetHeight();
    if (!m_bColorBar || H <= 0)
        return;
    const float_range range = m_pScale->GetRange();
    const uint8_t uAlpha = GetEffectiveTransparency();
    for (int32_t y = 0; y < H; ++y)
    {
        float fDb = m_pScale->PixelToValue(float(y), false);
        // Rows below the scale's last pixel would give values under lo, so they take the end
        // colour. The order is tested first because std::clamp is undefined when lo > hi.
        if (range.lo <= range.hi)
            fDb = std::clamp(fDb, range.lo, range.hi);
        pDC->DrawLine(Point{1, y}, Point{kColorBarWidth, y}, m_pScale->ValueToColor(fDb), false, uAlpha);
    }
}

bool MagRuler::OnMouseDown(const Point& pt, uint32_t /*uModifiers*/)
{
    StartDrag(pt.y);
    return true;
}

// Each move applies just the rows since the last one. While the pointer is outside, the range is
// left alone here and only the flag is set.
bool MagRuler::OnMouseMove(const Point& pt, uint32_t /*uModifiers*/)
{
    if (!HoldsDrag())
        return false;
    if (pt.y < 0 || pt.y >= GetHeight())
    {
        m_bOutside = true;
        return true;
    }
    if (m_bOutside)
    {
        m_bOutside = false;
        // Starting again from the row of re-entry makes this delta 0, so the distance covered
        // outside isn't applied in one jump.
        m_lastCoordinate = pt.y;
    }
    const int32_t iDelta = pt.y - m_lastCoordinate.value_or(pt.y);
    m_pScale->SetRange(RulerGestures::DragMagnitudeRange(*m_pScale, iDelta), false);
    m_lastCoordinate = pt.y;
    return true;
}

bool MagRuler::OnMouseWheel(const Point& pt, int32_t iDelta, uint32_t /*uModifiers*/)
{
    const float k = float(iDelta) / 120.0f;
    if (k == 0.0f)
        return true;
    const int32_t n = m_pScale->GetPixelCount();
    // The row that keeps its value while zooming; a pointer outside the scale's rows zooms about
    // the middle.
    const float a = float(0 <= pt.y && pt.y <= n - 1 ? pt.y : n / 2);
    const float g = float(std::pow(double(1.1f), double(k)));
    // The distances from a to both edges are divided by g. With n = 200, a = 50 and one notch (g =
    // 1.1), the new bottom is row 186.4 and the new top row 4.5, so the range narrows.
    const float fLo = std::clamp(m_pScale->PixelToValue(a + (float(n) - a) / g, false), kFloorDb, kCeilingDb);
    const float fHi = std::clamp(m_pScale->PixelToValue(a - a / g, false), kFloorDb, kCeilingDb);
    m_pScale->SetRange(float_range{fLo, fHi}, false);
    return true;
}

bool MagRuler::OnMouseDoubleClick(const Point& /*pt*/, uint32_t /*uModifiers*/)
{
    m_pScale->ResetRange();
    return true;
}

void MagRuler::ScrollBy(float fFactor)
{
    // A positive factor raises the range, a negative one lowers it.
    m_pScale->ScrollByPixels(30.0f * fFactor);
}
} // namespace UI
