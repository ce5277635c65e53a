/*
 * Wraps one buffered C stream on a path and turns short transfers and failed calls into FileIO
 * exceptions. Open picks one of three routes: a temporary file that replaces the path later, a
 * reader for regular files, or plain fopen. In the replacing route the bytes go to the temporary
 * file, and Close commits it only if no write failed. The stream pointer decides whether the
 * object is open, and it is cleared before a failed close is reported, so the object can be used
 * again.
 */
#include "Util/File.h"

#include "Util/Exception/FileIO.h"
#include "platform/RegularFile.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace Util
{
using Util::Exception::FileIO;

FILE* OpenRegularFileForReading(const char* pszPath, int& iErrno) noexcept
{
    const int fd = Platform::OpenRegularFileForReading(pszPath, iErrno);
    if (fd < 0)
        return nullptr;
    FILE* pStream = fdopen(fd, "rb");
    // fdopen owns the descriptor only when it succeeds; after a failure it must be closed here,
    // with errno saved first because close may change it.
    if (!pStream)
    {
        iErrno = errno;
        close(fd);
    }
    return pStream;
}

File::File(const FilePath& path) : m_path(path) {}

File::~File()
{
    // This also covers the unwinding after an exception: a half-written replacement never takes
    // the path's place.
    if (m_pReplacement)
    {
        Abandon();
        return;
    }
    try
    {
        Close();
    }
    catch (const FileIO&)
    {
    }
}

void File::SetPath(const FilePath& path)
{
    Abandon();
    m_path = path;
}

void File::Abandon() noexcept
{
    if (m_pStream)
        std::fclose(m_pStream);
    m_pStream = nullptr;
    m_uOpenFlags = 0;
    // Destroying the uncommitted replacement removes its temporary file.
    m_pReplacement.reset();
    m_bWriteFailed = false;
}

const char* File::GetOpenMode(uint32_t uFlags)
{
    const bool bRead = uFlags & (kOpenRead | kOpenReadWrite);
    const bool bWrite = uFlags & (kOpenWrite | kOpenReadWrite | kOpenAppend);
    // Old content is kept only when kOpenRead is set without kOpenTruncate: 0x0A (kOpenRead and
    // kOpenReadWrite) gives "r+b", while 0x08 alone and 0x2A both give "w+b".
    const bool bTruncate = !(uFlags & kOpenRead) || (uFlags & kOpenTruncate);
    const bool bAppend = uFlags & kOpenAppend;
    const bool bText = uFlags & kOpenText;

    if (bWrite && !bRead)
    {
        if (bAppend)
            return bText ? "at" : "ab";
        return bText ? "wt" : "wb";
    }
    if (!bWrite)
        return bText ? "rt" : "rb";
    if (bTruncate)
        return bText ? "w+t" : "w+b";
    if (bAppend)
        return bText ? "a+t" : "a+b";
    return bText ? "r+t" : "r+b";
}

void File::Open(uint32_t uFlags, const NewFile& newFile)
{
    // This is a full Close, so a replacement in progress is put in place before the new stream
    // starts; if that throws, nothing new is opened.
    if (m_pStream)
        Close();

    m_bWriteFailed = false;
    if ((uFlags & kOpenReplace) && (uFlags & (kOpenWrite | kOpenReadWrite)) && !(uFlags & kOpenAppend))
    {
        // A new, empty file beside the path: opening it for writing leaves the path alone.
        auto pReplacement = std::make_unique<FileReplacement>(m_path, newFile);
        // The descriptor now belongs to the stream; the replacement keeps only its own duplicate,
        // which holds the lock.
        const int fd = pReplacement->TakeDescriptor();
        m_pStream = fdopen(fd, (uFlags & (kOpenRead | kOpenReadWrite)) ? "w+b" : "wb");
        if (!m_pStream)
        {
            const int iErrno = errno;
            close(fd);
            TAMBORO_THROW(FileIO(String("Error opening file"), m_path, FileIO::OpenError, iErrno));
        }
        // Until this move the local pointer owns the new file, so a throw above removes it and
        // leaves this object closed.
        m_pReplacement = std::move(pReplacement);
        m_uOpenFlags = uFlags;
        return;
    }

    // Flags without a writing bit, even 0, mean reading, and kOpenText makes no difference on this
    // route.
    if (!(uFlags & (kOpenWrite | kOpenReadWrite | kOpenAppend)))
    {
        int iErrno = 0;
        m_pStream = OpenRegularFileForReading(m_path.GetString().GetCString(), iErrno);
        if (!m_pStream)
            TAMBORO_THROW(FileIO(String(iErrno == EINVAL ? "Not a regular file" : "Error opening file"), m_path,
                                 FileIO::OpenError, iErrno));
        m_uOpenFlags = uFlags;
        return;
    }
    // "e": the descriptor is not inherited by programs this process starts.
    std::string strMode = std::string(GetOpenMode(uFlags)) + "e";
    m_pStream = std::fopen(m_path.GetString().GetCString(), strMode.c_str());
    if (!m_pStream)
        TAMBORO_THROW(FileIO(String("Error opening file"), m_path, FileIO::OpenError, errno));
    m_uOpenFlags = uFlags;
}

void File::Close()
{
    if (!m_pStream)
        return;
    if (m_pReplacement)
    {
        // Every byte must have reached the file before it may take the path's place: a
        // write that failed earlier (a full disk) or the last flush failing abandons it.
        int iErrno = 0;
        bool bWhole = !m_bWriteFailed && !std::ferror(m_pStream);
        // Flushing before fclose lets a full disk show up while the new file can still be
        // abandoned. When an earlier error is the reason, the error number stays 0.
        if (bWhole && std::fflush(m_pStream) != 0)
        {
            iErrno = errno;
            bWhole = false;
        }
        if (!bWhole)
        {
            Abandon();
            TAMBORO_THROW(
                FileIO(String("Close failed: the file was not written whole"), m_path, FileIO::CloseError, iErrno));
        }
        const int iResult = std::fclose(m_pStream);
        iErrno = errno;
        m_pStream = nullptr;
        m_uOpenFlags = 0;
        // Held locally from here on: if the close failed or Commit throws, the new file is removed
        // on the way out and this object already counts as closed. Commit comes after fclose and
        // opens the temporary file anew to sync it, since the stream's descriptor is gone.
        std::unique_ptr<FileReplacement> pReplacement = std::move(m_pReplacement);
        if (iResult != 0)
            TAMBORO_THROW(FileIO(String("Close failed"), m_path, FileIO::CloseError, iErrno));
        pReplacement->Commit();
        return;
    }
    int iResult = std::fclose(m_pStream);
    int iErrno = errno;
    // fclose ends the stream even when it fails, so the pointer must not be used again; a second
    // Close then does nothing.
    m_pStream = nullptr;
    m_uOpenFlags = 0;
    if (iResult != 0)
        TAMBORO_THROW(FileIO(String("Close failed"), m_path, FileIO::CloseError, iErrno));
}

bool File::IsAtEnd() const
{
    return m_pStream && std::feof(m_pStream);
}

void File::Flush()
{
    // In a replacing stream this reaches only the temporary file. A failed flush sets the stream's
    // error indicator, which Close checks before it commits such a file.
    if (m_pStream)
        std::fflush(m_pStream);
}

void File::Read(void* pData, uint32_t uCount)
{
    if (uCount == 0 || !pData)
        return;
    if (!m_pStream)
    {
        TAMBORO_THROW(
            FileIO(String("Attempt to read %1 bytes when not open").Arg(uCount), m_path, FileIO::ReadError, 0));
    }
    // One call, no retry. Linux has no text mode: the count fread gives is the count read in
    // either mode. The error number means something only when the stream reports an error.
    size_t uRead = std::fread(pData, 1, uCount, m_pStream);
    // The bytes that did arrive are already in pData and the position has moved past them. At the
    // end of the file the error number is 0.
    if (uRead < uCount)
    {
        int iErrno = std::ferror(m_pStream) ? errno : 0;
        TAMBORO_THROW(
            FileIO(String("Attempt to read %1 bytes, only read %2 bytes").Arg(uCount).Arg(static_cast<uint32_t>(uRead)),
                   m_path, FileIO::ReadError, iErrno));
    }
}

void File::Read(std::vector<uint8_t>& data)
{
    // The vector's size is the number of bytes wanted; it is never resized. Without this check the
    // cast would cut the count: 4 GiB + 1 would read a single byte.
    if (data.size() > std::numeric_limits<uint32_t>::max())
    {
        TAMBORO_THROW(FileIO(String("Attempt to read %1 bytes at once").Arg(static_cast<uint64_t>(data.size())), m_path,
                             FileIO::ReadError, 0));
    }
    Read(data.data(), static_cast<uint32_t>(data.size()));
}

// Success means that the stream took the bytes, perhaps only into its buffer; a full disk may show
// only at Close.
void File::Write(const void* pData, uint32_t uCount)
{
    if (uCount == 0 || !pData)
        return;
    if (!m_pStream)
    {
        TAMBORO_THROW(
            FileIO(String("Attempt to write %1 bytes when not open").Arg(uCount), m_path, FileIO::WriteError, 0));
    }
    size_t uWritten = std::fwrite(pData, 1, uCount, m_pStream);
    if (uWritten < uCount)
    {
        // Stays set until the next Open or Abandon, so later writes that succeed cannot make a
        // replacement with a gap acceptable.
        m_bWriteFailed = true;
        int iErrno = std::ferror(m_pStream) ? errno : 0;
        TAMBORO_THROW(FileIO(
            String("Attempt to write %1 bytes, only wrote %2 bytes").Arg(uCount).Arg(static_cast<uint32_t>(uWritten)),
            m_path, FileIO::WriteError, iErrno));
    }
}

void File::Seek(uint64_t uPos)
{
    if (!m_pStream)
    {
        TAMBORO_THROW(
            FileIO(String("Attempt to seek to %1 when not open").Arg(uPos), m_path, FileIO::UnexpectedError, 0));
    }
    // off_t is signed, so a larger position would turn negative in the cast. Positions past the
    // end of the file are accepted.
    if (uPos > static_cast<uint64_t>(std::numeric_limits<off_t>::max()))
        TAMBORO_THROW(FileIO(String("Seek to %1 failed").Arg(uPos), m_path, FileIO::UnexpectedError, EINVAL));
    if (fseeko(m_pStream, static_cast<off_t>(uPos), SEEK_SET) != 0)
        TAMBORO_THROW(FileIO(String("Seek to %1 failed").Arg(uPos), m_path, FileIO::UnexpectedError, errno));
}

checked_uint64 File::Tell() const
{
    if (!m_pStream)
        return checked_uint64::Invalid();
    off_t pos = ftello(m_pStream);
    if (pos < 0)
        return checked_uint64::Invalid();
    return checked_uint64::Valid(static_cast<uint64_t>(pos));
}

checked_uint64 File::GetSize() const
{
    if (m_path.IsEmpty())
        return checked_uint64::Invalid();
    struct stat status;
    // An open stream is measured by its descriptor, not its path: for a replacing stream that is
    // the new file's size, while the path still names the old one.
    if (m_pStream)
    {
        // Bytes still in the write buffer belong to the file too.
        if (m_uOpenFlags & (kOpenWrite | kOpenReadWrite | kOpenAppend))
            std::fflush(m_pStream);
        if (fstat(fileno(m_pStream), &status) != 0)
            return checked_uint64::Invalid();
    }
    else if (stat(m_path.GetString().GetCString(), &status) != 0)
    {
        return checked_uint64::Invalid();
    }
    return checked_uint64::Valid(static_cast<uint64_t>(status.st_size));
}

checked_uint64 File::GetRemaining() const
{
    if (m_path.IsEmpty() || !m_pStream)
        return checked_uint64::Invalid();
    checked_uint64 size = GetSize();
    checked_uint64 pos = Tell();
    if (!size.bValid || !pos.bValid)
        return checked_uint64::Invalid();
    // Guards the unsigned subtraction: size 100 at position 30 leaves 70, at position 120 it
    // leaves 0 instead of wrapping round.
    return checked_uint64::Valid(size.uValue > pos.uValue ? size.uValue - pos.uValue : 0);
}

bool File::Exists() const
{
    // access follows symbolic links, so a link that leads nowhere counts as missing, while a
    // folder counts as existing.
    return access(m_path.GetString().GetCString(), F_OK) == 0;
}

bool File::IsReadable() const
{
    return access(m_path.GetString().GetCString(), R_OK) == 0;
}

bool File::IsWritable() const
{
    return access(m_path.GetString().GetCString(), W_OK) == 0;
}

uint32_t File::GetFileType() const
{
    return 0;
}

void File::Remove(bool bThrow)
{
    // A replacing stream is committed by this Close, and the file it put in place is then deleted.
    Close();
    if (std::remove(m_path.GetString().GetCString()) != 0 && bThrow)
        TAMBORO_THROW(FileIO(String("Remove failed"), m_path, FileIO::RemoveError, errno));
}

void File::Rename(const FilePath& source, const FilePath& target)
{
    // rename(2) replaces an existing target in one step: at every moment the target name
    // holds either its old data or the source's.
    if (std::rename(source.GetString().GetCString(), target.GetString().GetCString()) != 0)
        TAMBORO_THROW(FileIO(String("Rename failed"), source, FileIO::RenameError, errno));
}

void File::GetTime(FileTimes& times) const
{
    // ReadFrom tells only success or failure, so the exception carries no error number.
    if (!times.ReadFrom(m_path.GetString().GetCString()))
        TAMBORO_THROW(FileIO(String("Error getting file time"), m_path, FileIO::UnexpectedError, 0));
}

void File::SetTime(const FileTimes& times)
{
    if (!times.WriteTo(m_path.GetString().GetCString()))
        TAMBORO_THROW(FileIO(String("Error setting file time"), m_path, FileIO::UnexpectedError, 0));
}

void File::SetPermissions(uint16_t uMode)
{
    if (chmod(m_path.GetString().GetCString(), uMode) != 0)
    {
        TAMBORO_THROW(FileIO(String("Error modifying file permissions"), m_path, FileIO::UnexpectedError, 0));
    }
}

bool ReadWholeFile(const FilePath& path, uint64_t uMaxSize, std::vector<uint8_t>& data)
{
    try
    {
        File file(path);
        file.Open(File::kOpenRead);
        const checked_uint64 uSize = file.GetSize();
        // Besides the caller's limit, the size must fit the 32-bit count that Read takes.
        if (!uSize.bValid || uSize.uValue > uMaxSize || uSize.uValue > std::numeric_limits<uint32_t>::max())
            return false;
        std::vector<uint8_t> bytes(static_cast<size_t>(uSize.uValue));
        // A file that shrank since its size was taken makes this throw, which ends in false; bytes
        // added since then are not read.
        file.Read(bytes);
        file.Close();
        // Swapped only after the close succeeded, so every failure before leaves the caller's data
        // as it was.
        data.swap(bytes);
        return true;
    }
    catch (const FileIO&)
    {
        return false;
    }
}
} // namespace Util
