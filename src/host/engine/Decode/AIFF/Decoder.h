#pragma once

#include "host/engine/Decode/Decoder.h"
#include "host/engine/File.h"

#include "Util/CriticalSection.h"

#include <memory>
#include <vector>

namespace Travik::Decode::AIFF
{
// The engine's reader of AIFF and AIFF-C files: mono or stereo, 16, 24 or 32-bit integer
// samples (other widths up to 32 bits in whole bytes), or 32-bit float in AIFF-C ("fl32").
class Decoder : public Travik::Decode::Decoder
{
public:
    // Opens the file for reading and reads its header; *pbOk is false when either fails.
    Decoder(const FilePath& path, bool* pbOk);
    ~Decoder() override;

    int GetType() override { return 0; }
    uint32_t GetChannelCount() override { return m_uChannels; }
    float GetSampleRate() override { return m_fSampleRate; }
    // The sample width in whole bytes: a 20-bit file reports 24.
    void GetFormat(int* pnBits, bool* pbFloat) override;
    uint64_t GetFileSize() override { return m_uFileSize; }
    uint64_t GetFrameCount() override { return m_uFrames; }
    bool ReadFloat(uint64_t uFrame, uint32_t uFrames, float* pDst, int* pError) override;
    bool ReadDouble(uint64_t uFrame, uint32_t uFrames, double* pDst, int* pError) override;
    bool IsOpen() override { return m_file.IsOpen(); }
    bool Close() override { return m_file.Close(); }
    bool Open(const FilePath& path) override;

private:
    bool ReadHeader();
    bool ReadCommon(uint32_t uSize, bool bCompressed);
    bool ReadAt(uint32_t uLen, void* pBuf);
    uint64_t BytesLeft() const { return m_uCursor < m_uFileSize ? m_uFileSize - m_uCursor : 0; }
    template <typename T>
    bool ReadFrames(uint64_t uFrame, uint32_t uFrames, T* pDst, int* pError);

    std::unique_ptr<Util::CriticalSection> m_pLock;
    Travik::File m_file;
    uint32_t m_uChannels = 0;
    float m_fSampleRate = 0.0f;
    uint64_t m_uFrames = 0;
    bool m_bFloat = false;
    uint32_t m_uBytesPerSample = 0;
    uint32_t m_uDataStart = 0; // file offset of the first sample byte
    uint32_t m_uDataSize = 0;  // bytes of sample data
    std::vector<uint8_t> m_buffer;

    // Header parsing: the file's size when opened and the parse position.
    uint64_t m_uFileSize = 0;
    uint64_t m_uCursor = 0;
};
} // namespace Travik::Decode::AIFF
