#pragma once

#include <cstdint>

#include "UI/Rect.h"

namespace UI::Native
{
struct PlatformWindow;

// Puts 32-bit 0xTTRRGGBB pixels into a native window: the rows start at pTopLeft, iStride
// pixels apart, and fill windowRect (in the window's port coordinates) exactly; the
// transparency byte is ignored. Supplied by the native window layer, which registers it
// with SetWindowBlitFunction when it starts; until then copies to a window do nothing.
// UI thread only.
using WindowBlitFunction = void (*)(PlatformWindow* pWindow, const uint32_t* pTopLeft, int32_t iStride,
                                    const Rect& windowRect);

void SetWindowBlitFunction(WindowBlitFunction pFunction) noexcept;
WindowBlitFunction GetWindowBlitFunction() noexcept;
} // namespace UI::Native
