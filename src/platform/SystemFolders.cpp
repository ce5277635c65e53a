/*
 * Finds the user's and the system's standard folders from the environment, with fallbacks under
 * the home folder or at fixed paths. FindSystemFolder picks the sources for each kind: an
 * environment variable, or an entry of user-dirs.dirs for folders such as Documents and Music,
 * then a default. A relative value counts as unset, and an empty text means that no folder could
 * be named. Nothing is cached, so each call reads its sources anew, and the folders returned may
 * not exist.
 */
#include "platform/SystemFolders.h"

#include <cstdlib>
#include <pwd.h>
#include <sstream>
#include <unistd.h>

#include "platform/RegularFile.h"

namespace Platform
{
namespace
{
// An environment value that names a folder: set, absolute; trailing slashes dropped.
std::string AbsoluteFolder(const std::string& strText)
{
    if (strText.empty() || strText[0] != '/')
        return std::string();
    std::string strFolder = strText;
    // Stopping at one character keeps the root: "///" becomes "/", while "/a//" becomes "/a".
    while (strFolder.size() > 1 && strFolder.back() == '/')
        strFolder.pop_back();
    return strFolder;
}

std::string FromEnvironment(const char* pName)
{
    const char* pValue = std::getenv(pName);
    return pValue ? AbsoluteFolder(pValue) : std::string();
}

std::string HomeFolder()
{
    std::string strHome = FromEnvironment("HOME");
    if (!strHome.empty())
        return strHome;
    // sysconf gives -1 when the system sets no limit, hence the fixed size instead.
    long lSize = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(lSize > 0 ? static_cast<size_t>(lSize) : 16384);
    passwd entry{};
    passwd* pEntry = nullptr;
    // getpwuid_r returns 0 with a null pEntry when the user has no entry, so both are tested. The
    // strings of the entry lie in buffer, so the folder is copied out before returning.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &pEntry) != 0 || !pEntry || !pEntry->pw_dir)
        return std::string();
    return AbsoluteFolder(pEntry->pw_dir);
}

std::string UnderHome(const char* pRelative)
{
    std::string strHome = HomeFolder();
    if (strHome.empty())
        return std::string();
    // A home of "/" is dropped here so that the result is "/.config" and not "//.config".
    return (strHome == "/" ? std::string() : strHome) + "/" + pRelative;
}

// The absolute entries of a ':' separated list in the environment, in order.
std::vector<std::string> FolderList(const char* pName)
{
    std::vector<std::string> folders;
    const char* pValue = std::getenv(pName);
    if (!pValue)
        return folders;
    std::string strList = pValue;
    size_t uStart = 0;
    // Empty and relative entries are passed over: "/a::b:/c/" gives "/a" and "/c". The last entry
    // sets uStart to size + 1, which ends the loop.
    while (uStart <= strList.size())
    {
        size_t uEnd = strList.find(':', uStart);
        if (uEnd == std::string::npos)
            uEnd = strList.size();
        std::string strEntry = AbsoluteFolder(strList.substr(uStart, uEnd - uStart));
        if (!strEntry.empty())
            folders.push_back(strEntry);
        uStart = uEnd + 1;
    }
    return folders;
}

// The value of XDG_DOCUMENTS_DIR in user-dirs.dirs: a quoted text that is either absolute
// or begins with "$HOME/"; a backslash takes the next character as it is.
// The folder user-dirs.dirs names for the key ("DOCUMENTS" reads XDG_DOCUMENTS_DIR).
std::string FromUserDirs(const char* pszKey)
{
    // This calls back into FindSystemFolder, which is sound only because the UserConfig case never
    // reads user-dirs.dirs; otherwise the two would recurse without end.
    std::string strConfig = FindSystemFolder(SystemFolder::UserConfig);
    if (strConfig.empty())
        return std::string();
    // Eight folder names of at most a path's length each, every character escaped, and the
    // comments around them fit many times over.
    constexpr size_t kMaxFileSize = 64 * 1024;
    std::string strText;
    if (ReadRegularFile((strConfig + "/user-dirs.dirs").c_str(), kMaxFileSize, strText) != FileRead::Read)
        return std::string();
    std::istringstream file(strText);
    // The "=" is part of the name, so a longer key that merely starts the same does not match, nor
    // does a line with a space before the "=".
    const std::string strName = std::string("XDG_") + pszKey + "_DIR=";
    std::string strLine;
    while (std::getline(file, strLine))
    {
        size_t uPos = strLine.find_first_not_of(" \t");
        if (uPos == std::string::npos || strLine.compare(uPos, strName.size(), strName) != 0)
            continue;
        uPos += strName.size();
        if (uPos >= strLine.size() || strLine[uPos] != '"')
            continue;
        std::string strValue;
        bool bClosed = false;
        for (size_t i = uPos + 1; i < strLine.size(); ++i)
        {
            char c = strLine[i];
            // An escaped quote is taken as text and does not end the value.
            if (c == '\\' && i + 1 < strLine.size())
                c = strLine[++i];
            else if (c == '"')
            {
                bClosed = true;
                break;
            }
            strValue += c;
        }
        if (!bClosed)
            continue;
        // A line that cannot be used moves on to the next one, so a later line with the same key
        // may still supply the folder.
        if (strValue == "$HOME" || strValue.rfind("$HOME/", 0) == 0)
        {
            std::string strHome = HomeFolder();
            if (strHome.empty())
                continue;
            // Five is the length of "$HOME": with the home "/home/u", "$HOME/Music" becomes
            // "/home/u/Music" and "$HOME" alone becomes "/home/u".
            return AbsoluteFolder(strHome + strValue.substr(5));
        }
        // A relative value gives an empty text here, which makes the caller use its default under
        // home.
        return AbsoluteFolder(strValue);
    }
    return std::string();
}
} // namespace

std::string FindSystemFolder(SystemFolder eFolder)
{
    std::string strFolder;
    switch (eFolder)
    {
    case SystemFolder::Home:
        return HomeFolder();
    case SystemFolder::UserData:
        strFolder = FromEnvironment("XDG_DATA_HOME");
        return strFolder.empty() ? UnderHome(".local/share") : strFolder;
    case SystemFolder::LocalData:
    {
        std::vector<std::string> folders = FolderList("XDG_DATA_DIRS");
        return folders.empty() ? std::string("/usr/local/share") : folders.front();
    }
    case SystemFolder::UserConfig:
        strFolder = FromEnvironment("XDG_CONFIG_HOME");
        return strFolder.empty() ? UnderHome(".config") : strFolder;
    case SystemFolder::Temp:
        strFolder = FromEnvironment("TMPDIR");
        return strFolder.empty() ? std::string("/tmp") : strFolder;
    case SystemFolder::Documents:
        strFolder = FromUserDirs("DOCUMENTS");
        return strFolder.empty() ? UnderHome("Documents") : strFolder;
    case SystemFolder::Music:
        strFolder = FromUserDirs("MUSIC");
        return strFolder.empty() ? UnderHome("Music") : strFolder;
    case SystemFolder::Desktop:
        strFolder = FromUserDirs("DESKTOP");
        return strFolder.empty() ? UnderHome("Desktop") : strFolder;
    case SystemFolder::Pictures:
        strFolder = FromUserDirs("PICTURES");
        return strFolder.empty() ? UnderHome("Pictures") : strFolder;
    }
    return std::string();
}

std::vector<std::string> ConfigSearchFolders()
{
    std::vector<std::string> folders = FolderList("XDG_CONFIG_DIRS");
    // Also taken when the variable is set but holds no absolute entry, so the list returned is
    // never empty.
    if (folders.empty())
        folders.push_back("/etc/xdg");
    return folders;
}

std::string ProgramFile()
{
    std::vector<char> buffer(4096);
    for (;;)
    {
        ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return std::string();
        // readlink cuts a long path silently and adds no NUL. A completely filled buffer may
        // therefore hold a cut path, so it is doubled and read again; n supplies the length.
        if (static_cast<size_t>(n) < buffer.size())
            return std::string(buffer.data(), static_cast<size_t>(n));
        buffer.resize(buffer.size() * 2);
    }
}
} // namespace Platform
