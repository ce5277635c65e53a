#pragma once

#include "host/engine/Decode/Decoder.h"
#include "host/engine/File.h"

#include "Util/CriticalSection.h"

#include <memory>
#include <vector>

namespace Travik::Decode
{
// What the engine's WAV and AIFF readers share: the file with its lock, the stream's format,
// the header's parse position and the read buffer. A derived reader parses its own header.
class FileDecoder : public Decoder
{
public:
    // The header's fields are read under the lock that Open writes them under, so a reader
    // on another thread sees them all from one header.
    uint32_t GetChannelCount() override;
    float GetSampleRate() override;
    uint64_t GetFileSize() override;
    uint64_t GetFrameCount() override;
    bool IsOpen() override;
    bool Close() override;
    bool Open(const FilePath& path) override;

protected:
    // Opens the file for reading; *pbOk is false when that fails.
    FileDecoder(const FilePath& path, bool* pbOk);
    // For the derived constructor: reads the header, under the lock, when the file opened.
    void ReadHeaderIfOpened(bool* pbOk);
    virtual bool ReadHeader() = 0;
    // Reads uLen bytes at the parse position and advances it.
    bool ReadAt(uint32_t uLen, void* pBuf);
    uint64_t BytesLeft() const { return m_uCursor < m_uFileSize ? m_uFileSize - m_uCursor : 0; }

    std::unique_ptr<Util::CriticalSection> m_pLock;
    Travik::File m_file;
    uint32_t m_uChannels = 0;
    float m_fSampleRate = 0.0f;
    uint64_t m_uFrames = 0;
    bool m_bFloat = false;
    std::vector<uint8_t> m_buffer;

    // Header parsing: the file's size when opened and the parse position.
    uint64_t m_uFileSize = 0;
    uint64_t m_uCursor = 0;
};
} // namespace Travik::Decode
