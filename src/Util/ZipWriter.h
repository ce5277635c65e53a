#pragma once

#include "Util/String.h"

#include <cstdint>

class FilePath;

namespace Util
{
// Writes a new zip archive to a file, entry by entry, each deflated at the default level.
// Failures are reported as results, never thrown. A writer belongs to one thread at a time.
class ZipWriter
{
public:
    // Creates the archive file, replacing a file of that name. When it cannot be created,
    // every AddFile fails and Close reports an error.
    explicit ZipWriter(const FilePath& path);
    // Finishes and closes an archive that Close was not called for, so that no file is
    // left open.
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // Stores one entry; false for null data or when the library fails.
    bool AddFile(const String& strName, const uint8_t* pData, uint32_t uSize);

    // Writes the central directory and closes the file: 0 on success, else the library's
    // error code. The writer takes no entries afterwards.
    int Close();

private:
    void* m_hArchive;
};
} // namespace Util
