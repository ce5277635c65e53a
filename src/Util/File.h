#pragma once

#include "Util/FileReplacement.h"
#include "Util/FileTimes.h"
#include "Util/FilePath.h"
#include "Util/String.h"
#include "Util/checked_uint64.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace Util
{
// A stream that reads the regular file at the path (symbolic links followed), or null with
// iErrno set. Opening a FIFO for reading waits for a writer and reading a terminal waits
// for its user, so the file is opened without waiting and its type checked on the open
// descriptor before anything is read: a folder (EISDIR), a device, FIFO or socket (EINVAL)
// is refused (Platform::OpenRegularFileForReading). Every reader of a file opens it this way.
FILE* OpenRegularFileForReading(const char* pszPath, int& iErrno) noexcept;

// The whole regular file, when it holds at most uMaxSize bytes (at most 4 GiB - 1): its
// size is checked on the open file before anything is read or allocated. False, with data
// untouched, when the file cannot be opened or read, is no regular file or is larger.
bool ReadWholeFile(const FilePath& path, uint64_t uMaxSize, std::vector<uint8_t>& data);

// One file, named by its path, with at most one open buffered stream on it. Reads and
// writes are exact: all the bytes asked for, or a Util::Exception::FileIO. The operations
// on the path alone (existence, size, removal, renaming, times, permissions) work whether
// the file is open or not. Queries never throw.
//
// A file object is used by one thread at a time; never on the audio thread.
class File
{
public:
    // Bits of the open flags.
    enum : uint32_t
    {
        kOpenNoEffect = 0x01, // callers pass 3 for plain reading, which opens as 2 does
        kOpenRead = 0x02,
        kOpenWrite = 0x04,     // creates the file or empties it
        kOpenReadWrite = 0x08, // alone: a new or emptied file; with kOpenRead: the file kept
        kOpenAppend = 0x10,
        kOpenTruncate = 0x20,
        kOpenText = 0x40, // Linux makes no difference between text and binary files
        // With kOpenWrite (and optionally kOpenRead): the bytes go into a new temporary file
        // beside the path (Util::FileReplacement), and only a Close after every write
        // succeeded puts it in the path's place. Until then the file at the path keeps its
        // previous bytes; a failed write makes Close throw and remove the new file, and a
        // stream dropped without Close (the destructor, SetPath) is removed as well.
        kOpenReplace = 0x80,
    };

    File() = default;
    explicit File(const FilePath& path);
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    // Closes an open stream; a failure of that close is dropped.
    ~File();

    // Closes an open stream without reporting, then takes the new path.
    void SetPath(const FilePath& path);
    const FilePath& GetPath() const { return m_path; }

    // Opens the stream in the mode GetOpenMode gives for the flags. A stream that is already
    // open is closed first (a failure of that close is thrown). Reading alone takes only a
    // regular file (OpenRegularFileForReading). A replacing stream (kOpenReplace) makes its
    // new file as newFile says: its mode when it replaces none, and a link at the path.
    void Open(uint32_t uFlags, const NewFile& newFile = {});
    // Nothing when closed. The file counts as closed afterwards even when the close fails.
    // A replacing stream is synced and put in place here (see kOpenReplace).
    void Close();
    bool IsOpen() const { return m_pStream != nullptr; }
    // True only after a read has tried to go past the end; false while closed.
    bool IsAtEnd() const;
    // Hands buffered bytes to the system; the outcome is not reported.
    void Flush();

    // Exactly uCount bytes, or a FileIO exception. A count of 0 or a null pointer does
    // nothing, even on a closed file.
    void Read(void* pData, uint32_t uCount);
    void Read(std::vector<uint8_t>& data);
    void Write(const void* pData, uint32_t uCount);

    // Moves to a position counted from the start; clears the end-of-file indicator.
    void Seek(uint64_t uPos);
    // Invalid while closed.
    checked_uint64 Tell() const;
    // While open, the size including bytes still in the write buffer; while closed, the size
    // on disk; invalid for the empty path or when the system cannot tell.
    checked_uint64 GetSize() const;
    // Size minus position, 0 past the end; invalid while closed.
    checked_uint64 GetRemaining() const;

    bool Exists() const;
    bool IsReadable() const;
    bool IsWritable() const;
    // Finder file type codes do not exist on Linux file systems: always 0 here, the
    // answer for a file without a type code.
    uint32_t GetFileType() const;

    // Closes an open stream (a failure of that close is thrown and nothing is removed),
    // then deletes the file; a failed deletion throws only when bThrow is true.
    void Remove(bool bThrow);
    // Moves the source to the target name, atomically replacing an existing target.
    // A failure names the source.
    static void Rename(const FilePath& source, const FilePath& target);

    void GetTime(FileTimes& times) const;
    void SetTime(const FileTimes& times);
    void SetPermissions(uint16_t uMode);

    // The fopen mode of a set of open flags, such as "rb", "w+b" or "rt".
    static const char* GetOpenMode(uint32_t uFlags);

private:
    // Closes the stream; a replacement is removed rather than put in place.
    void Abandon() noexcept;

    FilePath m_path;
    std::FILE* m_pStream = nullptr;
    uint32_t m_uOpenFlags = 0;
    std::unique_ptr<FileReplacement> m_pReplacement;
    bool m_bWriteFailed = false;
};
} // namespace Util
