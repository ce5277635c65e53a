#pragma once

// An optional float: a setting that a change may or may not carry. When bValid is false,
// fValue is 0 and the setting is left alone.
struct checked_float
{
    float fValue = 0.0f;
    bool bValid = false;

    constexpr checked_float() noexcept = default;
    constexpr checked_float(float fVal) noexcept : fValue(fVal), bValid(true) {}
    constexpr checked_float(float fVal, bool bIsValid) noexcept : fValue(bIsValid ? fVal : 0.0f), bValid(bIsValid) {}

    constexpr bool IsValid() const noexcept { return bValid; }
    constexpr float Value() const noexcept { return fValue; }
};
