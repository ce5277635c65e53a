#pragma once

#include <cstdint>

#include "platform/PlatformExport.h"

namespace Platform
{
// Periodic callbacks for contexts that have no event loop of their own to ride on: a core
// loaded by a host that runs no loop of ours still gets its pulse. The service runs every
// registered callback on one thread of its own, started by the first registration and
// stopped when the last timer goes; the platform layer's event loop can later serve the same
// interface from its own thread.
//
// A callback runs on the service's thread, never twice at once and never after Unregister
// has returned. It takes whatever lock its owner needs itself; a callback that cannot get
// its lock at once should return and try on its next tick, so that one busy owner never
// holds up the others.
namespace TimerService
{
using Callback = void (*)(void* pContext);
using TimerID = uint64_t;

// Runs pfnCallback(pContext) every uIntervalMs milliseconds (at least 1) from about one
// interval from now. Returns an identifier, never 0. Any thread.
TAMBORO_PLATFORM_API TimerID Register(uint32_t uIntervalMs, Callback pfnCallback, void* pContext);

// Stops the timer. When its callback is running on the service's thread, waits until it has
// returned, unless called from that callback itself. An unknown identifier is ignored. Any
// thread; never while holding a lock that the timer's callback takes.
TAMBORO_PLATFORM_API void Unregister(TimerID id);

// Whether the service's thread exists (it runs exactly while timers are registered, and a
// moment longer while the last one ends). For tests.
TAMBORO_PLATFORM_API bool IsThreadRunning();
} // namespace TimerService
} // namespace Platform
