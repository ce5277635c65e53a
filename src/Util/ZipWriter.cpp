/*
 * Deflates entries into a new archive file through one minizip handle, which the constructor opens
 * and either Close or the destructor finishes.
 */
#include "Util/ZipWriter.h"

#include "Util/FilePath.h"

#include <minizip/zip.h>

namespace Util
{
ZipWriter::ZipWriter(const FilePath& path) : m_hArchive(zipOpen(path.GetString().GetCString(), APPEND_STATUS_CREATE)) {}

ZipWriter::~ZipWriter()
{
    if (m_hArchive != nullptr)
        zipClose(m_hArchive, nullptr);
}

bool ZipWriter::AddFile(const String& strName, const uint8_t* pData, uint32_t uSize)
{
    if (pData == nullptr || m_hArchive == nullptr)
        return false;
    zip_fileinfo info{};
    if (zipOpenNewFileInZip(m_hArchive, strName.GetCString(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                            Z_DEFAULT_COMPRESSION) != ZIP_OK)
        return false;
    const int iWrite = zipWriteInFileInZip(m_hArchive, pData, uSize);
    // The entry is closed even after a failed write, and both results decide the answer.
    const int iClose = zipCloseFileInZip(m_hArchive);
    return iWrite == ZIP_OK && iClose == ZIP_OK;
}

int ZipWriter::Close()
{
    if (m_hArchive == nullptr)
        return ZIP_PARAMERROR;
    const int iResult = zipClose(m_hArchive, nullptr);
    // Null keeps the destructor from closing the archive twice and makes later AddFile calls fail.
    m_hArchive = nullptr;
    return iResult;
}
} // namespace Util
