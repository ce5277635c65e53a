/*
 * Lays out the edits and the unit selector, routes their signals to the owning panel, and converts
 * between text and values. A confirmed edit reaches the receiver with its index; ReadEdit then
 * parses the text, and the free functions at the end turn the old range or band and the new value
 * into a changed copy. UpdateEdits writes values back as text. Apart from its controls, the grid's
 * changing state is the time unit, which governs both reading and writing of the time row.
 */
#include "host/editor/RangeEditGrid.h"

#include "UI/Text.h"
#include "host/display/AudioCanvas.h"
#include "host/editor/SampleValueText.h"
#include "host/framework/Edit.h"
#include "host/framework/SimplePushButton.h"
#include "object/SignalProxy.h"

#include <limits>

namespace UI
{
namespace
{
constexpr int32_t kEditX = 100;
constexpr int32_t kEditWidth = 50;
constexpr int32_t kEditHeight = 20;
constexpr int32_t kEditGap = 6;
constexpr int32_t kFreqRowY = 25;
constexpr int32_t kLabelX = 50;

// Indexed by EditIndex, so the order here must match the enum.
constexpr const char* kEditNames[RangeEditGrid::kEditCount] = {"Time Start Edit", "Time End Edit", "Time Count Edit",
                                                               "Freq Start Edit", "Freq End Edit", "Freq Count Edit"};

String FormatHz(float fHz)
{
    return String("%1").Arg(fHz, 2, 'f');
}
} // namespace

RangeEditGrid::RangeEditGrid(AudioCanvas* pCanvas, Frame* pFrame, Window* pPanel, Object* pReceiver,
                             const String& strTitleName, const String& strTitle)
    : m_pCanvas(pCanvas)
{
    m_pTitle = new Text(pFrame, pPanel, strTitleName, strTitle, FontRef(), 0, Point(0, 0));
    m_pTimeLabel = new Text(pFrame, pPanel, "Time Label", "Time:", FontRef(), 0, Point(kLabelX, 0));
    m_pFreqLabel = new Text(pFrame, pPanel, "Freq Label", "Freq:", FontRef(), 0, Point(kLabelX, kFreqRowY));

    m_edits.assign(kEditCount, nullptr);
    const auto makeRow = [&](uint32_t uFirst, int32_t y) {
        for (uint32_t i = uFirst; i < uFirst + 3; ++i)
        {
            m_edits[i] = new SimpleEdit(pFrame, pPanel, kEditNames[i], String());
            // Places an edit from its left neighbour's rectangle, which works because the row is
            // built left to right and the neighbour already has its geometry.
            const int32_t x = i == uFirst ? kEditX : m_edits[i - 1]->GetRect().right + kEditGap;
            m_edits[i]->SetGeometry(x, y, kEditWidth, kEditHeight);
        }
    };
    makeRow(kTimeStart, 0);

    m_pSelector = new SimplePushButton(pFrame, pPanel, "Time Unit Selector", String(), String());
    m_pSelector->m_bRightClickEnabled = true;
    const Rect& last = m_edits[kTimeCount]->GetRect();
    m_pSelector->SetGeometry(last.right + kEditGap, last.top, kEditWidth, last.Height());
    for (const bool bForward : {true, false})
    {
        // The click signals carry no argument, so one proxy for each button adds the direction.
        // The selector owns both proxies, which keeps them alive as long as it can be clicked.
        auto* pProxy = new Util::SignalProxy("SignalProxy", 0, bForward, nullptr);
        m_pSelector->TakeOwnership(pProxy);
        Object::Connect(m_pSelector, bForward ? "2sigClicked()" : "2sigRightClicked()", pProxy, "1slotProxyBool()");
        Object::Connect(pProxy, "2sigProxy(bool)", pReceiver, "1slotCycleTimeUnit(bool)");
    }

    makeRow(kFreqStart, kFreqRowY);

    for (uint32_t i = 0; i < kEditCount; ++i)
    {
        // The proxy adds the edit's index to a signal that has none, letting one receiver slot
        // serve the six edits.
        auto* pProxy = new Util::SignalProxy("SignalProxy", i, false, nullptr);
        m_edits[i]->TakeOwnership(pProxy);
        Object::Connect(m_edits[i], "2sigDialogEdited()", pProxy, "1slotProxyUInt()");
        Object::Connect(pProxy, "2sigProxy(uint)", pReceiver, "1slotEditChanged(uint)");
    }
}

// Adding the count less one steps back without going below zero: with three units, 0 becomes (0 +
// 2) % 3 = 2. The caption and the texts stay as they were until UpdateTimeUnitSelector and
// UpdateEdits are called.
void RangeEditGrid::CycleTimeUnit(bool bForward)
{
    m_uUnit = (m_uUnit + (bForward ? 1 : kTimeUnitCount - 1)) % kTimeUnitCount;
}

void RangeEditGrid::UpdateTimeUnitSelector()
{
    if (m_uUnit < kTimeUnitCount)
        m_pSelector->SetCaption(GetTimeUnitCaption(m_uUnit));
}

void RangeEditGrid::UpdateEdits(const Travik::SampleRange& samples, const float_range& band)
{
    const float fRate = m_pCanvas->GetSamplingRate();
    m_edits[kTimeStart]->SetText(FormatSampleValue(m_uUnit, samples.first, fRate));
    m_edits[kTimeEnd]->SetText(FormatSampleValue(m_uUnit, samples.last, fRate));
    // Both ends belong to the range, hence the + 1: {100, 199} counts 100 samples.
    m_edits[kTimeCount]->SetText(
        samples.IsEmpty() ? String("n/a") : FormatSampleValue(m_uUnit, samples.last - samples.first + 1, fRate));
    m_edits[kFreqStart]->SetText(FormatHz(band.lo));
    m_edits[kFreqEnd]->SetText(FormatHz(band.hi));
    m_edits[kFreqCount]->SetText(band.hi >= band.lo ? FormatHz(band.hi - band.lo) : String("n/a"));
}

// Both outputs are zeroed first, so the one that does not apply to the edit stays 0. Time text is
// read in the current unit, so after a unit change the edits must be rewritten before they are
// read.
bool RangeEditGrid::ReadEdit(uint32_t iEdit, uint64_t* puSamples, float* pfHz) const
{
    *puSamples = 0;
    *pfHz = 0.0f;
    if (iEdit >= kEditCount)
        return false;
    const String& strText = m_edits[iEdit]->GetText();
    if (iEdit >= kFreqStart)
        return ParseFrequency(strText, pfHz);
    return ParseSampleValue(m_uUnit, strText, m_pCanvas->GetSamplingRate(), puSamples);
}

Travik::SampleRange ApplySampleEdit(const Travik::SampleRange& range, uint32_t iEdit, uint64_t uValue)
{
    Travik::SampleRange out = range;
    switch (iEdit)
    {
    case RangeEditGrid::kTimeStart:
        out.first = uValue;
        break;
    case RangeEditGrid::kTimeEnd:
        out.last = uValue;
        break;
    case RangeEditGrid::kTimeCount:
        // Handled apart because uValue - 1 would wrap at 0, and so would first - 1 when the range
        // starts at 0. Otherwise a count of 50 on {100, 199} moves the end to 100 + 49 = 149.
        if (uValue == 0)
            return range.first == 0 ? Travik::SampleRange{} : Travik::SampleRange{range.first, range.first - 1};
        // A count beyond the last index ends there, for the limits to cut, instead of wrapping.
        if (uValue - 1 > std::numeric_limits<uint64_t>::max() - range.first)
            out.last = std::numeric_limits<uint64_t>::max();
        else
            out.last = range.first + (uValue - 1);
        break;
    default:
        break;
    }
    return out;
}

float_range ApplyFrequencyEdit(const float_range& band, uint32_t iEdit, float fHz)
{
    float_range out = band;
    switch (iEdit)
    {
    case RangeEditGrid::kFreqStart:
        out.lo = fHz;
        break;
    case RangeEditGrid::kFreqEnd:
        out.hi = fHz;
        break;
    case RangeEditGrid::kFreqCount:
        // No - 1 here, unlike the sample count, because a band is continuous: a width of 100 on
        // {200, 500} gives {200, 300}.
        out.hi = band.lo + fHz;
        break;
    default:
        break;
    }
    return out;
}

float_range LimitBand(const float_range& band, float fSamplingRate)
{
    float_range out = band;
    // Written as a negated comparison so that a NaN end also returns unchanged. At a rate of
    // 48000, {-50, 30000} passes and becomes {0, 24000}.
    if (!(out.lo <= out.hi))
        return out;
    const float fHalf = 0.5f * fSamplingRate;
    if (out.lo < 0.0f)
        out.lo = 0.0f;
    if (out.hi > fHalf)
        out.hi = fHalf;
    return out;
}
} // namespace UI
