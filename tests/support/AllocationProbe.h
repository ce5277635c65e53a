#pragma once

#include <cstddef>
#include <functional>

namespace TestSupport
{
// What an action allocates, as the sanitizer's allocator sees it: the largest single
// request and the most bytes held at once beyond what was held when it started. Only a
// build with a sanitizer's allocator (the test and tsan presets) can tell; elsewhere
// IsAvailable is false and the test skips. One action at a time, on any thread.
struct AllocationPeak
{
    size_t uLargest = 0;
    size_t uPeakHeld = 0;
};

bool AllocationProbeIsAvailable();
AllocationPeak MeasureAllocations(const std::function<void()>& action);
} // namespace TestSupport
