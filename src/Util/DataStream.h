#pragma once

#include "Util/String.h"

#include <cstdint>
#include <vector>

namespace Util
{
// Order of multi-byte values on a stream. Any other value stored with SetByteOrder reads as
// "not the host's order" and swaps.
enum ByteOrder : uint32_t
{
    ByteOrderNative = 0,
    ByteOrderLittleEndian = 1,
    ByteOrderBigEndian = 2,
};

// Typed serialisation to a sequence of bytes at a current position. Every value is stored
// in the width of its type with nothing between values:
//   bool, char, int8, uint8: 1 byte (bool as 0 or 1; any non-zero byte reads as true)
//   int16, uint16: 2 bytes; int32, uint32, float: 4 bytes; double: 8 bytes
//   String: a uint32 length (written only while the length prefix is on, always read),
//           then its bytes without terminator; lengths above 200,000 are refused on reading
//   byte vector: its bytes alone; a reader fills the vector's present size
// Multi-byte values are byte-swapped when the stream's order is neither native nor the
// host's. The stream's 4-byte "long" is int32_t (ReadLong) and its "ulong" uint32_t
// (ReadULong); a 64-bit integer is no stream value here, so `stream << int64_t` does not
// compile (Util::ByteStream adds 64-bit members of its own).
//
// Failures throw Util::Exception::DataStreamIO. A stream is used by one thread at a time.
class DataStream
{
public:
    DataStream() = default;
    DataStream(const DataStream&) = delete;
    DataStream& operator=(const DataStream&) = delete;
    virtual ~DataStream();

    virtual ByteOrder GetByteOrder() const = 0;
    virtual void SetByteOrder(ByteOrder eOrder) = 0;
    virtual bool GetLengthPrefix() const = 0;
    virtual void SetLengthPrefix(bool bLengthPrefix) = 0;

    virtual DataStream& operator>>(bool& bValue) = 0;
    virtual DataStream& operator>>(char& cValue) = 0;
    virtual DataStream& operator>>(int8_t& iValue) = 0;
    virtual DataStream& operator>>(uint8_t& uValue) = 0;
    virtual DataStream& operator>>(int16_t& iValue) = 0;
    virtual DataStream& operator>>(uint16_t& uValue) = 0;
    virtual DataStream& operator>>(int32_t& iValue) = 0;
    virtual DataStream& operator>>(uint32_t& uValue) = 0;
    virtual DataStream& operator>>(float& fValue) = 0;
    virtual DataStream& operator>>(double& dValue) = 0;
    virtual DataStream& operator>>(String& strValue) = 0;
    virtual DataStream& operator>>(std::vector<uint8_t>& data) = 0;

    // Each reads one value through the stream's own extraction for its type.
    bool ReadBool();
    char ReadChar();
    int8_t ReadInt8(); // reads its byte as a char
    uint8_t ReadUInt8();
    int16_t ReadInt16();
    uint16_t ReadUInt16();
    int32_t ReadInt32();
    uint32_t ReadUInt32();
    int32_t ReadLong();
    uint32_t ReadULong();
    float ReadFloat();
    double ReadDouble();

    // Exactly uCount bytes into pData.
    virtual void Read(uint32_t uCount, void* pData) = 0;

    virtual DataStream& operator<<(bool bValue) = 0;
    virtual DataStream& operator<<(char cValue) = 0;
    virtual DataStream& operator<<(int8_t iValue) = 0;
    virtual DataStream& operator<<(uint8_t uValue) = 0;
    virtual DataStream& operator<<(int16_t iValue) = 0;
    virtual DataStream& operator<<(uint16_t uValue) = 0;
    virtual DataStream& operator<<(int32_t iValue) = 0;
    virtual DataStream& operator<<(uint32_t uValue) = 0;
    virtual DataStream& operator<<(float fValue) = 0;
    virtual DataStream& operator<<(double dValue) = 0;
    virtual DataStream& operator<<(const String& strValue) = 0;
    virtual DataStream& operator<<(const std::vector<uint8_t>& data) = 0;
    // A text literal is written as a String, never as the bool its pointer would convert to.
    DataStream& operator<<(const char* pText) { return *this << String(pText); }

    // Exactly uCount bytes from pData.
    virtual void Write(uint32_t uCount, const void* pData) = 0;

    virtual bool IsAtEnd() const = 0;
    virtual uint32_t Tell() const = 0;
    virtual uint32_t GetSize() const = 0;
    // Bytes from the position to the end; 0 when the position lies at or past the end.
    virtual uint32_t GetRemaining() const = 0;
    virtual void Seek(uint32_t uPos) = 0;
    // Seek to Tell() + iCount in 32-bit wrap-around arithmetic, so a negative count moves back.
    virtual void Skip(int32_t iCount);

    // Lengths above this are refused by the string extraction.
    static constexpr uint32_t kMaxStringLength = 200000;
};
} // namespace Util
