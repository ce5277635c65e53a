#pragma once

#include "Audio/Decode/PCMStream.h"
#include "Util/FilePath.h"

#include <cstdint>
#include <vector>

namespace Audio::Decode::AIFF
{
// Reads AIFF files and AIFF-C files of the "NONE" and "fl32" compression types: mono or
// stereo, big-endian integer or 32-bit float samples. Construction touches no file; the
// first ReadHeader or Sync opens and parses it.
class Decoder : public PCMStream
{
public:
    explicit Decoder(const FilePath& path);

    // True when the bytes hold at least 12 bytes, "FORM" at 0 and "AIFF" at 8 (an "AIFC"
    // file is recognised by its extension only).
    static bool IsAiffData(const std::vector<uint8_t>& data);

    uint32_t GetType() override;

    // Application ("APPL") chunks, looked up by their signature; the data is the chunk's
    // data behind the signature.
    bool HasChunkNamed(uint32_t uSignature) override;
    void ReadChunkNamed(uint32_t uSignature, std::vector<uint8_t>& data) override;

protected:
    void ParseHeader() override;
    bool Converts(Op op) const override;
    String UnsupportedText(const char* pszOperation) const override;

private:
    struct ApplicationChunk
    {
        uint32_t uSignature;
        uint32_t uOffset; // behind the signature
        uint32_t uSize;
    };

    void ParseCommonChunk(uint32_t uSize, bool bAIFC);

    std::vector<ApplicationChunk> m_applicationChunks;
};
} // namespace Audio::Decode::AIFF
