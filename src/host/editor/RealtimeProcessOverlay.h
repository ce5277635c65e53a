#pragma once

#include "UI/Window.h"
#include "host/engine/SampleRange.h"

namespace UI
{
class TimeScale;

// A window of the editor view, over the plain waveform, that marks one sample position with
// a dotted red column (rows 1, 4, 7, ...) while its marker is shown. It repaints whenever the
// visible time range changes. UI thread only; the time scale must outlive it.
class RealtimeProcessOverlay : public Window
{
    TAMBORO_OBJECT(UI::RealtimeProcessOverlay, UI::Window, SLOTS((slotUserChangedVisibleRange)))

public:
    static constexpr Color kMarkerColor = 0xFF0000u;

    struct Marker
    {
        Travik::SampleIndex position = 0;
        bool bShown = false;
    };

    RealtimeProcessOverlay(Frame* pFrame, Window* pParent, const String& strName, TimeScale* pTimeScale);

    // Repaints only when what is drawn changes: a hidden marker moved stays unpainted.
    void SetMarker(const Marker& marker);
    const Marker& GetMarker() const noexcept { return m_marker; }

    void slotUserChangedVisibleRange();

    // Draws the marker only; the overlay has no children to paint.
    void Paint(DrawContext* pDC) override;

private:
    TimeScale* m_pTimeScale;
    Marker m_marker;
};
} // namespace UI
