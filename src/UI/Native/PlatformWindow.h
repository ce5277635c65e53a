#pragma once

namespace UI::Native
{
// Opaque handles of the window system: a native window and its drawing port. The native
// window layer defines what they point to; the drawing code only passes them on.
struct PlatformWindow;
struct PlatformPort;
} // namespace UI::Native
