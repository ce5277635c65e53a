/*
 * Converts sample values to and from the text of edit fields in a chosen unit, and reads typed
 * frequencies. Both parsers zero the output first and write a result only after the last check has
 * passed, so a refused text leaves 0. Seconds are shown with two decimals, so a value need not
 * survive being shown and typed back: at 44100 Hz sample 100 shows as 0.00, which reads as sample
 * 0.
 */
#include "host/editor/SampleValueText.h"

#include <cmath>

namespace UI
{
namespace
{
// 2 to the 64th is exact as a double while the largest 64-bit integer is not, so the range test
// uses this bound with >=.
constexpr double kTwoTo64 = 18446744073709551616.0;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// True when the text holds nothing but blanks.
bool IsBlankText(const String& strText)
{
    for (const char* p = strText.GetCString(); *p; ++p)
        if (!IsBlank(*p))
            return false;
    return true;
}

// Blanks, at most one '+', then decimal digits only, then blanks: the parser below would
// otherwise take a minus sign (and wrap) or other notations.
bool IsPlainUnsignedDecimal(const String& strText)
{
    const char* p = strText.GetCString();
    while (IsBlank(*p))
        ++p;
    if (*p == '+')
        ++p;
    if (*p < '0' || *p > '9')
        return false;
    while (*p >= '0' && *p <= '9')
        ++p;
    while (IsBlank(*p))
        ++p;
    return *p == 0;
}
} // namespace

String GetTimeUnitCaption(uint32_t uUnit)
{
    switch (uUnit)
    {
    case kUnitSamples:
        return "samples";
    case kUnitSeconds:
        return "seconds";
    case kUnitHMS:
        return "HMS";
    default:
        return String();
    }
}

String FormatSampleValue(uint32_t uUnit, uint64_t uValue, float fSamplingRate)
{
    switch (uUnit)
    {
    case kUnitSamples:
        return String("%1").Arg(static_cast<unsigned long long>(uValue));
    case kUnitSeconds:
        // The negated comparison also refuses a rate that is not a number.
        if (!(fSamplingRate > 0.0f))
            return "n/a";
        return String("%1").Arg(double(uValue) / double(fSamplingRate), 2, 'f');
    case kUnitHMS:
        return "n/a";
    default:
        return String();
    }
}

bool ParseSampleValue(uint32_t uUnit, const String& strText, float fSamplingRate, uint64_t* puValue)
{
    *puValue = 0;
    if (IsBlankText(strText))
        return false;
    switch (uUnit)
    {
    case kUnitSamples:
    {
        if (!IsPlainUnsignedDecimal(strText))
            return false;
        bool bOk = false;
        const unsigned long long uValue = strText.ToUInt64(&bOk, 10);
        if (!bOk)
            return false;
        *puValue = uValue;
        return true;
    }
    case kUnitSeconds:
    {
        bool bOk = false;
        const double fSeconds = strText.ToDouble(&bOk);
        if (!bOk)
            return false;
        // Half a second at 11025 Hz gives 5512.5, which is stored as 5513.
        const double fProduct = double(fSamplingRate) * fSeconds;
        // Negative, not a number, or beyond 64 bits once rounded: no sample position.
        if (!(fProduct >= 0.0) || fProduct + 0.5 >= kTwoTo64)
            return false;
        *puValue = uint64_t(fProduct + 0.5);
        return true;
    }
    default:
        return false;
    }
}

bool ParseFrequency(const String& strText, float* pfHz)
{
    *pfHz = 0.0f;
    if (IsBlankText(strText))
        return false;
    bool bOk = false;
    const float fHz = strText.ToFloat(&bOk);
    // Neither infinity nor a NaN is below zero, so finiteness needs its own test.
    if (!bOk || !std::isfinite(fHz) || fHz < 0.0f)
        return false;
    *pfHz = fHz;
    return true;
}
} // namespace UI
