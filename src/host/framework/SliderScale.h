#pragma once

#include <cstdint>
#include <optional>

#include "Util/String.h"

namespace UI
{
// The arithmetic of the host's simple slider, apart from its drawing: a floating-point
// value over [minimum, maximum] against an integer pixel position 0..maximum position, the
// typed entry's limits, and the read-out text. Pure functions of their arguments.
struct SliderScale
{
    float minimum = 0.0f;
    float maximum = 1.0f;

    // (value - minimum) / (maximum - minimum) * uMaxPosition, rounded half away from zero
    // and held to [0, uMaxPosition]; 0 for an empty range and for a value that is not a
    // number.
    uint32_t PositionFor(float fValue, uint32_t uMaxPosition) const noexcept;
    // minimum + uPosition / uMaxPosition * (maximum - minimum), not clamped; the minimum
    // when uMaxPosition is 0.
    float ValueAt(uint32_t uPosition, uint32_t uMaxPosition) const noexcept;
    // A typed text as a value held to the range; unset when the text is not a finite number.
    std::optional<float> TypedValue(const String& strText) const;
};

// The columns of the slider look's overlay image drawn at pixel position p, drawn at their
// own x: from the left edge up to p - 1, or, centred, from p to the last column left of the
// middle (45) or from the first column right of it (48) to p. The middle columns 46 and 47
// are never covered, so a centred slider at its middle shows no fill. Unset: nothing.
struct OverlayColumns
{
    int32_t first;
    int32_t last;
    bool operator==(const OverlayColumns&) const = default;
};
std::optional<OverlayColumns> SliderOverlayColumns(uint32_t uPosition, bool bCentred) noexcept;

// How the read-out shows a value.
struct SliderReadout
{
    String unit;                     // appended as it stands
    std::optional<int32_t> decimals; // unset or negative: 1
    float scale = 1.0f;              // applied to the value before it is written
    bool showPlus = false;           // "+" before a positive value that does not read "0"

    // The value times the scale in fixed-point notation; "-0" reads "0".
    String TextFor(float fValue) const;
};
} // namespace UI
