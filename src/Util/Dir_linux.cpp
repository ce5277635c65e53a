/*
 * Carries out folder operations through POSIX calls on one stored path. Create, Remove and List
 * ask Exists first: Create has nothing to do when the folder is there, Remove and List when it
 * isn't. Reading and setting times skip that test and throw when FileTimes reports failure.
 */
#include "Util/Dir_linux.h"

#include "Util/Exception/FileIO.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace Util
{
using Util::Exception::FileIO;

namespace
{
// The text without trailing '/' characters, but never shorter than "/".
std::string WithoutTrailingSlashes(const String& strPath)
{
    std::string text(strPath.GetCString(), strPath.GetLength());
    // "/tmp//" becomes "/tmp", while "///" stops at "/" so that the root keeps its name.
    while (!text.empty() && text.back() == '/' && text != "/")
        text.pop_back();
    return text;
}

bool IsFolder(const FolderPath& folder)
{
    if (folder.IsEmpty())
        return false;
    String strText = folder.GetString();
    if (access(strText.GetCString(), F_OK) != 0)
        return false;
    struct stat status;
    return stat(WithoutTrailingSlashes(strText).c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// mkdir of one folder; true when the folder is there afterwards, also when another process
// made it between our test and our call. Otherwise errno tells why.
bool MakeFolder(const char* pText, const FolderPath& folder)
{
    if (mkdir(pText, 0755) == 0)
        return true;
    // Saved because IsFolder makes system calls that may overwrite errno, and Create puts this
    // value into its message.
    int iErrno = errno;
    if (iErrno == EEXIST && IsFolder(folder))
        return true;
    errno = iErrno;
    return false;
}
} // namespace

Dir::Dir(const FolderPath& folder) : m_folder(folder) {}

void Dir::SetPath(const FolderPath& folder)
{
    m_folder = folder;
}

bool Dir::Exists() const
{
    return IsFolder(m_folder);
}

void Dir::Create(bool bCreateParents)
{
    if (Exists())
        return;

    // The -1 stands for mkdir's result, which is the same for every failure; only errno tells them
    // apart.
    auto fail = [this](int iErrno) {
        TAMBORO_THROW(FileIO(String("mkdir() failed with %1/%2").Arg(-1).Arg(iErrno), m_folder, FileIO::WriteError, 0));
    };

    String strText = m_folder.GetString();
    if (!bCreateParents)
    {
        if (!MakeFolder(strText.GetCString(), m_folder))
            fail(errno);
        return;
    }

    std::string text(strText.GetCString(), strText.GetLength());
    size_t uFrom;
    if (text.compare(0, 2, "~/") == 0)
        uFrom = 2;
    else if (text.compare(0, 1, "/") == 0)
        uFrom = 1;
    else
        return;

    // Each slash closes one folder to make: "/a/b/" gives "/a", then "/a/b". A last part without a
    // slash after it is not visited, so the loop depends on the path's text ending in one.
    // Starting behind the root's slash keeps the first prefix from being empty.
    for (size_t uSlash = text.find('/', uFrom); uSlash != std::string::npos; uSlash = text.find('/', uSlash + 1))
    {
        std::string prefix = text.substr(0, uSlash);
        FolderPath step(String(prefix.c_str()), false);
        if (!IsFolder(step) && !MakeFolder(prefix.c_str(), step))
            fail(errno);
    }
}

void Dir::Remove()
{
    if (!Exists())
        return;
    if (rmdir(m_folder.GetString().GetCString()) != 0)
        TAMBORO_THROW(FileIO(String("rmdir() failed"), m_folder, FileIO::RemoveError, 0));
}

void Dir::GetTime(FileTimes& times) const
{
    if (!times.ReadFrom(m_folder.GetString().GetCString()))
        TAMBORO_THROW(FileIO(String("Error getting folder time"), m_folder, FileIO::UnexpectedError, 0));
}

void Dir::SetTime(const FileTimes& times)
{
    if (!times.WriteTo(m_folder.GetString().GetCString()))
        TAMBORO_THROW(FileIO(String("Error setting folder time"), m_folder, FileIO::UnexpectedError, 0));
}

void Dir::List(std::vector<String>& names, const String& strPattern, bool bAppend, bool bIncludeAll) const
{
    // Cleared before the existence test, so a missing folder gives an empty list and not the
    // previous one.
    if (!bAppend)
        names.clear();
    if (!Exists())
        return;

    String strUsed = strPattern.IsEmpty() ? String("*") : strPattern;
    // "Kit*.wav" splits into "kit" and ".wav" once lowered. Without a star the whole pattern
    // becomes the prefix and the suffix stays empty.
    checked_uint star = strUsed.FindChar('*', 0, true);
    String strPrefix = star.bValid ? strUsed.Left(star.uValue) : strUsed;
    String strSuffix = star.bValid ? strUsed.Mid(star.uValue + 1, checked_uint()) : String();
    strPrefix = strPrefix.ToLower();
    strSuffix = strSuffix.ToLower();

    DIR* pDir = opendir(m_folder.GetString().GetCString());
    // A folder that can't be opened ends the call quietly, and names kept by an append stay in
    // their earlier order.
    if (!pDir)
        return;
    while (const dirent* pEntry = readdir(pDir))
    {
        const char* pName = pEntry->d_name;
        if (pName[0] == '\0' || std::strcmp(pName, ".") == 0 || std::strcmp(pName, "..") == 0)
            continue;
        String strName(pName);
        // The lowered copy serves only the comparison; the list receives the name as the folder
        // spells it.
        String strLowered = strName.ToLower();
        if (!strLowered.StartsWith(strPrefix, true) || !strLowered.EndsWith(strSuffix, true))
            continue;

        FilePath entry = m_folder + strName;
        struct stat status;
        // stat follows links, so a link to a regular file is listed like the file itself, and a
        // link to a folder only with bIncludeAll.
        if (stat(WithoutTrailingSlashes(entry.GetString()).c_str(), &status) != 0)
            continue;
        if (S_ISREG(status.st_mode) || bIncludeAll)
            names.push_back(strName);
    }
    closedir(pDir);
    // readdir promises no order, so this sort is what makes the result repeatable.
    std::sort(names.begin(), names.end(), [](const String& a, const String& b) { return a < b; });
}
} // namespace Util
