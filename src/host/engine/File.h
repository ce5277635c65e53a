#pragma once

#include "Util/CriticalSection.h"
#include "Util/FilePath.h"
#include "Util/checked_uint64.h"

#include <cstdint>
#include <cstdio>
#include <memory>

namespace Travik
{
// The engine's file: a stdio stream that several threads share. Every operation runs
// under the file's own recursive lock ("Travik File <path>") and is complete in itself: a
// read may carry the absolute position it wants, an append reports the offset at which its
// bytes landed. The stream's position is cached, so a read that continues where the last
// transfer stopped does not seek.
//
// Failures are false results, with the system's errno in *pError (pError may be null)
// where a system call failed; nothing is thrown. Any thread may call every operation; none
// belongs on the audio thread.
class File
{
public:
    // Open flags; callers combine them.
    enum : uint32_t
    {
        kRead = 1,
        kWrite = 2,
        kReadWrite = 4, // always opened in append mode ("a+"): writes land at the end
        kAppend = 8,
        kUpdate = 16, // accepted, without effect
        kText = 32,
    };

    // Opens the file at once; *pbOk receives Open's result.
    File(const FilePath& path, bool* pbOk, uint32_t uFlags, int* pError);
    // Takes over a descriptor already open for reading and writing on path (a file the
    // caller created exclusively) as an append-and-read stream; the file then closes it.
    // *pbOk is false when the stream cannot be made (the descriptor is closed then too).
    File(const FilePath& path, int iDescriptor, bool* pbOk, int* pError);
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // (Re)opens the stream: closes it first, rewinds the cached position, and takes the end
    // offset from the file's size. False for an empty path (pError untouched) or when the
    // file cannot be opened.
    bool Open(uint32_t uFlags, int* pError);
    // True when there was no stream or fclose succeeded.
    bool Close();
    // Moves the stream to uPos from the start; no system call when it stands there already.
    bool Seek(uint64_t uPos);

    // Reads exactly uLen bytes, at pos when it is valid, else where the stream stands.
    // A short read still advances the position by what was read, and fails.
    bool Read(uint32_t uLen, void* pBuf, checked_uint64 pos, int* pError);
    // Writes uLen bytes where the stream stands: after the last write, at the last Seek, or
    // at the end offset when a read came last. In append mode the bytes land at the end.
    bool WriteAtPosition(uint32_t uLen, const void* pData, int* pError);
    // Appends: *pOffset receives the offset at which the bytes land, taken with the write
    // under one hold of the lock. Refused (false, *pOffset untouched) unless the file was
    // opened in append mode.
    bool Write(uint32_t uLen, const void* pData, uint64_t* pOffset, int* pError);

    // remove() and access() of the path; no lock.
    bool Delete();
    bool Exists() const;

    // Another path for the next Open; the lock keeps its name.
    void SetPath(const FilePath& path);

    bool IsOpen();
    const FilePath& GetPath() const { return m_path; }
    // The cached stream position and the offset of the next append.
    uint64_t GetPosition();
    uint64_t GetEndOffset();

private:
    enum LastOp
    {
        kOpRead = 0,
        kOpWrite = 1,
        kOpPosition = 2,
    };

    bool SeekLocked(uint64_t uPos, int* pError);

    std::unique_ptr<Util::CriticalSection> m_pLock;
    FilePath m_path;
    bool m_bAppend = false;
    uint64_t m_uEndOffset = 0;
    uint64_t m_uPosition = 0;
    FILE* m_pFile = nullptr;
    int m_eLastOp = kOpPosition;
};
} // namespace Travik
