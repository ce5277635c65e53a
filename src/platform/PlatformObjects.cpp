/*
 * Passes objects to one process-wide release function; a single atomic load serves both the null
 * test and the call.
 */
#include "platform/PlatformObjects.h"

#include <atomic>

namespace Platform
{
namespace
{
std::atomic<ObjectReleaser> g_pfnReleaser{nullptr};
}

void SetObjectReleaser(ObjectReleaser pfn)
{
    g_pfnReleaser.store(pfn, std::memory_order_release);
}

void ReleaseObject(void* pObject)
{
    if (ObjectReleaser pfn = g_pfnReleaser.load(std::memory_order_acquire))
        pfn(pObject);
}
} // namespace Platform
