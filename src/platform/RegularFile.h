#pragma once

#include <cstddef>
#include <string>

#include "platform/PlatformExport.h"

namespace Platform
{
// Opens the regular file at the path for reading (symbolic links followed) and returns its
// descriptor (close-on-exec, reads that block as usual), or -1 with iErrno set. Opening a
// FIFO for reading waits for a writer and reading a terminal waits for its user, so the
// file is opened without waiting and its type checked on the open descriptor before
// anything is read: a folder gives EISDIR, a device, FIFO or socket EINVAL.
//
// Every file the programs read goes through this (or Util::OpenRegularFileForReading,
// which is built on it): the user names many of them, and a file that is not what its name
// says must never hold a thread. Any thread but the audio thread.
TAMBORO_PLATFORM_API int OpenRegularFileForReading(const char* pszPath, int& iErrno) noexcept;

// What ReadRegularFile found.
enum class FileRead
{
    Read,       // the whole file is in the text
    Missing,    // no file of that name (ENOENT)
    TooLarge,   // a regular file larger than the bound; nothing of it was read
    Unreadable, // any other failure: not a regular file, no permission, a failed read
};

// Reads the whole regular file at the path into strOut when it holds at most uMaxSize
// bytes. The size is checked on the open descriptor before anything is read, so a huge
// (or sparse) file costs nothing; strOut is emptied whatever the outcome but Read.
TAMBORO_PLATFORM_API FileRead ReadRegularFile(const char* pszPath, size_t uMaxSize, std::string& strOut);
} // namespace Platform
