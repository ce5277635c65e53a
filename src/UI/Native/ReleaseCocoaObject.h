#pragma once

#include "platform/PlatformObjects.h"

namespace UI::Native
{
// Gives one platform object (a cursor, here an X cursor of the platform layer) back to the
// platform. The releasing function is the process's one, kept by the platform layer (both the
// host and the core carry this header's code); until one is installed, and in programs without
// a display, releasing does nothing.
using PlatformObjectReleaser = Platform::ObjectReleaser;

// Installs the process's releasing function (null removes it). Any thread.
inline void SetCocoaObjectReleaser(PlatformObjectReleaser pfn) noexcept
{
    Platform::SetObjectReleaser(pfn);
}

// Releases pObject, never null (callers test it first). Reports nothing. Never on the
// audio thread.
inline void ReleaseCocoaObject(void* pObject) noexcept
{
    Platform::ReleaseObject(pObject);
}
} // namespace UI::Native
