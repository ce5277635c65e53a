#pragma once

// An optional character, shaped like checked_uint: the format letter of real-number
// texts. When bValid is false, cValue is 0.
struct checked_char
{
    char cValue = 0;
    bool bValid = false;

    constexpr checked_char() noexcept = default;
    constexpr checked_char(char c) noexcept : cValue(c), bValid(true) {}

    constexpr bool IsValid() const noexcept { return bValid; }
    constexpr char Value() const noexcept { return cValue; }

    constexpr bool operator==(const checked_char& other) const noexcept = default;
};
