/*
 * Checks the binary kit format in both directions. Headers and text fields are written by
 * KitStream and decoded by python3 as an independent reader; whole kits go the other way, built
 * value by value by StreamBuilder for a chosen version and read by KitStream::Parse into a
 * KitData. The version at the head of the stream decides which fields follow, so the builder's
 * conditions and the reader have to agree byte for byte. The later tests cover old versions,
 * volume conversion, a full kit of 128 channels, broken input and the size bound.
 */
#include "drum/state/KitStream.h"

#include "Util/ByteStream.h"
#include "Util/Exception/DataStreamIO.h"
#include "drum/engine/Song.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using DSP::Drum::KitChannelData;
using DSP::Drum::KitData;
using DSP::Drum::KitStream;

namespace
{
using TestSupport::PythonReads;

// Builds kit streams of any version, value by value, as older writers laid them out.
class StreamBuilder
{
public:
    // The version is the stream's first field and is kept, since the later calls choose their
    // fields by it. Header has to come next, followed by as many Channel calls as it declares,
    // unless a broken stream is wanted.
    explicit StreamBuilder(float fVersion) : m_fVersion(fVersion) { KitStream::WriteFloat(m_stream, fVersion); }

    StreamBuilder& Header(float fTempo, uint32_t uChannels, uint32_t uSwing, int16_t iPattern, uint16_t uSlave = 1,
                          int16_t iSongLength = 8, int16_t iSongMode = 0)
    {
        // The bounds in the header are exclusive: a 0.8 stream has no tempo, and a 0.96 stream has
        // the slave field but no song. The f suffix matters, as 0.8f is slightly more than the
        // double 0.8 and would pass a comparison with it.
        if (m_fVersion > 0.8f)
            KitStream::WriteFloat(m_stream, fTempo);
        KitStream::WriteUInt32(m_stream, uChannels);
        KitStream::WriteUInt32(m_stream, uSwing);
        KitStream::WriteInt16(m_stream, iPattern);
        if (m_fVersion > 0.95f)
            KitStream::WriteUInt16(m_stream, uSlave);
        if (m_fVersion > 0.96f)
        {
            // The list has a fixed 1000 entries, whatever iSongLength says: 10, 11 and 12, then -1
            // to the end.
            for (int i = 0; i < 1000; ++i)
                KitStream::WriteInt16(m_stream, static_cast<int16_t>(i < 3 ? 10 + i : -1));
            KitStream::WriteInt16(m_stream, iSongLength);
            KitStream::WriteInt16(m_stream, iSongMode);
        }
        return *this;
    }

    // A channel whose every written word is word(pattern, word index).
    template <class WordOf>
    StreamBuilder& Channel(const String& strPath, float fVolume, WordOf wordOf)
    {
        // The order of these writes is the layout itself: two texts, volume, pan, mute, solo, MIDI
        // note, choke group and steps, then what later versions append.
        KitStream::WriteText(m_stream, strPath);
        KitStream::WriteText(m_stream, "rel/kick.wav");
        KitStream::WriteFloat(m_stream, fVolume);
        KitStream::WriteFloat(m_stream, -0.25f);
        KitStream::WriteUInt8(m_stream, 1);
        KitStream::WriteUInt8(m_stream, 0);
        KitStream::WriteUInt8(m_stream, 38);
        KitStream::WriteUInt32(m_stream, 3);
        // A pattern takes 64 words, or 256 bytes, in either case; only the number of patterns
        // changes, so the steps grow from 4096 to 25600 bytes.
        const uint32_t uPatterns = m_fVersion >= 0.98f ? 100 : 16;
        for (uint32_t p = 0; p < uPatterns; ++p)
            for (uint32_t w = 0; w < 64; ++w)
                KitStream::WriteUInt32(m_stream, wordOf(p, w));
        // The bounds of the channel fields are inclusive, unlike those of the header: a 0.91
        // stream already has pitch and decay.
        if (m_fVersion >= 0.91f)
        {
            KitStream::WriteInt32(m_stream, -1200);
            KitStream::WriteFloat(m_stream, 0.5f);
        }
        if (m_fVersion >= 0.92f)
            KitStream::WriteFloat(m_stream, 150.0f);
        if (m_fVersion >= 0.93f)
            KitStream::WriteFloat(m_stream, 9000.0f);
        if (m_fVersion >= 0.94f)
            KitStream::WriteInt32(m_stream, 2);
        if (m_fVersion >= 1.0f)
            KitStream::WriteUInt8(m_stream, 5);
        return *this;
    }
    StreamBuilder& Channel(const String& strPath = "/s/kick.wav", float fVolume = 0.7f)
    {
        // The default word names its own place: pattern 2, word 5 gives 0x02640105, where 0x64 is
        // velocity 100 and 0x01 the on flag.
        return Channel(strPath, fVolume, [](uint32_t p, uint32_t w) { return (p << 24) | 0x640100u | w; });
    }

    // Returns a reference into the builder. The tests that call it on a temporary builder keep a
    // copy, since a reference would dangle after the full expression.
    const std::vector<uint8_t>& Bytes() const { return m_stream.GetData(); }

private:
    float m_fVersion;
    Util::ByteStream m_stream;
};

std::unique_ptr<KitData> NewKit()
{
    auto pKit = std::make_unique<KitData>();
    pKit->Clear();
    return pKit;
}

bool Parse(const std::vector<uint8_t>& bytes, KitData& kit)
{
    // Uses the overload with a size and a pointer, which leaves the vector with the caller; the
    // other overload takes over the vector itself.
    return KitStream::Parse(static_cast<uint32_t>(bytes.size()), bytes.data(), kit);
}
} // namespace

TEST(KitStream, WritesTheHeaderBigEndianAsPythonReadsIt)
{
    DSP::Drum::Song song;
    song.SetEntry(0, 7);
    song.SetEntry(1, -1);
    song.SetEntry(2, 99);
    song.SetEntry(999, 70000); // only the low 16 bits are stored
    song.SetLength(12);
    Util::ByteStream stream;
    KitStream::WriteHeader(stream, 133.3, 3, 5, 42, true, song, true);
    ASSERT_EQ(stream.GetSize(), KitStream::kHeaderSize);
    // The '>' makes Python read big-endian values without padding, so the format covers 4 * 4 + 2
    // * 2 + 1000 * 2 + 2 * 2 = 2024 bytes, the same as the header.
    const std::string strOut = PythonReads(
        stream.GetData(),
        "v = struct.unpack('>ffIIhH1000hhh', b)\n"
        "print(len(b), v[0], round(v[1], 3), v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[1005], v[1006], v[1007])\n");
    // The song entries are v[6] to v[1005], so the last one printed is entry 999: 70000 - 65536 =
    // 4464.
    EXPECT_EQ(strOut, "2024 1.625 133.3 3 5 42 1 7 -1 99 4464 12 1\n");
}

TEST(KitStream, TextFieldsAreUtf16UnitsBigEndianWithTheirCount)
{
    struct Case
    {
        std::string strText;
        std::string strExpected; // what python decodes: unit count and text
    };
    const std::string strLong(2000, 'a');
    // 1022 ASCII bytes and then a three-byte character: cut before the character.
    const std::string strSplit = std::string(1022, 'b') + "\xE3\x83\x89";
    // The count is in UTF-16 units, not characters: the emoji in the third case takes a surrogate
    // pair, so 15 characters give 16 units. The limit, however, is in UTF-8 bytes: strSplit would
    // be just 1023 units, but its 1025 bytes are too many, and with the last character dropped
    // whole 1022 remain.
    const Case cases[] = {
        {"/Samples/kick.wav", "17 /Samples/kick.wav"},
        {"", "0 "},
        {"/M\xC3\xBCnchen/\xE3\x83\x89\xF0\x9F\xA5\x81.wav", "16 /München/ド🥁.wav"},
        {strLong, "1023 " + std::string(1023, 'a')},
        {strSplit, "1022 " + std::string(1022, 'b')},
    };
    // All fields in one stream, so that python runs once.
    Util::ByteStream stream;
    std::string strExpected;
    for (const Case& c : cases)
    {
        KitStream::WriteText(stream, String(c.strText.c_str()));
        strExpected += c.strExpected + "\n";
    }
    // The script walks the fields by their counts, 4 bytes and then 2 for each unit. Its closing
    // assert fails if a count does not match the bytes that follow it.
    const std::string strOut =
        PythonReads(stream.GetData(), "at = 0\n"
                                      "while at < len(b):\n"
                                      "    n = struct.unpack('>I', b[at:at + 4])[0]\n"
                                      "    text = b[at + 4:at + 4 + 2 * n].decode('utf-16-be')\n"
                                      "    at += 4 + 2 * n\n"
                                      "    sys.stdout.buffer.write(('%d %s\\n' % (n, text)).encode('utf-8'))\n"
                                      "assert at == len(b)\n");
    EXPECT_EQ(strOut, strExpected);

    stream.Seek(0);
    for (const Case& c : cases)
    {
        const std::string strBack = KitStream::ReadText(stream).GetCString();
        // Compared with the expected text and not with the input, since names over the limit come
        // back shortened. The first space is the one behind the count, so the rest is the text.
        EXPECT_EQ(strBack, c.strExpected.substr(c.strExpected.find(' ') + 1)) << c.strText.substr(0, 40);
    }
}

// File names are bytes: a name in Latin-1, or with any byte that begins no UTF-8 character,
// goes into the text field with Python's "surrogateescape" (python3 is the oracle of the
// units) and reads back byte for byte.
TEST(KitStream, TextFieldsKeepNamesThatAreNotUtf8ByteForByte)
{
    // With surrogateescape each byte that is not part of a valid character becomes one unit,
    // 0xDC00 plus the byte: 0xE9 turns into 0xDCE9, and the overlong pair 0xC0 0x80 into two
    // units.
    const std::vector<std::string> names = {
        "/Samples/caf\xE9/kick.wav",           // Latin-1 "é"
        "/Samples/\xC3\xA9t\xE9.wav",          // UTF-8 and Latin-1 "é" side by side
        "/s/\x80\xBF\xFE\xFF.wav",             // bytes that never begin a character
        "/s/\xC0\x80\xE0\x80\x80.wav",         // overlong forms
        "/s/\xED\xA0\x80\xED\xBF\xBF.wav",     // encoded surrogates
        "/s/\xF4\x90\x80\x80\xF0\x9F\xA5.wav", // above U+10FFFF, a character cut short
        "/s/\xE3\x83\x89\xF0\x9F\xA5\x81.wav", // well-formed: no escape at all
    };
    Util::ByteStream stream;
    std::string strHexNames;
    for (const std::string& strName : names)
    {
        KitStream::WriteText(stream, String(strName.c_str()));
        // The names go into the script as hex digits, so that no byte has to survive the quoting
        // or the encoding of Python source.
        strHexNames += "bytes.fromhex('";
        for (const char c : strName)
        {
            char acHex[3];
            // Where char is signed, 0xE9 without the cast would be printed as ffffffe9, and the
            // three-byte buffer would keep only ff.
            std::snprintf(acHex, sizeof acHex, "%02x", static_cast<unsigned char>(c));
            strHexNames += acHex;
        }
        strHexNames += "'),";
    }
    // python3 escapes the same names and compares its fields with ours.
    const std::string strOut =
        PythonReads(stream.GetData(),
                    "names = [" + strHexNames +
                        "]\n"
                        "at = 0\n"
                        "for name in names:\n"
                        "    units = name.decode('utf-8', 'surrogateescape').encode('utf-16-be', 'surrogatepass')\n"
                        "    n = struct.unpack('>I', b[at:at + 4])[0]\n"
                        "    print(n * 2 == len(units) and b[at + 4:at + 4 + 2 * n] == units)\n"
                        "    at += 4 + 2 * n\n"
                        "print(at == len(b))\n");
    // One line for each of the seven names, and one that says the stream ends with the last field.
    EXPECT_EQ(strOut, "True\nTrue\nTrue\nTrue\nTrue\nTrue\nTrue\nTrue\n");

    stream.Seek(0);
    for (const std::string& strName : names)
        EXPECT_EQ(std::string(KitStream::ReadText(stream).GetCString()), strName);

    // A surrogate that stands for no byte (a broken field) reads as no text at all.
    Util::ByteStream broken;
    // 0xDC41 lies below the range 0xDC80 to 0xDCFF that stands for escaped bytes. The second field
    // has a high surrogate followed by a letter instead of its other half.
    KitStream::WriteUInt32(broken, 3);
    for (const uint16_t uUnit : {uint16_t('a'), uint16_t(0xDC41), uint16_t('b')})
        KitStream::WriteUInt16(broken, uUnit);
    KitStream::WriteUInt32(broken, 2);
    for (const uint16_t uUnit : {uint16_t(0xD83E), uint16_t('b')})
        KitStream::WriteUInt16(broken, uUnit);
    broken.Seek(0);
    EXPECT_STREQ(KitStream::ReadText(broken).GetCString(), "");
    EXPECT_STREQ(KitStream::ReadText(broken).GetCString(), "");
}

TEST(KitStream, ReadsEveryFieldOfTheCurrentVersion)
{
    // The slave flag, song length and song mode differ from the builder's defaults, and the second
    // channel has a volume and path of its own, so a value taken from the wrong place shows.
    const auto bytes = StreamBuilder(1.625f)
                           .Header(97.5f, 2, 11, 63, 0, 40, 1)
                           .Channel("D:/Samples/kick.wav")
                           .Channel("/b.wav", 0.25f)
                           .Bytes();
    auto pKit = NewKit();
    ASSERT_TRUE(Parse(bytes, *pKit));
    const KitData& kit = *pKit;
    EXPECT_EQ(kit.m_fVersion.m_Value, 1.625f);
    EXPECT_EQ(kit.m_fTempo.m_Value, 97.5f);
    EXPECT_EQ(kit.m_uChannelCount.m_Value, 2u);
    EXPECT_EQ(kit.m_uSwing.m_Value, 11u);
    EXPECT_EQ(kit.m_iCurrentPattern.m_Value, 63);
    EXPECT_EQ(kit.m_iSlaveToHost.m_Value, 0);
    EXPECT_TRUE(kit.m_iSlaveToHost.m_bPresent);
    // The builder's entries start at 10, so entry 1 is 11, and from entry 3 on they are -1.
    EXPECT_EQ(kit.m_SongEntries[1], 11);
    EXPECT_EQ(kit.m_SongEntries[3], -1);
    EXPECT_EQ(kit.m_iSongLength.m_Value, 40);
    EXPECT_EQ(kit.m_iSongMode.m_Value, 1);

    const KitChannelData& channel = kit.m_Channels[0];
    EXPECT_STREQ(channel.m_SamplePath.m_Value.GetCString(), "/Samples/kick.wav"); // drive letter gone
    EXPECT_STREQ(channel.m_RelativeSamplePath.m_Value.GetCString(), "rel/kick.wav");
    EXPECT_EQ(channel.m_fVolume.m_Value, 0.7f);
    EXPECT_EQ(channel.m_fPan.m_Value, -0.25f);
    EXPECT_EQ(channel.m_uMute.m_Value, 1);
    EXPECT_EQ(channel.m_uSolo.m_Value, 0);
    EXPECT_EQ(channel.m_uMIDINote.m_Value, 38);
    EXPECT_EQ(channel.m_uChokeGroup.m_Value, 3u);
    // The last word of the last pattern, which is right only if the reader places all 100 patterns
    // of 64 words in order.
    EXPECT_EQ(channel.GetPattern(99)[63], (99u << 24) | 0x640100u | 63u);
    EXPECT_EQ(channel.m_iPitch.m_Value, -1200);
    EXPECT_EQ(channel.m_fDecay.m_Value, 0.5f);
    EXPECT_EQ(channel.m_fHighpass.m_Value, 150.0f);
    EXPECT_EQ(channel.m_fLowpass.m_Value, 9000.0f);
    EXPECT_EQ(channel.m_iBitDepthIndex.m_Value, 2);
    EXPECT_EQ(channel.m_uOutputBus.m_Value, 5);
    EXPECT_EQ(kit.m_Channels[1].m_fVolume.m_Value, 0.25f);
    EXPECT_STREQ(kit.m_Channels[1].m_SamplePath.m_Value.GetCString(), "/b.wav");
}

TEST(KitStream, OlderVersionsHoldOnlyTheirFields)
{
    // One flag for each field that came with a later version; false means that the stream has no
    // bytes for it, so the reader must not mark it present.
    struct Case
    {
        float fVersion;
        bool bTempo, bSlave, bSong, bPitch, bHighpass, bLowpass, bBitDepth, bBus;
    };
    // The versions sit on or beside the bounds: 0.95 has no slave field but 0.96 has, 0.96 has no
    // song but 0.99 has, and the output bus arrives with 1.0.
    const Case cases[] = {
        {0.8f, false, false, false, false, false, false, false, false},
        {0.91f, true, false, false, true, false, false, false, false},
        {0.93f, true, false, false, true, true, true, false, false},
        {0.95f, true, false, false, true, true, true, true, false},
        {0.96f, true, true, false, true, true, true, true, false},
        {0.99f, true, true, true, true, true, true, true, false},
        {1.0f, true, true, true, true, true, true, true, true},
    };
    for (const Case& c : cases)
    {
        // A second channel after the first proves that each entry was read to its end.
        const auto bytes = StreamBuilder(c.fVersion).Header(150.0f, 2, 1, 2).Channel().Channel("/second.wav").Bytes();
        // A new kit for each version, so that a field marked present cannot be left over from the
        // version before.
        auto pKit = NewKit();
        ASSERT_TRUE(Parse(bytes, *pKit)) << c.fVersion;
        const KitData& kit = *pKit;
        const KitChannelData& channel = kit.m_Channels[0];
        EXPECT_EQ(bool(kit.m_fTempo.m_bPresent), c.bTempo) << c.fVersion;
        EXPECT_EQ(bool(kit.m_iSlaveToHost.m_bPresent), c.bSlave) << c.fVersion;
        EXPECT_EQ(bool(kit.m_iSongMode.m_bPresent), c.bSong) << c.fVersion;
        EXPECT_EQ(bool(channel.m_iPitch.m_bPresent), c.bPitch) << c.fVersion;
        EXPECT_EQ(bool(channel.m_fHighpass.m_bPresent), c.bHighpass) << c.fVersion;
        EXPECT_EQ(bool(channel.m_fLowpass.m_bPresent), c.bLowpass) << c.fVersion;
        EXPECT_EQ(bool(channel.m_iBitDepthIndex.m_bPresent), c.bBitDepth) << c.fVersion;
        EXPECT_EQ(bool(channel.m_uOutputBus.m_bPresent), c.bBus) << c.fVersion;
        EXPECT_STREQ(kit.m_Channels[1].m_SamplePath.m_Value.GetCString(), "/second.wav") << c.fVersion;
        EXPECT_EQ(kit.m_Channels[1].m_uChokeGroup.m_Value, 3u) << c.fVersion;
    }
}

TEST(KitStream, SixteenthNoteKitsLandOnEveryFourthStep)
{
    // Word k of pattern p: on, velocity 100 + k, a wrong index 0x3F that the reader replaces.
    const auto wordOf = [](uint32_t p, uint32_t k) { return ((100 + k) << 16) | (p == 0 ? 0x100u : 0u) | 0x3Fu; };
    // The stream holds 64 words per pattern here too, but only the first 16 are used, each as a
    // sixteenth note.
    for (const float fVersion : {0.93f, 0.94f})
    {
        const auto bytes = StreamBuilder(fVersion).Header(120.0f, 1, 0, 0).Channel("/k.wav", 0.7f, wordOf).Bytes();
        auto pKit = NewKit();
        ASSERT_TRUE(Parse(bytes, *pKit));
        const uint32_t* pSteps = pKit->m_Channels[0].GetPattern(0);
        for (uint32_t s = 0; s < 64; ++s)
        {
            // Step 8 comes from word 2: velocity 102, on, with index 8 in place of 0x3F. Step 9
            // has no word and gets the default, off with velocity 0x7F.
            const uint32_t uExpected = s % 4 == 0 ? (((100 + s / 4) << 16) | 0x100u | s) : (s | 0x7F0000u);
            EXPECT_EQ(pSteps[s], uExpected) << fVersion << " step " << s;
        }
        // Patterns that the stream does not hold are those of a new channel.
        EXPECT_EQ(pKit->m_Channels[0].GetPattern(16)[5], 5u | 0x7F0000u);
    }
}

TEST(KitStream, KitsBefore098HoldSixteenPatterns)
{
    const auto wordOf = [](uint32_t p, uint32_t w) { return (p << 24) | 0x100u | w; };
    // The versions on either side of the change from 16 to 100 patterns.
    for (const float fVersion : {0.97f, 0.98f})
    {
        const auto bytes = StreamBuilder(fVersion).Header(120.0f, 1, 0, 0).Channel("/k.wav", 0.7f, wordOf).Bytes();
        auto pKit = NewKit();
        ASSERT_TRUE(Parse(bytes, *pKit));
        const KitChannelData& channel = pKit->m_Channels[0];
        EXPECT_EQ(channel.GetPattern(15)[7], (15u << 24) | 0x100u | 7u);
        // Pattern 99 comes from the stream in 0.98; in 0.97 it is not there, so step 7 has the
        // default of a new channel, off with velocity 0x7F.
        const uint32_t uExpected99 = fVersion >= 0.98f ? ((99u << 24) | 0x100u | 7u) : (7u | 0x7F0000u);
        EXPECT_EQ(channel.GetPattern(99)[7], uExpected99) << fVersion;
    }
}

TEST(KitStream, VolumesOfVersionsFrom16AreConverted)
{
    struct Case
    {
        float fVersion;
        float fStored;
        float fRead;
    };
    // The factor 0.115129255 is ln(10) / 20, so a volume in a 1.6 kit is read as decibels and
    // becomes a gain: 0 gives 1 and -6 about 0.501. In 1.61, -3.5 is replaced by 1 while -0.5 is
    // kept. Versions 1.5 and 1.625 keep the stored number, even a negative one.
    const Case cases[] = {
        {1.6f, 0.0f, 1.0f},   {1.6f, -6.0f, static_cast<float>(std::exp(0.115129255 * -6.0))},
        {1.61f, -3.5f, 1.0f}, {1.61f, -0.5f, -0.5f},
        {1.5f, -3.5f, -3.5f}, {1.625f, -3.5f, -3.5f},
    };
    for (const Case& c : cases)
    {
        const auto bytes = StreamBuilder(c.fVersion).Header(120.0f, 1, 0, 0).Channel("/k.wav", c.fStored).Bytes();
        auto pKit = NewKit();
        ASSERT_TRUE(Parse(bytes, *pKit));
        EXPECT_FLOAT_EQ(pKit->m_Channels[0].m_fVolume.m_Value, c.fRead) << c.fVersion << " " << c.fStored;
    }
    // Ties the formula used for the expected value to a known figure: -6 dB is close to half the
    // amplitude.
    EXPECT_NEAR(std::exp(0.115129255 * -6.0), 0.501, 0.001);
}

TEST(KitStream, EveryChannelOfAFullKitKeepsItsOwnSteps)
{
    // 128 channels whose words name their channel, pattern and step, read from a copy of the
    // bytes and from the bytes taken over.
    StreamBuilder builder(1.625f);
    // 128 is the largest count a kit can hold; a header that declares 129 is refused further down.
    builder.Header(120.0f, 128, 0, 0);
    // The channel is in the top byte and the pattern in the second-lowest, so channel 5, pattern
    // 37, step 21 holds 0x05002515. Steps that land in another channel are recognised by their top
    // byte.
    for (uint32_t c = 0; c < 128; ++c)
        builder.Channel(String(("/s/" + std::to_string(c) + ".wav").c_str()), 0.5f,
                        [c](uint32_t p, uint32_t w) { return (c << 24) | (p << 8) | w; });
    std::vector<uint8_t> bytes = builder.Bytes();
    auto pCopied = NewKit();
    ASSERT_TRUE(Parse(bytes, *pCopied));
    auto pTaken = NewKit();
    // This call takes the vector over, so the copying parse has to come first, and bytes is not
    // used again.
    ASSERT_TRUE(KitStream::Parse(std::move(bytes), *pTaken));

    for (const KitData* pKit : {pCopied.get(), pTaken.get()})
        for (uint32_t c = 0; c < 128; ++c)
        {
            const KitChannelData& channel = pKit->m_Channels[c];
            EXPECT_STREQ(channel.m_SamplePath.m_Value.GetCString(), ("/s/" + std::to_string(c) + ".wav").c_str());
            // The first, a middle and the last position stand for the rest: 9 words per channel
            // instead of 6400.
            for (uint32_t p : {0u, 37u, 99u})
                for (uint32_t w : {0u, 21u, 63u})
                    ASSERT_EQ(channel.GetPattern(p)[w], (c << 24) | (p << 8) | w) << c << " " << p << " " << w;
        }

    // Bytes taken over are refused as a copy of them would be.
    const auto good = StreamBuilder(1.625f).Header(120.0f, 1, 0, 0).Channel().Bytes();
    EXPECT_FALSE(KitStream::Parse(std::vector<uint8_t>(), *pTaken));
    // The byte cut off is the output bus of the only channel, the last field of the stream.
    EXPECT_FALSE(KitStream::Parse(std::vector<uint8_t>(good.begin(), good.end() - 1), *pTaken));
    EXPECT_TRUE(KitStream::Parse(std::vector<uint8_t>(good), *pTaken));
}

TEST(KitStream, BrokenStreamsAreRefused)
{
    const auto good = StreamBuilder(1.625f).Header(120.0f, 2, 0, 0).Channel().Channel().Bytes();
    auto pKit = NewKit();
    ASSERT_TRUE(Parse(good, *pKit));

    // Zero bytes after the stream, as in a kit file, change nothing.
    auto padded = good;
    // The bound leaves room for longer texts than these two channels have, so the resize lengthens
    // the stream and cuts nothing off.
    padded.resize(KitStream::GetSizeBound(2), 0);
    EXPECT_TRUE(Parse(padded, *pKit));

    EXPECT_FALSE(KitStream::Parse(0, nullptr, *pKit));
    // The cuts leave nothing, part of the version, a header one byte short of its 2024, a stream
    // that ends inside the first channel's steps, and one that lacks just its final byte.
    for (const size_t uCut : {size_t(0), size_t(3), size_t(2023), good.size() / 2, good.size() - 1})
        EXPECT_FALSE(Parse(std::vector<uint8_t>(good.begin(), good.begin() + uCut), *pKit)) << uCut;

    // More channels declared than present, and more than a kit can hold.
    EXPECT_FALSE(Parse(StreamBuilder(1.625f).Header(120.0f, 3, 0, 0).Channel().Channel().Bytes(), *pKit));
    EXPECT_FALSE(Parse(StreamBuilder(1.625f).Header(120.0f, 129, 0, 0).Bytes(), *pKit));

    // A text count far past the end fails before anything is allocated for it.
    Util::ByteStream stream;
    KitStream::WriteUInt32(stream, 0xFFFFFFFFu);
    EXPECT_THROW(KitStream::ReadText(stream), Util::Exception::DataStreamIO);
}

TEST(KitStream, TheSizeBoundCoversTheLargestChannel)
{
    // Both texts at their limit: 1023 units each.
    const String strPath(std::string(3000, 'p').c_str());
    const auto bytes = StreamBuilder(1.625f).Header(120.0f, 1, 0, 0).Channel(strPath).Bytes();
    const uint32_t uChannel = static_cast<uint32_t>(bytes.size()) - KitStream::kHeaderSize;
    // The fixed part is 25600 bytes of steps, 8 for the two text counts and 36 for the other
    // fields, together 25644. Each text unit adds 2 bytes: 1023 units for the shortened path and
    // 12 for rel/kick.wav.
    EXPECT_EQ(uChannel, 25644u + 2 * (1023 + 12));
    EXPECT_LE(bytes.size(), KitStream::GetSizeBound(1));
    EXPECT_EQ(KitStream::GetSizeBound(0), 2024u);
    // Three channels add 89220 bytes to the header, 29740 each. That covers a channel with two
    // texts of 1023 units, 25644 + 2 * 2046 = 29736 bytes.
    EXPECT_EQ(KitStream::GetSizeBound(3), 91244u);
}
