#pragma once

#include <cstdint>

// An optional unsigned 64-bit number: the answer of position and size queries of files.
// Invalid values carry 0.
struct checked_uint64
{
    uint64_t uValue = 0;
    bool bValid = false;

    constexpr checked_uint64() noexcept = default;
    constexpr checked_uint64(uint64_t uValueIn) noexcept : uValue(uValueIn), bValid(true) {}
    constexpr checked_uint64(uint64_t uValueIn, bool bValidIn) noexcept
        : uValue(bValidIn ? uValueIn : 0)
        , bValid(bValidIn)
    {
    }

    static constexpr checked_uint64 Valid(uint64_t uValueIn) { return checked_uint64(uValueIn, true); }
    static constexpr checked_uint64 Invalid() { return checked_uint64(); }

    constexpr bool IsValid() const noexcept { return bValid; }
    constexpr uint64_t Value() const noexcept { return uValue; }

    constexpr bool operator==(const checked_uint64&) const noexcept = default;
};
