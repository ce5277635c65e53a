#pragma once

#include "Util/String.h"

namespace UI::Native
{
struct PlatformWindow;
}

namespace Standalone
{
// Writes what the display shows of a window (its children included, as they appear) to a
// PNG file, through a connection of its own to the display. False when the window cannot
// be read or the file written.
bool WriteWindowScreenshot(UI::Native::PlatformWindow* hWindow, const String& strPath);
} // namespace Standalone
