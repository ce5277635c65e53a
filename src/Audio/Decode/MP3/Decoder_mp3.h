#pragma once

#include "Audio/Decode/Stream.h"
#include "Util/FilePath.h"
#include "Util/String.h"

#include <cstdint>
#include <cstdio>
#include <vector>

struct mpg123_handle_struct;

namespace Audio::Decode::MP3
{
// Reads MPEG layer III files through libmpg123: 32-bit float frames at the file's rate and
// channel count, 16-bit samples on request. It offers no seeking and no chunks.
// The reported length is the frames of all MPEG frames less the decoder's delay of 529
// samples, which the decoder drops from the start of its output. Construction touches no
// file; the first ReadHeader or Sync opens it.
class Decoder : public Stream
{
public:
    explicit Decoder(const FilePath& path);
    // Closes a synced decoder; a failure is dropped.
    ~Decoder() override;

    // True when the file holds a layer III stream (behind an ID3v2 tag, if any) that
    // libmpg123 opens and reports a format for.
    static bool IsMp3File(const FilePath& path);

    uint32_t GetType() override;
    StreamFormat ReadHeader() override;
    StreamFormat Sync() override;
    StreamFormat GetFormat() override;
    uint32_t GetTotalFrames() override;
    uint32_t GetPosition() override;
    uint32_t GetRemainingFrames() override;
    // Always refused: "Seeking not supported."
    void Seek(uint32_t uFrame) override;

    void ReadDoubleInterleaved(uint32_t uFrames, double* pDst, uint32_t& uFramesRead) override;
    void ReadFloatDeinterleaved(uint32_t uFrames, float* const* ppDst, uint32_t& uFramesRead) override;
    void ReadFloatInterleaved(uint32_t uFrames, float* pDst, uint32_t& uFramesRead) override;
    void ReadInt16Deinterleaved(uint32_t uFrames, int16_t* const* ppDst, uint32_t& uFramesRead) override;
    void ReadInt16Interleaved(uint32_t uFrames, int16_t* pDst, uint32_t& uFramesRead) override;
    // Interleaved 16-bit samples, as ReadInt16Interleaved.
    void ReadRawInterleaved(uint32_t uFrames, uint8_t* pDst, uint32_t& uFramesRead) override;

    uint32_t GetChunkCount() override;
    void GetChunkInfo(uint32_t uIndex, uint32_t& uID, bool& bAfterData) override;
    void ReadChunk(uint32_t uIndex, std::vector<uint8_t>& data) override;
    bool HasChunk(uint32_t uID) override;
    void ReadChunkById(uint32_t uID, std::vector<uint8_t>& data) override;
    bool HasChunkNamed(uint32_t uID) override;
    void ReadChunkNamed(uint32_t uID, std::vector<uint8_t>& data) override;

    void Close() override;

    // The decoder delay of layer III synthesis, in samples per channel.
    static constexpr uint32_t kDecoderDelay = 529;

private:
    [[noreturn]] void Fail(const String& strMessage) const;
    void Release();
    // Up to nWanted bytes of decoded output; fewer only at the end of the stream.
    size_t ReadBytes(uint8_t* pOut, size_t nWanted);
    // Decodes up to uFrames frames into pDst; returns the frames produced (fewer at the end).
    uint32_t Decode(uint32_t uFrames, float* pDst);
    // The samples per channel of the whole stream, frame by frame, at the output rate; false
    // when the file cannot be walked.
    static bool CountSamples(const FilePath& path, long lRate, uint64_t& uSamples);
    // The prelude of every read: no frames read yet, a read before the header fails, and
    // false when there is nothing to read.
    bool StartRead(const char* szOperation, uint32_t uFrames, uint32_t& uFramesRead);
    // Decodes up to uFrames frames block by block through scratch, handing each block to
    // consume(block, first frame, frames); returns the frames produced.
    template <class Consume>
    uint32_t DecodeBlocks(uint32_t uFrames, Consume&& consume);

    static constexpr uint32_t kBlockFrames = 4096;

    FilePath m_path;
    mpg123_handle_struct* m_pHandle = nullptr;
    std::FILE* m_pFile = nullptr; // the file m_pHandle reads; closed after the handle
    bool m_bSynced = false;
    StreamFormat m_format;
    uint32_t m_uTotalFrames = 0;
    uint32_t m_uPosition = 0;
    uint32_t m_uSkip = 0; // frames of decoder delay still to drop
    std::vector<float> m_floats;
    std::vector<int16_t> m_int16;
    std::vector<uint8_t> m_skip;
};
} // namespace Audio::Decode::MP3
