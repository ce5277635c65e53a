#pragma once

#include <cstddef>

namespace TestSupport
{
// The test programs' one counting allocator: replaces the global operator new and delete
// (over malloc and free) for every program that links the tamboro-test-allocation object
// library, and counts only while a guard below is alive.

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

// Records the largest single allocation through operator new, made by any thread, while an
// instance is alive: a test proves that hostile input never asks for a large block.
class LargestAllocationWatch
{
public:
    LargestAllocationWatch();
    ~LargestAllocationWatch();
    LargestAllocationWatch(const LargestAllocationWatch&) = delete;
    LargestAllocationWatch& operator=(const LargestAllocationWatch&) = delete;

    size_t Largest() const;
};

// The bytes allocated through operator new, by any thread and any module of the process
// (a loaded core included), and not yet freed: a test proves that memory stays flat.
size_t LiveAllocatedBytes();
} // namespace TestSupport
