/*
 * Finds the format and the sample data in a RIFF/WAVE file, then hands out frames as float or
 * double. ReadHeader walks the chunks once and leaves behind the format and m_dataChunks, a table
 * of file ranges trimmed to whole frames. A read turns its frame number into a place in that
 * table, gathers the raw bytes in m_buffer and converts them into the caller's memory. The header
 * must have been read first, since the frame size and the table come from it. Reads share the
 * buffer, so each holds the lock until its conversion is done.
 */
#include "host/engine/Decode/WAV/Decoder.h"

#include "host/engine/Decode/SampleConversion.h"

#include "Audio/SampleRates.h"
#include "Audio/WaveFormat.h"
#include "Util/ByteLoad.h"
#include "Util/ScopedLock.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace Travik::Decode::WAV
{
namespace
{
constexpr auto U16 = Util::LoadLittleEndian16;
constexpr auto U32 = Util::LoadLittleEndian32;
using Audio::kWaveExtensionBytes;
using Audio::kWaveFormatBytes;
using Audio::kWaveSubFormatTail;
using Audio::kWaveTagExtensible;
using Audio::kWaveTagFloat;
using Audio::kWaveTagPCM;
} // namespace

Decoder::Decoder(const FilePath& path, bool* pbOk) : FileDecoder(path, pbOk)
{
    // Called from this constructor because a virtual call made while FileDecoder is being
    // constructed would not reach this class's ReadHeader.
    ReadHeaderIfOpened(pbOk);
}

Decoder::~Decoder() = default;

void Decoder::GetFormat(int* pnBits, bool* pbFloat)
{
    Util::ScopedLock lock(*m_pLock);
    if (pnBits)
        *pnBits = m_nBits;
    if (pbFloat)
        *pbFloat = m_bFloat;
}

// Searches forward from m_uCursor and skips chunks with other names; those already passed are not
// looked at again. On success the size is still unread, so the caller reads it next.
bool Decoder::FindChunk(const char* pszID)
{
    for (;;)
    {
        uint8_t header[4];
        if (BytesLeft() < 4 || !ReadAt(4, header))
            return false;
        if (std::memcmp(header, pszID, 4) == 0)
            return true; // standing on the chunk's size field
        if (BytesLeft() < 4 || !ReadAt(4, header))
            return false;
        uint64_t uSize = U32(header);
        if (uSize > BytesLeft())
            return false;
        // An odd-sized chunk is followed by a pad byte that its size leaves out: 5 bytes of
        // content take up 6.
        uSize += uSize & 1;
        m_uCursor += uSize;
    }
}

bool Decoder::ReadHeader()
{
    m_dataChunks.clear();
    m_uChannels = 0;
    m_fSampleRate = 0.0f;
    m_uFrames = 0;
    m_nBits = 0;
    m_uBytesPerSample = 0;
    m_bFloat = false;
    m_uChunk = 0;
    m_uChunkOffset = 0;
    m_uFileSize = m_file.GetEndOffset();
    m_uCursor = 0;

    uint8_t riff[12];
    if (BytesLeft() < 12 || !ReadAt(12, riff))
        return false;
    if (std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
        return false;

    uint8_t field[kWaveExtensionBytes];
    if (!FindChunk("fmt ") || !ReadAt(4, field))
        return false;
    const uint32_t uFmtSize = U32(field);
    if (uFmtSize < kWaveFormatBytes)
        return false;
    // Taken before the fields are read, so that the cursor can later jump over whatever part of
    // the chunk was not needed.
    const uint64_t uFmtEnd = m_uCursor + uFmtSize;

    uint8_t fmt[kWaveFormatBytes];
    if (!ReadAt(kWaveFormatBytes, fmt))
        return false;
    const uint16_t uTag = U16(fmt);
    const uint16_t uChannels = U16(fmt + 2);
    const uint32_t uRate = U32(fmt + 4);
    const uint16_t uBits = U16(fmt + 14);

    bool bFloat = false;
    if (uTag == kWaveTagFloat)
        bFloat = true;
    else if (uTag == kWaveTagExtensible)
    {
        if (!ReadAt(2, field) || U16(field) < kWaveExtensionBytes)
            return false;
        // valid bits (2), channel mask (4), sub-format GUID (16)
        if (!ReadAt(kWaveExtensionBytes, field))
            return false;
        const uint8_t* pGuid = field + 6;
        const uint32_t uSubFormat = U32(pGuid);
        if (std::memcmp(pGuid + 4, kWaveSubFormatTail.data(), kWaveSubFormatTail.size()) != 0 ||
            (uSubFormat != kWaveTagPCM && uSubFormat != kWaveTagFloat))
            return false;
        bFloat = uSubFormat == kWaveTagFloat;
    }
    else if (uTag != kWaveTagPCM)
        return false;

    if (uChannels == 0 || !Audio::IsUsableSampleRate(uRate) || uBits == 0)
        return false;
    // Bits round up to whole bytes, so 12 bits take 2 bytes and 20 take 3. Float passes only at 4
    // bytes.
    const uint32_t uBytesPerSample = (uBits + 7u) / 8u;
    if (bFloat ? uBytesPerSample != 4 : uBytesPerSample > 4)
        return false;
    m_uChannels = uChannels;
    m_fSampleRate = float(uRate);
    m_nBits = uBits;
    m_uBytesPerSample = uBytesPerSample;
    m_bFloat = bFloat;

    m_uCursor = uFmtEnd;

    // Cannot be 0, as zero channels and zero bits were refused above; the division below relies on
    // it.
    const uint64_t uFrameBytes = uint64_t(m_uChannels) * m_uBytesPerSample;
    while (FindChunk("data"))
    {
        if (BytesLeft() <= 4 || !ReadAt(4, field))
            break;
        const uint64_t uSize = U32(field);
        const uint64_t uLeft = BytesLeft();
        // A chunk that claims more than the file holds (a recording cut short, or a size
        // never patched) holds the whole frames that are there.
        const uint64_t uFrames = std::min(uSize, uLeft) / uFrameBytes;
        // With 4-byte frames a chunk of 10 bytes counts as 2 frames, or 8 bytes, and its last 2
        // are ignored. Chunks without a whole frame stay out of the table.
        if (uFrames > 0)
            m_dataChunks.push_back({m_uCursor, uFrames * uFrameBytes});
        m_uFrames += uFrames;
        const uint64_t uPadded = uSize + (uSize & 1);
        // Another chunk needs 8 bytes of name and size plus some content.
        if (uLeft <= uPadded + 8)
            break; // no room for another chunk
        m_uCursor += uPadded;
    }
    // A file without sample data still succeeds, with m_uFrames at 0; ReadBytes then refuses every
    // frame.
    return true;
}

bool Decoder::ReadBytes(uint64_t uFrame, uint32_t uFrames, int* pError)
{
    auto fail = [pError](int iCode) {
        if (pError)
            *pError = iCode;
        return false;
    };
    if (uFrame >= m_uFrames)
        return fail(kErrorFirstFramePastEnd);

    // With 4-byte frames and chunks of 400 and 200 bytes, frame 120 starts at byte 480, which is
    // byte 80 of the second chunk.
    const uint64_t uFrameBytes = uint64_t(m_uChannels) * m_uBytesPerSample;
    uint64_t uBytePos = uFrame * uFrameBytes;
    uint32_t uChunk = 0;
    while (uChunk < m_dataChunks.size() && uBytePos >= m_dataChunks[uChunk].uBytes)
        uBytePos -= m_dataChunks[uChunk++].uBytes;
    if (uChunk == m_dataChunks.size())
        return fail(kErrorNoChunkForFrame);
    m_uChunk = uChunk;
    m_uChunkOffset = uBytePos;

    const uint64_t uWanted = uint64_t(uFrames) * uFrameBytes;
    if (!ResizeBuffer(m_buffer, uWanted))
        return fail(ENOMEM);
    uint64_t uDone = 0;
    while (uDone < uWanted)
    {
        // A request reaching past the last frame fails as a whole instead of coming back short.
        if (m_uChunk >= m_dataChunks.size())
            return fail(kErrorChunksEnded);
        const DataChunk& chunk = m_dataChunks[m_uChunk];
        const uint64_t uPiece = std::min(chunk.uBytes - m_uChunkOffset, uWanted - uDone);
        // A piece lies within one chunk, and chunk sizes are 32-bit.
        if (!m_file.Read(uint32_t(uPiece), m_buffer.data() + uDone, checked_uint64(chunk.uOffset + m_uChunkOffset),
                         pError))
            return false;
        uDone += uPiece;
        m_uChunkOffset += uPiece;
        if (m_uChunkOffset == chunk.uBytes)
        {
            ++m_uChunk;
            m_uChunkOffset = 0;
        }
    }
    return true;
}

template <typename T>
bool Decoder::ReadFrames(uint64_t uFrame, uint32_t uFrames, T* pDst, int* pError)
{
    if (uFrames == 0)
        return true;
    Util::ScopedLock lock(*m_pLock);
    if (!ReadBytes(uFrame, uFrames, pError))
        return false;
    ConvertSamples(m_uBytesPerSample, m_bFloat, size_t(uFrames) * m_uChannels, m_buffer.data(), pDst);
    return true;
}

bool Decoder::ReadFloat(uint64_t uFrame, uint32_t uFrames, float* pDst, int* pError)
{
    return ReadFrames(uFrame, uFrames, pDst, pError);
}

bool Decoder::ReadDouble(uint64_t uFrame, uint32_t uFrames, double* pDst, int* pError)
{
    return ReadFrames(uFrame, uFrames, pDst, pError);
}
} // namespace Travik::Decode::WAV
