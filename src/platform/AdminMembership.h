#pragma once

#include "platform/PlatformExport.h"

namespace Platform
{
// Whether the user this process runs as belongs to the group "admin", looked up now in the
// user and group databases (the real account, not what the environment claims).
TAMBORO_PLATFORM_API bool LookUpAdminMembership();

// The same answer, looked up once per process -- for every module that loads this layer -- on
// a task (Platform::Task) that the first StartAdminMembershipLookup starts: the look-up reads
// the user and group databases (and loads their modules), milliseconds that would otherwise fall
// on the thread that starts the program; the user a process runs as does not change while it
// runs. The task is joined when the answer is first wanted, before the process forks (so that a
// child finds the answer, not a thread it does not have), and when the program ends or this
// layer is unloaded. Any thread.
TAMBORO_PLATFORM_API void StartAdminMembershipLookup();
TAMBORO_PLATFORM_API bool AdminMembership();
} // namespace Platform
