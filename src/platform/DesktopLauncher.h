#pragma once

#include <string>
#include <vector>

#include "platform/PlatformExport.h"

namespace Platform
{
// Starts a program found on PATH with the given arguments, each passed as it is (no
// shell), and collects its exit on a short-lived waiting thread so that no finished child
// stays behind. False when the program could not be started. Any thread.
TAMBORO_PLATFORM_API bool LaunchDetached(const std::string& strProgram, const std::vector<std::string>& args);
} // namespace Platform
