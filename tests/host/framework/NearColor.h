#pragma once

// Colour comparison of the host widget tests: a drawn pixel against a modelled blend.

#include <cstdint>
#include <cstdlib>
#include <ios>

#include <gtest/gtest.h>

namespace HostWidgetTests
{
// Every channel within 2 of the expected colour (the blend rounds its own way).
inline ::testing::AssertionResult Near(uint32_t actual, uint32_t expected)
{
    for (int shift = 0; shift <= 16; shift += 8)
        if (std::abs(int((actual >> shift) & 0xFF) - int((expected >> shift) & 0xFF)) > 2)
            return ::testing::AssertionFailure() << std::hex << actual << " is not near " << expected;
    return ::testing::AssertionSuccess();
}
} // namespace HostWidgetTests
