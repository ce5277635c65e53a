/*
 * Chooses which frequencies a ruler shows and at which pixels, reading the scale and changing
 * nothing. UsesLevels compares the hertz per pixel at both ends of the axis to pick the layout;
 * GetLevelLabels then walks fixed lists of frequencies, or GetLinearLayout computes an even step.
 * The results are plain values from which the caller makes windows and ticks.
 */
#include "host/display/FreqRulerLayout.h"

#include "host/display/FreqScale.h"
#include "host/display/RulerLabels.h"

#include <array>

namespace UI::FreqRulerLayout
{
namespace
{
// One density step of the warped layout. The pair of frequencies is a gauge for the room available
// and need not be in the lists or in the visible range.
struct Level
{
    float fPairLow;
    float fPairHigh;
    std::vector<float> melAndBark;
    std::vector<float> logarithmic;
};

const std::array<Level, 4>& Levels()
{
    // The order matters, because GetLevelLabels stops at the first level without room. No
    // frequency stands in two levels of the same kind of list, so none is returned twice for a
    // lane.
    static const std::array<Level, 4> levels{{
        {1000.0f, 10000.0f, {100, 1000, 10000, 100000}, {1, 10, 100, 1000, 10000, 100000}},
        {500.0f, 1000.0f, {500, 2000, 5000, 20000, 50000, 200000}, {5, 20, 50, 500, 2000, 5000, 20000, 50000, 200000}},
        {500.0f,
         700.0f,
         {300, 700, 1500, 3000, 7000, 15000, 30000, 70000},
         {30, 70, 300, 700, 1500, 3000, 7000, 15000, 30000, 70000}},
        {4500.0f,
         5000.0f,
         {200, 400, 1200, 2500, 3500, 4000, 4500, 6000, 8000, 9000, 12000, 25000, 35000, 40000, 55000, 60000},
         {200, 400, 1200, 2500, 3500, 4000, 4500, 6000, 8000, 9000, 12000, 25000, 35000, 40000, 55000, 60000}},
    }};
    return levels;
}
} // namespace

bool UsesLevels(const FreqScale& scale, bool bVertical)
{
    if (scale.GetMode() == FreqScale::kLinear)
        return false;
    double t = double(scale.GetPixelCount() - 1);
    if (bVertical)
    {
        const PixelRange lane = scale.GetLanePixels(0);
        t = double(lane.last - lane.first);
    }
    // Pixels count from the low-frequency end here, so both differences are positive. On a mel
    // axis hertz per pixel grows with f + 700: showing 0 to 2000 Hz gives a ratio just under 2700
    // / 700 = 3.9 and stays linear, while 0 to 20000 Hz gives nearly 30 and uses the levels.
    const double a = scale.PixelToFrequency(t, true);
    const double b = scale.PixelToFrequency(t - 1.0, true);
    const double c = scale.PixelToFrequency(1.0, true);
    const double d = scale.PixelToFrequency(0.0, true);
    return a - b > 4.0 * (c - d);
}

std::vector<LevelLabel> GetLevelLabels(const FreqScale& scale, uint32_t uLane, bool bVertical)
{
    std::vector<LevelLabel> labels;
    const PixelRange lane = scale.GetLanePixels(uLane);
    const float_range& visible = scale.GetVisibleRange();
    const bool bLogarithmic = scale.GetMode() == FreqScale::kLogarithmic;
    const double dThreshold = bVertical ? 15.0 : 40.0;
    for (const Level& level : Levels())
    {
        // On a vertical mel lane of 200 pixels showing 0 to 20000 Hz the first three pairs lie
        // about 109, 21 and 9 pixels apart, so levels 0 and 1 are used and the rest are left out.
        if (scale.FrequencyToPixelF(level.fPairHigh) - scale.FrequencyToPixelF(level.fPairLow) < dThreshold)
            break;
        const std::vector<float>& list = bLogarithmic ? level.logarithmic : level.melAndBark;
        for (uint32_t k = 0; k < list.size(); ++k)
        {
            const float v = list[k];
            if (!(visible.lo <= v && v <= visible.hi))
                continue;
            LevelLabel label;
            label.fHz = v;
            label.uIndex = k;
            label.iPixel = scale.LaneFrequencyToPixel(uLane, v, true);
            label.bMajorTick = lane.first <= label.iPixel && label.iPixel <= lane.last;
            label.bLabel = !bVertical || (lane.first + 7 <= label.iPixel && label.iPixel <= lane.last - 7);
            labels.push_back(label);
        }
    }
    return labels;
}

LinearLayout GetLinearLayout(const FreqScale& scale, uint32_t uLane, bool bVertical)
{
    LinearLayout layout;
    PixelRange lane = scale.GetLanePixels(uLane);
    if (!bVertical)
    {
        uLane = 0;
        lane = PixelRange{0, scale.GetPixelCount() - 1};
    }
    if (lane.last < lane.first || lane.last - lane.first + 1 < 2)
        return layout;
    const float fSpacing = bVertical ? 15.0f : 40.0f;
    // Where one pixel covers the most hertz: the top row of a bottom-up lane, the last column.
    const int32_t iEdge = bVertical ? lane.first : lane.last - 1;
    // Rows are converted clamped to the visible range. The operands swap with the direction
    // because frequency falls from row to row in a vertical lane, and the step needs a positive
    // span.
    const double dPixelHz =
        bVertical ? scale.LanePixelToFrequency(uLane, iEdge, true) - scale.LanePixelToFrequency(uLane, iEdge + 1, true)
                  : scale.LanePixelToFrequency(uLane, iEdge + 1, true) - scale.LanePixelToFrequency(uLane, iEdge, true);
    const RulerLabels::Step step =
        RulerLabels::ChooseStepForSpan(float(dPixelHz) * fSpacing, RulerLabels::Mantissas::OneTwoFive);
    const float_range& visible = scale.GetVisibleRange();
    const float fLength = float(lane.last - lane.first + 1);
    const RulerLabels::IndexRange indices =
        RulerLabels::GetIndexRange(visible.lo, visible.hi, step.fStep, fLength, fSpacing);
    const auto InLane = [&](int32_t p) { return lane.first <= p && p <= lane.last; };
    // One minor tick halves a step of 200 into 100s; four split a step of 500 into 100s or a step
    // of 100 into 20s.
    const uint32_t nMinors = step.bTwo ? 1 : 4;
    const float fMinorStep = step.fStep / float(nMinors + 1);
    for (int64_t i = indices.iFirst; i <= indices.iLast; ++i)
    {
        const float v = RulerLabels::LabelValue(step.fStep, i);
        const int32_t p = scale.LaneFrequencyToPixel(uLane, double(v), false);
        // The index is taken relative to iFirst so that numbering starts at 0. A label off the
        // lane is still returned, but gets no tick.
        layout.labels.push_back(LinearLayout::Label{v, step.nDecimals, uint32_t(i - indices.iFirst), p});
        if (InLane(p))
            layout.majorTicks.push_back(p);
        float fMinor = v;
        for (uint32_t k = 0; k < nMinors; ++k)
        {
            fMinor += fMinorStep;
            const int32_t pMinor = scale.LaneFrequencyToPixel(uLane, double(fMinor), false);
            if (InLane(pMinor))
                layout.minorTicks.push_back(pMinor);
        }
    }
    layout.bLaidOut = true;
    return layout;
}
} // namespace UI::FreqRulerLayout
