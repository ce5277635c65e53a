/*
 * Draws a frequency scale as labels and ticks, and turns mouse input into changes of that scale's
 * visible range. LayoutLabels hands over to LayoutLinear or LayoutLevels, which take their labels
 * from FreqRulerLayout and fill the label and tick lists here. The mouse handlers do no layout
 * themselves: they change the scale, its signal arrives at slotUserChangedVisibleFreqRange, and
 * that runs LayoutLabels again. The scale is held by plain pointer and must stay alive while the
 * ruler uses it.
 */
#include "host/display/FreqRuler.h"

#include "host/display/FreqRulerLayout.h"
#include "host/display/FreqScale.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace UI
{
namespace
{
constexpr const char* kLabelName = "FreqRuler Label %1";

// A single point (lo equal to hi) counts as set; a NaN at either end fails the comparison and
// counts as unset.
bool IsSet(const float_range& range)
{
    return range.lo <= range.hi;
}

bool IsSet(const PixelRange& lane)
{
    return lane.first <= lane.last;
}
} // namespace

FreqRuler::FreqRuler(AudioCanvas* pCanvas, Frame* pFrame, Window* pParent, const String& strName, FreqScale* pScale,
                     int32_t iOrientation, int32_t iThickness)
    : RulerWindow(pCanvas, pFrame, pParent, strName, iOrientation == kVertical, iThickness, "Freq Ruler Unit Label",
                  Point{2, 2}, TickEnds{3, 1})
    , m_pScale(pScale)
{
    // The scale emits this on a change of mode or visible range, so the first layout has to be run
    // by hand below.
    Object::Connect(pScale, "2sigUserChangedVisibleFreqRange()", this, "1slotUserChangedVisibleFreqRange()");
    GetUnitLabel()->SetText("Hz");
    LayoutLabels();
}

// Starts over with BeginLayout on each call. The early exits end with Invalidate alone;
// FinishLayout is reached after a layout has run through.
void FreqRuler::LayoutLabels()
{
    const bool bSet = IsSet(m_pScale->GetVisibleRange());
    BeginLayout(bSet);
    Text* pUnit = GetUnitLabel();
    pUnit->SetGeometry(2, 2, pUnit->GetWidth(), pUnit->GetHeight());
    if (!bSet || GetLength() <= 3)
    {
        Invalidate();
        return;
    }
    if (FreqRulerLayout::UsesLevels(*m_pScale, IsVertical()))
        LayoutLevels();
    else if (!LayoutLinear())
    {
        Invalidate();
        return;
    }
    FinishLayout();
}

// Lays out each channel's lane when vertical, and at most one lane spanning the whole axis when
// horizontal. A lane that is too short is skipped and the result stays true.
bool FreqRuler::LayoutLinear()
{
    const bool bVertical = IsVertical();
    const int32_t iOffset = bVertical ? 6 : 4;
    if (bVertical)
    {
        Text* pUnit = GetUnitLabel();
        pUnit->SetGeometry(6, 2, pUnit->GetWidth(), pUnit->GetHeight());
    }
    else if (m_pScale->GetPixelCount() < 2)
        return false;
    const uint32_t nLanes = bVertical ? m_pScale->GetChannelCount() : std::min(m_pScale->GetChannelCount(), 1u);
    for (uint32_t uLane = 0; uLane < nLanes; ++uLane)
    {
        const PixelRange lane =
            bVertical ? m_pScale->GetLanePixels(uLane) : PixelRange{0, m_pScale->GetPixelCount() - 1};
        if (!IsSet(lane) || lane.last - lane.first + 1 < 2)
            continue;
        const FreqRulerLayout::LinearLayout layout = FreqRulerLayout::GetLinearLayout(*m_pScale, uLane, bVertical);
        if (!layout.bLaidOut)
            continue;
        for (const FreqRulerLayout::LinearLayout::Label& label : layout.labels)
            AddLabel(kLabelName, label.uIndex, String("%1").Arg(label.fHz, label.nDecimals), label.iPixel, iOffset,
                     lane.first, lane.last);
        MajorTicks().insert(MajorTicks().end(), layout.majorTicks.begin(), layout.majorTicks.end());
        MinorTicks().insert(MinorTicks().end(), layout.minorTicks.begin(), layout.minorTicks.end());
    }
    return true;
}

// Tests two opposite corners of the rectangle against the labels kept so far. The candidate must
// not be kept yet, or it would find itself.
bool FreqRuler::Overlaps(const Rect& rect) const
{
    const Point topLeft{rect.left, rect.top};
    const Point bottomRight{rect.right, rect.bottom};
    for (const Label& label : GetLabels())
    {
        const Rect& other = label.pLabel->GetRect();
        if (other.Contains(topLeft) || other.Contains(bottomRight))
            return true;
    }
    return false;
}

// Labels come from the level lists, ticks from those lists and from fixed decades. A major tick
// stays where its label is dropped, and 1000 Hz, being in both sources, can enter the tick list
// twice.
void FreqRuler::LayoutLevels()
{
    const bool bVertical = IsVertical();
    const int32_t iOffset = bVertical ? 6 : 4;
    const bool bLogarithmic = m_pScale->GetMode() == FreqScale::kLogarithmic;
    if (bVertical)
    {
        // Beside the low end of the first lane, where the lists leave room. A horizontal ruler
        // keeps it at its start, inside the ruler.
        Text* pUnit = GetUnitLabel();
        pUnit->SetGeometry(26, m_pScale->GetLanePixels(0).last - 12, pUnit->GetWidth(), pUnit->GetHeight());
    }
    static constexpr std::array<float, 5> kMelMajors{0, 100, 1000, 10000, 100000};
    static constexpr std::array<float, 7> kLogMajors{0, 1, 10, 100, 1000, 10000, 100000};
    // 10 Hz around 1 kHz spans more than 3 pixels: minor ticks ten times as dense.
    const bool bFine = std::abs(m_pScale->FrequencyToPixelF(1000.0) - m_pScale->FrequencyToPixelF(990.0)) > 3.0;
    for (uint32_t uLane = 0; uLane < m_pScale->GetChannelCount(); ++uLane)
    {
        const PixelRange lane = m_pScale->GetLanePixels(uLane);
        if (!IsSet(lane) || lane.last - lane.first + 1 <= (bVertical ? 1 : 3))
            continue;
        const auto InLane = [&lane](int32_t p) { return lane.first <= p && p <= lane.last; };
        for (const FreqRulerLayout::LevelLabel& level : FreqRulerLayout::GetLevelLabels(*m_pScale, uLane, bVertical))
        {
            if (level.bMajorTick)
                MajorTicks().push_back(level.iPixel);
            if (!level.bLabel)
                continue;
            // The window has to exist before the overlap test, which needs its rectangle. Levels
            // run from coarse to fine, so within a lane a clash keeps the label of the same or a
            // coarser level.
            SharedPtr<Text> pLabel =
                MakeLabelWindow(kLabelName, level.uIndex, String("%1").Arg(level.fHz, 0), level.iPixel, iOffset);
            // Dropped here, the label's only holder lets go and its window is deleted.
            if (!bLogarithmic && Overlaps(pLabel->GetRect()))
                continue;
            KeepLabel(pLabel, kLabelName, level.uIndex, level.iPixel);
        }
        // Asks for unclipped pixels: clipped ones would pile up on the lane's ends and pass the
        // InLane test.
        const auto AddMajor = [&](float fHz) {
            const int32_t p = m_pScale->LaneFrequencyToPixel(uLane, fHz, false);
            if (InLane(p))
                MajorTicks().push_back(p);
        };
        if (bLogarithmic)
            std::for_each(kLogMajors.begin(), kLogMajors.end(), AddMajor);
        else
            std::for_each(kMelMajors.begin(), kMelMajors.end(), AddMajor);
        const auto AddMinor = [&](double fHz) {
            const int32_t p = m_pScale->LaneFrequencyToPixel(uLane, fHz, false);
            if (InLane(p))
                MinorTicks().push_back(p);
        };
        // For M = 100 the coarse ticks are 200, 300 up to 900 Hz and the fine ones 20, 30 up to
        // 990 Hz. The extra factor 1.5 adds 1500 and 15000 Hz.
        for (double M : {100.0, 1000.0, 10000.0})
        {
            if (bFine)
                for (int32_t i = 2; i <= 99; ++i)
                    AddMinor(0.1 * i * M);
            else
                for (int32_t i = 2; i <= 9; ++i)
                    AddMinor(i * M);
            if (M > 100.0)
                AddMinor(1.5 * M);
        }
    }
}

std::vector<int32_t> FreqRuler::GetLaneSeparatorStarts() const
{
    return IsVertical() ? LaterLaneStarts(*m_pScale) : std::vector<int32_t>{};
}

checked_uint FreqRuler::FindLane(int32_t iPixel) const
{
    return FindLaneOf(*m_pScale, iPixel);
}

bool FreqRuler::OnMouseDown(const Point& pt, uint32_t /*uModifiers*/)
{
    if (!IsSet(m_pScale->GetRange()))
        return true;
    if (IsVertical())
    {
        // A press between lanes starts nothing.
        if (!FindLane(pt.y).bValid)
            return true;
        StartDrag(pt.y);
    }
    else
        StartDrag(pt.x);
    return true;
}

bool FreqRuler::OnMouseMove(const Point& pt, uint32_t /*uModifiers*/)
{
    if (!HoldsDrag())
        return false;
    const int32_t iCoordinate = IsVertical() ? pt.y : pt.x;
    if (!IsVertical())
    {
        if (!Rect(Point{0, 0}, GetSize()).Contains(pt))
        {
            m_bOutside = true;
            return true;
        }
        // Coming back in restarts from the entry point, so the way covered outside does not pan:
        // last at 100, back in at 180, a next move to 185 scrolls by 5.
        if (m_bOutside)
        {
            m_bOutside = false;
            m_lastCoordinate = iCoordinate;
        }
    }
    m_pScale->ScrollByPixels(float(iCoordinate - m_lastCoordinate.value_or(iCoordinate)));
    m_lastCoordinate = iCoordinate;
    return true;
}

bool FreqRuler::OnMouseDoubleClick(const Point& /*pt*/, uint32_t /*uModifiers*/)
{
    if (IsSet(m_pScale->GetRange()))
        m_pScale->ResetVisibleRange();
    return true;
}

bool FreqRuler::OnMouseWheel(const Point& pt, int32_t iDelta, uint32_t /*uModifiers*/)
{
    const float n = float(iDelta) / 120.0f;
    if (m_pScale->GetChannelCount() == 0 || n == 0.0f)
        return true;
    const checked_uint found = FindLane(pt.y);
    const PixelRange lane = m_pScale->GetLanePixels(found.bValid ? found.uValue : 0);
    const int32_t L = lane.last >= lane.first ? lane.last - lane.first + 1 : 0;
    // The anchor in pixels from the lane's low-frequency end.
    const float e = float(!found.bValid ? L / 2 : IsVertical() ? lane.last - pt.y : pt.x - lane.first);
    // One notch (120) gives f = 1.1. In a lane of L = 200 with the anchor at e = 50 the new ends
    // lie at the old pixels 4.5 and 186.4: a span of 200 / 1.1, with the anchor still a quarter of
    // the way along.
    const float f = float(std::pow(double(1.1f), double(n)));
    const float_range full = m_pScale->GetRange();
    // Needed because the pixels are converted unclamped, and zooming out asks for pixels beyond
    // the lane. The inner max keeps std::clamp's bounds in order for an unset range.
    const auto Limit = [&full](double v) { return std::clamp(float(v), full.lo, std::max(full.lo, full.hi)); };
    const float fLo = Limit(m_pScale->PixelToFrequency(double(e - e / f), false));
    const float fHi = Limit(m_pScale->PixelToFrequency(double(e + (float(L) - e) / f), false));
    m_pScale->SetVisibleRange(float_range{fLo, fHi}, false);
    return true;
}

// Moves 30 pixels per unit of the factor, in the same direction as a drag by that many pixels.
void FreqRuler::ScrollBy(float fFactor)
{
    m_pScale->ScrollByPixels(30.0f * fFactor);
}
} // namespace UI
