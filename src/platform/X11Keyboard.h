#pragma once

#include "platform/PlatformExport.h"

namespace Platform::X11
{
// Whether Caps Lock is locked on the server's core keyboard now, wherever the pointer and
// the focus are (events reach a window only while the pointer or the focus is in it, so
// state tracked from events goes stale). Read from the server at most once per 25 ms for the
// whole process; false without a connection. Any thread.
TAMBORO_PLATFORM_API bool IsCapsLockOn();
} // namespace Platform::X11
