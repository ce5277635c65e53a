/*
 * Builds WAV files byte by byte, writes them to a temporary folder and checks what the decoder
 * makes of them: formats, refusal messages, chunk lists, positions and converted samples.
 * WavFile::Make writes the bytes and returns a decoder that has not read its header yet. Sample
 * reads and seeks to another frame need ReadHeader first, and reads are refused again after Close.
 * Expected refusals go through BadFormatText, which yields the error's text, or an empty string
 * when nothing was refused. The last two tests need no file: they check the probe on raw bytes and
 * the description of an error.
 */
#include "Audio/Decode/WAV/Decoder_wav.h"
#include "Audio/FourCC.h"
#include "CodecTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace CodecTest;
using Audio::Decode::WAV::Decoder;

namespace
{
const Bytes kPcmGuidTail = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// A 40-byte extensible format chunk body with the subtype's Data1.
Bytes Extensible(uint16_t uChannels, uint16_t uBits, uint32_t uSubtype, uint16_t uExtension = 22)
{
    // 16 + 2 + 2 + 4 + 4 + 12 bytes make the 40. uExtension changes only the declared size, whose
    // usual 22 counts the 2 + 4 + 16 bytes after it, so passing 0 gives a chunk that holds the
    // extension but declares none. The 4 is the channel mask, which a test below reads back.
    return Cat({WavFormat(0xFFFE, uChannels, 44100, uBits), U16LE(uExtension), U16LE(uBits), U32LE(4), U32LE(uSubtype),
                kPcmGuidTail});
}

class WavFile : public ::testing::Test
{
protected:
    // A new number for each call keeps an earlier decoder's file from being overwritten. The
    // caller owns the decoder, and its header is still unread, so a bad header surfaces in the
    // test's own call.
    std::unique_ptr<Decoder> Make(const Bytes& bytes)
    {
        const std::string strPath = m_dir.Str() + "/f" + std::to_string(m_iCount++) + ".wav";
        WriteFile(strPath, bytes);
        return std::make_unique<Decoder>(FilePath(strPath.c_str()));
    }

    TestSupport::TempDir m_dir;
    int m_iCount = 0;
};

struct BadHeader
{
    const char* pszName;
    Bytes bytes;
    std::string strText;
};

class WavBadHeader : public WavFile, public ::testing::WithParamInterface<BadHeader>
{
};

TEST_P(WavBadHeader, IsRefusedWithItsMessage)
{
    auto decoder = Make(GetParam().bytes);
    EXPECT_EQ(BadFormatText([&] { decoder->ReadHeader(); }), GetParam().strText);
    EXPECT_EQ(decoder->GetRemainingFrames(), 0u);
    // A second attempt fails the same way: the parse starts afresh.
    EXPECT_EQ(BadFormatText([&] { decoder->Sync(); }), GetParam().strText);
}

// A well-formed data chunk, so that the rows using it fail on their format chunk and not with
// "Didn't find data chunk".
const Bytes kData4 = Chunk("data", Bytes(4, 0), false);

// The rows also fix the order of the checks and how numbers are printed. With zero channels and
// tag 0x55 the channel message wins. Tags print as signed 16-bit values, so 0x8001 is 0x8001 -
// 0x10000 = -32767. The GUID prints in hex without leading zeros, so its last bytes 80 00 00 AA 00
// 38 9B 71 run together as 8000AA0389B71. A data chunk that claims 100 bytes where 10 follow
// counts as not found.
INSTANTIATE_TEST_SUITE_P(
    Table, WavBadHeader,
    ::testing::Values(
        BadHeader{"Short", Cat({Text("RIFF"), U32LE(0), Text("WAV")}),
                  "File size too small to contain a valid RIFF header: 11 bytes"},
        BadHeader{"HeaderOnly", Riff({}), "Didn't find common chunk"},
        BadHeader{"NotRiff", Cat({Text("RIFX"), U32LE(4), Text("WAVE")}), "Invalid RIFF header"},
        BadHeader{"NotWave", Cat({Text("RIFF"), U32LE(4), Text("AVI ")}), "Invalid RIFF header"},
        BadHeader{"NoData", Riff({Chunk("fmt ", WavFormat(1, 1, 44100, 16), false)}), "Didn't find data chunk"},
        BadHeader{
            "DataPastEnd",
            Riff({Chunk("fmt ", WavFormat(1, 1, 44100, 16), false), Cat({Text("data"), U32LE(100), Bytes(10, 0)})}),
            "Didn't find data chunk"},
        BadHeader{"ShortFormat", Riff({Chunk("fmt ", Bytes(14, 0), false), kData4}),
                  "Format chunk is 14 bytes, expected at least 16 bytes"},
        BadHeader{"NoChannels", Riff({Chunk("fmt ", WavFormat(1, 0, 44100, 16), false), kData4}),
                  "Bad number of channels: 0"},
        BadHeader{"NoChannelsBadTag", Riff({Chunk("fmt ", WavFormat(0x55, 0, 44100, 16), false), kData4}),
                  "Bad number of channels: 0"},
        BadHeader{"NoRate", Riff({Chunk("fmt ", WavFormat(1, 1, 0, 16), false), kData4}), "Bad sampling rate: 0"},
        BadHeader{"Pcm12", Riff({Chunk("fmt ", WavFormat(1, 1, 44100, 12), false), kData4}),
                  "Unsupported bit depth / wave format combination: 12/1"},
        BadHeader{"Float64", Riff({Chunk("fmt ", WavFormat(3, 1, 44100, 64), false), kData4}),
                  "Unsupported bit depth / wave format combination: 64/3"},
        BadHeader{"Tag55", Riff({Chunk("fmt ", WavFormat(0x55, 1, 44100, 16), false), kData4}),
                  "Bad wave format tag: 85"},
        BadHeader{"Tag8001", Riff({Chunk("fmt ", WavFormat(0x8001, 1, 44100, 16), false), kData4}),
                  "Bad wave format tag: -32767"},
        BadHeader{"ShortExtension", Riff({Chunk("fmt ", Extensible(1, 16, 1, 0), false), kData4}),
                  "Expected wave format extensible chunk, only 0 extra bytes"},
        BadHeader{"OtherSubtype", Riff({Chunk("fmt ", Extensible(1, 16, 2), false), kData4}),
                  "Invalid wave format extensible subtype GUID 2/0/10/8000AA0389B71"},
        BadHeader{"ZeroBits", Riff({Chunk("fmt ", Extensible(1, 0, 1), false), kData4}), "Bad bits per sample: 0"}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.pszName); });

TEST_F(WavFile, AFileErrorInTheHeaderIsReportedAsBadFormat)
{
    // A 16-byte extensible chunk at the end of the file: its extension lies beyond the end.
    auto decoder = Make(Riff({kData4, Chunk("fmt ", WavFormat(0xFFFE, 1, 44100, 16), false)}));
    // rfind with start 0 can match only at the very beginning, so this is a prefix test; the text
    // after the prefix is left open.
    EXPECT_EQ(BadFormatText([&] { decoder->ReadHeader(); }).rfind("FileIO Error: ", 0), 0u);
    // Constructing a decoder on a path that does not exist raises nothing; the error comes with
    // the header read.
    auto missing = std::make_unique<Decoder>(FilePath((m_dir.Str() + "/missing.wav").c_str()));
    EXPECT_EQ(BadFormatText([&] { missing->ReadHeader(); }).rfind("FileIO Error: ", 0), 0u);
}

TEST_F(WavFile, WalksChunksInAnyOrderAndListsTheOthers)
{
    const Bytes frames = {1, 0, 2, 0, 3, 0, 4, 0, 5, 0};
    // The samples come before the format, so the decoder has to keep the place of the data until
    // it knows the frame size. Of the doubled chunks the first counts: 2 channels at 8000 Hz, not
    // 1 at 9000, and 10 data bytes, not 40. RIFF chunks start at even offsets, so the pad byte
    // after the three-byte chunk has to be skipped to find the next id.
    auto decoder =
        Make(Riff({Chunk("data", frames, false), Chunk("odd ", {7, 7, 7}, false),
                   Chunk("fmt ", WavFormat(1, 2, 8000, 16), false), Chunk("fmt ", WavFormat(3, 1, 9000, 32), false),
                   Chunk("data", Bytes(40, 0), false), Chunk("LIST", {}, false), Chunk("last", {9}, false, false)}));
    const Audio::StreamFormat format = decoder->ReadHeader();
    EXPECT_EQ(format.uChannels, 2u);
    EXPECT_EQ(format.uSampleRate, 8000u);
    // Ten bytes hold two whole stereo frames; the partial third is dropped.
    EXPECT_EQ(decoder->GetTotalFrames(), 2u);

    ASSERT_EQ(decoder->GetChunkCount(), 3u);
    const uint32_t ids[] = {Audio::FourCC("odd "), Audio::FourCC("LIST"), Audio::FourCC("last")};
    for (uint32_t i = 0; i < 3; ++i)
    {
        uint32_t uID = 0;
        bool bAfterData = false;
        decoder->GetChunkInfo(i, uID, bAfterData);
        EXPECT_EQ(uID, ids[i]);
        EXPECT_TRUE(bAfterData);
    }
    Bytes data;
    decoder->ReadChunkById(Audio::FourCC("odd "), data);
    EXPECT_EQ(data, (Bytes{7, 7, 7}));
    decoder->ReadChunkNamed(Audio::FourCC("last"), data);
    EXPECT_EQ(data, (Bytes{9}));

    // Out-of-range indexes leave the outputs alone; an unknown id empties the vector.
    uint32_t uID = 42;
    bool bAfterData = false;
    decoder->GetChunkInfo(3, uID, bAfterData);
    EXPECT_EQ(uID, 42u);
    decoder->ReadChunk(3, data);
    EXPECT_EQ(data, (Bytes{9}));
    decoder->ReadChunkById(Audio::FourCC("none"), data);
    EXPECT_TRUE(data.empty());
    EXPECT_FALSE(decoder->HasChunk(Audio::FourCC("fmt ")));

    // A chunk read between sample reads does not disturb them.
    std::vector<int16_t> samples(4);
    uint32_t uRead = 0;
    decoder->ReadInt16Interleaved(1, samples.data(), uRead);
    decoder->ReadChunk(0, data);
    // The chunk read went to another part of the file, so this read has to find frame 1 again by
    // itself. It fills the second half of the buffer with 3 and 4.
    decoder->ReadInt16Interleaved(1, samples.data() + 2, uRead);
    EXPECT_EQ(samples, (std::vector<int16_t>{1, 2, 3, 4}));
}

TEST_F(WavFile, ExtensibleFormatsTakeTheirBytesFromTheBitDepth)
{
    // 20 bits round up to 3 whole bytes, (20 + 7) / 8. The plain format is stricter: its 12-bit
    // row above is refused.
    auto pcm20 = Make(Riff({Chunk("fmt ", Extensible(2, 20, 1), false), kData4}));
    EXPECT_EQ(pcm20->ReadHeader().uBytesPerSample, 3u);
    EXPECT_EQ(pcm20->GetFormat().uChannelMask, 4u);

    auto float64 = Make(Riff({Chunk("fmt ", Extensible(1, 64, 3), false), Chunk("data", Bytes(16, 0x11), false)}));
    const Audio::StreamFormat format = float64->ReadHeader();
    EXPECT_EQ(format.uBytesPerSample, 8u);
    EXPECT_TRUE(format.bFloat);
    float f[2];
    uint32_t uRead = 7;
    EXPECT_EQ(BadFormatText([&] { float64->ReadFloatInterleaved(2, f, uRead); }),
              "ReadFloatInterleaved 2 called, unsupported conversion");
    // The request, cut to the 2 frames that remain, is stored before the conversion is refused.
    // The position does not move: the raw read below still gets both frames.
    EXPECT_EQ(uRead, 2u);
    Bytes raw(16);
    float64->ReadRawInterleaved(5, raw.data(), uRead);
    EXPECT_EQ(uRead, 2u);
    EXPECT_EQ(raw, Bytes(16, 0x11));
}

struct Conversion
{
    const char* pszName;
    uint16_t uTag;
    uint16_t uBits;
    Bytes data;
    std::vector<float> floats;   // empty: unsupported
    std::vector<double> doubles; // empty: unsupported
    std::vector<int16_t> int16s; // empty: unsupported
};

class WavConversion : public WavFile, public ::testing::WithParamInterface<Conversion>
{
};

TEST_P(WavConversion, ReadsEachSampleTypeOrRefusesIt)
{
    const Conversion& c = GetParam();
    auto decoder =
        Make(Riff({Chunk("fmt ", WavFormat(c.uTag, 1, 44100, c.uBits), false), Chunk("data", c.data, false)}));
    decoder->ReadHeader();
    const uint32_t n = decoder->GetTotalFrames();
    uint32_t uRead = 0;

    std::vector<float> floats(n);
    const std::string strFloat = BadFormatText([&] { decoder->ReadFloatInterleaved(n, floats.data(), uRead); });
    if (c.floats.empty())
        EXPECT_EQ(strFloat, "ReadFloatInterleaved " + std::to_string(n) + " called, unsupported conversion");
    else
        EXPECT_EQ(floats, c.floats);

    // A successful read stands at the end now, so each sample type starts again from frame 0.
    decoder->Seek(0);
    std::vector<double> doubles(n);
    const std::string strDouble = BadFormatText([&] { decoder->ReadDoubleInterleaved(n, doubles.data(), uRead); });
    if (c.doubles.empty())
        EXPECT_EQ(strDouble, "ReadFloatInterleaved " + std::to_string(n) + " called, unsupported conversion");
    else
        EXPECT_EQ(doubles, c.doubles);

    decoder->Seek(0);
    std::vector<int16_t> int16s(n);
    const std::string strInt16 = BadFormatText([&] { decoder->ReadInt16Interleaved(n, int16s.data(), uRead); });
    if (c.int16s.empty())
        EXPECT_EQ(strInt16, "ReadInt16Interleaved " + std::to_string(n) + " called, unsupported conversion");
    else
        EXPECT_EQ(int16s, c.int16s);

    // At the end a read delivers nothing, but an unsupported one still says so, with 0.
    decoder->Seek(n);
    const std::string strAtEnd = BadFormatText([&] { decoder->ReadInt16Interleaved(5, int16s.data(), uRead); });
    EXPECT_EQ(uRead, 0u);
    EXPECT_EQ(strAtEnd, c.int16s.empty() ? "ReadInt16Interleaved 0 called, unsupported conversion" : "");
}

Bytes FloatBytes(std::initializer_list<float> values)
{
    Bytes bytes;
    for (float f : values)
    {
        uint32_t u;
        // Copies the bit pattern, since reading a float through an integer pointer is undefined.
        // U32LE then puts the low byte first: 1.0f is 0x3F800000 and gives 00 00 80 3F.
        std::memcpy(&u, &f, 4);
        const Bytes b = U32LE(u);
        bytes.insert(bytes.end(), b.begin(), b.end());
    }
    return bytes;
}

// U8 is centred on 128, so 255 gives 127 / 128 = 0.9921875. S24 to 16 bits divides by 256 and cuts
// toward zero: -1 gives 0 and -257 gives -1, where a right shift would give -1 and -2. The largest
// S32 value rounds to 1.0f as a float but stays exact as a double. In F32, 1.5 passes unchanged as
// float and double and saturates only at 16 bits; -0.99999 * 32768 is about -32767.67 and is cut
// to -32767.
INSTANTIATE_TEST_SUITE_P(
    Table, WavConversion,
    ::testing::Values(Conversion{"U8", 1, 8, {0, 128, 255}, {-1.0f, 0.0f, 0.9921875f}, {}, {}},
                      Conversion{"S16",
                                 1,
                                 16,
                                 Cat({U16LE(0x8000), U16LE(0x7FFF), U16LE(0x4000)}),
                                 {-1.0f, 32767.0f / 32768, 0.5f},
                                 {-1.0, 32767.0 / 32768, 0.5},
                                 {-32768, 32767, 16384}},
                      Conversion{"S24",
                                 1,
                                 24,
                                 {0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0x7F},
                                 {-1.0f / 8388608, -256.0f / 8388608, -257.0f / 8388608, 8388607.0f / 8388608},
                                 {-1.0 / 8388608, -256.0 / 8388608, -257.0 / 8388608, 8388607.0 / 8388608},
                                 {0, -1, -1, 32767}},
                      Conversion{"S32",
                                 1,
                                 32,
                                 Cat({U32LE(0x7FFFFFFF), U32LE(0x80000000)}),
                                 {1.0f, -1.0f},
                                 {2147483647.0 / 2147483648.0, -1.0},
                                 {}},
                      Conversion{"F32",
                                 3,
                                 32,
                                 FloatBytes({1.0f, -1.0f, 1.5f, -0.99999f}),
                                 {1.0f, -1.0f, 1.5f, -0.99999f},
                                 {1.0, -1.0, 1.5, double(-0.99999f)},
                                 {32767, -32768, 32767, -32767}}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.pszName); });

TEST_F(WavFile, ReadsStopAtTheEndAndSeekWithinTheData)
{
    auto decoder = Make(Riff(
        {Chunk("fmt ", WavFormat(1, 1, 44100, 16), false), Chunk("data", Cat({U16LE(1), U16LE(2), U16LE(3)}), false)}));
    // Seeking to where the decoder already stands is fine even before the header.
    decoder->Seek(0);
    EXPECT_EQ(BadFormatText([&] { decoder->Seek(1); }), "Seek to 1 when not sync'd");
    decoder->ReadHeader();

    int16_t v[8] = {};
    uint32_t uRead = 99;
    decoder->ReadInt16Interleaved(0, v, uRead);
    EXPECT_EQ(uRead, 0u);
    decoder->ReadInt16Interleaved(2, v, uRead);
    EXPECT_EQ(uRead, 2u);
    // One of the three frames is left, so the 8 is cut to 1, and the sample lands at the start of
    // the buffer, over the earlier 1.
    decoder->ReadInt16Interleaved(8, v, uRead);
    EXPECT_EQ(uRead, 1u);
    EXPECT_EQ(v[0], 3);
    EXPECT_EQ(decoder->GetPosition(), 3u);
    decoder->ReadInt16Interleaved(8, v, uRead);
    EXPECT_EQ(uRead, 0u);

    // Frame 3 is the end position, one past the last frame, and still a valid target; 4 is the
    // first one refused.
    decoder->Seek(3);
    EXPECT_EQ(BadFormatText([&] { decoder->Seek(4); }), "Seek to 4, total sample frames 3");
    decoder->Seek(1);
    decoder->ReadInt16Interleaved(1, v, uRead);
    EXPECT_EQ(v[0], 2);

    // After Close every read refuses; a new header read starts again at frame 0.
    decoder->Close();
    EXPECT_EQ(decoder->GetRemainingFrames(), 0u);
    EXPECT_EQ(BadFormatText([&] { decoder->ReadInt16Interleaved(4, v, uRead); }),
              "ReadInt16Interleaved 4 when not sync'd");
    decoder->ReadHeader();
    EXPECT_EQ(decoder->GetPosition(), 0u);
    EXPECT_EQ(decoder->GetRemainingFrames(), 3u);
}

TEST_F(WavFile, EveryReadRefusesBeforeTheHeader)
{
    auto decoder = Make(Riff({Chunk("fmt ", WavFormat(1, 1, 44100, 16), false), kData4}));
    uint32_t uRead = 5;
    float f[1];
    double d[1];
    int16_t s[1];
    uint8_t b[2];
    float* pf[] = {f};
    int16_t* ps[] = {s};
    // Even a request for no frames is refused before the header, whereas after it the same request
    // simply reports 0.
    EXPECT_EQ(BadFormatText([&] { decoder->ReadFloatInterleaved(0, f, uRead); }),
              "ReadFloatInterleaved 0 when not sync'd");
    EXPECT_EQ(uRead, 0u);
    EXPECT_EQ(BadFormatText([&] { decoder->ReadDoubleInterleaved(1, d, uRead); }),
              "ReadFloatInterleaved 1 when not sync'd");
    EXPECT_EQ(BadFormatText([&] { decoder->ReadInt16Interleaved(2, s, uRead); }),
              "ReadInt16Interleaved 2 when not sync'd");
    EXPECT_EQ(BadFormatText([&] { decoder->ReadRawInterleaved(3, b, uRead); }), "ReadRawInterleaved 3 when not sync'd");
    EXPECT_EQ(BadFormatText([&] { decoder->ReadFloatDeinterleaved(4, pf, uRead); }),
              "ReadFloatDeinterleaved 4 when not sync'd");
    EXPECT_EQ(BadFormatText([&] { decoder->ReadInt16Deinterleaved(5, ps, uRead); }),
              "ReadInt16Deinterleaved 5 when not sync'd");
    EXPECT_EQ(decoder->GetFormat().uChannels, 0u);
    EXPECT_EQ(decoder->GetChunkCount(), 0u);
}

TEST(WavProbe, NeedsRiffAndWaveInTwelveBytes)
{
    // These are eleven bytes, so the length has to be checked before the last id is compared. The
    // size field is 0 in all three inputs and plays no part in the answer.
    EXPECT_FALSE(Decoder::IsWaveData(Cat({Text("RIFF"), U32LE(0), Text("WAV")})));
    EXPECT_TRUE(Decoder::IsWaveData(Cat({Text("RIFF"), U32LE(0), Text("WAVE")})));
    EXPECT_FALSE(Decoder::IsWaveData(Cat({Text("RIFF"), U32LE(0), Text("AIFF")})));
}

TEST(BadFormat, DescriptionAddsTheFileInQuotes)
{
    Audio::Decode::Exception::BadFormat error(String("Seeking not supported."), FilePath("/tmp/a.mp3"), 0);
    // The qualified name calls the base version directly, past the one in BadFormat. The
    // expectation therefore does not repeat the base text and fixes just what BadFormat adds to
    // it.
    const std::string strBase = error.::Exception::Base::GetDescription().GetCString();
    EXPECT_EQ(std::string(error.GetDescription().GetCString()), strBase + "\nBadFormat: '/tmp/a.mp3'\n");
}
} // namespace
