#pragma once

#include "UI/Window.h"
#include "host/display/AudioCanvas.h"
#include "host/display/float_range.h"
#include "host/editor/RangeEditGrid.h"
#include "host/engine/SampleRange.h"

namespace UI
{
// A bar of entry fields that shows a selection, a range of samples with a band of
// frequencies, and reports every accepted edit through sigUserSetSelection. A text that does
// not read is replaced at once by the current values; accepted values are limited silently:
// the end to 9,999,999,999 (an end of exactly 10,000,000,000 stays), the band to 0 ..
// half the sampling rate. An inverted range or band is shown and reported as it is.
// UI thread only; the canvas must outlive the panel.
class SelectionPanel : public Window, public AudioCanvasWindow
{
    TAMBORO_OBJECT(UI::SelectionPanel, UI::Window,
                   SIGNALS((sigUserSetSelection, (const Travik::SampleRange&, rangeSamples),
                            (const float_range&, rangeHz))),
                   SLOTS((slotSetSelection, (const Travik::SampleRange&, rangeSamples), (const float_range&, rangeHz)),
                         (slotCycleTimeUnit, (bool, bForward)), (slotEditChanged, (uint, iEdit))))

public:
    static constexpr Travik::SampleIndex kLargestLimitedEnd = 10'000'000'000ull;
    static constexpr Travik::SampleIndex kLimitedEnd = 9'999'999'999ull;

    SelectionPanel(AudioCanvas* pCanvas, Frame* pFrame, Window* pParent, const String& strName);

    const Travik::SampleRange& GetSelectionSamples() const noexcept { return m_selection; }
    const float_range& GetSelectionHz() const noexcept { return m_band; }
    uint32_t GetTimeUnit() const noexcept { return m_grid.GetTimeUnit(); }
    const RangeEditGrid& GetGrid() const noexcept { return m_grid; }

    // Shows the ranges as they are (no limit); emits nothing.
    void slotSetSelection(const Travik::SampleRange& rangeSamples, const float_range& rangeHz);
    void slotCycleTimeUnit(bool bForward);
    // Reads, checks, limits and reports the text of edit iEdit (0 to 5; others are ignored).
    void slotEditChanged(uint iEdit);

private:
    void UpdateEdits();

    Travik::SampleRange m_selection;
    float_range m_band{1.0f, 0.0f};
    RangeEditGrid m_grid;
};
} // namespace UI
