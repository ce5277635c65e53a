#pragma once

#include <cstdint>

namespace Travik
{
// A position on the engine's timeline (sample 0 is its start) and a number of samples;
// every comparison of positions is unsigned.
using SampleIndex = uint64_t;
using SampleCount = uint64_t;

// Samples first to last, both included; empty when first > last, written {1, 0}.
struct SampleRange
{
    SampleIndex first = 1;
    SampleIndex last = 0;

    bool IsEmpty() const { return first > last; }
    // last - first + 1; 0 for an empty range.
    SampleCount GetLength() const { return IsEmpty() ? 0 : last - first + 1; }
    bool operator==(const SampleRange&) const = default;
};
} // namespace Travik
