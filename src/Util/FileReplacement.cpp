// Files written whole beside their target and put in its place in one step, or written in
// place into a device or a pipe; the temporary files of killed writers taken away.
#include "Util/FileReplacement.h"

#include "Util/Exception/FileIO.h"
#include "Util/SpecialFolders.h"
#include "platform/PipeSignalBlock.h"

#include <dirent.h>
#include <sys/file.h>

#include <cerrno>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

constexpr size_t kRandomLength = 8;

// A file without a name is named again through its entry below /proc/self/fd; without /proc
// it could never be put in place.
bool CanNameUnnamedFiles()
{
    static const bool s_bCan = access("/proc/self/fd", X_OK) == 0;
    return s_bCan;
}

std::string DescriptorPath(int fd)
{
    return "/proc/self/fd/" + std::to_string(fd);
}

// Whether the name has the form of a temporary file ".<name>.<random>"; its <name> then.
bool IsTemporaryName(const std::string& strName, std::string& strOf)
{
    if (strName.size() < 1 + 1 + 1 + kRandomLength || strName[0] != '.')
        return false;
    const size_t uDot = strName.size() - kRandomLength - 1;
    if (strName[uDot] != '.')
        return false;
    for (size_t u = uDot + 1; u < strName.size(); ++u)
        if (!std::isalnum(static_cast<unsigned char>(strName[u])))
            return false;
    strOf = strName.substr(1, uDot - 1);
    return !strOf.empty();
}

std::string RandomPart()
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937_64 generator{std::random_device{}()};
    std::string strPart(kRandomLength, 'x');
    for (char& c : strPart)
        c = kLetters[generator() % (sizeof kLetters - 1)];
    return strPart;
}

// The file a write to this path lands in: the destination of a symbolic link that is
// followed, the path itself otherwise (or when the link leads nowhere).
std::string WriteTargetOf(const std::string& strPath, LinkAtTarget eLink)
{
    struct stat status
    {
    };
    if (eLink == LinkAtTarget::Replace || lstat(strPath.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
        return strPath;
    char* pResolved = realpath(strPath.c_str(), nullptr);
    if (!pResolved)
        return strPath;
    std::string strResolved(pResolved);
    std::free(pResolved);
    return strResolved;
}

// Devices, named pipes and sockets take data where they are; only these are written in
// place. A folder is left to the rename, which refuses it.
bool IsWrittenInPlace(unsigned uMode)
{
    return S_ISCHR(uMode) || S_ISBLK(uMode) || S_ISFIFO(uMode) || S_ISSOCK(uMode);
}

// The temporary folder the program uses (TMPDIR's when it can be used, else the system's),
// without its closing '/'.
std::string SpoolFolder()
{
    std::string strFolder(Util::GetUsableTempFolder().GetString().GetCString());
    while (strFolder.size() > 1 && strFolder.back() == '/')
        strFolder.pop_back();
    return strFolder;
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

FileReplacement::FileReplacement(const FilePath& target, const NewFile& newFile, Temporary eTemporary)
    : m_target(target)
{
    const std::string strTarget = WriteTargetOf(std::string(target.GetString().GetCString()), newFile.eLink);
    m_strWriteTarget = String(strTarget.c_str());
    const std::string strName = NameOf(strTarget).substr(0, kMaxNameInTemporary);

    // A link that is replaced is looked at itself: it is no device to write into, and no
    // file whose permissions the new one takes.
    struct stat status
    {
    };
    const bool bExists = (newFile.eLink == LinkAtTarget::Replace ? lstat(strTarget.c_str(), &status)
                                                                 : stat(strTarget.c_str(), &status)) == 0;
    if (bExists && IsWrittenInPlace(status.st_mode))
    {
        // Renaming a file over a device would take the device node away.
        m_bInPlace = true;
        OpenInPlace(strTarget, status.st_mode);
        try
        {
            CreateTemporary(SpoolFolder(), strName, 0600, eTemporary);
        }
        catch (...)
        {
            Discard();
            throw;
        }
        return;
    }

    CreateTemporary(FolderOf(strTarget), strName, newFile.uMode & 0777, eTemporary);
    // The replacement keeps the permissions of the file it replaces, and its owner where
    // this process may give it (root saving another user's file).
    if (bExists && S_ISREG(status.st_mode))
    {
        if ((status.st_uid != geteuid() || status.st_gid != getegid()) &&
            fchown(m_fd, status.st_uid, status.st_gid) != 0)
        {
            // Not permitted: the new file belongs to this process's user.
        }
        fchmod(m_fd, status.st_mode & 07777);
    }
}

void FileReplacement::CreateTemporary(const std::string& strFolder, const std::string& strName, unsigned uMode,
                                      Temporary eTemporary)
{
    if (eTemporary == Temporary::Unnamed && CanNameUnnamedFiles())
    {
        // Where the file system cannot make a file without a name, the named one below.
        m_fd = open(strFolder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, uMode);
        m_bUnnamed = m_fd >= 0;
    }
    int iErrno = EEXIST;
    for (int iAttempt = 0; iAttempt < kNameAttempts && m_fd < 0 && iErrno == EEXIST; ++iAttempt)
    {
        const std::string strTemporary = strFolder + "/." + strName + "." + RandomPart();
        m_fd = open(strTemporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, uMode);
        if (m_fd >= 0)
            m_temporary = FilePath(String(strTemporary.c_str()));
        else
            iErrno = errno;
    }
    if (m_fd < 0)
    {
        TAMBORO_THROW(
            FileIO(String(IsInPlace() ? "Cannot create a temporary file" : "Cannot create a file beside the target"),
                   m_target, FileIO::OpenError, iErrno));
    }
    // A descriptor of its own, which the writer's closing leaves open: it keeps a file
    // without a name alive, and its lock tells RemoveLeftovers that the file is in use.
    m_iHoldFd = fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
    if (m_iHoldFd < 0)
    {
        iErrno = errno;
        Discard();
        TAMBORO_THROW(FileIO(String("Cannot hold the temporary file"), m_target, FileIO::OpenError, iErrno));
    }
    flock(m_iHoldFd, LOCK_EX | LOCK_NB);
    if (m_bUnnamed)
        m_temporary = FilePath(String(DescriptorPath(m_iHoldFd).c_str()));
}

bool FileReplacement::LinkUnnamed(const std::string& strFinal) const
{
    return linkat(AT_FDCWD, DescriptorPath(m_iHoldFd).c_str(), AT_FDCWD, strFinal.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

void FileReplacement::PutUnnamedInPlace(const std::string& strWriteTarget)
{
    // A target that does not exist takes the file's first name directly.
    if (LinkUnnamed(strWriteTarget))
        return;
    int iErrno = errno;
    if (iErrno == EEXIST)
    {
        // Named beside the target only for the moment of the rename. Held by the lock, so
        // that RemoveLeftovers of another process leaves it alone.
        const std::string strFolder = FolderOf(strWriteTarget);
        const std::string strName = NameOf(strWriteTarget).substr(0, kMaxNameInTemporary);
        for (int iAttempt = 0; iAttempt < kNameAttempts && iErrno == EEXIST; ++iAttempt)
        {
            const std::string strLinked = strFolder + "/." + strName + "." + RandomPart();
            if (LinkUnnamed(strLinked))
            {
                m_strLinked = strLinked;
                iErrno = 0;
            }
            else
                iErrno = errno;
        }
        if (iErrno == 0 && rename(m_strLinked.c_str(), strWriteTarget.c_str()) == 0)
        {
            m_strLinked.clear();
            return;
        }
        if (iErrno == 0)
            iErrno = errno;
    }
    Discard();
    TAMBORO_THROW(FileIO(String("Cannot put the new file in place"), m_target, FileIO::RenameError, iErrno));
}

void FileReplacement::OpenInPlace(const std::string& strTarget, unsigned uMode)
{
    if (S_ISSOCK(uMode))
        TAMBORO_THROW(FileIO(String("A socket cannot be written as a file"), m_target, FileIO::OpenError, ENXIO));
    // Without O_NONBLOCK, opening a named pipe waits for a reader for ever; with it, the
    // open fails at once while there is none, so the wait is bounded here.
    const int iFlags = O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK;
    const timespec pause{0, 10 * 1000 * 1000};
    int iErrno = 0;
    for (int iWaited = 0;; iWaited += 10)
    {
        m_iTargetFd = open(strTarget.c_str(), iFlags);
        iErrno = m_iTargetFd < 0 ? errno : 0;
        if (m_iTargetFd >= 0 || iErrno != ENXIO || !S_ISFIFO(uMode) || iWaited >= kReaderWaitMs)
            break;
        nanosleep(&pause, nullptr);
    }
    if (m_iTargetFd < 0)
    {
        const char* pszWhy =
            iErrno == ENXIO && S_ISFIFO(uMode) ? "No program reads from the pipe" : "Error opening file";
        TAMBORO_THROW(FileIO(String(pszWhy), m_target, FileIO::OpenError, iErrno));
    }
    // The writes themselves wait for a slow reader or device.
    const int iStatus = fcntl(m_iTargetFd, F_GETFL);
    if (iStatus != -1)
        fcntl(m_iTargetFd, F_SETFL, iStatus & ~O_NONBLOCK);
}

void FileReplacement::CopyIntoTarget()
{
    const std::string strTemporary(m_temporary.GetString().GetCString());
    const int fd = m_fd >= 0 ? TakeDescriptor() : open(strTemporary.c_str(), O_RDONLY | O_CLOEXEC);
    int iErrno = fd < 0 ? errno : 0;
    FileIO::Kind eKind = FileIO::ReadError;
    std::vector<uint8_t> buffer(size_t(1) << 16);
    for (off_t offset = 0; iErrno == 0;)
    {
        const ssize_t nRead = pread(fd, buffer.data(), buffer.size(), offset);
        if (nRead < 0 && errno == EINTR)
            continue;
        if (nRead <= 0)
        {
            iErrno = nRead < 0 ? errno : 0;
            break;
        }
        iErrno = WriteWhole(m_iTargetFd, buffer.data(), size_t(nRead));
        if (iErrno != 0)
            eKind = FileIO::WriteError;
        offset += nRead;
    }
    if (fd >= 0)
        close(fd);
    // A block device holds its data only once synced; a character device or a pipe has
    // nothing to sync.
    struct stat status
    {
    };
    if (iErrno == 0 && fstat(m_iTargetFd, &status) == 0 && S_ISBLK(status.st_mode) && fsync(m_iTargetFd) != 0)
    {
        iErrno = errno;
        eKind = FileIO::WriteError;
    }
    if (close(m_iTargetFd) != 0 && iErrno == 0)
    {
        iErrno = errno;
        eKind = FileIO::CloseError;
    }
    m_iTargetFd = -1;
    if (iErrno != 0)
    {
        Discard();
        TAMBORO_THROW(FileIO(String(eKind == FileIO::ReadError ? "Cannot read the temporary file"
                                                               : "The target did not take the whole file"),
                             m_target, eKind, iErrno));
    }
    m_bCommitted = true;
    if (!m_bUnnamed)
        unlink(strTemporary.c_str());
    Discard();
}

int FileReplacement::WriteWhole(int fd, const void* pData, size_t uCount)
{
    // A pipe whose reader left would raise SIGPIPE, which ends the program.
    const Platform::PipeSignalBlock pipeSignal;
    const uint8_t* pBytes = static_cast<const uint8_t*>(pData);
    while (uCount > 0)
    {
        const ssize_t nWritten = write(fd, pBytes, uCount);
        if (nWritten < 0 && errno == EINTR)
            continue;
        if (nWritten <= 0)
            return nWritten < 0 ? errno : EIO;
        pBytes += nWritten;
        uCount -= size_t(nWritten);
    }
    return 0;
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
    if (IsInPlace())
    {
        CopyIntoTarget();
        return;
    }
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
    if (m_bUnnamed)
        PutUnnamedInPlace(strWriteTarget);
    else if (rename(strTemporary.c_str(), strWriteTarget.c_str()) != 0)
    {
        iErrno = errno;
        Discard();
        TAMBORO_THROW(FileIO(String("Cannot put the new file in place"), m_target, FileIO::RenameError, iErrno));
    }
    m_bCommitted = true;
    Discard();
    SyncFolder(FolderOf(strWriteTarget));
}

void FileReplacement::Discard() noexcept
{
    if (m_fd >= 0)
    {
        close(m_fd);
        m_fd = -1;
    }
    if (m_iTargetFd >= 0)
    {
        close(m_iTargetFd);
        m_iTargetFd = -1;
    }
    // A name is taken away before the lock that guards it goes.
    if (!m_strLinked.empty())
    {
        unlink(m_strLinked.c_str());
        m_strLinked.clear();
    }
    if (!m_bCommitted && !m_bUnnamed && !m_temporary.IsEmpty())
        unlink(m_temporary.GetString().GetCString());
    if (!m_bCommitted)
        m_temporary = FilePath();
    if (m_iHoldFd >= 0)
    {
        close(m_iHoldFd);
        m_iHoldFd = -1;
    }
}

uint32_t FileReplacement::RemoveLeftovers(const FolderPath& folder, bool (*isOurs)(const String& strName))
{
    const std::string strFolder(folder.GetString().GetCString());
    const int iFolder = open(strFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (iFolder < 0)
        return 0;
    DIR* pDir = fdopendir(iFolder);
    if (!pDir)
    {
        close(iFolder);
        return 0;
    }
    std::vector<std::string> candidates;
    while (const dirent* pEntry = readdir(pDir))
    {
        std::string strOf;
        if (IsTemporaryName(pEntry->d_name, strOf) && isOurs(String(strOf.c_str())))
            candidates.push_back(pEntry->d_name);
    }
    uint32_t uRemoved = 0;
    for (const std::string& strName : candidates)
    {
        const int fd = openat(dirfd(pDir), strName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat status
        {
        };
        // Taken only while its lock is ours: a live replacement holds the lock until it is
        // done, so this never takes a file that is being written or put in place.
        if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == geteuid() &&
            flock(fd, LOCK_EX | LOCK_NB) == 0 && unlinkat(dirfd(pDir), strName.c_str(), 0) == 0)
            ++uRemoved;
        close(fd);
    }
    closedir(pDir);
    return uRemoved;
}
} // namespace Util
