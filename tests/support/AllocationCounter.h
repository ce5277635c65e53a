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

// While an instance is alive, operator new fails every request of at least uFromBytes, as a
// process whose memory ran short does: std::bad_alloc, or null from the nothrow forms. On
// every thread, or, with a prefix, only on threads whose name begins with it (a task's name,
// which the system keeps to 15 bytes; the text must outlive the instance, as a literal does).
// One instance at a time.
class FailingAllocations
{
public:
    explicit FailingAllocations(size_t uFromBytes, const char* pszThreadPrefix = nullptr);
    ~FailingAllocations();
    FailingAllocations(const FailingAllocations&) = delete;
    FailingAllocations& operator=(const FailingAllocations&) = delete;

    // How many requests have failed so far.
    size_t Failed() const;
};
} // namespace TestSupport
