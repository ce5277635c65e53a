#pragma once

#include "Audio/Decode/PCMStream.h"
#include "Util/FilePath.h"

#include <cstdint>
#include <vector>

namespace Audio::Decode::WAV
{
// Reads RIFF WAVE files: integer PCM of 8, 16, 24 and 32 bits, 32-bit IEEE float, and the
// extensible format with the PCM or IEEE float subtype. Construction touches no file; the
// first ReadHeader or Sync opens and parses it.
class Decoder : public PCMStream
{
public:
    explicit Decoder(const FilePath& path);

    // True when the bytes hold at least 12 bytes, "RIFF" at 0 and "WAVE" at 8.
    static bool IsWaveData(const std::vector<uint8_t>& data);

    uint32_t GetType() override;

protected:
    void ParseHeader() override;
    String UnsupportedText(const char* pszOperation) const override;

private:
    void ParseFormatChunk(uint32_t uSize);
};
} // namespace Audio::Decode::WAV
