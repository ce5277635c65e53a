/*
 * Works out which amplitude labels and tick rows fit the visible range, without touching a window.
 * Each channel lane gets its own step from its height, then a run of multiples of that step, with
 * minor ticks between neighbours. The scale is only read, and the result is returned by value.
 */
#include "host/display/AmpRulerLayout.h"

#include "host/display/AmpScale.h"
#include "host/display/RulerLabels.h"
#include "host/display/ScaleMath.h"

namespace UI
{
AmpRulerLayout AmpRulerLayout::Make(const AmpScale& scale, uint32_t uMode, int32_t iRulerHeight)
{
    AmpRulerLayout layout;
    const float_range& visible = scale.GetVisibleRange();
    // Leaves bLaidOut false, which tells the caller that nothing could be laid out. A scale
    // without channels is different: it yields empty lists with bLaidOut true.
    if (!(visible.lo <= visible.hi) || visible.hi - visible.lo + 1.0f == 0.0f || iRulerHeight < 2)
        return layout;
    constexpr float kSpacing = 12.0f;
    const float fSpan = visible.hi - visible.lo;
    for (uint32_t uLane = 0; uLane < scale.GetChannelCount(); ++uLane)
    {
        const PixelRange lane = scale.GetLanePixels(uLane);
        if (lane.last < lane.first || lane.last - lane.first + 1 <= 1)
            continue;
        const float fRows = float(lane.last - lane.first + 1);
        const float fPixelsPerUnit = fRows / fSpan;
        const RulerLabels::Step step = RulerLabels::ChooseStep(kSpacing, fRows, fSpan, RulerLabels::Mantissas::OneFive);
        const RulerLabels::IndexRange indices =
            RulerLabels::GetIndexRange(visible.lo, visible.hi, step.fStep, fRows, kSpacing);
        const auto InLane = [&](int32_t y) { return lane.first <= y && y <= lane.last; };
        for (int64_t i = indices.iFirst; i <= indices.iLast; ++i)
        {
            const float v = RulerLabels::LabelValue(step.fStep, i);
            const int32_t y = scale.ValueToPixel(uLane, double(v), false);
            // The label is kept even when its row misses the lane; only ticks are filtered. On
            // rows 0 to 99 showing -1 to 1, the value -1 maps to row 100 and gets no tick.
            // Subtracting iFirst makes the index start at 0 in each lane, even for negative i.
            layout.labels.push_back(Label{RulerLabels::FormatAmplitude(uMode, v, step.nDecimals), y, uLane,
                                          uint32_t(i - indices.iFirst), v});
            if (InLane(y))
                layout.majorTicks.push_back(y);
            // Four at fifths, none after the lane's last label.
            float fMinor = v;
            for (uint32_t k = 0; i < indices.iLast && k < 4; ++k)
            {
                fMinor += step.fStep / 5.0f;
                // Counts rows up from the lane's bottom: with 100 rows over a span of 2 there are
                // 50 per unit, so -0.9 lies 5 rows above row 99, at 94.
                const auto yMinor =
                    int32_t(lane.last - ScaleMath::RoundToInt64(double((fMinor - visible.lo) * fPixelsPerUnit)));
                if (InLane(yMinor))
                    layout.minorTicks.push_back(yMinor);
            }
        }
    }
    layout.bLaidOut = true;
    return layout;
}
} // namespace UI
