/*
 * Delivers uncompressed samples from a file in the sample type the caller asks for. ReadHeader
 * opens the file and lets the subclass parse it; after that each read passes through BeginRead,
 * which checks and clamps, and ReadFrames, which fetches bytes and moves m_uPosition. Byte
 * swapping and conversion follow, through scratch vectors kept between calls, so one object can't
 * serve two reads at once. The deinterleaved forms are built on the interleaved ones. File errors
 * met by these operations reach the caller as BadFormat.
 */
#include "Audio/Decode/PCMStream.h"

#include "Audio/Decode/Exception/BadFormat.h"
#include "Audio/SampleConvert.h"
#include "dsp/Vec.h"
#include "dsp/VecConvert.h"

#include <algorithm>

namespace Audio::Decode
{
PCMStream::PCMStream(const FilePath& path, bool bBigEndian) : m_file(path), m_bBigEndian(bBigEndian) {}

PCMStream::~PCMStream()
{
    // A destructor must not throw: a failing close is dropped here.
    if (m_bSynced)
    {
        try
        {
            // The subclass part is already destroyed here, so this runs PCMStream::Close even when
            // a subclass overrides it.
            Close();
        }
        catch (...)
        {
        }
    }
}

void PCMStream::Fail(const String& strMessage, int32_t iErrno) const
{
    TAMBORO_THROW(Exception::BadFormat(strMessage, m_file.GetPath(), iErrno));
}

// Keeps the errno of the file error, so the caller can still tell the cause after the change of
// exception type.
void PCMStream::FailFileIO(const Util::Exception::FileIO& error) const
{
    Fail(String("FileIO Error: %1").Arg(error.GetDescription()), error.GetErrno());
}

// Repeated calls are cheap: once synced, the stored format is returned and neither the file nor
// the position is touched.
StreamFormat PCMStream::ReadHeader()
{
    if (m_bSynced)
        return m_format;

    m_uPosition = 0;
    m_uTotalFrames = 0;
    m_uDataOffset = 0;
    m_chunks.clear();
    try
    {
        // A handle left by an earlier failed attempt is released before the file is opened
        // again.
        m_file.Close();
        m_file.Open(Util::File::kOpenNoEffect | Util::File::kOpenRead);
        ParseHeader();
        m_file.Seek(m_uDataOffset);
    }
    catch (const Util::Exception::FileIO& error)
    {
        // A second failure while closing is swallowed, so that the error that stopped the header
        // parse is the one reported.
        try
        {
            m_file.Close();
        }
        catch (...)
        {
        }
        FailFileIO(error);
    }
    catch (...)
    {
        try
        {
            m_file.Close();
        }
        catch (...)
        {
        }
        throw;
    }
    // Set last, after parsing and the seek have both succeeded; a failed attempt therefore stays
    // unsynced and can be repeated.
    m_bSynced = true;
    return m_format;
}

StreamFormat PCMStream::Sync()
{
    return ReadHeader();
}

StreamFormat PCMStream::GetFormat()
{
    return m_format;
}

uint32_t PCMStream::GetTotalFrames()
{
    return m_uTotalFrames;
}

uint32_t PCMStream::GetPosition()
{
    return m_uPosition;
}

// The comparison comes before the subtraction because the unsigned difference would wrap. The
// result is 0 before sync, after Close and at the end.
uint32_t PCMStream::GetRemainingFrames()
{
    return (m_bSynced && m_uTotalFrames > m_uPosition) ? m_uTotalFrames - m_uPosition : 0;
}

void PCMStream::Seek(uint32_t uFrame)
{
    // This test precedes the sync check, so seeking to the current position does nothing even on
    // an unsynced stream.
    if (uFrame == m_uPosition)
        return;
    if (!m_bSynced)
        Fail(String("Seek to %1 when not sync'd").Arg(uFrame));
    // A seek to exactly m_uTotalFrames is allowed; it leaves no remaining frames, and the next
    // read returns 0.
    if (uFrame > m_uTotalFrames)
        Fail(String("Seek to %1, total sample frames %2").Arg(uFrame).Arg(m_uTotalFrames));
    m_uPosition = uFrame;
    try
    {
        // Widened to 64 bits before multiplying, so the product can't wrap. With data at offset 44
        // and 4-byte frames, frame 1000 lies at 4044.
        m_file.Seek(uint64_t(m_uDataOffset) + uint64_t(uFrame) * m_format.FrameBytes());
    }
    catch (const Util::Exception::FileIO& error)
    {
        FailFileIO(error);
    }
}

// Stored floats must be 4 bytes wide, whichever operation is asked for. For integers the widths
// differ: 8-bit samples convert to float only, and 32-bit samples to float or double but not to 16
// bits. The read methods choose their branches by width and rely on these limits, so a new width
// needs a branch there too.
bool PCMStream::ConvertsStored(Op op) const
{
    const uint32_t uBytes = m_format.uBytesPerSample;
    if (m_format.bFloat)
        return uBytes == 4;
    switch (op)
    {
    case Op::Float:
        return uBytes >= 1 && uBytes <= 4;
    case Op::Double:
        return uBytes >= 2 && uBytes <= 4;
    case Op::Int16:
        return uBytes == 2 || uBytes == 3;
    }
    return false;
}

bool PCMStream::Converts(Op op) const
{
    return ConvertsStored(op);
}

// A request for 0 frames returns before the conversion is checked, but a request at the end of the
// data does not, so an unsupported conversion fails there as well. uFramesRead is set before any
// byte is read and so counts only if the whole read returns normally.
uint32_t PCMStream::BeginRead(const char* pszOperation, uint32_t uFrames, uint32_t& uFramesRead, const Op* pOp)
{
    uFramesRead = 0;
    if (!m_bSynced)
        Fail(String("%1 %2 when not sync'd").Arg(pszOperation).Arg(uFrames));
    if (uFrames == 0)
        return 0;
    const uint32_t n = std::min(uFrames, GetRemainingFrames());
    uFramesRead = n;
    if (pOp && !Converts(*pOp))
        Fail(UnsupportedText(pszOperation).Arg(n));
    return n;
}

void PCMStream::ReadFrames(uint32_t n, void* pDst)
{
    // Every read seeks first, so it never depends on where a chunk read or a failed read
    // left the file. The header parse bounds the data to 32-bit offsets.
    const uint32_t uFrameBytes = m_format.FrameBytes();
    try
    {
        m_file.Seek(uint64_t(m_uDataOffset) + uint64_t(m_uPosition) * uFrameBytes);
        m_file.Read(pDst, n * uFrameBytes);
    }
    catch (const Util::Exception::FileIO& error)
    {
        FailFileIO(error);
    }
    // Advanced only after the read succeeded, so a throwing read leaves the position unchanged.
    // The count n must already be clamped by BeginRead, as it isn't checked here.
    m_uPosition += n;
}

void PCMStream::ReadAsFloats(uint32_t n, float* pOut)
{
    // Through scratch of a bounded size, piece by piece: scratch as large as the read (a
    // whole sample file, often) would be that much memory touched for the first time, which
    // costs more than the conversion. A failed read leaves the position where it was.
    const uint32_t uChannels = m_format.uChannels;
    // Stereo gives 8192 frames per piece, so 20000 frames are read as 8192, 8192 and 3616. The
    // inner maximum prevents a division by zero channels, the outer one a piece of 0 frames, with
    // which the loop would never end.
    const uint32_t uPieceFrames = std::max<uint32_t>(1, kScratchSamples / std::max<uint32_t>(1, uChannels));
    const uint32_t uStart = m_uPosition;
    try
    {
        for (uint32_t uDone = 0; uDone < n;)
        {
            const uint32_t uFrames = std::min(n - uDone, uPieceFrames);
            // Moves m_uPosition on through ReadFrames, so the loop tracks only its place in the
            // output.
            ReadPieceAsFloats(uFrames, pOut + size_t(uDone) * uChannels);
            uDone += uFrames;
        }
    }
    catch (...)
    {
        // Earlier pieces have already advanced the position, so it is put back for the read as a
        // whole.
        m_uPosition = uStart;
        throw;
    }
}

void PCMStream::ReadPieceAsFloats(uint32_t n, float* pOut)
{
    const size_t count = size_t(n) * m_format.uChannels;
    switch (m_format.uBytesPerSample)
    {
    case 1:
        // The vector is sized to exactly this piece, which lets the loop below flip each element
        // without touching stale samples.
        m_bytes.resize(count);
        ReadFrames(n, m_bytes.data());
        if (m_bBigEndian) // AIFF's 8-bit samples are signed: move them to offset binary
            for (uint8_t& b : m_bytes)
                b ^= 0x80;
        // After the flip both byte orders look alike: signed -128, 0 and 127 have become 0, 128
        // and 255.
        DSP::Vec::ConvertUInt8ToFloat(uint32_t(count), m_bytes.data(), pOut);
        DSP::Vec::NormalizeFloat(uint32_t(count), pOut, pOut, 128.0f, 128.0f);
        break;
    case 2:
        m_int16.resize(count);
        ReadFrames(n, m_int16.data());
        if (m_bBigEndian)
            ReverseSampleBytes(count, 2, reinterpret_cast<uint8_t*>(m_int16.data()));
        DSP::Vec::ConvertInt16ToFloat(uint32_t(count), m_int16.data(), pOut, 15);
        break;
    case 3:
        m_bytes.resize(count * 3);
        ReadFrames(n, m_bytes.data());
        Unpack24ToFloat(count, m_bytes.data(), pOut, m_bBigEndian);
        break;
    default: // 4
        if (m_format.bFloat)
        {
            // Stored floats need no scratch, as pOut already has their type and size. This branch
            // serves the double and 16-bit reads; ReadFloatInterleaved handles stored floats
            // itself.
            ReadFrames(n, pOut);
            if (m_bBigEndian)
                ReverseSampleBytes(count, 4, reinterpret_cast<uint8_t*>(pOut));
        }
        else
        {
            m_int32.resize(count);
            ReadFrames(n, m_int32.data());
            if (m_bBigEndian)
                ReverseSampleBytes(count, 4, reinterpret_cast<uint8_t*>(m_int32.data()));
            DSP::Vec::ConvertInt32ToFloat(uint32_t(count), m_int32.data(), pOut, 31);
        }
        break;
    }
}

void PCMStream::ReadFloatInterleaved(uint32_t uFrames, float* pDst, uint32_t& uFramesRead)
{
    const Op op = Op::Float;
    const uint32_t n = BeginRead("ReadFloatInterleaved", uFrames, uFramesRead, &op);
    if (n == 0)
        return;
    const size_t count = size_t(n) * m_format.uChannels;
    if (m_format.bFloat)
    {
        // Stored floats land in the caller's buffer and are put in host order there.
        ReadFrames(n, pDst);
        if (m_bBigEndian)
            ReverseSampleBytes(count, 4, reinterpret_cast<uint8_t*>(pDst));
        return;
    }
    ReadAsFloats(n, pDst);
}

// 16-bit and 32-bit integers go straight to double, because a float has 24 significant bits and
// would round many 32-bit values.
void PCMStream::ReadDoubleInterleaved(uint32_t uFrames, double* pDst, uint32_t& uFramesRead)
{
    const Op op = Op::Double;
    const uint32_t n = BeginRead("ReadFloatInterleaved", uFrames, uFramesRead, &op);
    if (n == 0)
        return;
    const size_t count = size_t(n) * m_format.uChannels;
    if (m_format.uBytesPerSample == 2)
    {
        m_int16.resize(count);
        ReadFrames(n, m_int16.data());
        if (m_bBigEndian)
            ReverseSampleBytes(count, 2, reinterpret_cast<uint8_t*>(m_int16.data()));
        DSP::Vec::ConvertInt16ToDouble(uint32_t(count), m_int16.data(), pDst, 15);
    }
    else if (m_format.uBytesPerSample == 4 && !m_format.bFloat)
    {
        m_int32.resize(count);
        ReadFrames(n, m_int32.data());
        if (m_bBigEndian)
            ReverseSampleBytes(count, 4, reinterpret_cast<uint8_t*>(m_int32.data()));
        DSP::Vec::ConvertInt32ToDouble(uint32_t(count), m_int32.data(), pDst, 31);
    }
    else
    {
        // 24-bit values are formed in single precision first; floats are widened.
        m_floats.resize(count);
        // m_floats can be the target because ReadPieceAsFloats uses only the byte and integer
        // vectors as scratch.
        ReadAsFloats(n, m_floats.data());
        DSP::Vec::ConvertFloatToDouble(uint32_t(count), m_floats.data(), pDst);
    }
}

void PCMStream::ReadInt16Interleaved(uint32_t uFrames, int16_t* pDst, uint32_t& uFramesRead)
{
    const Op op = Op::Int16;
    const uint32_t n = BeginRead("ReadInt16Interleaved", uFrames, uFramesRead, &op);
    if (n == 0)
        return;
    const size_t count = size_t(n) * m_format.uChannels;
    // Samples already stored in 16 bits go directly into the caller's buffer and keep their exact
    // values; other formats pass through float.
    if (m_format.uBytesPerSample == 2)
    {
        ReadFrames(n, pDst);
        if (m_bBigEndian)
            ReverseSampleBytes(count, 2, reinterpret_cast<uint8_t*>(pDst));
        return;
    }
    m_floats.resize(count);
    ReadAsFloats(n, m_floats.data());
    DSP::Vec::ConvertFloatToInt16(uint32_t(count), m_floats.data(), pDst, -15, false);
}

void PCMStream::ReadRawInterleaved(uint32_t uFrames, uint8_t* pDst, uint32_t& uFramesRead)
{
    // The null operation skips the conversion check, so stored formats that no other read accepts
    // can still be fetched raw.
    const uint32_t n = BeginRead("ReadRawInterleaved", uFrames, uFramesRead, nullptr);
    if (n == 0)
        return;
    ReadFrames(n, pDst);
    // Big-endian samples are handed out in little-endian order. Signed 8-bit samples stay signed
    // here, unlike in ReadPieceAsFloats.
    if (m_bBigEndian)
        ReverseSampleBytes(size_t(n) * m_format.uChannels, m_format.uBytesPerSample, pDst);
}

void PCMStream::ReadFloatDeinterleaved(uint32_t uFrames, float* const* ppDst, uint32_t& uFramesRead)
{
    uFramesRead = 0;
    // Checked here as well as in BeginRead, since the scratch below is sized from the format and
    // the remaining frames; the message also names this operation.
    if (!m_bSynced)
        Fail(String("ReadFloatDeinterleaved %1 when not sync'd").Arg(uFrames));
    if (uFrames == 0)
        return;
    // Sized for what the read can deliver, not for what was asked.
    const uint32_t uCap = std::min(uFrames, GetRemainingFrames());
    // The cap equals the count BeginRead will work out, so the buffer fits exactly: at frame 90 of
    // 100, a request for 50 makes room for 10.
    m_interleavedFloats.resize(size_t(uCap) * m_format.uChannels);
    ReadFloatInterleaved(uFrames, m_interleavedFloats.data(), uFramesRead);
    DSP::Vec::DeinterleaveFloat(m_format.uChannels, uFramesRead, m_interleavedFloats.data(), ppDst);
}

void PCMStream::ReadInt16Deinterleaved(uint32_t uFrames, int16_t* const* ppDst, uint32_t& uFramesRead)
{
    uFramesRead = 0;
    if (!m_bSynced)
        Fail(String("ReadInt16Deinterleaved %1 when not sync'd").Arg(uFrames));
    if (uFrames == 0)
        return;
    const uint32_t uCap = std::min(uFrames, GetRemainingFrames());
    // A vector of its own, because the call below may use m_floats and the piece scratch while it
    // fills this one.
    m_interleavedInt16.resize(size_t(uCap) * m_format.uChannels);
    ReadInt16Interleaved(uFrames, m_interleavedInt16.data(), uFramesRead);
    DeinterleaveInt16(m_format.uChannels, uFramesRead, m_interleavedInt16.data(), ppDst);
}

uint32_t PCMStream::GetChunkCount()
{
    return uint32_t(m_chunks.size());
}

void PCMStream::GetChunkInfo(uint32_t uIndex, uint32_t& uID, bool& bAfterData)
{
    // An index out of range leaves both outputs as the caller set them, so they need initial
    // values.
    if (uIndex >= m_chunks.size())
        return;
    uID = m_chunks[uIndex].uID;
    bAfterData = m_chunks[uIndex].bAfterData;
}

void PCMStream::ReadChunk(uint32_t uIndex, std::vector<uint8_t>& data)
{
    // Here an index out of range leaves data unchanged, whereas ReadChunkById empties it when no
    // chunk matches.
    if (uIndex >= m_chunks.size())
        return;
    try
    {
        ReadBytesAt(m_chunks[uIndex].uOffset, m_chunks[uIndex].uSize, data);
    }
    catch (const Util::Exception::FileIO& error)
    {
        FailFileIO(error);
    }
}

bool PCMStream::HasChunk(uint32_t uID)
{
    return std::any_of(m_chunks.begin(), m_chunks.end(), [uID](const ChunkInfo& chunk) { return chunk.uID == uID; });
}

void PCMStream::ReadChunkById(uint32_t uID, std::vector<uint8_t>& data)
{
    for (uint32_t i = 0; i < m_chunks.size(); ++i)
    {
        // When several chunks share an ID, the first in the list wins; later ones can be reached
        // only by index through ReadChunk.
        if (m_chunks[i].uID == uID)
        {
            ReadChunk(i, data);
            return;
        }
    }
    data.clear();
}

bool PCMStream::HasChunkNamed(uint32_t uID)
{
    return HasChunk(uID);
}

void PCMStream::ReadChunkNamed(uint32_t uID, std::vector<uint8_t>& data)
{
    ReadChunkById(uID, data);
}

void PCMStream::ReadBytesAt(uint32_t uOffset, uint32_t uCount, std::vector<uint8_t>& data)
{
    // The position is saved so that a chunk can be read between other file operations. If the read
    // throws, it isn't restored, which sample reads tolerate because ReadFrames seeks first.
    const checked_uint64 position = m_file.Tell();
    m_file.Seek(uOffset);
    data.resize(uCount);
    m_file.Read(data.data(), uCount);
    m_file.Seek(position.uValue);
}

void PCMStream::Close()
{
    try
    {
        m_file.Close();
    }
    catch (const Util::Exception::FileIO& error)
    {
        // The file is let go all the same; the decoder stays synced and its reads fail.
        FailFileIO(error);
    }
    // Format, position and chunk list keep their values after closing, but reads now fail until
    // ReadHeader opens and parses the file again, starting at frame 0.
    m_bSynced = false;
}
} // namespace Audio::Decode
