#pragma once

#include "Audio/Decode/ChunkInfo.h"
#include "Audio/Decode/Stream.h"
#include "Util/Exception/FileIO.h"
#include "Util/File.h"
#include "Util/FilePath.h"
#include "Util/String.h"

#include <cstdint>
#include <vector>

namespace Audio::Decode
{
// What the WAV and AIFF decoders share: a file of uncompressed samples at a data offset,
// read by seeking to the frame position and converted from the stored sample format, and
// a list of the file's other chunks. A subclass parses its header and states its byte
// order and the conversions it offers.
class PCMStream : public Stream
{
public:
    ~PCMStream() override;

    StreamFormat ReadHeader() override;
    StreamFormat Sync() override;
    StreamFormat GetFormat() override;
    uint32_t GetTotalFrames() override;
    uint32_t GetPosition() override;
    uint32_t GetRemainingFrames() override;
    void Seek(uint32_t uFrame) override;

    void ReadDoubleInterleaved(uint32_t uFrames, double* pDst, uint32_t& uFramesRead) override;
    void ReadFloatDeinterleaved(uint32_t uFrames, float* const* ppDst, uint32_t& uFramesRead) override;
    void ReadFloatInterleaved(uint32_t uFrames, float* pDst, uint32_t& uFramesRead) override;
    void ReadInt16Deinterleaved(uint32_t uFrames, int16_t* const* ppDst, uint32_t& uFramesRead) override;
    void ReadInt16Interleaved(uint32_t uFrames, int16_t* pDst, uint32_t& uFramesRead) override;
    void ReadRawInterleaved(uint32_t uFrames, uint8_t* pDst, uint32_t& uFramesRead) override;

    uint32_t GetChunkCount() override;
    void GetChunkInfo(uint32_t uIndex, uint32_t& uID, bool& bAfterData) override;
    void ReadChunk(uint32_t uIndex, std::vector<uint8_t>& data) override;
    bool HasChunk(uint32_t uID) override;
    void ReadChunkById(uint32_t uID, std::vector<uint8_t>& data) override;
    bool HasChunkNamed(uint32_t uID) override;
    void ReadChunkNamed(uint32_t uID, std::vector<uint8_t>& data) override;

    void Close() override;

    // count bytes of the file from uOffset into the vector; the file position is kept.
    // File errors pass out as Util::Exception::FileIO.
    virtual void ReadBytesAt(uint32_t uOffset, uint32_t uCount, std::vector<uint8_t>& data);

protected:
    enum class Op
    {
        Float,
        Double,
        Int16,
    };

    PCMStream(const FilePath& path, bool bBigEndian);

    // Fills m_format, m_uTotalFrames, m_uDataOffset and m_chunks from the open file, or
    // throws BadFormat. The file is open and every field cleared.
    virtual void ParseHeader() = 0;
    // True when the read operation converts the stored format; by default every
    // conversion this class has (ConvertsStored).
    virtual bool Converts(Op op) const;
    bool ConvertsStored(Op op) const;
    // The text of an unsupported conversion, %1 the frame count.
    virtual String UnsupportedText(const char* pszOperation) const = 0;

    [[noreturn]] void Fail(const String& strMessage, int32_t iErrno = 0) const;
    // A file error met by an operation, as BadFormat "FileIO Error: %1".
    [[noreturn]] void FailFileIO(const Util::Exception::FileIO& error) const;

    Util::File m_file;
    const bool m_bBigEndian;
    bool m_bSynced = false;
    StreamFormat m_format;
    uint32_t m_uPosition = 0;
    uint32_t m_uTotalFrames = 0;
    uint32_t m_uDataOffset = 0;
    std::vector<ChunkInfo> m_chunks;

private:
    // The prelude of every read: checks the state, clamps the count to the remaining
    // frames and checks the conversion (none for raw reads); returns the frames to read.
    uint32_t BeginRead(const char* pszOperation, uint32_t uFrames, uint32_t& uFramesRead, const Op* pOp);
    // Reads the stored bytes of the next n frames into pDst and advances the position.
    void ReadFrames(uint32_t n, void* pDst);
    // The next n frames of integer samples as floats, into pOut (n × channels values): the
    // caller's buffer for the float forms, m_floats for the double and 16-bit forms.
    void ReadAsFloats(uint32_t n, float* pOut);
    // One piece of ReadAsFloats, read through the scratch at once.
    void ReadPieceAsFloats(uint32_t n, float* pOut);
    // The most sample values that ReadAsFloats reads through its scratch at once.
    static constexpr uint32_t kScratchSamples = 16384;

    // Scratch, kept between reads; typed so that no sample is read through a foreign type.
    std::vector<uint8_t> m_bytes;
    std::vector<int16_t> m_int16;
    std::vector<int32_t> m_int32;
    std::vector<float> m_floats;
    std::vector<float> m_interleavedFloats;
    std::vector<int16_t> m_interleavedInt16;
};
} // namespace Audio::Decode
