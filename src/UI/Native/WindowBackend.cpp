/*
 * Chooses the window backend, preferring one set explicitly, then an installed X11 system, and
 * installing X11 only if no other window system was set. It also fits rectangles to X's limits.
 */
#include "UI/Native/WindowBackend.h"

#include <algorithm>
#include <cstdint>

#include "UI/Native/WindowSystem.h"
#include "UI/Native/X11WindowSystem.h"

namespace UI::Native
{
namespace
{
WindowBackend* s_pBackend = nullptr;
} // namespace

Rect ClampToXGeometry(const Rect& r) noexcept
{
    // Both edges are inclusive, hence the added one: 0 to 99 is 100 wide. An empty or inverted
    // rectangle becomes one pixel.
    const int64_t iWidth = std::clamp<int64_t>(int64_t(r.right) - r.left + 1, 1, 32767);
    const int64_t iHeight = std::clamp<int64_t>(int64_t(r.bottom) - r.top + 1, 1, 32767);
    const int32_t x = std::clamp<int32_t>(r.left, -32768, 32767);
    const int32_t y = std::clamp<int32_t>(r.top, -32768, 32767);
    return Rect(x, int32_t(x + iWidth - 1), y, int32_t(y + iHeight - 1));
}

WindowBackend* GetWindowBackend()
{
    if (s_pBackend)
        return s_pBackend;
    if (X11WindowSystem* pInstalled = X11WindowSystem::GetInstalled())
        return pInstalled;
    // A program that set a window system of its own (a headless one) gets no X windows.
    if (IsWindowSystemSet())
        return nullptr;
    return X11WindowSystem::Install();
}

void SetWindowBackend(WindowBackend* pBackend) noexcept
{
    s_pBackend = pBackend;
}
} // namespace UI::Native
