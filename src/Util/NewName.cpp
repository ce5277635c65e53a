// Giving a file a name that no file has yet: a hard link, else a rename that never replaces.
#include "Util/NewName.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace Util
{
namespace
{
int RenameNoReplace(const char* pszFrom, const char* pszTo)
{
    return renameat2(AT_FDCWD, pszFrom, AT_FDCWD, pszTo, RENAME_NOREPLACE);
}

// Whether the failure says that the file system has no such rename, not that it failed.
bool IsUnknownCall(int iErrno)
{
    // ENOTSUP is EOPNOTSUPP on Linux.
    return iErrno == EINVAL || iErrno == ENOSYS || iErrno == EOPNOTSUPP;
}

// Creates the name exclusively, empty, then renames the file over it: replaces nothing but
// that empty file of its own.
NewName RenameOverReservation(const char* pszFile, const char* pszName)
{
    const int fd = open(pszName, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno == EEXIST ? NewName::Taken : NewName::Failed;
    close(fd);
    if (std::rename(pszFile, pszName) == 0)
        return NewName::Given;
    const int iErrno = errno;
    unlink(pszName);
    errno = iErrno;
    return NewName::Failed;
}
} // namespace

const NamingCalls& SystemNamingCalls()
{
    static const NamingCalls s_calls{&::link, &RenameNoReplace};
    return s_calls;
}

NewName GiveNewName(const FilePath& file, const FilePath& name, const NamingCalls& calls)
{
    const String strFile = file.GetString();
    const String strName = name.GetString();
    if (calls.pLink(strFile.GetCString(), strName.GetCString()) == 0)
    {
        // Should the old name stay, the file has both: never lost, at worst found twice.
        unlink(strFile.GetCString());
        return NewName::Given;
    }
    if (errno == EEXIST)
        return NewName::Taken;
    // No hard links here.
    if (calls.pRenameNoReplace(strFile.GetCString(), strName.GetCString()) == 0)
        return NewName::Given;
    if (errno == EEXIST)
        return NewName::Taken;
    if (!IsUnknownCall(errno))
        return NewName::Failed;
    return RenameOverReservation(strFile.GetCString(), strName.GetCString());
}
} // namespace Util
