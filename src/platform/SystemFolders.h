#pragma once

#include <string>
#include <vector>

#include "platform/PlatformExport.h"

// The folders the desktop names for this user and this machine (XDG base directories and
// user-dirs.dirs), read from the environment at every call. Results are absolute texts
// without a trailing '/' (the root is "/"), or the empty text when there is no answer.
// Any thread, as long as no other thread changes the environment meanwhile.
namespace Platform
{
enum class SystemFolder
{
    Home,       // $HOME, else the home folder of the password entry
    UserData,   // $XDG_DATA_HOME, else ~/.local/share
    LocalData,  // the first entry of $XDG_DATA_DIRS, else /usr/local/share
    UserConfig, // $XDG_CONFIG_HOME, else ~/.config
    Temp,       // $TMPDIR, else /tmp
    Documents,  // XDG_DOCUMENTS_DIR of user-dirs.dirs, else ~/Documents
    Music,      // XDG_MUSIC_DIR, else ~/Music
    Desktop,    // XDG_DESKTOP_DIR, else ~/Desktop
    Pictures,   // XDG_PICTURES_DIR, else ~/Pictures
};

TAMBORO_PLATFORM_API std::string FindSystemFolder(SystemFolder eFolder);

// The absolute entries of $XDG_CONFIG_DIRS in order, or /etc/xdg when none is set.
TAMBORO_PLATFORM_API std::vector<std::string> ConfigSearchFolders();

// The file of the running program (/proc/self/exe), or the empty text.
TAMBORO_PLATFORM_API std::string ProgramFile();
} // namespace Platform
