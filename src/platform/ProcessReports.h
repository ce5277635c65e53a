#pragma once

#include <string>

#include "platform/PlatformExport.h"

namespace Platform
{
// Writes the line (with a line feed) to standard error once per process: later calls with the
// same text, from this module or from another copy of the libraries that loads this layer (the
// standalone program and the core it loads each carry one), write nothing. For a report that
// every copy would otherwise make, such as a setting of the environment that each copy reads.
// Any thread.
TAMBORO_PLATFORM_API void ReportOncePerProcess(const std::string& strLine);
} // namespace Platform
