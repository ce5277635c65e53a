/*
 * Holds the machinery common to the encoders: opening the file, tracking the sample data chunk,
 * counting frames and patching the container size. StartContainer must run first; BeginSamples
 * then opens the data chunk through the derived class's WriteDataChunkHeader, and EndWritingData
 * closes it for good. Derived classes report each block with CountFrames, because the pad byte and
 * the final sizes are computed from that count.
 */
#include "Audio/Encode/PCMEncoder.h"

#include "Audio/Encode/Exception/EncodeError.h"
#include "Audio/FileBytes.h"
#include "dsp/Vec.h"

namespace Audio::Encode
{
PCMEncoder::PCMEncoder(const FilePath& path, const StreamFormat& format, const Util::NewFile& newFile)
    : m_format(format)
    , m_file(path)
    , m_newFile(newFile)
{
}

// The file was opened replacing (StartContainer): closing it without Close removes the new
// file and leaves the path alone.
PCMEncoder::~PCMEncoder() = default;

void PCMEncoder::Fail(const String& strMessage)
{
    TAMBORO_THROW(Exception::EncodeError(strMessage));
}

void PCMEncoder::FailUnsupported(uint32_t uFrames) const
{
    Fail(String("WriteFloatInterleaved %1 called with unsupported bytes per sample / floating-point: %2/%3")
             .Arg(uFrames)
             .Arg(m_format.uBytesPerSample)
             .Arg(m_format.bFloat ? '1' : '0'));
}

FilePath PCMEncoder::GetFile()
{
    return m_file.GetPath();
}

StreamFormat PCMEncoder::GetFormat()
{
    return m_format;
}

void PCMEncoder::BeginSamples()
{
    // Later blocks of an open chunk leave here, so the header is written once.
    if (m_bWritingData)
        return;
    if (m_bDataFinished)
        Fail("Write called after we finished writing our data chunk");
    m_bWritingData = true;
    m_bDataStarted = true;
    WriteDataChunkHeader();
}

void PCMEncoder::StartContainer(uint32_t uID, bool bBigEndian)
{
    m_bWritingData = false;
    m_bDataFinished = false;
    m_bDataStarted = false;
    // Forgotten until a new header records it, so that Finish cannot patch an offset from an
    // earlier file.
    m_dataSizePosition = checked_uint();

    // The file at the path keeps its bytes until Finish has written the whole new one.
    m_file.Open(Util::File::kOpenWrite | Util::File::kOpenReplace, m_newFile);
    WriteFourCC(m_file, uID);
    m_sizePosition = checked_uint(uint32_t(m_file.Tell().uValue));
    WriteU32(m_file, 0, bBigEndian);
}

void PCMEncoder::PatchContainerSize(bool bBigEndian)
{
    if (!m_sizePosition.bValid)
        return;
    // Seeking first hands the buffered bytes to the system, so the size is complete.
    m_file.Seek(m_sizePosition.uValue);
    const uint64_t uSize = m_file.GetSize().uValue;
    // The size field excludes the first 8 bytes, and the test keeps the subtraction from wrapping.
    // A length of 1001 is rounded up and stored as 994.
    if (uSize > 7)
        WriteU32(m_file, uint32_t(uSize + (uSize & 1) - 8), bBigEndian);
}

void PCMEncoder::WritePadded(const std::vector<uint8_t>& data)
{
    m_file.Write(data.data(), uint32_t(data.size()));
    if (data.size() & 1)
    {
        const uint8_t uPad = 0;
        m_file.Write(&uPad, 1);
    }
}

void PCMEncoder::WriteSampleBytes(const void* pData, size_t uBytes)
{
    // A large block may skip the buffer only when nothing is pending, or it would overtake earlier
    // samples. Blocks of 4096 bytes gather until the sixteenth reaches 65536 and sends them all.
    if (m_pending.empty() && uBytes >= kSampleWrite)
    {
        m_file.Write(pData, uint32_t(uBytes));
        return;
    }
    const uint8_t* p = static_cast<const uint8_t*>(pData);
    m_pending.insert(m_pending.end(), p, p + uBytes);
    if (m_pending.size() >= kSampleWrite)
        FlushSampleBytes();
}

void PCMEncoder::FlushSampleBytes()
{
    if (m_pending.empty())
        return;
    // Dropped on failure too: the file is broken then, and nothing is sent twice.
    try
    {
        m_file.Write(m_pending.data(), uint32_t(m_pending.size()));
    }
    catch (...)
    {
        m_pending.clear();
        throw;
    }
    m_pending.clear();
}

void PCMEncoder::EndWritingData()
{
    if (!m_bWritingData)
        return;
    // Pending samples must go out before the pad byte. The pad is not part of DataBytes: 3 mono
    // frames of 24 bits count as 9 bytes but occupy 10.
    FlushSampleBytes();
    if (DataBytes() & 1)
    {
        const uint8_t uPad = 0;
        m_file.Write(&uPad, 1);
    }
    m_bWritingData = false;
    m_bDataFinished = true;
}

void PCMEncoder::EnsureDataChunk()
{
    if (!m_sizePosition.bValid || m_bDataStarted)
        return;
    BeginSamples();
    // Adding zero frames still makes the count valid, which Finish requires before it patches the
    // sizes.
    CountFrames(0);
    EndWritingData();
}

void PCMEncoder::CountFrames(uint32_t uFrames)
{
    m_framesWritten = checked_uint(m_framesWritten.uValue + uFrames);
}

uint32_t PCMEncoder::DataBytes() const
{
    return m_framesWritten.uValue * m_format.uChannels * m_format.uBytesPerSample;
}

void PCMEncoder::WriteFloatDeinterleaved(uint32_t uFrames, const float* const* ppSrc)
{
    // This buffer is separate from m_floats because the AIFF WriteFloatInterleaved assigns
    // m_floats from its source, which must not be the same array.
    m_interleaved.resize(size_t(uFrames) * m_format.uChannels);
    DSP::Vec::InterleaveFloat(m_format.uChannels, uFrames, ppSrc, m_interleaved.data());
    WriteFloatInterleaved(uFrames, m_interleaved.data());
}
} // namespace Audio::Encode
