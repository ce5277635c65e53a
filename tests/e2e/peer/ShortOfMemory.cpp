// Memory that runs short at one request: a shared library that the test preloads (LD_PRELOAD)
// into tamborohost, whose operator new refuses every request of exactly the bytes that
// E2E_REFUSED_ALLOCATION names, as a process whose memory ran out at that request finds it
// (std::bad_alloc; null from the nothrow forms). A limit on the whole address space (prlimit)
// cannot pick one request among those of the program's start; this can, and the same each run.
// Every other request goes to malloc, as the standard library's own operator new does, so
// that its operator delete frees it. Each refusal is said on standard error ("short of memory:
// refused N bytes"). Built without the sanitizers: it is loaded before the program's libraries.
#include <cstdio>
#include <cstdlib>
#include <new>

namespace
{
std::size_t RefusedSize() noexcept
{
    static const std::size_t s_uSize = [] {
        const char* pszSize = std::getenv("E2E_REFUSED_ALLOCATION");
        return pszSize != nullptr ? std::size_t(std::strtoull(pszSize, nullptr, 10)) : std::size_t(0);
    }();
    return s_uSize;
}

void* Allocate(std::size_t uSize) noexcept
{
    if (uSize != 0 && uSize == RefusedSize())
    {
        std::fprintf(stderr, "short of memory: refused %zu bytes\n", uSize);
        return nullptr;
    }
    return std::malloc(uSize == 0 ? 1 : uSize);
}

void* AllocateOrThrow(std::size_t uSize)
{
    if (void* p = Allocate(uSize))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new(std::size_t uSize)
{
    return AllocateOrThrow(uSize);
}

void* operator new[](std::size_t uSize)
{
    return AllocateOrThrow(uSize);
}

void* operator new(std::size_t uSize, const std::nothrow_t&) noexcept
{
    return Allocate(uSize);
}

void* operator new[](std::size_t uSize, const std::nothrow_t&) noexcept
{
    return Allocate(uSize);
}
