#pragma once

#include "host/engine/Decode/FileDecoder.h"

#include <vector>

namespace Travik::Decode::WAV
{
// The engine's reader of RIFF/WAVE files: integer PCM of 8 to 32 bits, 32-bit float, also
// in the extensible format. Several "data" chunks read as one run of frames in file order.
class Decoder : public Travik::Decode::FileDecoder
{
public:
    // Opens the file for reading and reads its header; *pbOk is false when either fails.
    Decoder(const FilePath& path, bool* pbOk);
    ~Decoder() override;

    int GetType() override { return kTypeWAV; }
    void GetFormat(int* pnBits, bool* pbFloat) override;
    bool ReadFloat(uint64_t uFrame, uint32_t uFrames, float* pDst, int* pError) override;
    bool ReadDouble(uint64_t uFrame, uint32_t uFrames, double* pDst, int* pError) override;

private:
    struct DataChunk
    {
        uint64_t uOffset; // file offset of the chunk's first sample byte
        uint64_t uBytes;  // bytes of the whole frames it holds
    };

    bool ReadHeader() override;
    bool FindChunk(const char* pszID);
    // Fills m_buffer with the frames' bytes; false with *pError set on failure.
    bool ReadBytes(uint64_t uFrame, uint32_t uFrames, int* pError);
    template <typename T>
    bool ReadFrames(uint64_t uFrame, uint32_t uFrames, T* pDst, int* pError);

    int m_nBits = 0;
    uint32_t m_uBytesPerSample = 0;
    std::vector<DataChunk> m_dataChunks;
    // Where the last read stood: chunk index and byte offset within it.
    uint32_t m_uChunk = 0;
    uint64_t m_uChunkOffset = 0;
};
} // namespace Travik::Decode::WAV
