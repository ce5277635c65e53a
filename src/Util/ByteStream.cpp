/*
 * Keeps numbers, text and raw blocks in one byte vector, at a position that reading and writing
 * share. Numbers pass through Extract and Insert, which copy with memcpy and swap where the
 * stream's order differs from the host's; blocks and text go through Read, Put and the string
 * operators. Each access tests its bounds before it copies or moves the position, so a failed
 * number read changes nothing. Because the position is shared, data just written can be read back
 * only after a Seek to its start.
 */
#include "Util/ByteStream.h"

#include "Util/ByteSwap.h"
#include "Util/Exception/DataStreamIO.h"

#include <cstring>
#include <limits>

namespace Util
{
using Util::Exception::DataStreamIO;

namespace
{
constexpr uint64_t kMaxEnd = std::numeric_limits<uint32_t>::max();

void CheckHoldable(uint64_t uCount)
{
    if (uCount > kMaxEnd)
        TAMBORO_THROW(DataStreamIO(String("Can't hold %1 bytes in a byte stream").Arg(uCount)));
}
} // namespace

ByteStream::ByteStream(uint32_t uCapacity)
{
    m_data.reserve(uCapacity);
}

ByteStream::ByteStream(const std::vector<uint8_t>& data)
{
    CheckHoldable(data.size());
    m_data = data;
}

ByteStream::ByteStream(uint32_t uCount, const void* pData)
{
    if (uCount > 0)
    {
        const uint8_t* pBytes = static_cast<const uint8_t*>(pData);
        m_data.assign(pBytes, pBytes + uCount);
    }
}

ByteStream::ByteStream(std::vector<uint8_t>&& data)
{
    // Checked before the move, so that on a throw the caller's vector still has its bytes.
    CheckHoldable(data.size());
    m_data = std::move(data);
}

ByteStream::~ByteStream() = default;

void ByteStream::Clear()
{
    m_data.clear();
    m_uPos = 0;
}

uint32_t ByteStream::GetRemaining() const
{
    // After a Seek past the end the unsigned difference would wrap to a huge count; hence the
    // test.
    return m_uPos < m_data.size() ? static_cast<uint32_t>(m_data.size() - m_uPos) : 0;
}

void ByteStream::Put(const void* pData, uint32_t uCount)
{
    if (uCount == 0)
        return;
    // The sum needs 64 bits: position 4294967290 plus 10 gives 4294967300 and is refused, where 32
    // bits would wrap to 4.
    const uint64_t uEnd = uint64_t(m_uPos) + uCount;
    if (uEnd > kMaxEnd)
    {
        TAMBORO_THROW(DataStreamIO(String("Can't write %1 bytes at position %2").Arg(uCount).Arg(m_uPos)));
    }
    const uint8_t* pBytes = static_cast<const uint8_t*>(pData);
    if (m_uPos == m_data.size())
    {
        m_data.insert(m_data.end(), pBytes, pBytes + uCount);
    }
    else
    {
        // With 4 bytes held, position 6 and 3 bytes to write, the end is 9: resize adds five zero
        // bytes, the copy fills 6 to 8, and bytes 4 and 5 stay zero. A write that ends inside the
        // data leaves the size alone.
        if (m_data.size() < uEnd)
            m_data.resize(uEnd);
        std::memcpy(m_data.data() + m_uPos, pBytes, uCount);
    }
    m_uPos = static_cast<uint32_t>(uEnd);
}

template <class T>
ByteStream& ByteStream::Extract(T& value)
{
    const uint32_t uWidth = sizeof(T);
    if (uint64_t(m_uPos) + uWidth > m_data.size())
    {
        TAMBORO_THROW(DataStreamIO(
            String("Can't extract %1 bytes at position %2, total size %3").Arg(uWidth).Arg(m_uPos).Arg(GetSize())));
    }
    std::memcpy(&value, m_data.data() + m_uPos, uWidth);
    m_uPos += uWidth;
    // The swap happens in the caller's variable and the stored bytes stay as they are: big-endian
    // 00 00 01 02 reads as 258 on any host.
    if (uWidth > 1 && NeedsSwap(m_eByteOrder))
        SwapBytes(value);
    return *this;
}

template <class T>
ByteStream& ByteStream::Insert(T value)
{
    if (sizeof(T) > 1 && NeedsSwap(m_eByteOrder))
        SwapBytes(value);
    uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    // Appending, the common case, with the width known here.
    if (m_uPos == m_data.size() && m_uPos <= kMaxEnd - sizeof(T))
    {
        m_data.insert(m_data.end(), bytes, bytes + sizeof(T));
        m_uPos += sizeof(T);
        return *this;
    }
    // Overwrites, gaps after the end and ends beyond the limit take the general path, which also
    // does the throwing.
    Put(bytes, sizeof(T));
    return *this;
}

ByteStream& ByteStream::operator>>(bool& bValue)
{
    // Taken as a byte first, because a bool whose storage received a value such as 2 would be
    // invalid.
    uint8_t uByte = 0;
    Extract(uByte);
    bValue = uByte != 0;
    return *this;
}

ByteStream& ByteStream::operator>>(char& cValue)
{
    return Extract(cValue);
}
ByteStream& ByteStream::operator>>(int8_t& iValue)
{
    return Extract(iValue);
}
ByteStream& ByteStream::operator>>(uint8_t& uValue)
{
    return Extract(uValue);
}
ByteStream& ByteStream::operator>>(int16_t& iValue)
{
    return Extract(iValue);
}
ByteStream& ByteStream::operator>>(uint16_t& uValue)
{
    return Extract(uValue);
}
ByteStream& ByteStream::operator>>(int32_t& iValue)
{
    return Extract(iValue);
}
ByteStream& ByteStream::operator>>(uint32_t& uValue)
{
    return Extract(uValue);
}
ByteStream& ByteStream::operator>>(float& fValue)
{
    return Extract(fValue);
}
ByteStream& ByteStream::operator>>(double& dValue)
{
    return Extract(dValue);
}
ByteStream& ByteStream::operator>>(int64_t& iValue)
{
    return Extract(iValue);
}
ByteStream& ByteStream::operator>>(uint64_t& uValue)
{
    return Extract(uValue);
}

int64_t ByteStream::ReadInt64()
{
    int64_t iValue = 0;
    *this >> iValue;
    return iValue;
}

uint64_t ByteStream::ReadUInt64()
{
    uint64_t uValue = 0;
    *this >> uValue;
    return uValue;
}

ByteStream& ByteStream::operator>>(String& strValue)
{
    strValue = String();
    uint32_t uLength = 0;
    static_cast<DataStream&>(*this) >> uLength;
    // The length is already consumed here, so this throw and the next leave the position after it,
    // not at the start of the string.
    if (uLength > kMaxStringLength)
        TAMBORO_THROW(DataStreamIO(String("Improbable string length %1").Arg(uLength)));
    if (uLength == 0)
        return *this;
    // The first test protects the subtraction: with 10 bytes held and a length of 12, 10 - 12
    // would wrap to a huge number and let the copy run.
    if (uLength > m_data.size() || m_uPos > m_data.size() - uLength)
        TAMBORO_THROW(DataStreamIO(String("Can't read string of length %1").Arg(uLength)));
    // The text ends at its first zero byte; the position passes all of its bytes.
    strValue = String(reinterpret_cast<const char*>(m_data.data() + m_uPos), uLength);
    m_uPos += uLength;
    return *this;
}

void ByteStream::Read(uint32_t uCount, void* pData)
{
    if (uCount == 0)
        return;
    // With 10 bytes held and position 7, a count of 3 passes (7 <= 7) and a count of 4 throws (7 >
    // 6).
    if (uCount > m_data.size() || m_uPos > m_data.size() - uCount)
        TAMBORO_THROW(DataStreamIO(String("Can't read %1 bytes").Arg(uCount)));
    std::memcpy(pData, m_data.data() + m_uPos, uCount);
    m_uPos += uCount;
}

ByteStream& ByteStream::operator>>(std::vector<uint8_t>& data)
{
    // A larger size would be cut by the cast below, and fewer bytes than asked would be read
    // without notice.
    if (data.size() > kMaxEnd)
        TAMBORO_THROW(DataStreamIO(String("Can't read %1 bytes").Arg(uint64_t(data.size()))));
    Read(static_cast<uint32_t>(data.size()), data.data());
    return *this;
}

ByteStream& ByteStream::operator<<(bool bValue)
{
    return Insert<uint8_t>(bValue ? 1 : 0);
}
ByteStream& ByteStream::operator<<(char cValue)
{
    return Insert(cValue);
}
ByteStream& ByteStream::operator<<(int8_t iValue)
{
    return Insert(iValue);
}
ByteStream& ByteStream::operator<<(uint8_t uValue)
{
    return Insert(uValue);
}
ByteStream& ByteStream::operator<<(int16_t iValue)
{
    return Insert(iValue);
}
ByteStream& ByteStream::operator<<(uint16_t uValue)
{
    return Insert(uValue);
}
ByteStream& ByteStream::operator<<(int32_t iValue)
{
    return Insert(iValue);
}
ByteStream& ByteStream::operator<<(uint32_t uValue)
{
    return Insert(uValue);
}
ByteStream& ByteStream::operator<<(float fValue)
{
    return Insert(fValue);
}
ByteStream& ByteStream::operator<<(double dValue)
{
    return Insert(dValue);
}
ByteStream& ByteStream::operator<<(int64_t iValue)
{
    return Insert(iValue);
}
ByteStream& ByteStream::operator<<(uint64_t uValue)
{
    return Insert(uValue);
}

ByteStream& ByteStream::operator<<(const String& strValue)
{
    // With the prefix on and big-endian order, "ab" becomes 00 00 00 02 61 62. These are two
    // writes: if the text doesn't fit below the limit, the length has already been stored.
    const uint32_t uLength = strValue.GetLength();
    if (m_bLengthPrefix)
        static_cast<DataStream&>(*this) << uLength;
    Put(strValue.GetCString(), uLength);
    return *this;
}

ByteStream& ByteStream::operator<<(const std::vector<uint8_t>& data)
{
    CheckHoldable(data.size());
    Put(data.data(), static_cast<uint32_t>(data.size()));
    return *this;
}

void ByteStream::Write(uint32_t uCount, const void* pData)
{
    Put(pData, uCount);
}
} // namespace Util
