#pragma once

#include "Util/DataStream.h"
#include "Util/FilePath.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Util
{
class File;

// A data stream whose bytes live in a file: every value goes straight to or from the file at
// its position through the exact reads and writes of Util::File, buffered only by the file's
// own stream. Every failure of the file comes out as a Util::Exception::DataStreamIO whose
// message names the operation and embeds the file failure's description.
//
// Positions and sizes are 32-bit: a file of 4 GiB or more is refused when the stream opens,
// and a position or size beyond 32 bits reached by writing throws rather than wrap.
// IsAtEnd is the file's end-of-file indicator: true only after a read has tried to go past
// the end (and failed), cleared by Seek.
class FileStream : public DataStream
{
public:
    // Opens the file with Util::File's open flags (File::kOpenRead, File::kOpenWrite ...).
    FileStream(const FilePath& path, uint32_t uOpenFlags);
    // Closes a file that is still open and drops a failure of that close: call Close first to
    // know that the data reached the disk.
    ~FileStream() override;

    // Closes the file; afterwards reads, writes and seeks fail. Nothing when closed already.
    void Close();

    using DataStream::operator<<;

    ByteOrder GetByteOrder() const override { return m_eByteOrder; }
    void SetByteOrder(ByteOrder eOrder) override { m_eByteOrder = eOrder; }
    bool GetLengthPrefix() const override { return m_bLengthPrefix; }
    void SetLengthPrefix(bool bLengthPrefix) override { m_bLengthPrefix = bLengthPrefix; }

    FileStream& operator>>(bool& bValue) override;
    FileStream& operator>>(char& cValue) override;
    FileStream& operator>>(int8_t& iValue) override;
    FileStream& operator>>(uint8_t& uValue) override;
    FileStream& operator>>(int16_t& iValue) override;
    FileStream& operator>>(uint16_t& uValue) override;
    FileStream& operator>>(int32_t& iValue) override;
    FileStream& operator>>(uint32_t& uValue) override;
    FileStream& operator>>(float& fValue) override;
    FileStream& operator>>(double& dValue) override;
    // The target keeps its value when the read fails.
    FileStream& operator>>(String& strValue) override;
    FileStream& operator>>(std::vector<uint8_t>& data) override;
    void Read(uint32_t uCount, void* pData) override;

    FileStream& operator<<(bool bValue) override;
    FileStream& operator<<(char cValue) override;
    FileStream& operator<<(int8_t iValue) override;
    FileStream& operator<<(uint8_t uValue) override;
    FileStream& operator<<(int16_t iValue) override;
    FileStream& operator<<(uint16_t uValue) override;
    FileStream& operator<<(int32_t iValue) override;
    FileStream& operator<<(uint32_t uValue) override;
    FileStream& operator<<(float fValue) override;
    FileStream& operator<<(double dValue) override;
    FileStream& operator<<(const String& strValue) override;
    FileStream& operator<<(const std::vector<uint8_t>& data) override;
    void Write(uint32_t uCount, const void* pData) override;

    bool IsAtEnd() const override;
    // 0 while closed.
    uint32_t Tell() const override;
    // While closed, the size on disk; 0 when it cannot be told.
    uint32_t GetSize() const override;
    uint32_t GetRemaining() const override;
    // Any position; past the end a later write extends the file.
    void Seek(uint32_t uPos) override;

private:
    template <class T>
    FileStream& Insert(T value);
    template <class T>
    FileStream& Extract(T& value);

    std::unique_ptr<File> m_pFile;
    ByteOrder m_eByteOrder = ByteOrderNative;
    bool m_bLengthPrefix = true;
};
} // namespace Util
