/*
 * Replaces the global operator new and delete with versions over malloc and free that measure
 * requests and can refuse them. Every form of new passes through AllocateNoThrow, which notes the
 * request, asks MustFail and only then allocates; every delete ends in Free. The guards at the end
 * merely switch the shared state above them: counting is per thread, while the largest request,
 * the live bytes and the failure settings are shared by the whole process.
 */
#include "support/AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <new>
#include <pthread.h>

namespace
{
thread_local bool t_bCounting = false;
thread_local size_t t_nCount = 0;
std::atomic<bool> g_bWatching{false};
std::atomic<size_t> g_nLargest{0};
std::atomic<size_t> g_nLive{0};
// FailingAllocations: the smallest request that fails (0: none fails), the thread name prefix
// (null: every thread) and the count of failed requests.
std::atomic<size_t> g_nFailFrom{0};
std::atomic<const char*> g_pszFailPrefix{nullptr};
std::atomic<size_t> g_nFailed{0};

bool MustFail(std::size_t nSize) noexcept
{
    // The acquire load pairs with the release store in the FailingAllocations constructor: a
    // thread that sees the threshold also sees the prefix stored before it.
    const size_t nFrom = g_nFailFrom.load(std::memory_order_acquire);
    if (nFrom == 0 || nSize < nFrom)
        return false;
    if (const char* pszPrefix = g_pszFailPrefix.load(std::memory_order_relaxed))
    {
        // Sixteen bytes hold the longest thread name Linux keeps, 15 characters and the
        // terminator. A thread whose name cannot be read is not made to fail.
        char acName[16] = {};
        if (pthread_getname_np(pthread_self(), acName, sizeof acName) != 0 ||
            std::strncmp(acName, pszPrefix, std::strlen(pszPrefix)) != 0)
            return false;
    }
    g_nFailed.fetch_add(1, std::memory_order_relaxed);
    return true;
}

void Note(std::size_t nSize)
{
    if (t_bCounting)
        ++t_nCount;
    if (g_bWatching.load(std::memory_order_relaxed))
    {
        size_t nSeen = g_nLargest.load(std::memory_order_relaxed);
        // A failed exchange reloads nSeen, so the loop ends once another thread has recorded more.
        // With 64 seen and 100 requested, a rival's 200 stops it and the 200 stays.
        while (nSize > nSeen && !g_nLargest.compare_exchange_weak(nSeen, nSize))
        {
        }
    }
}

void* AllocateNoThrow(std::size_t nSize) noexcept
{
    // Noted before the failure test, so a refused request still counts and can still be the
    // largest.
    Note(nSize);
    if (MustFail(nSize))
        return nullptr;
    // malloc(0) may return null, which Allocate would take for a lack of memory and throw.
    void* p = std::malloc(nSize == 0 ? 1 : nSize);
    // Adds the block's usable size rather than the requested one, because Free knows only the
    // pointer and must subtract the same amount.
    if (p)
        g_nLive.fetch_add(malloc_usable_size(p), std::memory_order_relaxed);
    return p;
}

void* Allocate(std::size_t nSize)
{
    if (void* p = AllocateNoThrow(nSize))
        return p;
    throw std::bad_alloc();
}

void Free(void* p) noexcept
{
    if (!p)
        return;
    g_nLive.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
    std::free(p);
}
} // namespace

void* operator new(std::size_t nSize)
{
    return Allocate(nSize);
}

void* operator new[](std::size_t nSize)
{
    return Allocate(nSize);
}

void* operator new(std::size_t nSize, const std::nothrow_t&) noexcept
{
    return AllocateNoThrow(nSize);
}

void* operator new[](std::size_t nSize, const std::nothrow_t&) noexcept
{
    return AllocateNoThrow(nSize);
}

// The replaced operators pair malloc with free, which the compiler cannot see.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept
{
    Free(p);
}

void operator delete[](void* p) noexcept
{
    Free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    Free(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    Free(p);
}

void operator delete(void* p, const std::nothrow_t&) noexcept
{
    Free(p);
}

void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    Free(p);
}
#pragma GCC diagnostic pop

namespace TestSupport
{
AllocationCounter::AllocationCounter()
{
    t_nCount = 0;
    t_bCounting = true;
}

AllocationCounter::~AllocationCounter()
{
    t_bCounting = false;
}

size_t AllocationCounter::Count() const
{
    return t_nCount;
}

LargestAllocationWatch::LargestAllocationWatch()
{
    g_nLargest.store(0);
    g_bWatching.store(true);
}

LargestAllocationWatch::~LargestAllocationWatch()
{
    g_bWatching.store(false);
}

size_t LargestAllocationWatch::Largest() const
{
    return g_nLargest.load();
}

size_t LiveAllocatedBytes()
{
    return g_nLive.load();
}

FailingAllocations::FailingAllocations(size_t uFromBytes, const char* pszThreadPrefix)
{
    g_pszFailPrefix.store(pszThreadPrefix);
    g_nFailed.store(0);
    // Stored last, since this value arms the failures. Zero would mean that none fail, so it
    // becomes 1: every request of at least one byte then fails, while a request for zero bytes
    // still succeeds.
    g_nFailFrom.store(uFromBytes == 0 ? 1 : uFromBytes, std::memory_order_release);
}

FailingAllocations::~FailingAllocations()
{
    g_nFailFrom.store(0, std::memory_order_release);
}

size_t FailingAllocations::Failed() const
{
    return g_nFailed.load();
}
} // namespace TestSupport
