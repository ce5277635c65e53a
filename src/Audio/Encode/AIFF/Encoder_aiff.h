#pragma once

#include "Audio/Encode/PCMEncoder.h"

#include <cstdint>
#include <vector>

namespace Audio::Encode::AIFF
{
// Writes big-endian AIFF files of integer samples (16-, 24- or 32-bit, rounded to nearest)
// and AIFF-C files of 32-bit float samples (compression type "fl32").
class Encoder : public PCMEncoder
{
public:
    Encoder(const FilePath& path, const StreamFormat& format);

    uint32_t GetType() override;
    void WriteHeader() override;
    void WriteFloatInterleaved(uint32_t uFrames, const float* pSrc) override;
    void WriteRawInterleaved(uint32_t uFrames, const uint8_t* pSrc) override;
    // AIFF keeps no cue points here: the list is accepted and nothing is written.
    void WriteCueMarkers(const std::vector<uint32_t>& positions) override;
    void WriteChunk(uint32_t uID, const std::vector<uint8_t>& data) override;
    // An application ("APPL") chunk with the key as its signature.
    void WriteChunkNamed(uint32_t uKey, const std::vector<uint8_t>& data) override;
    void Finish() override;

    // The loop-browser chunks "basc" (time signature and beat count) and "trns" (the
    // positions, stamped with the current time).
    void WriteLoopInfo(const std::vector<uint32_t>& positions, uint16_t uNumerator, uint16_t uDenominator,
                       uint16_t uBeats);

protected:
    void WriteDataChunkHeader() override;

private:
    checked_uint m_soundSizePosition;
    std::vector<int16_t> m_int16;
    std::vector<int32_t> m_int32;
};
} // namespace Audio::Encode::AIFF
