/*
 * Opens files without letting a FIFO or device stall the thread, and reads whole files within a
 * size bound. ReadRegularFile gets its descriptor from OpenRegularFileForReading, which has
 * already refused anything but a regular file, then checks the size and reads in blocks until end
 * of file. Both close the descriptor on failure; on success the opener's caller must close it.
 */
#include "platform/RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform
{
int OpenRegularFileForReading(const char* pszPath, int& iErrno) noexcept
{
    iErrno = 0;
    const int fd = open(pszPath, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
    {
        iErrno = errno;
        return -1;
    }
    // fstat asks about the open descriptor, not the path, so renaming another file over the name
    // after the open cannot change the answer.
    struct stat status;
    if (fstat(fd, &status) != 0)
        iErrno = errno;
    else if (!S_ISREG(status.st_mode))
        iErrno = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
    // Reads of a regular file never wait; the flag goes so that the descriptor reads as usual.
    else if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        iErrno = errno;
    if (iErrno == 0)
        return fd;
    close(fd);
    return -1;
}

FileRead ReadRegularFile(const char* pszPath, size_t uMaxSize, std::string& strOut)
{
    strOut.clear();
    int iErrno = 0;
    const int fd = OpenRegularFileForReading(pszPath, iErrno);
    if (fd < 0)
        return iErrno == ENOENT ? FileRead::Missing : FileRead::Unreadable;
    struct stat status;
    FileRead eResult = FileRead::Read;
    if (fstat(fd, &status) != 0)
        eResult = FileRead::Unreadable;
    else if (status.st_size < 0 || static_cast<unsigned long long>(status.st_size) > uMaxSize)
        eResult = FileRead::TooLarge;
    else
    {
        // The size is only a hint for the allocation: the loop runs until read returns 0, so a
        // file that shrinks meanwhile just gives a shorter text.
        strOut.reserve(static_cast<size_t>(status.st_size));
        char buffer[65536];
        for (;;)
        {
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n == 0)
                break;
            // A file that grows while it is read is held to the same bound.
            if (n < 0 || strOut.size() + static_cast<size_t>(n) > uMaxSize)
            {
                eResult = n < 0 ? FileRead::Unreadable : FileRead::TooLarge;
                break;
            }
            strOut.append(buffer, static_cast<size_t>(n));
        }
    }
    close(fd);
    if (eResult != FileRead::Read)
        strOut.clear();
    return eResult;
}
} // namespace Platform
