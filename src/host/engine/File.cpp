/*
 * Wraps a stdio stream so that threads can mix positioned reads with appends. Beside the stream it
 * tracks a cached position, the end offset and the kind of the last operation, and the transfers
 * update these under the lock. Read and WriteAtPosition look at the last operation to put in the
 * flush or seek that stdio demands when a stream changes direction. Opening fixes whether the
 * stream appends; Write insists on that, reports the end offset and leaves the transfer to
 * WriteAtPosition.
 */
#include "host/engine/File.h"

#include "Util/File.h"
#include "Util/ScopedLock.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace Travik
{
namespace
{
void SetError(int* pError, int iError)
{
    if (pError)
        *pError = iError;
}
} // namespace

File::File(const FilePath& path, bool* pbOk, uint32_t uFlags, int* pError)
    : m_pLock(std::make_unique<Util::CriticalSection>(String("Travik File %1").Arg(path.GetString())))
    , m_path(path)
{
    const bool bOk = Open(uFlags, pError);
    if (pbOk)
        *pbOk = bOk;
}

File::File(const FilePath& path, int iDescriptor, bool* pbOk, int* pError)
    : m_pLock(std::make_unique<Util::CriticalSection>(String("Travik File %1").Arg(path.GetString())))
    , m_path(path)
{
    bool bOk = false;
    m_bAppend = true;
    m_pFile = iDescriptor >= 0 ? fdopen(iDescriptor, "a+b") : nullptr;
    if (m_pFile == nullptr)
    {
        // Taken before close, which may change errno. A failed fdopen leaves the descriptor open,
        // so it has to be closed here.
        SetError(pError, iDescriptor >= 0 ? errno : EBADF);
        if (iDescriptor >= 0)
            close(iDescriptor);
    }
    else
    {
        struct stat info;
        if (fstat(fileno(m_pFile), &info) == 0)
        {
            m_uEndOffset = uint64_t(info.st_size);
            bOk = true;
        }
    }
    if (pbOk)
        *pbOk = bOk;
}

File::~File()
{
    // The guard is released when this body ends, before the members, and with them the lock, are
    // destroyed.
    Util::ScopedLock lock(*m_pLock);
    if (m_pFile)
        fclose(m_pFile);
    m_pFile = nullptr;
}

bool File::Open(uint32_t uFlags, int* pError)
{
    Util::ScopedLock lock(*m_pLock);
    if (m_pFile)
    {
        fclose(m_pFile);
        m_pFile = nullptr;
    }
    m_uPosition = 0;

    const String strPath = m_path.GetString();
    if (strPath.IsEmpty())
        return false;

    const bool bReading = (uFlags & (kRead | kReadWrite)) != 0;
    const bool bWriting = (uFlags & (kWrite | kReadWrite | kAppend)) != 0;
    // Reading and writing one stream is always an append-and-read open.
    const bool bAppend = (uFlags & kAppend) != 0 || (bReading && bWriting);
    m_bAppend = bAppend;

    // kRead with kWrite gives "a+", kWrite alone "w", which empties an existing file, and kWrite
    // with kAppend "a". Without a writing flag the mode string is not used, since the file is then
    // opened through Util::OpenRegularFileForReading.
    const char* pszAccess = bReading && bWriting ? "a+" : bWriting ? (bAppend ? "a" : "w") : "r";
    const std::string strMode = std::string(pszAccess) + ((uFlags & kText) ? 't' : 'b');

    int iErrno = 0;
    m_pFile = bWriting ? fopen(strPath.GetCString(), strMode.c_str())
                       : Util::OpenRegularFileForReading(strPath.GetCString(), iErrno);
    if (!m_pFile)
    {
        SetError(pError, bWriting ? errno : iErrno);
        return false;
    }
    struct stat info;
    if (fstat(fileno(m_pFile), &info) != 0)
        return false; // the stream stays open; Close or the destructor closes it
    m_uEndOffset = uint64_t(info.st_size);
    return true;
}

bool File::Close()
{
    Util::ScopedLock lock(*m_pLock);
    if (!m_pFile)
        return true;
    // fclose writes out what stdio still buffers, so a failure here can mean that earlier,
    // seemingly successful writes did not reach the file. The stream is gone either way, hence the
    // cleared pointer.
    const int iResult = fclose(m_pFile);
    m_pFile = nullptr;
    return iResult == 0;
}

bool File::Seek(uint64_t uPos)
{
    Util::ScopedLock lock(*m_pLock);
    return SeekLocked(uPos, nullptr);
}

bool File::SeekLocked(uint64_t uPos, int* pError)
{
    if (!m_pFile)
        return false;
    // This return skips fseeko and leaves m_eLastOp as it was, which is why Read flushes a
    // preceding write before it calls here instead of relying on the seek.
    if (uPos == m_uPosition)
        return true;
    m_eLastOp = kOpPosition;
    if (fseeko(m_pFile, off_t(uPos), SEEK_SET) != 0)
    {
        SetError(pError, errno);
        return false;
    }
    m_uPosition = uPos;
    return true;
}

bool File::Read(uint32_t uLen, void* pBuf, checked_uint64 pos, int* pError)
{
    if (uLen == 0)
        return true;
    Util::ScopedLock lock(*m_pLock);
    if (!m_pFile || !pBuf)
        return false;
    // A stream opened for update must be flushed or repositioned between a write and a read.
    if (m_eLastOp == kOpWrite && fflush(m_pFile) != 0)
    {
        SetError(pError, errno);
        return false;
    }
    if (pos.IsValid() && !SeekLocked(pos.Value(), pError))
        return false;
    // Marked after the seek, so that a write that follows this read repositions first.
    m_eLastOp = kOpRead;

    // Cleared so that a read cut short by the end of the file reports 0 and not a stale errno from
    // an earlier call.
    errno = 0;
    const size_t nRead = fread(pBuf, 1, uLen, m_pFile);
    m_uPosition += nRead;
    if (nRead < uLen)
    {
        SetError(pError, errno);
        return false;
    }
    return true;
}

bool File::WriteAtPosition(uint32_t uLen, const void* pData, int* pError)
{
    if (uLen == 0)
        return true;
    Util::ScopedLock lock(*m_pLock);
    if (!m_pFile || !pData)
        return false;
    // stdio requires a reposition between a read and a write on the same stream. Going to the end
    // also keeps a write from landing wherever the last read happened to stop.
    if (m_eLastOp == kOpRead)
    {
        if (fseeko(m_pFile, off_t(m_uEndOffset), SEEK_SET) != 0)
        {
            SetError(pError, errno);
            return false;
        }
        m_uPosition = m_uEndOffset;
    }
    m_eLastOp = kOpWrite;
    if (m_bAppend)
        m_uPosition = m_uEndOffset; // append writes always land at the end

    errno = 0;
    const size_t nWritten = fwrite(pData, 1, uLen, m_pFile);
    // With the end at 1000, a Seek to 0 and a write of 44 bytes leave the position at 44 and the
    // end at 1000; in append mode the same write moves both to 1044.
    m_uPosition += nWritten;
    // A write over earlier bytes (a header patch) does not move the end.
    m_uEndOffset = m_bAppend ? m_uEndOffset + nWritten : std::max(m_uEndOffset, m_uPosition);
    if (nWritten < uLen)
    {
        SetError(pError, errno);
        return false;
    }
    return true;
}

bool File::Write(uint32_t uLen, const void* pData, uint64_t* pOffset, int* pError)
{
    // WriteAtPosition takes the lock again, which works because it is recursive. Without this
    // outer hold another thread could append between reading the end offset and writing.
    Util::ScopedLock lock(*m_pLock);
    if (!m_bAppend)
        return false;
    // Set before the transfer, so it holds a value even when the write then fails.
    if (pOffset)
        *pOffset = m_uEndOffset;
    return WriteAtPosition(uLen, pData, pError);
}

bool File::Delete()
{
    return remove(m_path.GetString().GetCString()) == 0;
}

bool File::Exists() const
{
    return access(m_path.GetString().GetCString(), F_OK) == 0;
}

void File::SetPath(const FilePath& path)
{
    Util::ScopedLock lock(*m_pLock);
    m_path = path;
}

bool File::IsOpen()
{
    Util::ScopedLock lock(*m_pLock);
    return m_pFile != nullptr;
}

uint64_t File::GetPosition()
{
    Util::ScopedLock lock(*m_pLock);
    return m_uPosition;
}

uint64_t File::GetEndOffset()
{
    Util::ScopedLock lock(*m_pLock);
    return m_uEndOffset;
}
} // namespace Travik
