/*
 * Cuts a memory range down to the whole pages inside it and passes madvise hints for those alone,
 * so that bytes sharing a page with the range's ends are left out.
 */
#include "Util/PageAdvice.h"

#include <sys/mman.h>
#include <unistd.h>

// Linux 5.14's advice, for C library headers older than the kernel.
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace Util
{
PageSpan WholePagesWithin(const void* p, size_t uBytes, uintptr_t uPageBytes) noexcept
{
    const auto uStart = reinterpret_cast<uintptr_t>(p);
    PageSpan span;
    // The masks need a power of two: with 4096-byte pages, 0x1001 goes up to 0x2000.
    span.uBegin = (uStart + uPageBytes - 1) & ~(uPageBytes - 1);
    span.uEnd = (uStart + uBytes) & ~(uPageBytes - 1);
    // A range inside one page crosses over: 0x1001 to 0x1101 gives begin 0x2000 and end 0x1000.
    if (span.uEnd < span.uBegin)
        span.uEnd = span.uBegin;
    return span;
}

uintptr_t GetPageBytes() noexcept
{
    static const uintptr_t s_uPage = uintptr_t(sysconf(_SC_PAGESIZE));
    return s_uPage;
}

bool PopulatePagesForWriting(void* p, size_t uBytes) noexcept
{
    const PageSpan span = WholePagesWithin(p, uBytes, GetPageBytes());
    return span.IsEmpty() || madvise(span.GetAddress(), span.GetBytes(), MADV_POPULATE_WRITE) == 0;
}

void AdviseHugePages(void* p, size_t uBytes) noexcept
{
    const PageSpan span = WholePagesWithin(p, uBytes, kHugePageBytes);
    if (!span.IsEmpty())
        madvise(span.GetAddress(), span.GetBytes(), MADV_HUGEPAGE);
}
} // namespace Util
