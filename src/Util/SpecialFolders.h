#pragma once

#include <cstdint>

#include "Util/FolderPath.h"
#include "Util/String.h"

// The folders the system finds at run time instead of asking the user. None fails or
// throws; each answers with a fixed fallback when the system has no answer, and none tests
// whether the folder exists. Nothing is cached. Any thread.
namespace Util
{
// The bundle that holds the code of the calling module (the core's .bundle, the host's
// .app), in folder form ending in '/': the bundle itself with bBundle, else the folder
// that holds it. "~" when the module's file cannot be named. The first two arguments have
// no effect.
String GetModuleFolder(const String& strUnused, uint32_t uUnused, bool bBundle);

// The step behind GetModuleFolder: the bundle of a module file '.../X.bundle/Contents/Linux/x'
// is '.../X.bundle/' (bBundle) or '.../' (not bBundle); files too near the root give "/".
String GetModuleFolderOfFile(const String& strModuleFile, bool bBundle);

// Data for every user: the first entry of $XDG_DATA_DIRS, else '/usr/local/share/'.
FolderPath GetLocalAppSupportFolder();
// The user's data: $XDG_DATA_HOME, else '~/.local/share/'; never a shared folder.
FolderPath GetUserAppSupportFolder();
// $TMPDIR, else '/tmp/'.
FolderPath GetTempFolder();
// The system's own temporary folder, '/tmp/', whatever $TMPDIR says: where to turn when the
// folder $TMPDIR names cannot be used.
FolderPath GetSystemTempFolder();
// $TMPDIR when it names a folder this user can write in (one removed since, a file or a
// read-only one is passed over), else the system's: where a file made for another program
// goes, a dragged pattern or a spooled copy.
FolderPath GetUsableTempFolder();
// XDG_DOCUMENTS_DIR of user-dirs.dirs, else '~/Documents/'; the empty path when the
// home folder is unknown.
FolderPath GetDocumentsFolder();
} // namespace Util
