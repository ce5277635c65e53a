/*
 * Holds one selection with its band and refreshes the entry fields from them after each change. A
 * typed edit is read through the grid, merged into the stored ranges, limited, shown and only then
 * emitted, whereas ranges that arrive through slotSetSelection are just stored and shown.
 */
#include "host/editor/SelectionPanel.h"

namespace UI
{
SelectionPanel::SelectionPanel(AudioCanvas* pCanvas, Frame* pFrame, Window* pParent, const String& strName)
    : Window(pFrame, pParent, strName)
    , AudioCanvasWindow(pCanvas)
    , m_grid(pCanvas, pFrame, this, this, "SelectionPanel Label", "Selection")
{
    SetSize(RangeEditGrid::kPanelWidth, RangeEditGrid::kPanelHeight);
    m_grid.UpdateTimeUnitSelector();
    UpdateEdits();
}

void SelectionPanel::UpdateEdits()
{
    m_grid.UpdateEdits(m_selection, m_band);
}

void SelectionPanel::slotSetSelection(const Travik::SampleRange& rangeSamples, const float_range& rangeHz)
{
    m_selection = rangeSamples;
    m_band = rangeHz;
    UpdateEdits();
}

void SelectionPanel::slotCycleTimeUnit(bool bForward)
{
    m_grid.CycleTimeUnit(bForward);
    m_grid.UpdateTimeUnitSelector();
    UpdateEdits();
}

void SelectionPanel::slotEditChanged(uint iEdit)
{
    if (iEdit >= RangeEditGrid::kEditCount)
        return;
    uint64_t uSamples = 0;
    float fHz = 0.0f;
    if (!m_grid.ReadEdit(iEdit, &uSamples, &fHz))
    {
        UpdateEdits();
        return;
    }
    m_selection = ApplySampleEdit(m_selection, iEdit, uSamples);
    m_band = ApplyFrequencyEdit(m_band, iEdit, fHz);

    // The limits hold after every accepted edit, so that a range stored unchecked by
    // slotSetSelection is cut as soon as any field is edited.
    if (!m_selection.IsEmpty() && m_selection.last > kLargestLimitedEnd)
        m_selection.last = kLimitedEnd;
    // The sampling rate is asked for at each edit, so the band's limit follows the canvas's
    // current rate.
    m_band = LimitBand(m_band, GetCanvas()->GetSamplingRate());

    // The fields are refreshed before the signal, so ranges that a receiver sets through
    // slotSetSelection are not overwritten afterwards.
    UpdateEdits();
    sigUserSetSelection(m_selection, m_band);
}
} // namespace UI
