#pragma once

#include "Util/String.h"

#include <cstdint>

// The arithmetic that every ruler's labels share: the label step for a visible span, its
// decimals, and the indices of the labelled values. Pure functions; any thread.
namespace UI::RulerLabels
{
enum class Mantissas
{
    OneTwoFive, // the time, frequency and magnitude rulers
    OneFive,    // the amplitude ruler
};

struct Step
{
    float fStep = 0.0f;
    // Digits after the point of the labels' texts.
    int32_t nDecimals = 0;
    // The step is 2 x 10^m: its rulers put a single minor tick at the half.
    bool bTwo = false;
};

// The step of labels about nStepPixels apart on a lane of fLanePixels showing fSpan units:
// with d the span of nStepPixels pixels, the least power of ten, 5 x 10^m or 2 x 10^m not
// below d (with OneFive: 5 x 10^m or 10^m, whichever lies nearer d, ties to 5 x 10^m).
// Decimals: 0 for a step of 10 or more, otherwise enough for the step (one more when the
// step is not a power of ten). A span or lane that gives no positive finite d gives a step
// of 0.
Step ChooseStep(float fStepPixels, float fLanePixels, float fSpan, Mantissas mantissas);

// The same for d, the span of the spacing's pixels, measured by the caller.
Step ChooseStepForSpan(float d, Mantissas mantissas);

struct IndexRange
{
    int64_t iFirst = 0;
    int64_t iLast = -1; // no label when iLast < iFirst
};

// The labelled values step x i for i = iFirst .. iLast: the rounded floors of lo / step and
// hi / step. No labels (an empty range) when the step or the span hi - lo is not positive
// and finite, or when there would be more than fLanePixels / fStepPixels + 2 of them (the
// rulers' label windows are never unbounded, whatever range a scale was given).
IndexRange GetIndexRange(float fLo, float fHi, float fStep, float fLanePixels, float fStepPixels);

// The i-th labelled value, formed in single precision.
inline float LabelValue(float fStep, int64_t i)
{
    return fStep * float(i);
}

// The time ruler's label spacing N in pixels for its unit (0 seconds, 1 samples, others) and
// the visible part's end and span in that unit: wider for longer texts (hours, decimals,
// large sample numbers).
float TimeStepPixels(int32_t nUnit, float fEnd, float fSpan);

// The time ruler's step: the 1, 2, 5 rule over fPixels showing fSpan units with spacing N; in
// samples (unit 1) never below one sample.
Step ChooseTimeStep(int32_t nUnit, float fPixels, float fEnd, float fSpan);

// The time ruler's text of v seconds, for a visible part ending at fEnd seconds, with the
// step's decimals: "12.5" while the part ends before a minute; minutes and seconds ("1:05",
// "1:15.5") before an hour; hours too ("0:59:30", "1:02:05") once the part or the value
// reaches an hour. Seconds are padded to two digits by their printed value, so a value just
// below ten that prints as 10 is not padded.
String FormatSeconds(float v, float fEnd, int32_t nDecimals);

// The amplitude ruler's text of the value v in its unit: 0 decibels of |v| ("-oo" below the
// decibel floor), 1 the value itself, 2 the 16-bit sample value (rounded half away from
// zero), 3 percent (two decimals fewer); any other unit an empty text.
String FormatAmplitude(uint32_t uMode, float v, int32_t nDecimals);

// The magnitude ruler's text of v dB: its magnitude, the sign never shown (-40 reads 40).
String FormatMagnitude(float v, int32_t nDecimals);
} // namespace UI::RulerLabels
