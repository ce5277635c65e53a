#pragma once

#include "Util/checked_uint.h"
#include "plugin/PluginCoreRecords.h"

#include <cstdint>

class FilePath;
class String;
struct HelpPage;

namespace Util
{
// The address of a help file, "file://" and its path, with "?page=pages/<name>" (the name
// lower-cased) when the table holds a named entry for the page.
String MakeHelpPageAddress(const FilePath& helpFile, const checked_uint& page, uint32_t uCount, const HelpPage* pPages);
// Opens that address in the default application; nothing is reported back. The window is
// not used. User-interface thread.
void OpenHelpPage(WindowRef hWindow, const FilePath& helpFile, const checked_uint& page, uint32_t uCount,
                  const HelpPage* pPages);
} // namespace Util
