/*
 * Keeps the process's one blit pointer in a plain static; each set replaces the previous function.
 */
#include "UI/Native/WindowBlit.h"

namespace UI::Native
{
namespace
{
WindowBlitFunction s_pWindowBlit = nullptr;
}

void SetWindowBlitFunction(WindowBlitFunction pFunction) noexcept
{
    s_pWindowBlit = pFunction;
}

WindowBlitFunction GetWindowBlitFunction() noexcept
{
    return s_pWindowBlit;
}
} // namespace UI::Native
