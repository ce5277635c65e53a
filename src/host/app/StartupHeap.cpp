#include "host/app/StartupHeap.h"

#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <system_error>

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace Standalone
{
namespace
{
// glibc's own defaults, which its dynamic thresholds start from.
constexpr int kDefaultThreshold = 128 * 1024;
// The largest mmap threshold glibc accepts on 64-bit systems; blocks of the start-up stay
// below it.
constexpr int kLargestThreshold = 32 * 1024 * 1024;
// The helper maps this much at a time, lowest addresses first (the main thread allocates
// upward from the bottom of the free top of the heap); small steps keep the address space's
// lock free for the main thread's own mappings in between.
constexpr size_t kStep = 64 * 1024;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kOwnAllocator = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kOwnAllocator = false;
#else
constexpr bool kOwnAllocator = true;
#endif
#else
constexpr bool kOwnAllocator = true;
#endif
} // namespace

void StartupHeap::ShareOneArena()
{
    if (kOwnAllocator)
        mallopt(M_ARENA_MAX, 1);
}

StartupHeap::StartupHeap(size_t uBytes)
{
    if (!kOwnAllocator || uBytes == 0)
        return;
    // Large blocks from the heap and no trimming of its top, so that the block freed below
    // stays as the free top every later allocation is carved from.
    if (mallopt(M_MMAP_THRESHOLD, kLargestThreshold) == 0 || mallopt(M_TRIM_THRESHOLD, kLargestThreshold) == 0)
        return;
    m_bPrepared = true;
    void* pBlock = std::malloc(uBytes);
    if (pBlock == nullptr)
        return;
    const uintptr_t uPage = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t uBegin = (uintptr_t(pBlock) + uPage - 1) & ~(uPage - 1);
    const uintptr_t uEnd = (uintptr_t(pBlock) + uBytes) & ~(uPage - 1);
    std::free(pBlock);
    if (uEnd <= uBegin)
        return;
    // Only the address range is handed over: a page the main thread touched first is left as
    // it is, and a range no longer mapped is refused by the kernel without harm.
    try
    {
        m_helper = std::thread([uBegin, uEnd] {
            for (uintptr_t u = uBegin; u < uEnd; u += kStep)
            {
                const size_t uLength = size_t(std::min<uintptr_t>(kStep, uEnd - u));
                if (madvise(reinterpret_cast<void*>(u), uLength, MADV_POPULATE_WRITE) != 0)
                    return; // an older kernel, or the range is gone: the pages fault in as usual
            }
        });
    }
    catch (const std::system_error&) // no thread: the pages fault in as usual
    {
    }
}

StartupHeap::~StartupHeap()
{
    Finish();
}

void StartupHeap::Finish()
{
    if (m_helper.joinable())
        m_helper.join();
    if (!m_bPrepared)
        return;
    m_bPrepared = false;
    mallopt(M_MMAP_THRESHOLD, kDefaultThreshold);
    mallopt(M_TRIM_THRESHOLD, kDefaultThreshold);
}
} // namespace Standalone
