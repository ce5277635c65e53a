/*
 * Turns a kit into big-endian bytes and back. The writing side emits a header and then one entry
 * per channel, with no tags between the fields, so Read must take them in the same order and lets
 * the version, read first, decide which are there. Both Parse overloads wrap the bytes in a
 * stream, run Read and turn its stream exception into false. Numbers wider than a byte pass
 * through ToBig, and texts travel as UTF-16 units, with an escape for bytes that are not UTF-8.
 */
#include "drum/state/KitStream.h"

#include "Util/ByteStream.h"
#include "Util/Exception/Base.h"
#include "Util/Exception/DataStreamIO.h"
#include "drum/engine/Song.h"
#include "drum/engine/StepWord.h"
#include "drum/state/ChannelState.h"
#include "drum/state/KitVersion.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

namespace DSP::Drum
{
namespace
{
// Swapping twice gives the value back, so the same function serves writing and reading. Use it for
// 2-byte and 4-byte integers only: any other size would be forced through the 32-bit swap.
template <class T>
T ToBig(T value)
{
    if constexpr (std::endian::native == std::endian::little)
    {
        if constexpr (sizeof(T) == 2)
            return static_cast<T>(__builtin_bswap16(static_cast<uint16_t>(value)));
        else
            return static_cast<T>(__builtin_bswap32(static_cast<uint32_t>(value)));
    }
    return value;
}

// The length of a UTF-8 text cut to at most uMax bytes without splitting a character.
uint32_t CutLength(const String& strText, uint32_t uMax)
{
    uint32_t uLength = strText.GetLength();
    if (uLength <= uMax)
        return uLength;
    // The text is longer than uMax here, so strText[uLength] exists. With uMax 1023 and a two-byte
    // character at bytes 1022 and 1023, byte 1023 is a continuation, the length falls to 1022 and
    // the character is left out whole.
    uLength = uMax;
    // Back off while the first byte left out continues a character begun before it.
    while (uLength > 0 && (static_cast<uint8_t>(strText[uLength]) & 0xC0) == 0x80)
        --uLength;
    return uLength;
}

// Patterns per channel entry before version 0.98.
constexpr uint32_t kPatternsOld = 16;

// The length of the well-formed UTF-8 character that begins at p (n bytes there, n > 0) and
// its code point; 0 when the bytes there begin none (a stray continuation byte, an overlong
// form, an encoded surrogate, a value above U+10FFFF, a character cut short).
uint32_t DecodeCharacter(const uint8_t* p, size_t n, char32_t& c)
{
    const uint8_t b0 = p[0];
    if (b0 < 0x80)
    {
        c = b0;
        return 1;
    }
    // A length of 0 stays for bytes that can't begin a character, such as 0x80 or 0xC0. The two
    // bounds apply to the second byte alone, where the remaining bad forms show: E0 9F BF would be
    // U+07FF, which fits in two bytes, so after E0 the second byte must be at least A0.
    uint32_t uLength = 0;
    uint8_t uLow = 0x80;
    uint8_t uHigh = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF)
        uLength = 2;
    else if (b0 >= 0xE0 && b0 <= 0xEF)
    {
        uLength = 3;
        uLow = b0 == 0xE0 ? 0xA0 : 0x80;
        uHigh = b0 == 0xED ? 0x9F : 0xBF;
    }
    else if (b0 >= 0xF0 && b0 <= 0xF4)
    {
        uLength = 4;
        uLow = b0 == 0xF0 ? 0x90 : 0x80;
        uHigh = b0 == 0xF4 ? 0x8F : 0xBF;
    }
    // The length is tested before p[1] is read, so a lead byte at the end of the text causes no
    // read past it.
    if (uLength == 0 || n < uLength || p[1] < uLow || p[1] > uHigh)
        return 0;
    for (uint32_t u = 2; u < uLength; ++u)
        if ((p[u] & 0xC0) != 0x80)
            return 0;
    // The mask keeps the payload bits of the lead byte, 0x0F for a length of 3. E2 82 AC starts as
    // 0x2, then becomes 0x82 and at last 0x20AC.
    c = b0 & (0xFF >> (uLength + 1));
    for (uint32_t u = 1; u < uLength; ++u)
        c = (c << 6) | (p[u] & 0x3F);
    return uLength;
}

// A file name is the bytes the system gave, which need not be UTF-8. A byte that begins no
// well-formed character travels as the unpaired low surrogate U+DC00 plus the byte (which
// no UTF-16 text of a character holds), so that every name reads back byte for byte.
constexpr uint16_t kEscapedByte = 0xDC00;

std::vector<uint16_t> ToUnits(const char* pText, size_t uBytes)
{
    std::vector<uint16_t> units;
    // No byte yields more than one unit (a four-byte character gives two), so this is enough, and
    // a text cut to kMaxTextBytes stays within the 1024 units that kMaxChannelSize allows.
    units.reserve(uBytes);
    const auto* p = reinterpret_cast<const uint8_t*>(pText);
    for (size_t u = 0; u < uBytes && p[u] != 0;)
    {
        char32_t c = 0;
        const uint32_t uLength = DecodeCharacter(p + u, uBytes - u, c);
        if (uLength == 0)
        {
            // Only bytes from 0x80 up get here, as lower ones always decode; a lone 0xE9 becomes
            // 0xDCE9. Moving on by one byte lets the next one begin a character of its own.
            units.push_back(static_cast<uint16_t>(kEscapedByte + p[u]));
            ++u;
            continue;
        }
        if (c >= 0x10000)
        {
            // A character above U+FFFF becomes a surrogate pair: U+1F600 less 0x10000 is 0xF600,
            // whose upper bits give D83D and whose low ten bits give DE00.
            units.push_back(static_cast<uint16_t>(0xD800 + ((c - 0x10000) >> 10)));
            units.push_back(static_cast<uint16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        }
        else
            units.push_back(static_cast<uint16_t>(c));
        u += uLength;
    }
    return units;
}

// Expects a code point up to U+10FFFF that is no surrogate, which FromUnits ensures; nothing is
// checked here. U+00E9 gives C3 A9.
void AppendCharacter(std::string& strOut, char32_t c)
{
    if (c < 0x80)
        strOut += static_cast<char>(c);
    else if (c < 0x800)
    {
        strOut += static_cast<char>(0xC0 | (c >> 6));
        strOut += static_cast<char>(0x80 | (c & 0x3F));
    }
    else if (c < 0x10000)
    {
        strOut += static_cast<char>(0xE0 | (c >> 12));
        strOut += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        strOut += static_cast<char>(0x80 | (c & 0x3F));
    }
    else
    {
        strOut += static_cast<char>(0xF0 | (c >> 18));
        strOut += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        strOut += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        strOut += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The text of the units up to the first zero unit: characters as UTF-8, escaped bytes as
// themselves. Any other unpaired surrogate makes the whole text unreadable: empty.
String FromUnits(const std::vector<uint16_t>& units)
{
    std::string strOut;
    strOut.reserve(units.size());
    for (size_t u = 0; u < units.size() && units[u] != 0; ++u)
    {
        const uint16_t uUnit = units[u];
        // Pairs must be tried before escapes, because a pair's low half may lie in the escape
        // range: D83D DC80 is the character U+1F480, while DC80 alone is the byte 0x80. ToUnits
        // never writes a high surrogate without its low half, so an escaped byte can't be mistaken
        // for one.
        if (uUnit >= 0xD800 && uUnit <= 0xDBFF && u + 1 < units.size() && units[u + 1] >= 0xDC00 &&
            units[u + 1] <= 0xDFFF)
        {
            AppendCharacter(strOut, 0x10000 + ((char32_t(uUnit) - 0xD800) << 10) + (units[u + 1] - 0xDC00));
            ++u;
        }
        else if (uUnit >= kEscapedByte + 0x80 && uUnit <= kEscapedByte + 0xFF)
            strOut += static_cast<char>(uUnit - kEscapedByte);
        else if (uUnit >= 0xD800 && uUnit <= 0xDFFF)
            return String();
        else
            AppendCharacter(strOut, uUnit);
    }
    return String(strOut.c_str());
}
} // namespace

void KitStream::WriteUInt8(Util::DataStream& stream, uint8_t uValue)
{
    stream << uValue;
}

void KitStream::WriteUInt16(Util::DataStream& stream, uint16_t uValue)
{
    stream << ToBig(uValue);
}

void KitStream::WriteInt16(Util::DataStream& stream, int16_t iValue)
{
    // The cast keeps the bits: -1 travels as FF FF and ReadInt16 gives -1 back.
    WriteUInt16(stream, static_cast<uint16_t>(iValue));
}

void KitStream::WriteUInt32(Util::DataStream& stream, uint32_t uValue)
{
    stream << ToBig(uValue);
}

void KitStream::WriteInt32(Util::DataStream& stream, int32_t iValue)
{
    WriteUInt32(stream, static_cast<uint32_t>(iValue));
}

void KitStream::WriteFloat(Util::DataStream& stream, float fValue)
{
    // ToBig converts by value, so a float must go in as its bits; handed over directly, 1.625
    // would be cut to the integer 1.
    WriteUInt32(stream, std::bit_cast<uint32_t>(fValue));
}

uint8_t KitStream::ReadUInt8(Util::DataStream& stream)
{
    return stream.ReadUInt8();
}

uint16_t KitStream::ReadUInt16(Util::DataStream& stream)
{
    return ToBig(stream.ReadUInt16());
}

int16_t KitStream::ReadInt16(Util::DataStream& stream)
{
    return static_cast<int16_t>(ReadUInt16(stream));
}

uint32_t KitStream::ReadUInt32(Util::DataStream& stream)
{
    return ToBig(stream.ReadUInt32());
}

int32_t KitStream::ReadInt32(Util::DataStream& stream)
{
    return static_cast<int32_t>(ReadUInt32(stream));
}

float KitStream::ReadFloat(Util::DataStream& stream)
{
    return std::bit_cast<float>(ReadUInt32(stream));
}

void KitStream::WriteText(Util::DataStream& stream, const String& strText)
{
    const std::vector<uint16_t> units = ToUnits(strText.GetCString(), CutLength(strText, kMaxTextBytes));
    // The count is in units, not bytes: a two-byte character such as U+00E9 counts once.
    WriteUInt32(stream, static_cast<uint32_t>(units.size()));
    for (const uint16_t uUnit : units)
        WriteUInt16(stream, uUnit);
}

String KitStream::ReadText(Util::DataStream& stream)
{
    const uint32_t uCount = ReadUInt32(stream);
    // Halving what remains avoids the overflow that doubling the count could bring: 0x80000000
    // units doubled in 32 bits would be 0 and pass.
    if (uCount > stream.GetRemaining() / 2)
        TAMBORO_THROW(
            Util::Exception::DataStreamIO(String("Text of %1 units runs past the end at position %2, total size %3")
                                              .Arg(uCount)
                                              .Arg(stream.Tell())
                                              .Arg(stream.GetSize())));
    std::vector<uint16_t> units(uCount, 0);
    for (uint32_t u = 0; u < uCount; ++u)
        units[u] = ReadUInt16(stream);
    return FromUnits(units);
}

// The fields add up to kHeaderSize: 16 bytes up to the swing, 4 for pattern and slave flag, 2000
// of song entries and 4 for song length and mode make 2024. uChannels must equal the number of
// WriteChannel calls that follow, as Read loops by it.
void KitStream::WriteHeader(Util::DataStream& stream, double dTempo, uint32_t uChannels, uint32_t uSwing,
                            int32_t iPattern, bool bSlaveToHost, const Song& song, bool bSongMode)
{
    WriteFloat(stream, kVersion);
    WriteFloat(stream, static_cast<float>(dTempo));
    WriteUInt32(stream, uChannels);
    WriteUInt32(stream, uSwing);
    WriteInt16(stream, static_cast<int16_t>(iPattern));
    WriteUInt16(stream, bSlaveToHost ? 1 : 0);
    // All 1000 entries go out whatever the song's length, since Read takes that many.
    for (uint32_t u = 0; u < KitData::kSongEntries; ++u)
        WriteInt16(stream, static_cast<int16_t>(song.GetEntry(u)));
    WriteInt16(stream, static_cast<int16_t>(song.GetLength()));
    WriteInt16(stream, bSongMode ? 1 : 0);
}

// Without the two texts an entry takes 25,636 bytes: 15 from volume to choke group, 25,600 of step
// words and 21 from pitch to output bus. A change in the fields or their order needs the same
// change in Read, and in kMaxChannelSize if the entry grows.
void KitStream::WriteChannel(Util::DataStream& stream, const ChannelState& channel, const String& strRelativePath)
{
    WriteText(stream, channel.m_SamplePath.GetString());
    WriteText(stream, strRelativePath);
    WriteFloat(stream, channel.m_fVolume);
    WriteFloat(stream, channel.m_fPan);
    WriteUInt8(stream, channel.m_bMute ? 1 : 0);
    WriteUInt8(stream, channel.m_bSolo ? 1 : 0);
    WriteUInt8(stream, static_cast<uint8_t>(channel.m_iMIDINote));
    WriteUInt32(stream, static_cast<uint32_t>(channel.m_iChokeGroup));
    for (uint32_t uPattern = 0; uPattern < KitChannelData::kPatterns; ++uPattern)
    {
        // A part always holds 64 words; should one be short, its missing steps are written
        // as cleared steps so that the entry keeps its size.
        const std::vector<uint32_t>* pPart = uPattern < channel.m_Parts.size() ? &channel.m_Parts[uPattern] : nullptr;
        for (uint32_t uStep = 0; uStep < KitChannelData::kSteps; ++uStep)
            WriteUInt32(stream, pPart && uStep < pPart->size() ? (*pPart)[uStep] : StepWord::Cleared(uStep));
    }
    WriteInt32(stream, channel.m_iPitch);
    WriteFloat(stream, channel.m_fDecay);
    WriteFloat(stream, channel.m_fHighpass);
    WriteFloat(stream, channel.m_fLowpass);
    WriteInt32(stream, channel.m_iBitDepthIndex);
    WriteUInt8(stream, static_cast<uint8_t>(channel.m_uOutputBus));
}

void KitStream::ReadPatternBlock(Util::DataStream& stream, uint32_t uPattern, float fVersion, KitChannelData& channel)
{
    uint32_t* pSteps = channel.GetPattern(uPattern);
    // The negated form matters for NaN: every ordered comparison with it is false, so a plain >
    // would take such a version for the old layout.
    const bool bSixtyFourths = !(fVersion <= KitVersion::kLastWithSixteenths);
    for (uint32_t uWord = 0; uWord < KitChannelData::kSteps; ++uWord)
    {
        // An old block also takes up 64 words, so all are read, or the next field would start in
        // the wrong place. In such a block word 3 lands on step 12, and words 16 to 63 are
        // dropped.
        const uint32_t uValue = ReadUInt32(stream);
        if (bSixtyFourths)
            pSteps[uWord] = uValue;
        else if (uWord < KitChannelData::kSteps / 4)
            pSteps[4 * uWord] = StepWord::WithIndex(uValue, 4 * uWord);
    }
}

// Fields that the version lacks are not touched, so a record used before keeps their earlier
// values and present bytes unless KitData::Clear runs first.
void KitStream::Read(Util::DataStream& stream, KitData& kit)
{
    const float fVersion = ReadFloat(stream);
    kit.m_fVersion.Set(fVersion);
    if (fVersion > KitVersion::kLastWithoutTempo)
        kit.m_fTempo.Set(ReadFloat(stream));
    const uint32_t uChannels = ReadUInt32(stream);
    kit.m_uChannelCount.Set(uChannels);
    // This must come before the loop, which indexes the 128 records by the count. The count is
    // already stored by then, so after the throw the record may hold one above 128.
    if (uChannels > kMaxChannels)
        TAMBORO_THROW(Util::Exception::DataStreamIO(
            String("Kit holds %1 channels, at most %2 are allowed").Arg(uChannels).Arg(kMaxChannels)));
    kit.m_uSwing.Set(ReadUInt32(stream));
    kit.m_iCurrentPattern.Set(ReadInt16(stream));
    if (fVersion > KitVersion::kLastWithoutSlaveToHost)
        kit.m_iSlaveToHost.Set(ReadInt16(stream));
    if (fVersion > KitVersion::kLastWithoutSong)
    {
        // The entries have no present byte of their own; that of the song length, set after them,
        // tells that they were read.
        for (int16_t& iEntry : kit.m_SongEntries)
            iEntry = ReadInt16(stream);
        kit.m_iSongLength.Set(ReadInt16(stream));
        kit.m_iSongMode.Set(ReadInt16(stream));
    }

    for (uint32_t uChannel = 0; uChannel < uChannels; ++uChannel)
    {
        KitChannelData& channel = kit.m_Channels[uChannel];
        String strPath = ReadText(stream);
        // A drive letter written on another system ("D:\kick.wav") reads from the root.
        if (strPath.GetLength() > 2 && strPath[1] == ':')
            strPath = strPath.Mid(2);
        channel.m_SamplePath.Set(strPath);
        channel.m_RelativeSamplePath.Set(ReadText(stream));

        float fVolume = ReadFloat(stream);
        // An exact comparison works, as a stored 1.6f reads back with the same bits. A volume of 0
        // becomes a gain of 1, and -6 about 0.5.
        if (fVersion == KitVersion::kDecibelVolume)
            fVolume = static_cast<float>(std::exp(0.115129255 * fVolume)); // decibels to gain
        // This must follow the conversion: -6 decibels is a normal volume, but tested first it
        // would count as damaged. In a version 1.61 kit a volume of -1.5 becomes 1, while -1
        // itself stays.
        if (fVersion >= KitVersion::kDecibelVolume && fVersion < KitVersion::kFirstWithSoundVolume && fVolume < -1.0f)
            fVolume = 1.0f;
        channel.m_fVolume.Set(fVolume);
        channel.m_fPan.Set(ReadFloat(stream));
        channel.m_uMute.Set(ReadUInt8(stream));
        channel.m_uSolo.Set(ReadUInt8(stream));
        channel.m_uMIDINote.Set(ReadUInt8(stream));
        channel.m_uChokeGroup.Set(ReadUInt32(stream));

        // The blocks below may fill only patterns 0 to 15, or only every fourth step.
        // KitData::Clear leaves step words alone, so without this reset the gaps would show
        // whatever the memory held before.
        channel.ResetSteps();
        const uint32_t uPatterns =
            fVersion >= KitVersion::kFirstWithAllPatterns ? KitChannelData::kPatterns : kPatternsOld;
        for (uint32_t uPattern = 0; uPattern < uPatterns; ++uPattern)
            ReadPatternBlock(stream, uPattern, fVersion, channel);

        // The limits rise from test to test in the order the fields are stored, so a version 0.93
        // entry ends after the low-pass, with no bit depth or output bus.
        if (fVersion >= KitVersion::kFirstWithPitchAndDecay)
        {
            channel.m_iPitch.Set(ReadInt32(stream));
            channel.m_fDecay.Set(ReadFloat(stream));
        }
        if (fVersion >= KitVersion::kFirstWithHighpass)
            channel.m_fHighpass.Set(ReadFloat(stream));
        if (fVersion >= KitVersion::kFirstWithLowpass)
            channel.m_fLowpass.Set(ReadFloat(stream));
        if (fVersion >= KitVersion::kFirstWithBitDepth)
            channel.m_iBitDepthIndex.Set(ReadInt32(stream));
        if (fVersion >= KitVersion::kFirstWithOutputBus)
            channel.m_uOutputBus.Set(ReadUInt8(stream));
    }
}

bool KitStream::Parse(uint32_t uSize, const void* pData, KitData& kit)
{
    if (!pData)
        return false;
    try
    {
        Util::ByteStream stream(uSize, pData);
        Read(stream, kit);
        return true;
    }
    catch (const Util::Exception::DataStreamIO&)
    {
        // The record may now hold part of this kit over its former content, so the caller must not
        // apply it. Other exceptions, such as std::bad_alloc, pass on to the caller.
        return false;
    }
}

// Once past the empty test the bytes are given up, even if parsing then fails, so a caller that
// needs them again must keep a copy.
bool KitStream::Parse(std::vector<uint8_t>&& bytes, KitData& kit)
{
    if (bytes.empty())
        return false;
    try
    {
        Util::ByteStream stream(std::move(bytes));
        Read(stream, kit);
        return true;
    }
    catch (const Util::Exception::DataStreamIO&)
    {
        return false;
    }
}
} // namespace DSP::Drum
