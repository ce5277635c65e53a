#pragma once

#include "Util/FilePath.h"

#include <cstdint>

namespace Travik::Decode
{
// A source file of the engine, read at any frame on every call: the clip asks for frames
// at the source positions its edit list gives, from the disk reader thread and the UI
// thread alike, and gets interleaved samples in [-1, 1). Failures are false results with
// an error code (one of the codes below, or the system's errno); nothing is thrown.
//
// Every operation may be called from any thread but the audio thread; each implementation
// guards its reads with a lock of its own.
class Decoder
{
public:
    // Codes stored by the reads.
    enum : int
    {
        kErrorPastSoundData = 0x8FF7000,     // AIFF: the frames reach past the announced frames
        kErrorFirstFramePastEnd = 0x8FF7001, // WAV: the first frame is at or past the end
        kErrorNoChunkForFrame = 0x8FF7002,   // WAV: no data chunk holds the first frame
        kErrorChunksEnded = 0x8FF7003,       // WAV: the data chunks end before the last frame
    };
    // Types returned by GetType.
    enum : int
    {
        kTypeAIFF = 0,
        kTypeWAV = 1,
    };

    Decoder() = default;
    virtual ~Decoder() = default;
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // kTypeWAV or kTypeAIFF.
    virtual int GetType() = 0;
    virtual uint32_t GetChannelCount() = 0;
    virtual float GetSampleRate() = 0;
    virtual void GetFormat(int* pnBits, bool* pbFloat) = 0;
    // The size of the whole file, in bytes, when it was opened.
    virtual uint64_t GetFileSize() = 0;
    virtual uint64_t GetFrameCount() = 0;
    // uFrames frames from uFrame on, interleaved as in the file.
    virtual bool ReadFloat(uint64_t uFrame, uint32_t uFrames, float* pDst, int* pError) = 0;
    virtual bool ReadDouble(uint64_t uFrame, uint32_t uFrames, double* pDst, int* pError) = 0;
    virtual bool IsOpen() = 0;
    virtual bool Close() = 0;
    // Reopens the file (another one when path is not empty) and reads its header again.
    virtual bool Open(const FilePath& path) = 0;
};
} // namespace Travik::Decode
