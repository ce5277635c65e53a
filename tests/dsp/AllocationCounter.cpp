/*
 * Replaces the program's global operator new and delete with malloc and free, counting requests on
 * a thread while an AllocationCounter has switched counting on there.
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
thread_local bool t_bCounting = false;
thread_local size_t t_nCount = 0;

void* Allocate(std::size_t nSize)
{
    if (t_bCounting)
        ++t_nCount;
    // malloc(0) may return null, which would look like a failure here, so an empty request takes
    // one byte.
    if (void* p = std::malloc(nSize == 0 ? 1 : nSize))
        return p;
    throw std::bad_alloc();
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

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete[](void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace TestSupport
{
AllocationCounter::AllocationCounter()
{
    // Keep one counter per thread at a time, since a second would restart this shared count.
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
} // namespace TestSupport
