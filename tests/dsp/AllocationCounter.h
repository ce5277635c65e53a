#pragma once

#include <cstddef>

namespace TestSupport
{
// Counts the allocations through operator new made by the current thread while an
// instance is alive: a test wraps a processing call in one to prove it allocates nothing.
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    size_t Count() const;
};
} // namespace TestSupport
