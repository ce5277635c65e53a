/*
 * Computes the texts and columns for the seconds and samples units from the scale's visible range.
 * RulerLabels picks the step and the label indices, Column turns each value into a pixel, and
 * ticks off the ruler are dropped while labels keep their column. A layout that ends early carries
 * only the unit text.
 */
#include "host/display/TimeRulerLayout.h"

#include "host/display/RulerLabels.h"
#include "host/display/ScaleMath.h"
#include "host/display/TimeScale.h"

namespace UI
{
namespace
{
const char* UnitText(int32_t nUnit)
{
    switch (nUnit)
    {
    case 0:
        return "hms";
    case 1:
        return "smp";
    case 2:
        return "fr";
    default:
        return "?";
    }
}
} // namespace

TimeRulerLayout TimeRulerLayout::Make(const TimeScale& scale, float fRate, int32_t nUnit, int32_t iWidth)
{
    TimeRulerLayout layout;
    layout.unitText = UnitText(nUnit);
    const Travik::SampleRange visible = scale.GetVisibleRange();
    if (visible.first > visible.last || iWidth <= 1)
        return layout;

    const bool bSeconds = nUnit == 0;
    // Both end samples count, so 0..44099 at 44100 Hz spans exactly one second.
    const float fCount = float(visible.last - visible.first + 1);
    const float fWholeRate = float(uint32_t(fRate));
    const float fStart = bSeconds ? float(visible.first) / fWholeRate : float(visible.first);
    const float fSpan = bSeconds ? fCount / fWholeRate : fCount;
    const float fEnd = fStart + fSpan;
    const float fPixelsPerUnit = float(iWidth) / fSpan;
    if (bSeconds && fEnd < 60.0f)
        layout.unitText = "s";

    const RulerLabels::Step step = RulerLabels::ChooseTimeStep(nUnit, float(iWidth), fEnd, fSpan);
    const float fSpacing = RulerLabels::TimeStepPixels(nUnit, fEnd, fSpan);
    const RulerLabels::IndexRange range = RulerLabels::GetIndexRange(fStart, fEnd, step.fStep, float(iWidth), fSpacing);
    // Samples go through the scale, which puts a label at the middle of its sample: with 0..9 on
    // 100 pixels, sample 0 lands on column 4. Other units run linearly from the left edge, where
    // the start value is column 0.
    const auto Column = [&](float v) {
        if (nUnit == 1)
            return scale.PositionToPixel(double(v), false);
        return int32_t(ScaleMath::RoundToInt64(double((v - fStart) * fPixelsPerUnit)));
    };
    const auto InRuler = [&](int32_t x) { return 0 <= x && x <= iWidth - 1; };
    // One minor tick halves the step, four cut it into fifths.
    const uint32_t nMinors = step.bTwo ? 1 : 4;
    const float fMinorStep = step.fStep / float(nMinors + 1);
    // Ticks between samples would mark nothing: a step of 1 sample in fifths is 0.2, so minors are
    // left out.
    const bool bMinors = !(nUnit == 1 && fMinorStep < 1.0f);
    for (int64_t i = range.iFirst; i <= range.iLast; ++i)
    {
        const float v = RulerLabels::LabelValue(step.fStep, i);
        const String text =
            bSeconds ? RulerLabels::FormatSeconds(v, fEnd, step.nDecimals) : String("%1").Arg(v, step.nDecimals, 'f');
        const int32_t x = Column(v);
        layout.labels.push_back(Label{text, x});
        if (InRuler(x))
            layout.majorTicks.push_back(x);
        float fMinor = v;
        for (uint32_t k = 0; bMinors && k < nMinors; ++k)
        {
            fMinor += fMinorStep;
            const int32_t xMinor = Column(fMinor);
            if (InRuler(xMinor))
                layout.minorTicks.push_back(xMinor);
        }
    }
    layout.bLaidOut = true;
    return layout;
}
} // namespace UI
