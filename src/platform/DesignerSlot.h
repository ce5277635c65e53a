#pragma once

#include "platform/PlatformExport.h"

// The runtime layout designer may be active in one frame of the process at a time: the host
// and the core each carry a copy of the UI library, and a designer of each would otherwise
// wake at once (two readouts, keys taken twice). The slot is held here, once per process;
// a designer names itself by its address. Any thread.
namespace Platform::DesignerSlot
{
// Where the keyboard focus is, seen from one designer.
enum class Focus
{
    Mine,      // its frame's window has the focus
    Elsewhere, // another window has it (of this process or not)
    Nowhere    // no window has it (the focus follows the pointer)
};

// Asked by a designer whose own conditions for being active hold (Caps Lock, a shown
// window), at each of its activation checks; true when it may be (or stay) active. A free
// slot goes to the designer with the focus, or to the first to ask while no window has the
// focus. A designer with the focus takes the slot from its holder: it asks the holder to step
// down (the holder's next ask answers false and frees the slot) and takes it at its own next
// ask, so that two are never active at once. While the holder has pinned the slot, nobody else
// may take it.
TAMBORO_PLATFORM_API bool Claim(const void* pDesigner, Focus eFocus);
// The designer is not (or no longer) active: frees the slot when it holds it and withdraws
// its request when it asked for it. Its pin stays until Unpin.
TAMBORO_PLATFORM_API void Release(const void* pDesigner);
// While pinned, the slot stays with this designer: the dialogs it opens itself (a screenshot's
// file dialog, its alerts) take no designer of their own and get the keys.
TAMBORO_PLATFORM_API void Pin(const void* pDesigner);
TAMBORO_PLATFORM_API void Unpin(const void* pDesigner);
// The designer that holds the slot, or null.
TAMBORO_PLATFORM_API const void* GetHolder();
} // namespace Platform::DesignerSlot
