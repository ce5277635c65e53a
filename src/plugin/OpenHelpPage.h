#pragma once

#include "Util/checked_uint.h"
#include "platform/DesktopLauncher.h"

#include <cstdint>

class FilePath;
class String;
struct HelpPage;

namespace Util
{
// The address of a help file, "file://" and its path, with "?page=pages/<name>" (the name
// lower-cased) when the table holds a named entry for the page.
String MakeHelpPageAddress(const FilePath& helpFile, const checked_uint& page, uint32_t uCount, const HelpPage* pPages);
// Opens that address in the default application (Util::OpenURL); what became of it comes back
// in the outcome. User-interface thread.
Platform::LaunchOutcome OpenHelpPage(const FilePath& helpFile, const checked_uint& page, uint32_t uCount,
                                     const HelpPage* pPages);
} // namespace Util
