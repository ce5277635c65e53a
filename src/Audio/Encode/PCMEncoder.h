#pragma once

#include "Audio/Encode/Stream.h"
#include "Util/File.h"
#include "Util/String.h"
#include "Util/checked_uint.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Audio::Encode
{
// What the WAV and AIFF encoders share: the file, the state of the sample data chunk, the
// frame count and the positions of the fields that Finish patches, and the buffers that
// keep their storage from block to block.
class PCMEncoder : public Stream
{
public:
    // Drops an unfinished file (Stream's destructor).
    ~PCMEncoder() override;

    FilePath GetFile() override;
    StreamFormat GetFormat() override;
    void WriteFloatDeinterleaved(uint32_t uFrames, const float* const* ppSrc) override;

protected:
    // The file is made as newFile says (Util::File::Open with kOpenReplace).
    PCMEncoder(const FilePath& path, const StreamFormat& format, const Util::NewFile& newFile = {});

    // Opens the file and writes the container's id with a zero size that Finish patches;
    // the sample data state starts over.
    void StartContainer(uint32_t uID, bool bBigEndian);
    // Patches the container size (everything after its first 8 bytes, pad byte included).
    void PatchContainerSize(bool bBigEndian);
    // A chunk body followed by the pad byte that keeps chunks at even lengths.
    void WritePadded(const std::vector<uint8_t>& data);

    [[noreturn]] static void Fail(const String& strMessage);
    [[noreturn]] void FailUnsupported(uint32_t uFrames) const;

    // The prelude of every sample write: starts the sample data chunk on the first write,
    // or refuses a write after the chunk was closed.
    void BeginSamples();
    // Writes the sample data chunk's header and records where its size goes.
    virtual void WriteDataChunkHeader() = 0;
    // Closes an open sample data chunk with its pad byte; nothing when none is open.
    void EndWritingData();
    // Sample data goes out in writes of at least kSampleWrite bytes: the system takes a few
    // large writes for far less than one per block. What is gathered is written before
    // anything else (EndWritingData); a failure surfaces at the write that sends it.
    static constexpr size_t kSampleWrite = 65536;
    void WriteSampleBytes(const void* pData, size_t uBytes);
    void FlushSampleBytes();
    // Starts and closes an empty sample data chunk when the file has none yet, so that a
    // file finished without samples still has one.
    void EnsureDataChunk();
    void CountFrames(uint32_t uFrames);
    uint32_t DataBytes() const;

    StreamFormat m_format;
    Util::File m_file;
    Util::NewFile m_newFile;
    bool m_bWritingData = false;
    bool m_bDataFinished = false;
    bool m_bDataStarted = false; // a sample data chunk exists in the file
    checked_uint m_framesWritten;
    checked_uint m_sizePosition;     // RIFF or FORM size
    checked_uint m_dataSizePosition; // WAV data size; AIFF frame count

    std::vector<uint8_t> m_pending; // sample bytes not yet written
    std::vector<uint8_t> m_bytes;
    std::vector<float> m_floats;
    std::vector<float> m_interleaved;
};
} // namespace Audio::Encode
