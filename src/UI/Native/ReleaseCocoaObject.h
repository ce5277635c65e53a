#pragma once

#include <atomic>

namespace UI::Native
{
// Gives one platform object (a cursor, here an X cursor of the platform layer) back to
// the platform. The platform layer installs the function that does it; until then, and
// in programs without a display, releasing does nothing.
using PlatformObjectReleaser = void (*)(void* pObject);

inline std::atomic<PlatformObjectReleaser>& PlatformObjectReleaserSlot() noexcept
{
    static std::atomic<PlatformObjectReleaser> s_pfn{nullptr};
    return s_pfn;
}

// Installed once by the platform layer when it starts (null removes it). Any thread.
inline void SetCocoaObjectReleaser(PlatformObjectReleaser pfn) noexcept
{
    PlatformObjectReleaserSlot().store(pfn, std::memory_order_release);
}

// Releases pObject, never null (callers test it first). Reports nothing. Never on the
// audio thread.
inline void ReleaseCocoaObject(void* pObject) noexcept
{
    if (PlatformObjectReleaser pfn = PlatformObjectReleaserSlot().load(std::memory_order_acquire))
        pfn(pObject);
}
} // namespace UI::Native
