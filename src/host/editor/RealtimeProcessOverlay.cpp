/*
 * Turns the marker's sample position into a pixel column at paint time and draws it as dots, so a
 * new marker or a changed visible range needs nothing more than an invalidation.
 */
#include "host/editor/RealtimeProcessOverlay.h"

#include "UI/DrawContext.h"
#include "host/display/TimeScale.h"

namespace UI
{
RealtimeProcessOverlay::RealtimeProcessOverlay(Frame* pFrame, Window* pParent, const String& strName,
                                               TimeScale* pTimeScale)
    : Window(pFrame, pParent, strName)
    , m_pTimeScale(pTimeScale)
{
    Object::Connect(pTimeScale, "2sigUserChangedVisibleSamples()", this, "1slotUserChangedVisibleRange()");
}

void RealtimeProcessOverlay::SetMarker(const Marker& marker)
{
    // Two hidden markers count as equal whatever their positions: the new position is then not
    // stored, and GetMarker goes on returning the old one.
    if (marker.bShown == m_marker.bShown && (!marker.bShown || marker.position == m_marker.position))
        return;
    m_marker = marker;
    Invalidate();
}

void RealtimeProcessOverlay::slotUserChangedVisibleRange()
{
    Invalidate();
}

void RealtimeProcessOverlay::Paint(DrawContext* pDC)
{
    if (!m_marker.bShown)
        return;
    bool bInside = false;
    const int32_t x = m_pTimeScale->SampleToPixel(m_marker.position, true, &bInside);
    if (!bInside)
        return;
    const uint8_t uLevel = GetEffectiveTransparency();
    for (int32_t y = 1; y < GetHeight(); y += 3)
        pDC->SetPixel(Point(x, y), kMarkerColor, uLevel);
}
} // namespace UI
