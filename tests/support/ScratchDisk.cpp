/*
 * Mounts a small tmpfs on a fresh temporary folder and can fill it or remount it read-only. A
 * refused mount leaves m_bMounted false and the reason in m_strWhyNot; the folder exists either
 * way and the destructor removes it.
 */
#include "support/ScratchDisk.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace TestSupport
{
ScratchDisk::ScratchDisk(size_t uBytes)
{
    std::string strTemplate = (std::filesystem::temp_directory_path() / "tamboro-disk-XXXXXX").string();
    if (!mkdtemp(strTemplate.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = strTemplate;
    const std::string strOptions = "size=" + std::to_string(uBytes) + ",mode=0755";
    if (mount("tamboro-test", m_path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, strOptions.c_str()) == 0)
        m_bMounted = true;
    else
        m_strWhyNot = std::string("mounting a tmpfs was refused: ") + std::strerror(errno);
}

ScratchDisk::~ScratchDisk()
{
    // Unmounting comes first, because a mount point cannot be removed; MNT_DETACH lets it succeed
    // even while files on the disk are open.
    if (m_bMounted)
        umount2(m_path.c_str(), MNT_DETACH);
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

size_t ScratchDisk::FreeBytes() const
{
    struct statvfs status
    {
    };
    if (statvfs(m_path.c_str(), &status) != 0)
        return 0;
    return size_t(status.f_bavail) * status.f_frsize;
}

bool ScratchDisk::Fill(size_t uFree)
{
    const int fd = open((m_path / ".filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // Measured after O_TRUNC has emptied any earlier filler, so its space counts as free again.
    // With 40960 bytes free and 8192 to leave, 32768 are written in eight blocks.
    const size_t uFree0 = FreeBytes();
    size_t uWanted = uFree0 > uFree ? uFree0 - uFree : 0;
    const std::vector<char> block(4096, 'f');
    while (uWanted > 0)
    {
        const ssize_t nWritten = write(fd, block.data(), std::min(uWanted, block.size()));
        // A full disk ends the loop early; the result rests on the free space measured afterwards.
        if (nWritten <= 0)
            break;
        uWanted -= size_t(nWritten);
    }
    close(fd);
    return FreeBytes() <= uFree;
}

bool ScratchDisk::MakeReadOnly()
{
    return m_bMounted &&
           mount("tamboro-test", m_path.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0;
}
} // namespace TestSupport
