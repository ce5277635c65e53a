/*
 * Recognises RIFF WAVE data and turns a file's header into the state PCMStream holds: format,
 * sample data offset, frame count and the list of other chunks. ParseHeader checks the 12-byte
 * RIFF header, then walks the chunks once, passing the first format chunk to ParseFormatChunk and
 * noting where the first data chunk lies. Numbers are read little-endian, but chunk ids big-endian
 * so that they compare equal to FourCC values.
 */
#include "Audio/Decode/WAV/Decoder_wav.h"

#include "Audio/Decode/Guid.h"
#include "Audio/FileBytes.h"
#include "Audio/FourCC.h"
#include "Audio/WaveFormat.h"
#include "Util/ByteLoad.h"

namespace Audio::Decode::WAV
{
namespace
{
// The published subtypes of the extensible format differ only in Data1, the format tag.
constexpr Guid SubtypeOf(uint16_t uTag)
{
    // The 12 tail bytes fill Data2 (0 and 1), Data3 (2 and 3) and Data4 (4 to 11). The WAV encoder
    // writes the same tail after a 32-bit tag, so its extensible files match these constants.
    const auto& t = kWaveSubFormatTail;
    return {uTag,
            Util::LoadLittleEndian16(&t[0]),
            Util::LoadLittleEndian16(&t[2]),
            {t[4], t[5], t[6], t[7], t[8], t[9], t[10], t[11]}};
}
constexpr Guid kSubtypePCM = SubtypeOf(kWaveTagPCM);
constexpr Guid kSubtypeFloat = SubtypeOf(kWaveTagFloat);
} // namespace

Decoder::Decoder(const FilePath& path) : PCMStream(path, false) {}

bool Decoder::IsWaveData(const std::vector<uint8_t>& data)
{
    // The size test must come first: the second id occupies bytes 8 to 11.
    return data.size() >= 12 && FourCCAt(data.data()) == FourCC("RIFF") && FourCCAt(data.data() + 8) == FourCC("WAVE");
}

uint32_t Decoder::GetType()
{
    return kTypeWAV;
}

String Decoder::UnsupportedText(const char* pszOperation) const
{
    return String(pszOperation) + " %1 called, unsupported conversion";
}

void Decoder::ParseHeader()
{
    const uint64_t uFileSize = m_file.GetSize().uValue;
    if (uFileSize < 12)
        Fail(String("File size too small to contain a valid RIFF header: %1 bytes").Arg((unsigned long long)uFileSize));

    uint8_t header[12];
    m_file.Read(header, 12);
    if (FourCCAt(header) != FourCC("RIFF") || FourCCAt(header + 8) != FourCC("WAVE"))
        Fail("Invalid RIFF header");

    // The RIFF size is not trusted: the walk runs to the end of the file. Every step moves
    // at least 8 bytes on, so it ends; a chunk that does not fit in the file, or past the
    // reach of 32-bit offsets, ends it.
    bool bFormatSeen = false;
    bool bDataSeen = false;
    uint32_t uDataSize = 0;
    uint64_t uPos = 12;
    for (;;)
    {
        // Room is checked for the 4-byte id, then for the 4-byte size, so neither read runs past
        // the end.
        if (uPos >= uFileSize || uFileSize - uPos <= 3)
            break;
        const uint32_t uID = ReadU32(m_file, true);
        if (uFileSize - (uPos + 4) <= 3)
            break;
        const uint32_t uSize = ReadU32(m_file, false);
        const uint64_t uBody = uPos + 8;
        if (uFileSize - uBody < uSize || uBody + uSize > 0xFFFFFFFFu)
            break;

        if (uID == FourCC("data"))
        {
            // Only the first data chunk counts. A later one is stepped over and not listed in
            // m_chunks; repeated format chunks are treated the same way.
            if (!bDataSeen)
            {
                m_uDataOffset = uint32_t(uBody);
                uDataSize = uSize;
                bDataSeen = true;
            }
        }
        else if (uID == FourCC("fmt "))
        {
            if (!bFormatSeen)
            {
                ParseFormatChunk(uSize);
                bFormatSeen = true;
            }
        }
        else
        {
            m_chunks.push_back({uID, uint32_t(uBody), uSize, bDataSeen});
        }
        // Chunks start at even offsets: a body at 20 with size 5 ends at 25, so the next header is
        // at 26. Because the seek is absolute, it does not matter how many bytes ParseFormatChunk
        // consumed.
        uPos = uBody + uSize + (uSize & 1);
        m_file.Seek(uPos);
    }

    // Both chunks are required before the division below. ParseFormatChunk has refused zero
    // channels and zero bits by then, so the divisor is not zero. With 4-byte frames, 10 data
    // bytes give 2 frames.
    if (!bFormatSeen)
        Fail("Didn't find common chunk");
    if (!bDataSeen)
        Fail("Didn't find data chunk");
    // A partial last frame is not counted.
    m_uTotalFrames = uDataSize / m_format.FrameBytes();
}

void Decoder::ParseFormatChunk(uint32_t uSize)
{
    if (uSize < kWaveFormatBytes)
        Fail(String("Format chunk is %1 bytes, expected at least %2 bytes").Arg(uSize).Arg(kWaveFormatBytes));

    const uint16_t uTag = ReadU16(m_file, false);
    const uint16_t uChannels = ReadU16(m_file, false);
    const uint32_t uRate = ReadU32(m_file, false);
    // These two fields are read only to move past them; the frame size comes from the channel
    // count and the bytes per sample.
    ReadU32(m_file, false); // average bytes per second
    ReadU16(m_file, false); // block align
    const uint16_t uBits = ReadU16(m_file, false);

    if (uChannels == 0)
        Fail(String("Bad number of channels: %1").Arg(unsigned(uChannels)));
    m_format.uChannels = uChannels;
    if (uRate == 0)
        Fail(String("Bad sampling rate: %1").Arg(uRate));
    m_format.uSampleRate = uRate;
    m_format.uChannelMask = 0;

    if (uTag == kWaveTagExtensible)
    {
        // The extension follows the 16 basic bytes whatever the chunk's size says.
        const uint16_t uExtension = ReadU16(m_file, false);
        if (uExtension < kWaveExtensionBytes)
            Fail(String("Expected wave format extensible chunk, only %1 extra bytes").Arg(unsigned(uExtension)));
        ReadU16(m_file, false); // valid bits per sample
        const uint32_t uMask = ReadU32(m_file, false);
        Guid subtype;
        subtype.uData1 = ReadU32(m_file, false);
        subtype.uData2 = ReadU16(m_file, false);
        subtype.uData3 = ReadU16(m_file, false);
        m_file.Read(subtype.data4.data(), 8);
        if (subtype == kSubtypePCM)
            m_format.bFloat = false;
        else if (subtype == kSubtypeFloat)
            m_format.bFloat = true;
        else
            Fail(String("Invalid wave format extensible subtype GUID %1").Arg(GuidToString(subtype)));
        // Zero bits would make a frame of zero bytes.
        if (uBits == 0)
            Fail(String("Bad bits per sample: %1").Arg(unsigned(uBits)));
        // Odd bit depths round up to whole bytes: 20 bits are stored in 3.
        m_format.uBytesPerSample = (uBits + 7u) / 8u;
        m_format.uChannelMask = uMask;
    }
    else if (uTag == kWaveTagPCM || uTag == kWaveTagFloat)
    {
        const bool bFloat = uTag == kWaveTagFloat;
        // Float is accepted only at 32 bits, integer PCM at 8, 16, 24 or 32.
        const bool bAccepted = uBits == 32 || (!bFloat && (uBits == 8 || uBits == 16 || uBits == 24));
        if (!bAccepted)
            Fail(String("Unsupported bit depth / wave format combination: %1/%2")
                     .Arg(unsigned(uBits))
                     .Arg(int16_t(uTag)));
        m_format.bFloat = bFloat;
        m_format.uBytesPerSample = (uBits + 7u) / 8u;
    }
    else
    {
        Fail(String("Bad wave format tag: %1").Arg(int16_t(uTag)));
    }
}
} // namespace Audio::Decode::WAV
