#pragma once

#include <cstdint>

// An optional unsigned 32-bit value: search results, optional lengths and starts,
// minimum widths, precisions and time-outs. When bValid is false, uValue is 0.
// A plain uint32_t converts to a valid value, so `Mid(2, 3)` reads naturally;
// `checked_uint()` asks for the operation's default.
struct checked_uint
{
    uint32_t uValue = 0;
    bool bValid = false;

    constexpr checked_uint() noexcept = default;
    constexpr checked_uint(uint32_t uVal) noexcept : uValue(uVal), bValid(true) {}
    constexpr checked_uint(uint32_t uVal, bool bIsValid) noexcept : uValue(bIsValid ? uVal : 0), bValid(bIsValid) {}

    constexpr bool IsValid() const noexcept { return bValid; }
    constexpr uint32_t Value() const noexcept { return uValue; }
    constexpr explicit operator bool() const noexcept { return bValid; }

    constexpr bool operator==(const checked_uint& other) const noexcept = default;
};
