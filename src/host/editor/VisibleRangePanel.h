#pragma once

#include "UI/Window.h"
#include "host/display/AudioCanvas.h"
#include "host/editor/RangeEditGrid.h"

namespace UI
{
class FreqScale;
class TimeScale;

// The bar of entry fields that shows the visible part of a time scale and of a frequency
// scale and writes typed bounds straight into them: an end past the clip is cut to its last
// sample, the band to 0 .. half the sampling rate. The fields are rewritten when a scale
// reports a change; a text that does not read is replaced at once by the scales' values.
// UI thread only; the canvas and the scales must outlive the panel.
class VisibleRangePanel : public Window, public AudioCanvasWindow
{
    TAMBORO_OBJECT(UI::VisibleRangePanel, UI::Window,
                   SLOTS((slotUserChangedVisibleRange), (slotCycleTimeUnit, (bool, bForward)),
                         (slotEditChanged, (uint, iEdit))))

public:
    VisibleRangePanel(AudioCanvas* pCanvas, Frame* pFrame, Window* pParent, const String& strName,
                      TimeScale* pTimeScale, FreqScale* pFreqScale);

    uint32_t GetTimeUnit() const noexcept { return m_grid.GetTimeUnit(); }
    const RangeEditGrid& GetGrid() const noexcept { return m_grid; }

    // Rewrites the fields from the scales.
    void slotUserChangedVisibleRange();
    void slotCycleTimeUnit(bool bForward);
    // Reads, checks and limits the text of edit iEdit (0 to 5; others are ignored) and sets
    // both scales' visible ranges from it.
    void slotEditChanged(uint iEdit);

private:
    void UpdateEdits();

    TimeScale* m_pTimeScale;
    FreqScale* m_pFreqScale;
    RangeEditGrid m_grid;
};
} // namespace UI
