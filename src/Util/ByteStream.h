#pragma once

#include "Util/DataStream.h"

#include <cstdint>
#include <vector>

namespace Util
{
// A data stream over bytes in memory. Writing at the position overwrites and extends the
// data (a position past the end leaves zero bytes before the new ones); reading never goes
// past the end. Positions and sizes are 32-bit: a write whose end would lie beyond the
// largest 32-bit position throws instead of wrapping.
//
// New streams: position 0, native byte order, length prefix on.
class ByteStream : public DataStream
{
public:
    // Empty, with room reserved for uCapacity bytes (writes within it allocate nothing).
    explicit ByteStream(uint32_t uCapacity = 0);
    // A copy of the bytes, read from position 0.
    explicit ByteStream(const std::vector<uint8_t>& data);
    ByteStream(uint32_t uCount, const void* pData);
    // The bytes themselves, taken over without a copy, read from position 0.
    explicit ByteStream(std::vector<uint8_t>&& data);
    ~ByteStream() override;

    using DataStream::operator<<;

    ByteOrder GetByteOrder() const override { return m_eByteOrder; }
    void SetByteOrder(ByteOrder eOrder) override { m_eByteOrder = eOrder; }
    bool GetLengthPrefix() const override { return m_bLengthPrefix; }
    void SetLengthPrefix(bool bLengthPrefix) override { m_bLengthPrefix = bLengthPrefix; }

    ByteStream& operator>>(bool& bValue) override;
    ByteStream& operator>>(char& cValue) override;
    ByteStream& operator>>(int8_t& iValue) override;
    ByteStream& operator>>(uint8_t& uValue) override;
    ByteStream& operator>>(int16_t& iValue) override;
    ByteStream& operator>>(uint16_t& uValue) override;
    ByteStream& operator>>(int32_t& iValue) override;
    ByteStream& operator>>(uint32_t& uValue) override;
    ByteStream& operator>>(float& fValue) override;
    ByteStream& operator>>(double& dValue) override;
    // The target is emptied first and stays empty when the read fails.
    ByteStream& operator>>(String& strValue) override;
    ByteStream& operator>>(std::vector<uint8_t>& data) override;
    void Read(uint32_t uCount, void* pData) override;

    ByteStream& operator<<(bool bValue) override;
    ByteStream& operator<<(char cValue) override;
    ByteStream& operator<<(int8_t iValue) override;
    ByteStream& operator<<(uint8_t uValue) override;
    ByteStream& operator<<(int16_t iValue) override;
    ByteStream& operator<<(uint16_t uValue) override;
    ByteStream& operator<<(int32_t iValue) override;
    ByteStream& operator<<(uint32_t uValue) override;
    ByteStream& operator<<(float fValue) override;
    ByteStream& operator<<(double dValue) override;
    ByteStream& operator<<(const String& strValue) override;
    ByteStream& operator<<(const std::vector<uint8_t>& data) override;
    void Write(uint32_t uCount, const void* pData) override;

    // 64-bit integers: 8 bytes, swapped as the byte order asks. Only on a byte stream.
    virtual ByteStream& operator>>(int64_t& iValue);
    virtual ByteStream& operator>>(uint64_t& uValue);
    int64_t ReadInt64();
    uint64_t ReadUInt64();
    virtual ByteStream& operator<<(int64_t iValue);
    virtual ByteStream& operator<<(uint64_t uValue);

    bool IsAtEnd() const override { return m_uPos >= m_data.size(); }
    uint32_t Tell() const override { return m_uPos; }
    uint32_t GetSize() const override { return static_cast<uint32_t>(m_data.size()); }
    uint32_t GetRemaining() const override;
    // Any position, also past the end.
    void Seek(uint32_t uPos) override { m_uPos = uPos; }

    // Empties the data and returns to position 0; byte order and length prefix stay.
    void Clear();
    const std::vector<uint8_t>& GetData() const { return m_data; }

private:
    template <class T>
    ByteStream& Extract(T& value);
    template <class T>
    ByteStream& Insert(T value);
    void Put(const void* pData, uint32_t uCount);

    std::vector<uint8_t> m_data;
    uint32_t m_uPos = 0;
    ByteOrder m_eByteOrder = ByteOrderNative;
    bool m_bLengthPrefix = true;
};
} // namespace Util
