#pragma once

#include "Audio/StreamFormat.h"

#include <cstdint>
#include <vector>

namespace Audio::Decode
{
// Decoder type numbers, shared by GetType and DetectFileType.
enum : uint32_t
{
    kTypeNone = 0,
    kTypeWAV = 2,
    kTypeAIFF = 3,
    kTypeMP3 = 4,
};

// The interface through which every audio file is read. A caller synchronises the
// decoder (the file is opened and its header parsed), learns the format and the frame
// count, then pulls frames in the layout and sample type it wants; the decoder converts
// from the file's own sample format. Every failure is an Exception::BadFormat.
// A decoder holds no locks: one thread at a time uses it (never the audio thread).
class Stream
{
public:
    Stream() = default;
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    virtual ~Stream() = default;

    virtual uint32_t GetType() = 0;
    // Opens and parses the file when not synced; otherwise returns the stored format.
    virtual StreamFormat ReadHeader() = 0;
    virtual StreamFormat Sync() = 0;
    virtual StreamFormat GetFormat() = 0;
    virtual uint32_t GetTotalFrames() = 0;
    virtual uint32_t GetPosition() = 0;
    virtual uint32_t GetRemainingFrames() = 0;
    virtual void Seek(uint32_t uFrame) = 0;

    // Each read delivers up to uFrames frames from the position on (fewer at the end, 0
    // after it), reports the count in uFramesRead and advances the position by it.
    // Interleaved destinations hold uFrames x uChannels values; deinterleaved ones are one
    // array of uFrames values per channel.
    virtual void ReadDoubleInterleaved(uint32_t uFrames, double* pDst, uint32_t& uFramesRead) = 0;
    virtual void ReadFloatDeinterleaved(uint32_t uFrames, float* const* ppDst, uint32_t& uFramesRead) = 0;
    virtual void ReadFloatInterleaved(uint32_t uFrames, float* pDst, uint32_t& uFramesRead) = 0;
    virtual void ReadInt16Deinterleaved(uint32_t uFrames, int16_t* const* ppDst, uint32_t& uFramesRead) = 0;
    virtual void ReadInt16Interleaved(uint32_t uFrames, int16_t* pDst, uint32_t& uFramesRead) = 0;
    // The stored sample bytes, little-endian, frames x uChannels x uBytesPerSample bytes.
    virtual void ReadRawInterleaved(uint32_t uFrames, uint8_t* pDst, uint32_t& uFramesRead) = 0;

    // The file's other chunks, in file order; ids have their first character in the most
    // significant byte ("data" is 0x64617461).
    virtual uint32_t GetChunkCount() = 0;
    virtual void GetChunkInfo(uint32_t uIndex, uint32_t& uID, bool& bAfterData) = 0;
    virtual void ReadChunk(uint32_t uIndex, std::vector<uint8_t>& data) = 0;
    virtual bool HasChunk(uint32_t uID) = 0;
    virtual void ReadChunkById(uint32_t uID, std::vector<uint8_t>& data) = 0;
    virtual bool HasChunkNamed(uint32_t uID) = 0;
    virtual void ReadChunkNamed(uint32_t uID, std::vector<uint8_t>& data) = 0;

    virtual void Close() = 0;
};
} // namespace Audio::Decode
