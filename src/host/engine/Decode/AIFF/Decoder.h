#pragma once

#include "host/engine/Decode/FileDecoder.h"

#include <vector>

namespace Travik::Decode::AIFF
{
// The engine's reader of AIFF and AIFF-C files: mono or stereo, 16, 24 or 32-bit integer
// samples (other widths up to 32 bits in whole bytes), or 32-bit float in AIFF-C ("fl32").
class Decoder : public Travik::Decode::FileDecoder
{
public:
    // Opens the file for reading and reads its header; *pbOk is false when either fails.
    Decoder(const FilePath& path, bool* pbOk);
    ~Decoder() override;

    int GetType() override { return kTypeAIFF; }
    // The sample width in whole bytes: a 20-bit file reports 24.
    void GetFormat(int* pnBits, bool* pbFloat) override;
    bool ReadFloat(uint64_t uFrame, uint32_t uFrames, float* pDst, int* pError) override;
    bool ReadDouble(uint64_t uFrame, uint32_t uFrames, double* pDst, int* pError) override;

private:
    bool ReadHeader() override;
    bool ReadCommon(uint32_t uSize, bool bCompressed);
    template <typename T>
    bool ReadFrames(uint64_t uFrame, uint32_t uFrames, T* pDst, int* pError);

    uint32_t m_uBytesPerSample = 0;
    uint32_t m_uDataStart = 0; // file offset of the first sample byte
    uint32_t m_uDataSize = 0;  // bytes of sample data
};
} // namespace Travik::Decode::AIFF
