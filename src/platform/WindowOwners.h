#pragma once

#include <cstdint>

#include "platform/PlatformExport.h"

// Which of the process's windows belongs to which. A floating window, a dialog or a pop-up
// belongs to the window it was made for (the window of its context's main frame); an editor
// made inside another program's window belongs to that window. Both copies of the UI library
// (the host's and the core's) note their windows here, so that one chain reaches from the
// core's info panel through the core's editor to the host's main window.
//
// Windows are named by their native ids (an X window id; another window system's handle as an
// integer). A window of ours that belongs to none (its owner 0) is a main window; a window
// whose owner is not one of ours (a foreign host's window) is the top of our chain all the
// same. The closes of nested loops read it (EventLoop::LowestModalRunOver).
//
// Any thread but the audio thread.
namespace Platform::WindowOwners
{
// The window is one of ours and belongs to uOwner (0: to none). Noted again, it takes the new
// owner.
TAMBORO_PLATFORM_API void Note(uint64_t uWindow, uint64_t uOwner);
// The window is gone (or is no longer ours).
TAMBORO_PLATFORM_API void Forget(uint64_t uWindow);
// Whether the window is one of ours (noted and not forgotten).
TAMBORO_PLATFORM_API bool IsKnown(uint64_t uWindow);
// Whether uWindow is uOwner or belongs to it through a chain of owners of ours.
TAMBORO_PLATFORM_API bool Owns(uint64_t uOwner, uint64_t uWindow);
// Whether the window is one of ours that belongs to no window of ours.
TAMBORO_PLATFORM_API bool IsTopOfChain(uint64_t uWindow);
} // namespace Platform::WindowOwners
