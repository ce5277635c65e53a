#pragma once

#include "host/engine/Decode/Decoder.h"
#include "host/engine/File.h"

#include "Util/CriticalSection.h"

#include <memory>
#include <vector>

namespace Travik::Decode::WAV
{
// The engine's reader of RIFF/WAVE files: integer PCM of 8 to 32 bits, 32-bit float, also
// in the extensible format. Several "data" chunks read as one run of frames in file order.
class Decoder : public Travik::Decode::Decoder
{
public:
    // Opens the file for reading and reads its header; *pbOk is false when either fails.
    Decoder(const FilePath& path, bool* pbOk);
    ~Decoder() override;

    int GetType() override { return 1; }
    uint32_t GetChannelCount() override { return m_uChannels; }
    float GetSampleRate() override { return m_fSampleRate; }
    void GetFormat(int* pnBits, bool* pbFloat) override;
    uint64_t GetFileSize() override { return m_uFileSize; }
    uint64_t GetFrameCount() override { return m_uFrames; }
    bool ReadFloat(uint64_t uFrame, uint32_t uFrames, float* pDst, int* pError) override;
    bool ReadDouble(uint64_t uFrame, uint32_t uFrames, double* pDst, int* pError) override;
    bool IsOpen() override { return m_file.IsOpen(); }
    bool Close() override { return m_file.Close(); }
    bool Open(const FilePath& path) override;

private:
    struct DataChunk
    {
        uint64_t uOffset; // file offset of the chunk's first sample byte
        uint64_t uBytes;  // bytes of the whole frames it holds
    };

    bool ReadHeader();
    bool FindChunk(const char* pszID);
    bool ReadAt(uint32_t uLen, void* pBuf);
    uint64_t BytesLeft() const { return m_uCursor < m_uFileSize ? m_uFileSize - m_uCursor : 0; }
    // Fills m_buffer with the frames' bytes; false with *pError set on failure.
    bool ReadBytes(uint64_t uFrame, uint32_t uFrames, int* pError);
    template <typename T>
    bool ReadFrames(uint64_t uFrame, uint32_t uFrames, T* pDst, int* pError);

    std::unique_ptr<Util::CriticalSection> m_pLock;
    Travik::File m_file;
    uint32_t m_uChannels = 0;
    float m_fSampleRate = 0.0f;
    uint64_t m_uFrames = 0;
    int m_nBits = 0;
    uint32_t m_uBytesPerSample = 0;
    bool m_bFloat = false;
    std::vector<DataChunk> m_dataChunks;
    // Where the last read stood: chunk index and byte offset within it.
    uint32_t m_uChunk = 0;
    uint64_t m_uChunkOffset = 0;
    std::vector<uint8_t> m_buffer;

    // Header parsing: the file's size when opened and the parse position.
    uint64_t m_uFileSize = 0;
    uint64_t m_uCursor = 0;
};
} // namespace Travik::Decode::WAV
