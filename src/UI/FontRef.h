#pragma once

#include <cstdint>

namespace UI
{
// Names an entry of the UI context's font table; an unset reference stands for entry 0.
// Windows that draw text keep one.
struct FontRef
{
    uint32_t uIndex = 0;
    bool bSet = false;

    constexpr FontRef() noexcept = default;
    constexpr explicit FontRef(uint32_t uEntry) noexcept : uIndex(uEntry), bSet(true) {}
};
} // namespace UI
