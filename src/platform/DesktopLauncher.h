#pragma once

#include <string>
#include <vector>

#include "platform/PlatformExport.h"

namespace Platform
{
// Starts a program found on PATH with the given arguments, each passed as it is, through a
// shell that starts it in the background and ends at once: the program is the system's child,
// not this process's, so no finished child stays behind and no thread waits for it. False when
// there is no such program or no shell. Any thread.
TAMBORO_PLATFORM_API bool LaunchDetached(const std::string& strProgram, const std::vector<std::string>& args);
} // namespace Platform
