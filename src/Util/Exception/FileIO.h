#pragma once

#include "Util/Exception/Base.h"
#include "Util/FilePath.h"
#include "Util/FolderPath.h"

#include <cstdint>

namespace Util::Exception
{
// Failure of a file or folder operation: the file or the folder concerned (the other one
// stays empty), the kind of failure and the system's error number (0 where none applies).
class FileIO : public ::Exception::Base
{
public:
    enum Kind : uint32_t
    {
        FileNotFound = 0,
        OpenError = 1,
        ReadError = 2,
        WriteError = 3,
        CloseError = 4,
        RemoveError = 5,
        RenameError = 6,
        UnexpectedError = 7,
    };

    FileIO(const String& strMessage, const FilePath& file, uint32_t eKind, int32_t iErrno);
    FileIO(const String& strMessage, const FolderPath& folder, uint32_t eKind, int32_t iErrno);
    FileIO(const FileIO&) = default;
    FileIO& operator=(const FileIO&) = default;
    ~FileIO() override;

    // The base description, then "\nFileIO:\n", the stored path text, ": " and the kind's
    // text ("Read error"; " Unknown error" for a kind above 7), with no newline at the end.
    String GetDescription() const override;

    const FilePath& GetFile() const { return m_file; }
    const FolderPath& GetFolder() const { return m_folder; }
    uint32_t GetKind() const { return m_eKind; }
    int32_t GetErrno() const { return m_iErrno; }

    static String GetKindText(uint32_t eKind);

private:
    FilePath m_file;
    FolderPath m_folder;
    uint32_t m_eKind;
    int32_t m_iErrno;
};
} // namespace Util::Exception
