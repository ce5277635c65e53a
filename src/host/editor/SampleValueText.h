#pragma once

#include "Util/String.h"

#include <cstdint>

namespace UI
{
// The units in which the range panels show sample positions and counts.
enum TimeUnit : uint32_t
{
    kUnitSamples = 0, // "samples": the decimal number
    kUnitSeconds = 1, // "seconds": the value over the sampling rate, two decimals
    kUnitHMS = 2,     // "HMS": shown as "n/a", never typed
    kTimeUnitCount = 3,
};

// The selector's caption of a unit; empty for an unknown one.
String GetTimeUnitCaption(uint32_t uUnit);

// A sample value as a time edit shows it. Seconds need a sampling rate above 0 and read
// "n/a" without one; an unknown unit gives the empty text.
String FormatSampleValue(uint32_t uUnit, uint64_t uValue, float fSamplingRate);

// A typed sample value. Samples: an unsigned decimal integer of at most 64 bits, blanks
// around it and one plus sign before the digits allowed. Seconds: a real number of zero or
// more seconds whose sample value (rounded, halves up) fits in 64 bits. An empty or blank
// text, a sign other than one plus, anything else around the number, "HMS" and unknown units
// are refused (false, *puValue 0).
bool ParseSampleValue(uint32_t uUnit, const String& strText, float fSamplingRate, uint64_t* puValue);

// A typed frequency in hertz: a finite number of 0 or more; false otherwise.
bool ParseFrequency(const String& strText, float* pfHz);
} // namespace UI
