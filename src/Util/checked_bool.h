#pragma once

// An optional bool: a setting that a change may or may not carry. When bValid is false,
// bValue is false and the setting is left alone.
struct checked_bool
{
    bool bValue = false;
    bool bValid = false;

    constexpr checked_bool() noexcept = default;
    constexpr checked_bool(bool bVal) noexcept : bValue(bVal), bValid(true) {}
    constexpr checked_bool(bool bVal, bool bIsValid) noexcept : bValue(bIsValid && bVal), bValid(bIsValid) {}

    constexpr bool IsValid() const noexcept { return bValid; }
    constexpr bool Value() const noexcept { return bValue; }

    constexpr bool operator==(const checked_bool& other) const noexcept = default;
};
