#pragma once

#include <cstdint>

namespace UI::Native
{
// Opaque handles of the window system: a native window and its drawing port. The native
// window layer defines what they point to; the drawing code only passes them on.
struct PlatformWindow;
struct PlatformPort;

// The window's id in the platform layer (the event loop's targets, Platform::WindowOwners):
// the integer the handle carries, on X11 the X window id. 0 for null.
inline uint64_t NativeWindowId(const PlatformWindow* pWindow) noexcept
{
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(pWindow));
}
} // namespace UI::Native
