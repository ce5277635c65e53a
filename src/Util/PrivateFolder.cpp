/*
 * Builds a folder name from the effective user's number and makes sure a private folder stands
 * there. Making comes first and checking second, so a folder just made and one found pass the same
 * tests, and the first test that fails gives the reason.
 */
#include "Util/PrivateFolder.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace Util
{
FolderPath PrivateFolderIn(const FolderPath& parent, const String& strBase)
{
    return FolderPath(parent.GetString() + strBase + String("-%1/").Arg(uint32_t(geteuid())));
}

bool MakePrivateFolder(const FolderPath& folder, String& strWhy)
{
    std::string strFolder = folder.GetString().GetCString();
    // With a closing '/', lstat would follow a link and report its target, so the link test below
    // could not work. The size test keeps "/" itself from becoming empty.
    while (strFolder.size() > 1 && strFolder.back() == '/')
        strFolder.pop_back();
    // mkdir never follows a link of that name: whatever is there stays, and is judged below,
    // whoever put it there.
    if (mkdir(strFolder.c_str(), 0700) != 0 && errno != EEXIST)
    {
        strWhy = String("cannot be made (") + std::strerror(errno) + ")";
        return false;
    }
    struct stat status
    {
    };
    if (lstat(strFolder.c_str(), &status) != 0)
        strWhy = String("cannot be examined (") + std::strerror(errno) + ")";
    else if (S_ISLNK(status.st_mode))
        strWhy = "is a link";
    else if (!S_ISDIR(status.st_mode))
        strWhy = "is not a folder";
    else if (status.st_uid != geteuid())
        strWhy = "belongs to another user";
    else if ((status.st_mode & 077) != 0)
        strWhy = "is open to other users";
    else
        return true;
    return false;
}
} // namespace Util
