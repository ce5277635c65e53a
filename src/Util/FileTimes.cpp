/*
 * Moves the access and modification times between the file system and the two fields, through stat
 * and utimes.
 */
#include "Util/FileTimes.h"

#include <sys/stat.h>
#include <sys/time.h>

namespace Util
{
bool FileTimes::ReadFrom(const char* szPath)
{
    struct stat status;
    if (stat(szPath, &status) != 0)
        return false;
    iAccessTime = static_cast<int32_t>(status.st_atime);
    iModificationTime = static_cast<int32_t>(status.st_mtime);
    return true;
}

bool FileTimes::WriteTo(const char* szPath) const
{
    // utimes takes the access time first; the zeros are microseconds, as the fields hold whole
    // seconds.
    struct timeval values[2] = {{iAccessTime, 0}, {iModificationTime, 0}};
    return utimes(szPath, values) == 0;
}
} // namespace Util
