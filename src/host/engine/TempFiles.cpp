/*
 * Makes private folders and uniquely named files for temporary data. Get keeps the folder it made
 * and checks it again on each call, making a new one when the check fails. MakeUniqueFile keeps no
 * state: it joins random words to a base name and lets the exclusive open decide whether the name
 * is free.
 */
#include "host/engine/TempFiles.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Travik
{
namespace
{
uint32_t RandomWord()
{
    uint32_t uValue = 0;
    if (getrandom(&uValue, sizeof(uValue), 0) != ssize_t(sizeof(uValue)))
    {
        // No entropy source: a name that still varies; the exclusive create keeps it safe.
        static uint32_t s_uCounter = 0;
        uValue = uint32_t(getpid()) * 2654435761u + ++s_uCounter * 40503u;
    }
    return uValue;
}
} // namespace

PrivateTempFolder::PrivateTempFolder(const FolderPath& base) : m_base(base) {}

PrivateTempFolder::~PrivateTempFolder()
{
    if (!m_folder.IsEmpty())
        rmdir(m_folder.GetString().GetCString()); // only when empty: files it holds are not ours to judge
}

FolderPath PrivateTempFolder::Get(int* pError)
{
    if (!m_folder.IsEmpty())
    {
        struct stat info;
        // lstat does not follow links, so a symbolic link put in the folder's place fails the
        // directory test. A folder that is gone or owned by another user is dropped as well, and a
        // new one is made below.
        if (lstat(m_folder.GetString().GetCString(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid())
            return m_folder;
        m_folder = FolderPath();
    }
    // mkdtemp writes the chosen name over the X characters, so it needs this writable copy.
    std::string strTemplate = (m_base.GetString() + "KvTravik-XXXXXX").GetCString();
    if (mkdtemp(strTemplate.data()) == nullptr) // mode 0700
    {
        if (pError)
            *pError = errno;
        return FolderPath();
    }
    m_folder = FolderPath(String(strTemplate.c_str()) + "/");
    return m_folder;
}

int MakeUniqueFile(const FolderPath& folder, const String& strBase, const String& strExtension, uint32_t uMaxTries,
                   FilePath& pathOut, int* pError)
{
    pathOut = FilePath();
    int iError = EEXIST;
    if (folder.IsEmpty())
        iError = ENOENT;
    for (uint32_t uTry = 0; uTry < uMaxTries && !folder.IsEmpty(); ++uTry)
    {
        // ToUpper applies to the number alone; strBase keeps its case.
        String strName = strBase + String("%1").Arg(RandomWord(), 16).ToUpper();
        if (!strExtension.IsEmpty())
            strName = String("%1.%2").Arg(strName).Arg(strExtension);
        const FilePath candidate = folder + strName;
        const int iFd =
            open(candidate.GetString().GetCString(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (iFd >= 0)
        {
            // The caller owns the open descriptor from here; *pError is left untouched on success.
            pathOut = candidate;
            return iFd;
        }
        iError = errno;
        // Only a name collision is worth another random name; other errors end the search and are
        // reported.
        if (iError != EEXIST)
            break;
    }
    if (pError)
        *pError = iError;
    return -1;
}
} // namespace Travik
