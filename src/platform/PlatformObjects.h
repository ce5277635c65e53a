#pragma once

#include "platform/PlatformExport.h"

namespace Platform
{
// Gives one platform object (a cursor of the process's X connection) back to the platform.
// The releasing function is one per process, like the connection whose objects it frees: a
// module that makes such objects installs it here, and every module's handles (the host's and
// the core's) release through it. Until one is installed, releasing does nothing.
using ObjectReleaser = void (*)(void* pObject);

// Installs the function (null removes it). Any thread.
TAMBORO_PLATFORM_API void SetObjectReleaser(ObjectReleaser pfn);
// Releases pObject (never null) through the installed function. Any thread but the audio
// thread.
TAMBORO_PLATFORM_API void ReleaseObject(void* pObject);
} // namespace Platform
