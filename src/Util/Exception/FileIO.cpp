/*
 * Adds the path, the kind of failure and the system's error number to the base exception. Each
 * constructor fills one of the two paths, and the description shows the folder unless it is empty,
 * else the file. The error number is left out of the text and has to be asked for with GetErrno.
 */
#include "Util/Exception/FileIO.h"

namespace Util::Exception
{
FileIO::FileIO(const String& strMessage, const FilePath& file, uint32_t eKind, int32_t iErrno)
    : ::Exception::Base(strMessage)
    , m_file(file)
    , m_eKind(eKind)
    , m_iErrno(iErrno)
{
}

FileIO::FileIO(const String& strMessage, const FolderPath& folder, uint32_t eKind, int32_t iErrno)
    : ::Exception::Base(strMessage)
    , m_folder(folder)
    , m_eKind(eKind)
    , m_iErrno(iErrno)
{
}

FileIO::~FileIO() = default;

String FileIO::GetKindText(uint32_t eKind)
{
    switch (eKind)
    {
    case FileNotFound:
        return String("File not found");
    case OpenError:
        return String("Open error");
    case ReadError:
        return String("Read error");
    case WriteError:
        return String("Write error");
    case CloseError:
        return String("Close error");
    case RemoveError:
        return String("Remove error");
    case RenameError:
        return String("Rename error");
    case UnexpectedError:
        return String("Unexpected error");
    // The kind is a plain number, so values outside the enumeration can arrive; 8 ends the
    // description with two spaces after the colon.
    default:
        return String(" Unknown error");
    }
}

String FileIO::GetDescription() const
{
    String strDescription = ::Exception::Base::GetDescription();
    strDescription += String("\nFileIO:\n");
    strDescription += m_folder.IsEmpty() ? m_file.GetRawString() : m_folder.GetRawString();
    strDescription += String(": ");
    strDescription += GetKindText(m_eKind);
    return strDescription;
}
} // namespace Util::Exception
