#pragma once

#include "Audio/Encode/PCMEncoder.h"

#include <cstdint>
#include <vector>

namespace Audio::Encode::WAV
{
// Writes RIFF WAVE files: 16-, 24- and 32-bit integer or 32-bit float samples, in the
// extensible format for more than two channels, samples wider than 4 bytes, or 24-bit
// floats. 16- and 32-bit integers are truncated toward zero, 24-bit ones rounded.
class Encoder : public PCMEncoder
{
public:
    // The file is made as newFile says: the mode of a new file, and a link at the path.
    Encoder(const FilePath& path, const StreamFormat& format, const Util::NewFile& newFile = {});

    uint32_t GetType() override;
    void WriteHeader() override;
    void WriteFloatInterleaved(uint32_t uFrames, const float* pSrc) override;
    // 16-bit samples are interleaved and converted in one pass.
    void WriteFloatDeinterleaved(uint32_t uFrames, const float* const* ppSrc) override;
    void WriteRawInterleaved(uint32_t uFrames, const uint8_t* pSrc) override;
    void WriteCueMarkers(const std::vector<uint32_t>& positions) override;
    void WriteChunk(uint32_t uID, const std::vector<uint8_t>& data) override;
    void WriteChunkNamed(uint32_t uKey, const std::vector<uint8_t>& data) override;
    void Finish() override;

    virtual void WriteDoubleDeinterleaved(uint32_t uFrames, const double* const* ppSrc);
    virtual void WriteDoubleInterleaved(uint32_t uFrames, const double* pSrc);

protected:
    void WriteDataChunkHeader() override;

private:
    std::vector<int16_t> m_int16;
    std::vector<int32_t> m_int32;
    std::vector<double> m_interleavedDoubles;
};
} // namespace Audio::Encode::WAV
