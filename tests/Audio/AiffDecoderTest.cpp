/*
 * Checks the AIFF decoder against small files that the tests build byte by byte, so each expected
 * value can be worked out from the bytes beside it. A test builds a form from chunks, writes it to
 * a temporary directory, opens a decoder on it and compares header, chunk lists, samples or error
 * text. The decoder keeps a read position, so tests seek back before they read the same frames in
 * another form. Refusals are checked by the exact text of the BadFormat that is thrown.
 */
#include "Audio/Decode/AIFF/Decoder_aiff.h"
#include "Audio/FourCC.h"
#include "CodecTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace CodecTest;
using Audio::Decode::AIFF::Decoder;

namespace
{
// Gives a test its own temporary directory and turns byte images into decoders. The running number
// names the files f0.aiff, f1.aiff and so on, so a test can hold several decoders without one file
// overwriting another.
class AiffFile : public ::testing::Test
{
protected:
    std::unique_ptr<Decoder> Make(const Bytes& bytes)
    {
        const std::string strPath = m_dir.Str() + "/f" + std::to_string(m_iCount++) + ".aiff";
        WriteFile(strPath, bytes);
        return std::make_unique<Decoder>(FilePath(strPath.c_str()));
    }

    TestSupport::TempDir m_dir;
    int m_iCount = 0;
};

// A sound data chunk: offset and block size, then the sample bytes.
Bytes Sound(const Bytes& samples)
{
    // The two zero words come before the samples and count in the chunk size: four sample bytes
    // make a body of 12.
    return Chunk("SSND", Cat({U32BE(0), U32BE(0), samples}), true);
}

// One malformed file and the full error text it must give. The name becomes part of the test's
// name, so it must be unique and hold only letters and digits.
struct BadHeader
{
    const char* pszName;
    Bytes bytes;
    std::string strText;
};

class AiffBadHeader : public AiffFile, public ::testing::WithParamInterface<BadHeader>
{
};

TEST_P(AiffBadHeader, IsRefusedWithItsMessage)
{
    auto decoder = Make(GetParam().bytes);
    EXPECT_EQ(BadFormatText([&] { decoder->ReadHeader(); }), GetParam().strText);
    // The same decoder is asked again through Sync: a failed ReadHeader must not leave it in a
    // state where the next call succeeds or fails differently.
    EXPECT_EQ(BadFormatText([&] { decoder->Sync(); }), GetParam().strText);
}

// Four bytes are two mono 16-bit frames, which agrees with the frame count of 2 in most common
// chunks of the table, so only the field under test is wrong.
const Bytes kSound = Sound(Bytes(4, 0));

// Each row breaks one thing. "Short" has 4 + 4 + 3 = 11 bytes, one below the 12 of a form header.
// "SoundPastEnd" states 100 bytes but only 12 follow, so the chunk counts as not found.
// "NegativeRate" writes the 80-bit number by hand because AiffCommon takes only unsigned rates:
// 0xC00E is the sign bit plus the exponent of 44100, and the message reports the rate as 0. The
// number in the "Compression" text is "sowt" read as a big-endian word, 0x736F7774.
INSTANTIATE_TEST_SUITE_P(
    Table, AiffBadHeader,
    ::testing::Values(
        BadHeader{"Short", Cat({Text("FORM"), U32BE(0), Text("AIF")}),
                  "File size too small to contain a valid AIFF header: 11 bytes"},
        BadHeader{"HeaderOnly", Form("AIFF", {}), "Didn't find common chunk"},
        BadHeader{"Riff", Cat({Text("RIFF"), U32BE(4), Text("WAVE")}), "Invalid AIFF header"},
        BadHeader{"OtherForm", Form("8SVX", {}), "Invalid AIFF header"},
        BadHeader{"NoSound", Form("AIFF", {Chunk("COMM", AiffCommon(1, 2, 16, 44100), true)}),
                  "Didn't find sound data chunk"},
        BadHeader{"SoundPastEnd",
                  Form("AIFF", {Chunk("COMM", AiffCommon(1, 2, 16, 44100), true),
                                Cat({Text("SSND"), U32BE(100), Bytes(12, 0)})}),
                  "Didn't find sound data chunk"},
        BadHeader{"ShortCommon", Form("AIFF", {Chunk("COMM", Bytes(16, 0), true), kSound}),
                  "Common chunk is 16 bytes, expected at least 18 bytes"},
        BadHeader{"ThreeChannels", Form("AIFF", {Chunk("COMM", AiffCommon(3, 2, 16, 44100), true), kSound}),
                  "Bad number of channels: 3"},
        BadHeader{"NegativeChannels", Form("AIFF", {Chunk("COMM", AiffCommon(-1, 2, 16, 44100), true), kSound}),
                  "Bad number of channels: -1"},
        BadHeader{"Rate999", Form("AIFF", {Chunk("COMM", AiffCommon(1, 2, 16, 999), true), kSound}),
                  "Bad sampling rate: 999"},
        BadHeader{"Rate1000001", Form("AIFF", {Chunk("COMM", AiffCommon(1, 2, 16, 1000001), true), kSound}),
                  "Bad sampling rate: 1000001"},
        BadHeader{
            "NegativeRate",
            Form("AIFF",
                 {Chunk("COMM", Cat({U16BE(1), U32BE(2), U16BE(16), U16BE(0xC00E), U32BE(0xAC440000), U32BE(0)}), true),
                  kSound}),
            "Bad sampling rate: 0"},
        BadHeader{"ZeroBits", Form("AIFF", {Chunk("COMM", AiffCommon(1, 2, 0, 44100), true), kSound}),
                  "Bad sample size: 0"},
        BadHeader{
            "Compression",
            Form("AIFC", {Chunk("COMM", Cat({AiffCommon(1, 2, 16, 44100), Text("sowt"), Bytes(2, 0)}), true), kSound}),
            "Bad compression type: 1936684916"}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.pszName); });

TEST_F(AiffFile, AcceptsTheRateLimitsAndTheCompressionTypes)
{
    // Both limits are inclusive: 1000 and 1000000 pass here, while 999 and 1000001 are refused in
    // the table above.
    auto low = Make(Form("AIFF", {Chunk("COMM", AiffCommon(1, 2, 16, 1000), true), kSound}));
    EXPECT_EQ(low->ReadHeader().uSampleRate, 1000u);
    auto high = Make(Form("AIFF", {Chunk("COMM", AiffCommon(2, 1, 16, 1000000), true), kSound}));
    EXPECT_EQ(high->ReadHeader().uSampleRate, 1000000u);

    // "fl32" means 32-bit floats whatever sample size the chunk states.
    auto fl32 = Make(Form("AIFC", {Chunk("COMM", Cat({AiffCommon(1, 1, 64, 44100), Text("fl32"), Bytes(2, 0)}), true),
                                   Sound({0x3F, 0x00, 0x00, 0x00})}));
    const Audio::StreamFormat format = fl32->ReadHeader();
    EXPECT_TRUE(format.bFloat);
    // The stated 64 bits would make 8 bytes; the compression type overrides them.
    EXPECT_EQ(format.uBytesPerSample, 4u);
    float f = 0;
    uint32_t uRead = 0;
    fl32->ReadFloatInterleaved(1, &f, uRead);
    // The bytes 3F 00 00 00 are the big-endian single-precision form of 0.5.
    EXPECT_EQ(f, 0.5f);
    int16_t s = 0;
    // The float read used up the only frame, so the position goes back before the 16-bit read is
    // tried. Float data has no 16-bit form, and the error text carries the frame count asked for.
    fl32->Seek(0);
    EXPECT_EQ(BadFormatText([&] { fl32->ReadInt16Interleaved(1, &s, uRead); }),
              "GetNextBlock 1 called, unsupported conversion");

    // An 18-byte common chunk of an AIFF-C file takes its type from the next chunk's id.
    auto exact =
        Make(Form("AIFC", {Chunk("COMM", AiffCommon(1, 1, 16, 44100), true), Chunk("NONE", {}, true), Sound({1, 2})}));
    // The four bytes after the common chunk are the id "NONE", which is accepted as a type and
    // means integer samples.
    EXPECT_FALSE(exact->ReadHeader().bFloat);
}

TEST_F(AiffFile, FrameCountIsBoundedByTheSoundData)
{
    // The common chunk claims a million frames; two are present, then another chunk.
    auto decoder = Make(Form("AIFF", {Chunk("COMM", AiffCommon(1, 1000000, 16, 44100), true),
                                      Sound(Cat({U16BE(0x4000), U16BE(0xC000)})), Chunk("ANNO", Text("after"), true)}));
    decoder->ReadHeader();
    // The sound chunk holds 4 sample bytes, so 2 mono 16-bit frames. The limit is the end of that
    // chunk, not of the file, or the bytes of "ANNO" would be played as samples.
    EXPECT_EQ(decoder->GetTotalFrames(), 2u);
    std::vector<float> samples(8);
    uint32_t uRead = 0;
    decoder->ReadFloatInterleaved(8, samples.data(), uRead);
    EXPECT_EQ(uRead, 2u);
    // 0x4000 is 16384, and 16384 / 32768 = 0.5; 0xC000 is -16384 and gives -0.5.
    EXPECT_EQ(samples[0], 0.5f);
    EXPECT_EQ(samples[1], -0.5f);
    decoder->ReadFloatInterleaved(8, samples.data(), uRead);
    // Reading at the end is no error: it delivers zero frames, which is how callers such as
    // ReadAllFloat know to stop.
    EXPECT_EQ(uRead, 0u);

    // A frame count below the data wins.
    auto fewer = Make(Form("AIFF", {Chunk("COMM", AiffCommon(1, 1, 16, 44100), true), Sound(Bytes(8, 0))}));
    fewer->ReadHeader();
    // Eight bytes would hold four frames, but the common chunk states one.
    EXPECT_EQ(fewer->GetTotalFrames(), 1u);
}

TEST_F(AiffFile, ListsChunksWithPadBytesAndApplicationChunksBySignature)
{
    auto decoder =
        Make(Form("AIFF", {Chunk("odd ", {1, 2, 3, 4, 5}, true), Chunk("APPL", Cat({Text("abcd"), Bytes(8, 6)}), true),
                           Chunk("APPL", {1, 2}, true), Chunk("COMM", AiffCommon(1, 1, 16, 44100), true),
                           Chunk("COMM", AiffCommon(2, 9, 24, 48000), true), Chunk("basc", Bytes(4, 0), true), kSound,
                           Chunk("trns", Bytes(4, 0), true), Chunk("tail", {7, 7, 7}, true, false)}));
    // Of two common chunks the first counts; the second states 2 channels.
    EXPECT_EQ(decoder->ReadHeader().uChannels, 1u);
    // Listed are "odd ", the long "APPL" and "tail", in file order. The common and sound chunks,
    // "basc", "trns" and the two-byte "APPL" are left out.
    ASSERT_EQ(decoder->GetChunkCount(), 3u);
    Bytes data;
    // The pad byte that is present counts as data; the last chunk lacks it.
    decoder->ReadChunk(0, data);
    EXPECT_EQ(data, (Bytes{1, 2, 3, 4, 5, 0}));
    decoder->ReadChunkById(Audio::FourCC("APPL"), data);
    // Read by id, an application chunk comes with its signature: 4 + 8 bytes. Read by name, below,
    // the signature is stripped and 8 bytes remain.
    EXPECT_EQ(data.size(), 12u);
    EXPECT_TRUE(decoder->HasChunkNamed(Audio::FourCC("abcd")));
    decoder->ReadChunkNamed(Audio::FourCC("abcd"), data);
    EXPECT_EQ(data, Bytes(8, 6));
    decoder->ReadChunkNamed(Audio::FourCC("none"), data);
    // An unknown name empties the buffer, which still held the 8 bytes of the read before.
    EXPECT_TRUE(data.empty());
    uint32_t uID = 0;
    bool bAfterData = false;
    decoder->GetChunkInfo(2, uID, bAfterData);
    EXPECT_EQ(uID, Audio::FourCC("tail"));
    // "tail" stands behind the sound chunk in the file, and the flag reports that.
    EXPECT_TRUE(bAfterData);
    decoder->ReadChunk(2, data);
    EXPECT_EQ(data, (Bytes{7, 7, 7}));

    // A second synchronisation rebuilds the same lists.
    decoder->Close();
    decoder->Sync();
    // If the lists were added to instead of rebuilt, the count would be 6.
    EXPECT_EQ(decoder->GetChunkCount(), 3u);
    EXPECT_TRUE(decoder->HasChunkNamed(Audio::FourCC("abcd")));
}

TEST_F(AiffFile, ReadsBigEndianSamplesInEveryForm)
{
    // 24-bit stereo: full scale positive and most negative, then -257 and 1.
    auto decoder =
        Make(Form("AIFF", {Chunk("COMM", AiffCommon(2, 2, 24, 44100), true),
                           Sound({0x7F, 0xFF, 0xFF, 0x80, 0x00, 0x00, 0xFF, 0xFE, 0xFF, 0x00, 0x00, 0x01})}));
    decoder->ReadHeader();
    int16_t s[4];
    uint32_t uRead = 0;
    decoder->ReadInt16Interleaved(2, s, uRead);
    // Going from 24 to 16 bits divides by 256. -257 / 256 is about -1.004 and gives -1, where a
    // plain shift right by 8 would give -2. The largest value stays at 32767 and does not wrap.
    EXPECT_EQ(std::vector<int16_t>(s, s + 4), (std::vector<int16_t>{32767, -32768, -1, 0}));

    decoder->Seek(0);
    Bytes raw(12);
    decoder->ReadRawInterleaved(2, raw.data(), uRead);
    // Raw reads deliver little-endian samples, so each group of three bytes is reversed: 00 00 01
    // becomes 01 00 00. FF FE FF reads the same both ways.
    EXPECT_EQ(raw, (Bytes{0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x80, 0xFF, 0xFE, 0xFF, 0x01, 0x00, 0x00}));

    decoder->Seek(1);
    double d[2];
    decoder->ReadDoubleInterleaved(1, d, uRead);
    EXPECT_EQ(uRead, 1u);
    // Seek counts frames, not single samples: frame 1 starts at the third sample, -257. The scale
    // for 24 bits is 2^23 = 8388608.
    EXPECT_EQ(d[0], -257.0 / 8388608);

    // Signed 8-bit samples: raw bytes as stored, floats scaled by 1/128, no 16-bit form.
    auto bytes8 = Make(Form("AIFF", {Chunk("COMM", AiffCommon(1, 3, 8, 44100), true), Sound({0x80, 0x00, 0x7F})}));
    bytes8->ReadHeader();
    float f[3];
    bytes8->ReadFloatInterleaved(3, f, uRead);
    EXPECT_EQ(std::vector<float>(f, f + 3), (std::vector<float>{-1.0f, 0.0f, 127.0f / 128}));
    bytes8->Seek(0);
    uint8_t b[3];
    bytes8->ReadRawInterleaved(3, b, uRead);
    EXPECT_EQ(Bytes(b, b + 3), (Bytes{0x80, 0x00, 0x7F}));
    bytes8->Seek(0);
    EXPECT_EQ(BadFormatText([&] { bytes8->ReadInt16Interleaved(3, s, uRead); }),
              "GetNextBlock 3 called, unsupported conversion");

    // Integer samples of 32 bits are refused as 16-bit output too, just like the 8-bit ones.
    auto int32 = Make(Form("AIFF", {Chunk("COMM", AiffCommon(1, 1, 32, 44100), true), Sound(U32BE(0x80000000))}));
    int32->ReadHeader();
    EXPECT_EQ(BadFormatText([&] { int32->ReadInt16Interleaved(1, s, uRead); }),
              "GetNextBlock 1 called, unsupported conversion");
    int32->ReadFloatInterleaved(1, f, uRead);
    EXPECT_EQ(f[0], -1.0f);
}

TEST_F(AiffFile, AShortApplicationChunkIsSkipped)
{
    auto decoder =
        Make(Form("AIFF", {Chunk("APPL", {1, 2}, true), Chunk("COMM", AiffCommon(1, 1, 16, 44100), true), kSound}));
    decoder->ReadHeader();
    EXPECT_EQ(decoder->GetChunkCount(), 0u);
    // 0x01020000 is what the two bytes would give if the missing half of the signature were filled
    // with zeros.
    EXPECT_FALSE(decoder->HasChunkNamed(0x01020000));
}

TEST(AiffProbe, RecognisesOnlyPlainAiff)
{
    // A form header alone, 12 bytes without a chunk, is enough for the probe. AIFF-C is not
    // recognised by content although the decoder reads it; such a file has to be found by its
    // extension.
    EXPECT_TRUE(Decoder::IsAiffData(Form("AIFF", {})));
    EXPECT_FALSE(Decoder::IsAiffData(Form("AIFC", {})));
    EXPECT_FALSE(Decoder::IsAiffData(Cat({Text("FORM"), U32BE(0), Text("AIF")})));
}
} // namespace
