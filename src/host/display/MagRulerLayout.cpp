/*
 * Computes the texts and rows of the magnitude ruler from a scale. RulerLabels picks a step and
 * the indices of the labelled values, and the scale turns each value into a row; the minor ticks
 * then fill the space above each label.
 */
#include "host/display/MagRulerLayout.h"

#include "host/display/MagScale.h"
#include "host/display/RulerLabels.h"
#include "host/display/ScaleMath.h"

namespace UI
{
MagRulerLayout MagRulerLayout::Make(const MagScale& scale, int32_t iRulerHeight)
{
    MagRulerLayout layout;
    const float_range& range = scale.GetRange();
    // Written as a negation so that a NaN end also leaves the layout empty.
    if (!(range.lo <= range.hi) || iRulerHeight <= 1)
        return layout;
    const int32_t n = scale.GetPixelCount();
    const float fSpan = range.hi - range.lo;
    const float fPixelsPerDecibel = float(n) / fSpan;
    constexpr float kSpacing = 15.0f;
    const RulerLabels::Step step =
        RulerLabels::ChooseStep(kSpacing, float(n), fSpan, RulerLabels::Mantissas::OneTwoFive);
    // With 300 rows for -120 .. 0 dB, 15 pixels span 6 dB, the step is 10 and the indices run from
    // -12 to 0. If lo equals hi the step is 0 and the loop doesn't run.
    const RulerLabels::IndexRange indices =
        RulerLabels::GetIndexRange(range.lo, range.hi, step.fStep, float(n), kSpacing);
    const auto InLane = [n](int32_t y) { return 0 <= y && y <= n - 1; };
    // A step of 20 is halved at 10; a step of 10 is cut into five parts of 2.
    const uint32_t nMinors = step.bTwo ? 1 : 4;
    const float fMinorStep = step.fStep / float(nMinors + 1);
    for (int64_t i = indices.iFirst; i <= indices.iLast; ++i)
    {
        const float v = RulerLabels::LabelValue(step.fStep, i);
        const auto y = int32_t(ScaleMath::RoundToInt64(double(scale.ValueToPixelF(v, false))));
        layout.labels.push_back(Label{RulerLabels::FormatMagnitude(v, step.nDecimals), y, v});
        // The first label may lie below lo: it gets no tick, but its minor ticks can still be
        // visible.
        if (InLane(y))
            layout.majorTicks.push_back(y);
        // After every label, the last one too.
        float fMinor = v;
        for (uint32_t k = 0; k < nMinors; ++k)
        {
            fMinor += fMinorStep;
            const auto yMinor =
                int32_t(n - 1 - ScaleMath::RoundToInt64(double((fMinor - range.lo) * fPixelsPerDecibel)));
            if (InLane(yMinor))
                layout.minorTicks.push_back(yMinor);
        }
    }
    layout.bLaidOut = true;
    return layout;
}
} // namespace UI
