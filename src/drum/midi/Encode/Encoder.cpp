/*
 * Writes a MIDI file front to back, seeking back only to fill in two numbers unknown at first:
 * each track's length and the header's track count. Track content goes through WriteCounted, so
 * m_uTrackBytes is both the running chunk size and the sign that a track is open. StartTrack comes
 * before a track's events, and Finish comes last.
 */
#include "drum/midi/Encode/Encoder.h"

#include "Util/File.h"
#include "Util/FileStream.h"

namespace MIDI::Encode
{
namespace
{
// The tag (4 bytes), chunk length (4) and format (2) come first, so the count sits at byte 10 of a
// stream written from its start.
constexpr uint32_t kTrackCountPos = 10;
constexpr uint8_t kEndOfTrack[] = {0x00, 0xFF, 0x2F, 0x00};
} // namespace

Encoder::Encoder(const FilePath& path, uint16_t uDivision)
    : m_pFile(std::make_unique<Util::FileStream>(path, Util::File::kOpenWrite | Util::File::kOpenReplace))
    , m_pStream(m_pFile.get())
{
    WriteHeader(uDivision);
}

Encoder::Encoder(Util::DataStream& out, uint16_t uDivision) : m_pStream(&out)
{
    WriteHeader(uDivision);
}

void Encoder::WriteHeader(uint16_t uDivision)
{
    // Set before the first integer goes out, since MIDI files are big-endian; the track count
    // stays 0 until Finish.
    m_pStream->SetByteOrder(Util::ByteOrderBigEndian);
    m_pStream->Write(4, "MThd");
    *m_pStream << uint32_t(6) << uint16_t(1) << uint16_t(0) << uDivision;
}

// The file was opened replacing: closing it without Close (the stream's destructor) removes
// the new file and leaves the path alone.
Encoder::~Encoder() = default;

uint32_t Encoder::EncodeVarLength(uint32_t uValue, uint8_t* pOut)
{
    uValue &= kMaxDelta;
    uint32_t uCount = 1;
    for (uint32_t uRest = uValue >> 7; uRest; uRest >>= 7)
        ++uCount;
    for (uint32_t i = 0; i < uCount; ++i)
    {
        // The highest seven bits go first, and each byte but the last has its top bit set: 200
        // needs two bytes, 0x81 and 0x48.
        const uint32_t uShift = 7 * (uCount - 1 - i);
        pOut[i] = static_cast<uint8_t>(((uValue >> uShift) & 0x7F) | (i + 1 < uCount ? 0x80 : 0x00));
    }
    return uCount;
}

void Encoder::WriteCounted(uint32_t uCount, const void* pData)
{
    m_pStream->Write(uCount, pData);
    m_uTrackBytes += uCount;
}

void Encoder::WriteVarLength(uint32_t uValue)
{
    uint8_t bytes[4];
    WriteCounted(EncodeVarLength(uValue, bytes), bytes);
}

void Encoder::StartTrack()
{
    // Must run before the counters are reset, because it needs the open track's byte count and
    // length position.
    EndTrack();
    m_uTrackBytes = 0;
    m_uLastTime = 0;
    ++m_uTrackCount;
    WriteCounted(4, "MTrk");
    m_uTrackLengthPos = m_pStream->Tell();
    const uint8_t zero[4] = {};
    WriteCounted(4, zero);
}

void Encoder::WriteTrackName(const String& strName)
{
    const uint8_t meta[] = {0x00, 0xFF, 0x03};
    WriteCounted(sizeof(meta), meta);
    WriteVarLength(strName.GetLength());
    WriteCounted(strName.GetLength(), strName.GetCString());
}

void Encoder::WriteTempo(uint32_t uMicrosecondsPerQuarter)
{
    const uint8_t bytes[] = {0x00,
                             0xFF,
                             0x51,
                             0x03,
                             static_cast<uint8_t>(uMicrosecondsPerQuarter >> 16),
                             static_cast<uint8_t>(uMicrosecondsPerQuarter >> 8),
                             static_cast<uint8_t>(uMicrosecondsPerQuarter)};
    WriteCounted(sizeof(bytes), bytes);
}

void Encoder::WriteEvent(uint32_t uTime, uint8_t uStatus, uint8_t uData1, uint8_t uData2)
{
    // An earlier time leaves m_uLastTime alone, so later deltas still add up: times 100, 90 and
    // 120 give 100, 0 and 20.
    const uint32_t uDelta = uTime > m_uLastTime ? uTime - m_uLastTime : 0;
    WriteVarLength(uDelta > kMaxDelta ? kMaxDelta : uDelta);
    const uint8_t bytes[] = {uStatus, uData1, uData2};
    WriteCounted(sizeof(bytes), bytes);
    if (uTime > m_uLastTime)
        m_uLastTime = uTime;
}

void Encoder::EndTrack()
{
    if (m_uTrackBytes == 0)
        return;
    WriteCounted(sizeof(kEndOfTrack), kEndOfTrack);
    const uint32_t uEnd = m_pStream->Tell();
    m_pStream->Seek(m_uTrackLengthPos);
    *m_pStream << uint32_t(m_uTrackBytes - 8);
    m_pStream->Seek(uEnd);
    m_uTrackBytes = 0;
    m_uLastTime = 0;
    m_uTrackLengthPos = 0;
}

void Encoder::Finish()
{
    if (m_bFinished)
        return;
    // A failure below leaves the path as it was; nothing tries again.
    m_bFinished = true;
    EndTrack();
    const uint32_t uEnd = m_pStream->Tell();
    m_pStream->Seek(kTrackCountPos);
    *m_pStream << m_uTrackCount;
    m_pStream->Seek(uEnd);
    // Null when writing into a caller's stream, which is left open.
    if (m_pFile)
        m_pFile->Close();
}
} // namespace MIDI::Encode
