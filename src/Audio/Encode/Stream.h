#pragma once

#include "Audio/StreamFormat.h"
#include "Util/FilePath.h"

#include <cstdint>
#include <vector>

namespace Audio::Encode
{
// Encoder type numbers, returned by GetType.
enum : uint32_t
{
    kTypeWAV = 0,
    kTypeAIFF = 1,
};

// The interface of every encoder: one audio file written from blocks of samples received
// in order. The caller fixes the sample format at construction, writes the header, writes
// blocks of samples that the encoder converts to the file's format, may add cue points and
// further chunks, and finishes the file, which patches the sizes the header left open.
// An encoder holds no locks: one thread at a time uses it (never the audio thread).
//
// Order: WriteHeader, any number of sample writes, optionally cue points and chunks (before
// the first sample write they land ahead of the sample data; after it they close the sample
// data for good), Finish. Misuse throws Exception::EncodeError; file failures pass through
// as Util::Exception::FileIO.
class Stream
{
public:
    Stream() = default;
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    // A file that Finish did not complete is dropped: the path keeps what it held before (or
    // stays absent), so that a writer that gives up or unwinds leaves no partial file. Never
    // throws.
    virtual ~Stream() = default;

    // kTypeWAV or kTypeAIFF.
    virtual uint32_t GetType() = 0;
    virtual FilePath GetFile() = 0;
    virtual StreamFormat GetFormat() = 0;
    // Opens a new file and writes the header. The file takes the path's place only when
    // Finish has written and closed it whole; until then, and after any failed write, a file
    // already at the path keeps its bytes (Util::File::kOpenReplace).
    virtual void WriteHeader() = 0;
    // uFrames frames of 32-bit floats, nominal range -1 to 1: one array per channel, or
    // frame after frame.
    virtual void WriteFloatDeinterleaved(uint32_t uFrames, const float* const* ppSrc) = 0;
    virtual void WriteFloatInterleaved(uint32_t uFrames, const float* pSrc) = 0;
    // Samples already in the file's sample format, in the host's (little-endian) order.
    virtual void WriteRawInterleaved(uint32_t uFrames, const uint8_t* pSrc) = 0;
    // Cue points at the given sample frames.
    virtual void WriteCueMarkers(const std::vector<uint32_t>& positions) = 0;
    // A chunk with this id (first character in the most significant byte).
    virtual void WriteChunk(uint32_t uID, const std::vector<uint8_t>& data) = 0;
    // Application data stored under a four-character key.
    virtual void WriteChunkNamed(uint32_t uKey, const std::vector<uint8_t>& data) = 0;
    // Closes the sample data, patches the sizes, closes the file and puts it in place; a
    // failure of any earlier write makes it throw instead and leaves the path alone.
    virtual void Finish() = 0;
};
} // namespace Audio::Encode
