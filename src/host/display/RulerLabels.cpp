/*
 * Chooses label steps, finds which multiples of a step fall in a visible range, and formats the
 * values as text. A ruler first gets a Step from its pixel spacing, then passes fStep to
 * GetIndexRange, forms each value with LabelValue and prints it with the step's nDecimals.
 * Unusable input travels along this path as a step of 0, which gives an empty index range.
 */
#include "host/display/RulerLabels.h"

#include "dsp/Math.h"
#include "host/display/ScaleMath.h"

#include <algorithm>
#include <cmath>

namespace UI::RulerLabels
{
namespace
{
// R(ceil(log10 x)), the logarithm guarded (-1e35 near 0) as the library's.
int64_t CeilLog10(double x)
{
    return ScaleMath::RoundToInt64(DSP::Math::Ceil(DSP::Math::Log10(x)));
}

// The seconds of a minutes-and-seconds text, two digits before the point.
String PaddedSeconds(float fSeconds, int32_t nDecimals)
{
    // The printed text is read back because rounding can add a digit: 9.97 with one decimal prints
    // as 10.0 and must not become 010.0.
    const String strSeconds = String("%1").Arg(fSeconds, nDecimals, 'f');
    return strSeconds.ToDouble() < 10.0 ? String("0") + strSeconds : strSeconds;
}

float PowerOfTen(int64_t k)
{
    return float(DSP::Math::Pow(10.0, double(k)));
}

// The step for d, the span of the spacing's pixels.
Step ChooseStepForSpanOf(float d, Mantissas mantissas)
{
    // A span or a lane of nothing (or of no number) has no step; its rulers make no labels.
    if (!(std::isfinite(d) && d > 0.0f))
        return Step{};
    // Each exponent gives the least candidate of its kind not below d. For d = 1.5 they are all 1,
    // so the candidates are 10, 5 and 2, and the step is 2.
    const int64_t k1 = CeilLog10(double(d));
    const int64_t k2 = CeilLog10(2.0 * double(d));
    const int64_t k5 = CeilLog10(5.0 * double(d));
    const float c1 = PowerOfTen(k1);
    const float c5 = float(0.5 * DSP::Math::Pow(10.0, double(k2)));
    const float c2 = float(DSP::Math::Pow(10.0, double(k5)) / 5.0);
    Step step;
    if (mantissas == Mantissas::OneFive)
        step.fStep = std::fabs(c5 - d) <= std::fabs(c1 - d) ? c5 : c1;
    else
        step.fStep = std::fmin(c1, std::fmin(c5, c2));
    // Exact comparison works here because fStep was copied from one of these candidates.
    step.bTwo = mantissas == Mantissas::OneTwoFive && step.fStep == c2;
    // k2 > 0 means d is above 0.5, where the 1, 2, 5 rule gives whole steps. For d = 0.15 the step
    // is 0.2: k1 and k2 are 0, and the extra digit makes one decimal.
    if (k2 > 0)
        step.nDecimals = 0;
    else
        step.nDecimals = int32_t(std::max(-k1, -k2)) + (step.fStep != c1 ? 1 : 0);
    return step;
}
} // namespace

Step ChooseStepForSpan(float d, Mantissas mantissas)
{
    return ChooseStepForSpanOf(d, mantissas);
}

Step ChooseStep(float fStepPixels, float fLanePixels, float fSpan, Mantissas mantissas)
{
    // 300 pixels showing 120 units give 2.5 pixels per unit, so a spacing of 15 pixels makes d =
    // 6. A span of 0 makes this infinite and d 0, hence no step.
    const float fPixelsPerUnit = fLanePixels / fSpan;
    return ChooseStepForSpanOf(fStepPixels / fPixelsPerUnit, mantissas);
}

float TimeStepPixels(int32_t nUnit, float fEnd, float fSpan)
{
    if (nUnit == 0)
    {
        if (fEnd < 3600.0f && fSpan > 30.0f)
            return 35.0f;
        return fSpan < 0.01f ? 85.0f : fSpan < 1.0f ? 65.0f : 45.0f;
    }
    if (nUnit == 1)
        return fEnd < 10000.0f ? 35.0f : fEnd < 10000000.0f ? 45.0f : 65.0f;
    return 45.0f;
}

Step ChooseTimeStep(int32_t nUnit, float fPixels, float fEnd, float fSpan)
{
    const float fPixelsPerUnit = fPixels / fSpan;
    float d = TimeStepPixels(nUnit, fEnd, fSpan) / fPixelsPerUnit;
    // Raised before the step is chosen, so the step is a whole number of samples.
    if (nUnit == 1 && d < 1.0f)
        d = 1.0f;
    return ChooseStepForSpanOf(d, Mantissas::OneTwoFive);
}

IndexRange GetIndexRange(float fLo, float fHi, float fStep, float fLanePixels, float fStepPixels)
{
    IndexRange range;
    const float fSpan = fHi - fLo;
    if (!(std::isfinite(fStep) && fStep > 0.0f && std::isfinite(fSpan) && fSpan > 0.0f))
        return range;
    // Flooring lo can put the first value below the range: -65 .. -5 with step 10 gives indices -7
    // .. -1, so values -70 .. -10.
    const double dFirst = std::floor(double(fLo) / double(fStep));
    const double dLast = std::floor(double(fHi) / double(fStep));
    const double dLimit = std::isfinite(fLanePixels / fStepPixels) ? double(fLanePixels / fStepPixels) + 2.0 : 0.0;
    // Tested in double before the indices become integers, so an excessive count ends here; the
    // negation rejects NaN too.
    if (!(dLast - dFirst + 1.0 <= dLimit))
        return range;
    range.iFirst = ScaleMath::RoundToInt64(dFirst);
    range.iLast = ScaleMath::RoundToInt64(dLast);
    return range;
}

String FormatSeconds(float v, float fEnd, int32_t nDecimals)
{
    if (fEnd < 60.0f)
        return String("%1").Arg(v, nDecimals, 'f');
    if (fEnd >= 3600.0f || v >= 3600.0f)
    {
        // 3725 seconds give h = 1 and r = 125, then mm = 2 and 5 seconds left.
        const auto h = int64_t(v / 3600.0f);
        const float r = v - 3600.0f * float(h);
        const int64_t mm = int64_t(r) / 60;
        const float fSeconds = r - 60.0f * float(mm);
        return String("%1:").Arg((long long)h) + (mm <= 9 ? "0" : "") + String("%1:").Arg((long long)mm) +
               PaddedSeconds(fSeconds, nDecimals);
    }
    const auto m = int64_t(v / 60.0f);
    const float fSeconds = v - 60.0f * float(m);
    return String("%1:").Arg((long long)m) + PaddedSeconds(fSeconds, nDecimals);
}

String FormatAmplitude(uint32_t uMode, float v, int32_t nDecimals)
{
    switch (uMode)
    {
    case 0:
    {
        const float g = DSP::Math::GainToDb(std::fabs(v));
        // Silence has no finite decibel value; anything at or below -400 reads as minus infinity.
        return g > -400.0f ? String("%1").Arg(g, nDecimals, 'f') : String("-oo");
    }
    case 1:
        return String("%1").Arg(v, nDecimals, 'f');
    case 2:
        return String("%1").Arg((long long)ScaleMath::RoundToInt64(double(v * 32767.0f)));
    case 3:
        // Multiplying by 100 moves two digits before the point, so two fewer decimals are needed,
        // but not less than none.
        return String("%1").Arg(v * 100.0f, std::max(nDecimals - 2, 0), 'f');
    default:
        return String();
    }
}

String FormatMagnitude(float v, int32_t nDecimals)
{
    return String("%1").Arg(std::fabs(v), nDecimals, 'f');
}
} // namespace UI::RulerLabels
