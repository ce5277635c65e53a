/*
 * Moves typed values, strings and raw bytes between callers and a file through the one File object
 * each stream owns. The numeric operators funnel into Insert and Extract, which apply the current
 * byte order; bool travels as an int8_t, and a string's length as a uint32_t, so both take the
 * same path. Strings, vectors and raw blocks go to the file unswapped. A FileIO caught on the way
 * is rethrown as DataStreamIO with its description embedded. Reader and writer must agree on byte
 * order, length prefix and sequence of values, since nothing written records them.
 */
#include "Util/FileStream.h"

#include "Util/ByteSwap.h"
#include "Util/Exception/DataStreamIO.h"
#include "Util/Exception/FileIO.h"
#include "Util/File.h"

#include <cerrno>
#include <limits>
#include <string_view>

namespace Util
{
using Util::Exception::DataStreamIO;
using Util::Exception::FileIO;

namespace
{
// Also the largest count that one 32-bit File read or write can take: 4294967295 passes,
// 4294967296 is refused.
constexpr uint64_t kMaxPosition = std::numeric_limits<uint32_t>::max();

// Fills "%1" with strValue and "%2" with strDescription in one pass, so that a value which
// itself holds a placeholder cannot take the description's place.
String Message(std::string_view format, const String& strValue, const String& strDescription)
{
    String strResult;
    size_t uStart = 0;
    // Testing i + 1 against the size keeps an empty format from underflowing. For "Can't insert
    // %1: %2" the first match is at 13, so 13 characters are copied, then the value, and uStart
    // becomes 15.
    for (size_t i = 0; i + 1 < format.size(); ++i)
    {
        if (format[i] != '%' || (format[i + 1] != '1' && format[i + 1] != '2'))
            continue;
        std::string_view piece = format.substr(uStart, i - uStart);
        strResult += String(piece.data(), static_cast<uint32_t>(piece.size()));
        strResult += format[i + 1] == '1' ? strValue : strDescription;
        uStart = i + 2;
        // Together with the loop's own step this passes the digit, so scanning resumes right
        // behind the placeholder.
        ++i;
    }
    // A format that ends in a placeholder leaves uStart equal to the size, for which substr gives
    // an empty view instead of throwing.
    std::string_view rest = format.substr(uStart);
    strResult += String(rest.data(), static_cast<uint32_t>(rest.size()));
    return strResult;
}

// How a value shows in "Can't insert %1: %2" and "Can't extract %1: %2".
String ValueText(char cValue)
{
    return String().Arg(cValue);
}
String ValueText(int8_t iValue)
{
    // The cast hands Arg an int, so a byte of 65 goes in as the number 65 and not as a character.
    return String().Arg(static_cast<int>(iValue));
}
String ValueText(uint8_t uValue)
{
    return String().Arg(static_cast<uint32_t>(uValue));
}
String ValueText(int16_t iValue)
{
    return String().Arg(static_cast<int>(iValue));
}
String ValueText(uint16_t uValue)
{
    return String().Arg(static_cast<uint32_t>(uValue));
}
String ValueText(int32_t iValue)
{
    return String().Arg(iValue);
}
String ValueText(uint32_t uValue)
{
    return String().Arg(uValue);
}
String ValueText(float fValue)
{
    return String().Arg(fValue);
}
String ValueText(double dValue)
{
    return String().Arg(dValue);
}

String CountText(uint64_t uCount)
{
    return String().Arg(uCount);
}
} // namespace

FileStream::FileStream(const FilePath& path, uint32_t uOpenFlags) : m_pFile(std::make_unique<File>(path))
{
    // The size can only be judged once the file is open. A size that is not valid passes the
    // check. The FileIO thrown for a file that is too large is caught just below, so callers see
    // DataStreamIO for this refusal as well.
    try
    {
        m_pFile->Open(uOpenFlags);
        // A stream addresses 32 bits: a larger file would be read as its low 32 bits.
        checked_uint64 size = m_pFile->GetSize();
        if (size.bValid && size.uValue > kMaxPosition)
        {
            m_pFile->Close();
            TAMBORO_THROW(FileIO(String("File of %1 bytes is too large for a stream").Arg(size.uValue), path,
                                 FileIO::OpenError, EFBIG));
        }
    }
    catch (const FileIO& failure)
    {
        TAMBORO_THROW(DataStreamIO(String("Can't open file: %1").Arg(failure.GetDescription())));
    }
}

// Defined here because the header only declares File, and unique_ptr needs the complete type to
// delete it.
FileStream::~FileStream() = default;

void FileStream::Close()
{
    try
    {
        m_pFile->Close();
    }
    catch (const FileIO& failure)
    {
        TAMBORO_THROW(DataStreamIO(String("Can't close file: %1").Arg(failure.GetDescription())));
    }
}

template <class T>
FileStream& FileStream::Insert(T value)
{
    // Swapping a copy leaves value as the caller gave it, so a failure message shows the real
    // number. With a swap due, the uint16_t 0x0102 is stored as 0x0201.
    T stored = value;
    if (sizeof(T) > 1 && NeedsSwap(m_eByteOrder))
        SwapBytes(stored);
    try
    {
        m_pFile->Write(&stored, sizeof(T));
    }
    catch (const FileIO& failure)
    {
        TAMBORO_THROW(DataStreamIO(Message("Can't insert %1: %2", ValueText(value), failure.GetDescription())));
    }
    return *this;
}

template <class T>
FileStream& FileStream::Extract(T& value)
{
    try
    {
        m_pFile->Read(&value, sizeof(T));
    }
    catch (const FileIO& failure)
    {
        // The value shows what did arrive over what the variable held, unconverted.
        TAMBORO_THROW(DataStreamIO(Message("Can't extract %1: %2", ValueText(value), failure.GetDescription())));
    }
    // Swapped only after the whole value has arrived. The condition is an ordinary if, so
    // SwapBytes must compile for one-byte types too, although it never runs for them.
    if (sizeof(T) > 1 && NeedsSwap(m_eByteOrder))
        SwapBytes(value);
    return *this;
}

FileStream& FileStream::operator>>(bool& bValue)
{
    // Reading into a local byte leaves bValue untouched when the read throws. Any nonzero byte
    // counts as true, not just the 1 that the writing operator stores.
    int8_t iByte = 0;
    *this >> iByte;
    bValue = iByte != 0;
    return *this;
}

FileStream& FileStream::operator>>(char& cValue)
{
    return Extract(cValue);
}
FileStream& FileStream::operator>>(int8_t& iValue)
{
    return Extract(iValue);
}
FileStream& FileStream::operator>>(uint8_t& uValue)
{
    return Extract(uValue);
}
FileStream& FileStream::operator>>(int16_t& iValue)
{
    return Extract(iValue);
}
FileStream& FileStream::operator>>(uint16_t& uValue)
{
    return Extract(uValue);
}
FileStream& FileStream::operator>>(int32_t& iValue)
{
    return Extract(iValue);
}
FileStream& FileStream::operator>>(uint32_t& uValue)
{
    return Extract(uValue);
}
FileStream& FileStream::operator>>(float& fValue)
{
    return Extract(fValue);
}
FileStream& FileStream::operator>>(double& dValue)
{
    return Extract(dValue);
}

FileStream& FileStream::operator>>(String& strValue)
{
    uint32_t uLength = 0;
    // The length is read whatever m_bLengthPrefix says, so text written without its prefix cannot
    // be read back here. It goes through the uint32_t operator and so follows the byte order.
    static_cast<DataStream&>(*this) >> uLength;
    // Checked before the buffer is allocated, so a corrupt length cannot demand gigabytes. The
    // position has already moved past the length when this throws.
    if (uLength > kMaxStringLength)
        TAMBORO_THROW(DataStreamIO(String("Improbable string length %1").Arg(uLength)));
    if (uLength == 0)
    {
        strValue = String();
        return *this;
    }
    // The extra zero byte ends the text even when the file's bytes hold none; widening to size_t
    // first keeps the addition from wrapping.
    std::vector<char> buffer(size_t(uLength) + 1, '\0');
    try
    {
        m_pFile->Read(buffer.data(), uLength);
    }
    catch (const FileIO& failure)
    {
        TAMBORO_THROW(DataStreamIO(Message("Can't extract string: %2", String(), failure.GetDescription())));
    }
    // The text ends at its first zero byte; the file has passed all of its bytes.
    strValue = String(buffer.data());
    return *this;
}

FileStream& FileStream::operator>>(std::vector<uint8_t>& data)
{
    // The vector's current size decides how many bytes are read; no count comes from the file, so
    // the caller must size it beforehand.
    if (data.empty())
        return *this;
    try
    {
        // Without this check the cast below would turn 4294967296 into a read of 0 bytes. The
        // FileIO is caught below and rethrown with the byte count.
        if (data.size() > kMaxPosition)
            TAMBORO_THROW(FileIO(String("Attempt to read %1 bytes at once").Arg(uint64_t(data.size())),
                                 m_pFile->GetPath(), FileIO::ReadError, 0));
        m_pFile->Read(data.data(), static_cast<uint32_t>(data.size()));
    }
    catch (const FileIO& failure)
    {
        TAMBORO_THROW(
            DataStreamIO(Message("Can't extract %1 bytes: %2", CountText(data.size()), failure.GetDescription())));
    }
    return *this;
}

void FileStream::Read(uint32_t uCount, void* pData)
{
    // Returning early means pData is not used for a count of zero.
    if (uCount == 0)
        return;
    try
    {
        m_pFile->Read(pData, uCount);
    }
    catch (const FileIO& failure)
    {
        TAMBORO_THROW(DataStreamIO(Message("Can't read %1 bytes: %2", CountText(uCount), failure.GetDescription())));
    }
}

FileStream& FileStream::operator<<(bool bValue)
{
    return *this << static_cast<int8_t>(bValue ? 1 : 0);
}

FileStream& FileStream::operator<<(char cValue)
{
    return Insert(cValue);
}
FileStream& FileStream::operator<<(int8_t iValue)
{
    return Insert(iValue);
}
FileStream& FileStream::operator<<(uint8_t uValue)
{
    return Insert(uValue);
}
FileStream& FileStream::operator<<(int16_t iValue)
{
    return Insert(iValue);
}
FileStream& FileStream::operator<<(uint16_t uValue)
{
    return Insert(uValue);
}
FileStream& FileStream::operator<<(int32_t iValue)
{
    return Insert(iValue);
}
FileStream& FileStream::operator<<(uint32_t uValue)
{
    return Insert(uValue);
}
FileStream& FileStream::operator<<(float fValue)
{
    return Insert(fValue);
}
FileStream& FileStream::operator<<(double dValue)
{
    return Insert(dValue);
}

FileStream& FileStream::operator<<(const String& strValue)
{
    const uint32_t uLength = strValue.GetLength();
    // With the prefix on, "abc" takes 7 bytes: four for the length, then three of text without a
    // terminator. An empty string still writes its four-byte zero. If the text then fails to
    // write, the length has already been handed to the file.
    if (m_bLengthPrefix)
        static_cast<DataStream&>(*this) << uLength;
    if (uLength == 0)
        return *this;
    try
    {
        m_pFile->Write(strValue.GetCString(), uLength);
    }
    catch (const FileIO& failure)
    {
        TAMBORO_THROW(DataStreamIO(Message("Can't insert %1: %2", strValue, failure.GetDescription())));
    }
    return *this;
}

FileStream& FileStream::operator<<(const std::vector<uint8_t>& data)
{
    // No count is written, whatever the length prefix setting; a reader must learn the size some
    // other way.
    if (data.empty())
        return *this;
    try
    {
        if (data.size() > kMaxPosition)
            TAMBORO_THROW(FileIO(String("Attempt to write %1 bytes at once").Arg(uint64_t(data.size())),
                                 m_pFile->GetPath(), FileIO::WriteError, 0));
        m_pFile->Write(data.data(), static_cast<uint32_t>(data.size()));
    }
    catch (const FileIO& failure)
    {
        TAMBORO_THROW(
            DataStreamIO(Message("Can't insert %1 bytes: %2", CountText(data.size()), failure.GetDescription())));
    }
    return *this;
}

void FileStream::Write(uint32_t uCount, const void* pData)
{
    if (uCount == 0)
        return;
    try
    {
        m_pFile->Write(pData, uCount);
    }
    catch (const FileIO& failure)
    {
        TAMBORO_THROW(DataStreamIO(Message("Can't write %1 bytes: %2", CountText(uCount), failure.GetDescription())));
    }
}

bool FileStream::IsAtEnd() const
{
    return m_pFile->IsAtEnd();
}

uint32_t FileStream::Tell() const
{
    checked_uint64 pos = m_pFile->Tell();
    if (!pos.bValid)
        return 0;
    // Seeking and then writing can carry the file past 32 bits after the constructor's check; a
    // plain cast would report 4294967296 as 0.
    if (pos.uValue > kMaxPosition)
        TAMBORO_THROW(DataStreamIO(String("Position %1 lies beyond 32 bits").Arg(pos.uValue)));
    return static_cast<uint32_t>(pos.uValue);
}

uint32_t FileStream::GetSize() const
{
    checked_uint64 size = m_pFile->GetSize();
    if (!size.bValid)
        return 0;
    if (size.uValue > kMaxPosition)
        TAMBORO_THROW(DataStreamIO(String("Size of %1 bytes lies beyond 32 bits").Arg(size.uValue)));
    return static_cast<uint32_t>(size.uValue);
}

uint32_t FileStream::GetRemaining() const
{
    uint32_t uSize = GetSize();
    uint32_t uPos = Tell();
    // Seek may leave the position past the end: with size 10 and position 12, a bare subtraction
    // would wrap to 4294967294. While closed, Tell gives 0, so the result is the whole size.
    // Either call above may throw beyond 32 bits.
    return uSize > uPos ? uSize - uPos : 0;
}

void FileStream::Seek(uint32_t uPos)
{
    try
    {
        m_pFile->Seek(uPos);
    }
    catch (const FileIO& failure)
    {
        TAMBORO_THROW(DataStreamIO(Message("Can't seek to %1: %2", CountText(uPos), failure.GetDescription())));
    }
}
} // namespace Util
