/*
 * Converts between values and pixel positions, limits typed numbers, picks overlay columns and
 * formats the read-out, keeping no state between calls. PositionFor and ValueAt are inverses only
 * up to the rounding to whole pixels.
 */
#include "host/framework/SliderScale.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace UI
{
uint32_t SliderScale::PositionFor(float fValue, uint32_t uMaxPosition) const noexcept
{
    // An empty range would divide by zero below.
    if (maximum == minimum)
        return 0;
    const float fPosition = (fValue - minimum) / (maximum - minimum) * float(uMaxPosition);
    // NaN fails every ordered comparison, so without its own test it would slip past both limits
    // and reach lround.
    if (std::isnan(fPosition) || fPosition <= 0.0f)
        return 0;
    if (fPosition >= float(uMaxPosition))
        return uMaxPosition;
    return std::min(uMaxPosition, uint32_t(std::lround(fPosition)));
}

float SliderScale::ValueAt(uint32_t uPosition, uint32_t uMaxPosition) const noexcept
{
    if (uMaxPosition == 0)
        return minimum;
    return minimum + float(uPosition) / float(uMaxPosition) * (maximum - minimum);
}

std::optional<float> SliderScale::TypedValue(const String& strText) const
{
    bool bOk = false;
    const float fNumber = strText.ToFloat(&bOk);
    if (!bOk || !std::isfinite(fNumber))
        return std::nullopt;
    return fNumber < minimum ? minimum : std::min(fNumber, maximum);
}

std::optional<OverlayColumns> SliderOverlayColumns(uint32_t uPosition, bool bCentred) noexcept
{
    // The centred images' last column left of the middle and first column right of it.
    constexpr int32_t kLeftOfMiddle = 45;
    constexpr int32_t kRightOfMiddle = 48;
    // Capped first so that the cast to a signed column cannot turn negative.
    const int32_t p = int32_t(std::min<uint32_t>(uPosition, uint32_t(INT32_MAX)));
    if (!bCentred)
        return p > 0 ? std::optional<OverlayColumns>({0, p - 1}) : std::nullopt;
    if (p <= kLeftOfMiddle)
        return OverlayColumns{p, kLeftOfMiddle};
    if (p >= kRightOfMiddle)
        return OverlayColumns{kRightOfMiddle, p};
    return std::nullopt;
}

String SliderReadout::TextFor(float fValue) const
{
    const int32_t iDecimals = decimals && *decimals >= 0 ? *decimals : 1;
    const float fShown = scale * fValue;
    String strText = String("%1").Arg(fShown, iDecimals);
    // With 0 decimals, -0.3 is written "-0" and becomes "0"; 0.3 is written "0" and gets no plus,
    // while 2.4 becomes "+2".
    if (strText == "-0")
        strText = "0";
    const bool bPlus = showPlus && fShown > 0.0f && strText != "0";
    return String("%1%2%3").Arg(bPlus ? "+" : "").Arg(strText).Arg(unit);
}
} // namespace UI
