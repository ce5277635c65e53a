#pragma once

#include <cstdint>

#include "Util/String.h"
#include "platform/DesktopLauncher.h"

// Services of the desktop and the operating system. None reports a failure to the user: the
// caller learns what became of an opening from its outcome and says so.
// Any thread except the audio thread.
namespace Util
{
// Opens a web address (bIsFile false: every space becomes "%20", nothing else changes) or a
// file or folder (bIsFile true: "~" and relative paths are made absolute) in the desktop's
// default application, through xdg-open with the address as its one argument. The outcome
// says at once when there is no xdg-open, and later how it ended (Platform::LaunchOutcome).
Platform::LaunchOutcome OpenURL(const String& strAddress, bool bIsFile);

// Asks the desktop to open an existing file or folder, the path taken as it is; a path
// that does not exist opens nothing.
void OpenWithFinder(const String& strPath);

// The Mac release numbering: 1, 2, 3 for 10.3, 10.4, 10.5; every other system, Linux
// included, gives 0.
int16_t GetOSVersion();

// The kernel's release ("6.1.0-18-amd64" gives 6, 1, 0, 18) and the text "Linux 6.1.0-18-amd64"
// from uname; false, with nothing changed, when uname fails.
bool GetOSVersionNumbers(int& iMajor, int& iMinor, int& iThird, int& iFourth, String& strText);
} // namespace Util
