/*
 * Mirrors the visible ranges of a time scale and a frequency scale in one grid of entry fields and
 * applies typed values back to them. The panel stores no range of its own: a refresh reads both
 * scales, and an accepted edit sets both, whose change signals lead back to a refresh.
 */
#include "host/editor/VisibleRangePanel.h"

#include "host/display/FreqScale.h"
#include "host/display/TimeScale.h"

namespace UI
{
VisibleRangePanel::VisibleRangePanel(AudioCanvas* pCanvas, Frame* pFrame, Window* pParent, const String& strName,
                                     TimeScale* pTimeScale, FreqScale* pFreqScale)
    : Window(pFrame, pParent, strName)
    , AudioCanvasWindow(pCanvas)
    , m_pTimeScale(pTimeScale)
    , m_pFreqScale(pFreqScale)
    , m_grid(pCanvas, pFrame, this, this, "VisibleRangePanel Label", "Visible")
{
    // Both signals share one slot because a refresh rewrites the time and frequency fields
    // together.
    Object::Connect(pTimeScale, "2sigUserChangedVisibleSamples()", this, "1slotUserChangedVisibleRange()");
    Object::Connect(pFreqScale, "2sigUserChangedVisibleFreqRange()", this, "1slotUserChangedVisibleRange()");
    SetSize(RangeEditGrid::kPanelWidth, RangeEditGrid::kPanelHeight);
    m_grid.UpdateTimeUnitSelector();
    UpdateEdits();
}

void VisibleRangePanel::UpdateEdits()
{
    m_grid.UpdateEdits(m_pTimeScale->GetVisibleRange(), m_pFreqScale->GetVisibleRange());
}

void VisibleRangePanel::slotUserChangedVisibleRange()
{
    UpdateEdits();
}

void VisibleRangePanel::slotCycleTimeUnit(bool bForward)
{
    // The unit changes before the fields are rewritten; the scales' ranges stay as they are.
    m_grid.CycleTimeUnit(bForward);
    m_grid.UpdateTimeUnitSelector();
    UpdateEdits();
}

void VisibleRangePanel::slotEditChanged(uint iEdit)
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
    // Both ranges are worked out before either scale is set, since the first scale's signal can
    // rewrite the fields while the other still holds its old range.
    Travik::SampleRange range = ApplySampleEdit(m_pTimeScale->GetVisibleRange(), iEdit, uSamples);
    const float_range band =
        LimitBand(ApplyFrequencyEdit(m_pFreqScale->GetVisibleRange(), iEdit, fHz), GetCanvas()->GetSamplingRate());
    const Travik::SampleCount total = m_pTimeScale->GetTotalSamples();
    if (!range.IsEmpty() && range.last > total && total > 0)
        range.last = total - 1;
    // The fields are rewritten by the scales' signals, when a range really changes.
    m_pTimeScale->SetVisibleRange(range, false);
    m_pFreqScale->SetVisibleRange(band, false);
}
} // namespace UI
