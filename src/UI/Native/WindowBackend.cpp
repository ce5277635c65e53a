#include "UI/Native/WindowBackend.h"

#include "UI/Native/WindowSystem.h"
#include "UI/Native/X11WindowSystem.h"

namespace UI::Native
{
namespace
{
WindowBackend* s_pBackend = nullptr;
// The window system's stand-in, current until somebody sets one: its address is fixed
// before any code runs.
WindowSystem* const s_pStandInSystem = GetWindowSystem();
} // namespace

WindowBackend* GetWindowBackend()
{
    if (s_pBackend)
        return s_pBackend;
    if (X11WindowSystem* pInstalled = X11WindowSystem::GetInstalled())
        return pInstalled;
    // A program that set a window system of its own (a headless one) gets no X windows.
    if (GetWindowSystem() != s_pStandInSystem)
        return nullptr;
    return X11WindowSystem::Install();
}

void SetWindowBackend(WindowBackend* pBackend) noexcept
{
    s_pBackend = pBackend;
}
} // namespace UI::Native
