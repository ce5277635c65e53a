#pragma once

#include <cstddef>
#include <cstdint>

// Advice to the kernel about the pages of a memory range (madvise), written once for every
// caller. An advice is only advice: a kernel that refuses it (an older one, a range that is
// gone) changes nothing but the speed, so nothing here reports a failure to act on.
namespace Util
{
// The size of a huge page as the kernel backs anonymous memory with them on x86-64.
inline constexpr uintptr_t kHugePageBytes = uintptr_t(2) << 20;

// The part of [p, p + uBytes) made of whole pages of uPageBytes (a power of two): the start
// rounded up, the end rounded down. Empty (uBegin == uEnd) when no whole page lies inside.
struct PageSpan
{
    uintptr_t uBegin = 0;
    uintptr_t uEnd = 0;

    bool IsEmpty() const noexcept { return uEnd <= uBegin; }
    size_t GetBytes() const noexcept { return IsEmpty() ? 0 : size_t(uEnd - uBegin); }
    void* GetAddress() const noexcept { return reinterpret_cast<void*>(uBegin); }
};
PageSpan WholePagesWithin(const void* p, size_t uBytes, uintptr_t uPageBytes) noexcept;

// The system's page size, read once.
uintptr_t GetPageBytes() noexcept;

// Maps the whole pages of the range for writing without writing into them (the kernel's
// zero pages; MADV_POPULATE_WRITE, Linux 5.14), so that a later first write does not fault.
// False when the kernel refuses; the pages then fault in as usual. Any thread.
bool PopulatePagesForWriting(void* p, size_t uBytes) noexcept;

// Asks the kernel to back the whole huge pages of the range with huge pages (MADV_HUGEPAGE):
// fewer faults and TLB misses for large buffers that are written and read often. Any thread.
void AdviseHugePages(void* p, size_t uBytes) noexcept;
} // namespace Util
