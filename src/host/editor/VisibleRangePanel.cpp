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
    m_grid.CycleTimeUnit(bForward);
    UpdateEdits();
}

void VisibleRangePanel::slotEditChanged(uint iEdit)
{
    Travik::SampleRange range = m_pTimeScale->GetVisibleRange();
    float_range band = m_pFreqScale->GetVisibleRange();
    switch (m_grid.ApplyEdit(iEdit, range, band))
    {
    case RangeEditGrid::EditResult::kIgnored:
        return;
    case RangeEditGrid::EditResult::kRefused:
        UpdateEdits();
        return;
    case RangeEditGrid::EditResult::kAccepted:
        break;
    }
    const Travik::SampleCount total = m_pTimeScale->GetTotalSamples();
    if (!range.IsEmpty() && range.last > total && total > 0)
        range.last = total - 1;
    // Both scales every time; the fields are rewritten by their signals when a range really
    // changes.
    m_pTimeScale->SetVisibleRange(range, false);
    m_pFreqScale->SetVisibleRange(band, false);
}
} // namespace UI
