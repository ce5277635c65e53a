#include "Util/FileReplacement.h"

#include "Util/Exception/FileIO.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace Util
{
using Util::Exception::FileIO;

namespace
{
// Room for the dot, the separator and the random part inside a name of NAME_MAX bytes.
constexpr size_t kMaxNameInTemporary = NAME_MAX - 16;
constexpr int kNameAttempts = 64;

std::string FolderOf(const std::string& strFile)
{
    const size_t uSlash = strFile.rfind('/');
    if (uSlash == std::string::npos)
        return ".";
    return uSlash == 0 ? std::string("/") : strFile.substr(0, uSlash);
}

std::string NameOf(const std::string& strFile)
{
    const size_t uSlash = strFile.rfind('/');
    return uSlash == std::string::npos ? strFile : strFile.substr(uSlash + 1);
}

std::string RandomPart()
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937_64 generator{std::random_device{}()};
    std::string strPart(8, 'x');
    for (char& c : strPart)
        c = kLetters[generator() % (sizeof kLetters - 1)];
    return strPart;
}

// The file a write to this path lands in: the destination of a symbolic link, the path
// itself otherwise (or when the link leads nowhere).
std::string WriteTargetOf(const std::string& strPath)
{
    struct stat status
    {
    };
    if (lstat(strPath.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
        return strPath;
    char* pResolved = realpath(strPath.c_str(), nullptr);
    if (!pResolved)
        return strPath;
    std::string strResolved(pResolved);
    std::free(pResolved);
    return strResolved;
}

void SyncFolder(const std::string& strFolder)
{
    // Makes the new name itself durable; a folder that cannot be synced changes nothing
    // about the outcome, which the rename has already decided.
    const int fd = open(strFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    fsync(fd);
    close(fd);
}
} // namespace

FileReplacement::FileReplacement(const FilePath& target) : m_target(target)
{
    const std::string strTarget = WriteTargetOf(std::string(target.GetString().GetCString()));
    m_strWriteTarget = String(strTarget.c_str());
    const std::string strFolder = FolderOf(strTarget);
    const std::string strName = NameOf(strTarget).substr(0, kMaxNameInTemporary);

    int iErrno = EEXIST;
    for (int iAttempt = 0; iAttempt < kNameAttempts && m_fd < 0 && iErrno == EEXIST; ++iAttempt)
    {
        const std::string strTemporary = strFolder + "/." + strName + "." + RandomPart();
        // 0666 less the umask, as any new file of this process.
        m_fd = open(strTemporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd >= 0)
            m_temporary = FilePath(String(strTemporary.c_str()));
        else
            iErrno = errno;
    }
    if (m_fd < 0)
        TAMBORO_THROW(FileIO(String("Cannot create a file beside the target"), target, FileIO::OpenError, iErrno));

    // The replacement keeps the permissions of the file it replaces, and its owner where
    // this process may give it (root saving another user's file).
    struct stat status
    {
    };
    if (stat(strTarget.c_str(), &status) == 0 && S_ISREG(status.st_mode))
    {
        if ((status.st_uid != geteuid() || status.st_gid != getegid()) &&
            fchown(m_fd, status.st_uid, status.st_gid) != 0)
        {
            // Not permitted: the new file belongs to this process's user.
        }
        fchmod(m_fd, status.st_mode & 07777);
    }
}

FileReplacement::~FileReplacement()
{
    Discard();
}

int FileReplacement::TakeDescriptor()
{
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

void FileReplacement::Commit()
{
    if (m_bCommitted)
        return;
    const std::string strTemporary(m_temporary.GetString().GetCString());
    // The data reach the disk before the name does, so that no crash can leave the target
    // naming a file whose blocks were never written.
    int fd = m_fd >= 0 ? TakeDescriptor() : open(strTemporary.c_str(), O_RDONLY | O_CLOEXEC);
    int iErrno = fd < 0 ? errno : 0;
    if (fd >= 0 && fsync(fd) != 0)
        iErrno = errno;
    if (fd >= 0 && close(fd) != 0 && iErrno == 0)
        iErrno = errno;
    if (iErrno != 0)
    {
        Discard();
        TAMBORO_THROW(FileIO(String("Cannot write the new file to the disk"), m_target, FileIO::CloseError, iErrno));
    }
    const std::string strWriteTarget(m_strWriteTarget.GetCString());
    if (rename(strTemporary.c_str(), strWriteTarget.c_str()) != 0)
    {
        iErrno = errno;
        Discard();
        TAMBORO_THROW(FileIO(String("Cannot put the new file in place"), m_target, FileIO::RenameError, iErrno));
    }
    m_bCommitted = true;
    SyncFolder(FolderOf(strWriteTarget));
}

void FileReplacement::Discard() noexcept
{
    if (m_fd >= 0)
    {
        close(m_fd);
        m_fd = -1;
    }
    if (!m_bCommitted && !m_temporary.IsEmpty())
    {
        unlink(m_temporary.GetString().GetCString());
        m_temporary = FilePath();
    }
}
} // namespace Util
