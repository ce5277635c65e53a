#pragma once

#include <cstdint>
#include <vector>

#include "Util/FolderPath.h"
#include "Util/String.h"

// The folders the system names at run time instead of asking the user, read anew at every
// call (nothing is cached). None fails or throws: each answers with a fixed fallback when the
// system has no answer. Only the usable temporary folder is tried on the disk (a folder is made
// there to find out); the others are names, whose folders may not exist. Any thread, as long
// as no other thread changes the environment meanwhile.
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

// The temporary folder to use: $TMPDIR's folder when this user can make a folder in it now,
// else the system's when it can (a folder made to find out goes again at once). A TMPDIR that
// names a session's folder removed since, a file or a read-only folder is common, hence the
// second try. Each folder passed over is named with the system's reason, in that order.
struct TempFolderChoice
{
    // Empty when neither can be used.
    FolderPath folder;
    // "<folder> (<reason>)" of each folder passed over, the folder without its closing '/'.
    std::vector<String> vPassedOver;
};
TempFolderChoice ChooseUsableTempFolder();
// The folder ChooseUsableTempFolder chooses, or the system's when none can be used: where the
// host's engine keeps its files, a file made for another program goes (a dragged pattern, in a
// folder of the user's own there) and a spooled copy.
FolderPath GetUsableTempFolder();
// XDG_DOCUMENTS_DIR of user-dirs.dirs, else '~/Documents/'; the empty path when the
// home folder is unknown.
FolderPath GetDocumentsFolder();
} // namespace Util
