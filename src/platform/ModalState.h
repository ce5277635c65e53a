#pragma once

#include "platform/PlatformExport.h"

// What the process's nested loops need to know across its modules (the host and the core it
// loads each carry their own copy of the UI library, so this lives in the platform layer).
namespace Platform::Modal
{
// --- Locks under which no nested loop may run.
// A plug-in's processing lock is one: the audio thread waits for it, and a nested loop
// runs timers that wait for the audio thread (the engine's lock), so a question asked
// under it freezes the program. The lock's owner enters a section when the calling thread
// takes the lock and leaves it when it lets go (once per level). pszWhat names the lock
// and must outlive the section.
TAMBORO_PLATFORM_API void EnterNoModalSection(const char* pszWhat);
TAMBORO_PLATFORM_API void LeaveNoModalSection();
// The innermost such lock the calling thread holds; null when it holds none.
TAMBORO_PLATFORM_API const char* GetNoModalSection();

// Called by the event loop before a nested loop starts. When the calling thread holds a
// lock of the kind above: the test build reports it on stderr and ends the process (so the
// test that got there fails, with the lock named); other builds report it and answer false:
// the nested loop does not run (the question counts as not answered) rather than freezing
// the program.
TAMBORO_PLATFORM_API bool MayRunModalLoop();
// True in the builds where MayRunModalLoop ends the process.
TAMBORO_PLATFORM_API bool ModalChecksEndTheProcess();

// --- The dialogs nested loops wait on now, innermost last (X window ids).
// A question is shown once: a second request for it (another close request while the
// save question is open) raises the open one instead of opening another.
TAMBORO_PLATFORM_API void PushDialog(unsigned long uWindow);
TAMBORO_PLATFORM_API void PopDialog(unsigned long uWindow);
// Raises the innermost open dialog and gives it the keyboard focus; false when none is open.
TAMBORO_PLATFORM_API bool RaiseInnermostDialog();
} // namespace Platform::Modal
