/*
 * Checks the WAV and AIFF encoders byte by byte, then against the project's own decoders and sox.
 * The tests drive an encoder in one order: construct, WriteHeader, sample writes and extra chunks,
 * Finish; the file is read back after Finish, when its size fields are final. EncoderFile supplies
 * a temporary folder and remembers the path of the newest encoder, so helpers and assertions share
 * it. EncoderTarget instead encodes a fixed one-second tone into devices, links, pipes and full
 * disks, to see what survives a failure. Parameterised suites run the same body for both
 * containers.
 */
#include "Audio/Decode/AIFF/Decoder_aiff.h"
#include "Audio/Decode/WAV/Decoder_wav.h"
#include "Audio/Encode/AIFF/Encoder_aiff.h"
#include "Audio/Encode/Exception/EncodeError.h"
#include "Audio/Encode/WAV/Encoder_wav.h"
#include "Audio/FourCC.h"
#include "CodecTestSupport.h"
#include "support/EnvironmentGuard.h"
#include "support/ScratchDisk.h"
#include "support/SpecialFiles.h"
#include "support/TestSupport.h"
#include "Util/Exception/FileIO.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>

using namespace CodecTest;

namespace
{
// The mask defaults to 0, meaning no speaker layout is given; the six-channel WAV test passes a
// real one.
Audio::StreamFormat Format(uint32_t uChannels, uint32_t uBytes, uint32_t uRate, bool bFloat, uint32_t uMask = 0)
{
    Audio::StreamFormat format;
    format.uChannels = uChannels;
    format.uBytesPerSample = uBytes;
    format.uSampleRate = uRate;
    format.bFloat = bFloat;
    format.uChannelMask = uMask;
    return format;
}

// Runs the call and returns the message of the EncodeError it throws. Other exception types pass
// through and fail the test, so a match proves both the type and the text.
std::string EncodeErrorText(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const Audio::Encode::Exception::EncodeError& error)
    {
        return error.GetMessage().GetCString();
    }
    // Reached when nothing was thrown; comparing with an expected message then fails the test.
    return "";
}

// Copies uCount bytes starting at uFrom. There is no bounds check: uFrom + uCount must not exceed
// the size, which is why several tests assert the file size first.
Bytes Slice(const Bytes& bytes, size_t uFrom, size_t uCount)
{
    return Bytes(bytes.begin() + long(uFrom), bytes.begin() + long(uFrom + uCount));
}

// Reads a little-endian value, as RIFF stores its sizes: 2A 00 00 00 gives 42. The casts come
// before the shifts because a byte would otherwise be promoted to signed int, and a top byte of
// 0x80 or more would not fit after a shift by 24.
uint32_t LE32(const Bytes& b, size_t i)
{
    return uint32_t(b[i]) | uint32_t(b[i + 1]) << 8 | uint32_t(b[i + 2]) << 16 | uint32_t(b[i + 3]) << 24;
}

// The big-endian counterpart for AIFF sizes: 00 00 0F A8 gives 4008.
uint32_t BE32(const Bytes& b, size_t i)
{
    return uint32_t(b[i]) << 24 | uint32_t(b[i + 1]) << 16 | uint32_t(b[i + 2]) << 8 | uint32_t(b[i + 3]);
}

// Googletest builds a new fixture object for each test, so files made by one test are not seen by
// another through m_dir.
class EncoderFile : public ::testing::Test
{
protected:
    // Builds an encoder for a file in m_dir and overwrites m_strPath. In a test that makes several
    // encoders, finish and read one before making the next, or m_strPath will already name the
    // later file.
    template <class TEncoder>
    std::unique_ptr<TEncoder> Make(const Audio::StreamFormat& format, const char* pszName)
    {
        m_strPath = m_dir.Str() + "/" + pszName;
        return std::make_unique<TEncoder>(FilePath(m_strPath.c_str()), format);
    }

    TestSupport::TempDir m_dir;
    // Path of the encoder made last; the read-back, decoder and sox steps use it.
    std::string m_strPath;
};

using WavEncoder = Audio::Encode::WAV::Encoder;
using AiffEncoder = Audio::Encode::AIFF::Encoder;

// Covers three shapes of the fmt chunk: plain PCM, IEEE float, and the extensible form used for
// six channels of 24 bits.
TEST_F(EncoderFile, WavHeadersHaveTheirExactBytes)
{
    auto mono16 = Make<WavEncoder>(Format(1, 2, 44100, false), "mono16.wav");
    mono16->WriteHeader();
    const float samples[3] = {0.0f, 0.5f, -0.5f};
    mono16->WriteFloatInterleaved(3, samples);
    mono16->Finish();
    Bytes file = ReadFile(m_strPath);
    // 44 header bytes plus 3 samples of 2 bytes make 50. The RIFF size leaves out its own 8-byte
    // header, hence 42 below, and the data size is 6.
    ASSERT_EQ(file.size(), 50u);
    // In the fmt bytes, 44 AC 00 00 is 44100 and 88 58 01 00 is the byte rate, 44100 * 2 = 88200.
    EXPECT_EQ(Slice(file, 0, 44),
              Cat({Text("RIFF"),
                   U32LE(42),
                   Text("WAVEfmt "),
                   {0x10, 0, 0, 0, 0x01, 0, 0x01, 0, 0x44, 0xAC, 0, 0, 0x88, 0x58, 0x01, 0, 0x02, 0, 0x10, 0},
                   Text("data"),
                   U32LE(6)}));

    auto stereoFloat = Make<WavEncoder>(Format(2, 4, 44100, true), "f32.wav");
    stereoFloat->WriteHeader();
    stereoFloat->Finish();
    file = ReadFile(m_strPath);
    // Format tag 3 is IEEE float. A frame is 2 * 4 = 8 bytes, so the byte rate is 44100 * 8 =
    // 352800, stored as 20 62 05 00.
    EXPECT_EQ(Slice(file, 16, 20),
              Cat({U32LE(16), U16LE(3), U16LE(2), U32LE(44100), {0x20, 0x62, 0x05, 0x00}, U16LE(8), U16LE(32)}));

    auto six24 = Make<WavEncoder>(Format(6, 3, 48000, false, 0x3F), "six.wav");
    six24->WriteHeader();
    const std::vector<float> frame(6, 0.25f);
    six24->WriteFloatInterleaved(1, frame.data());
    six24->Finish();
    file = ReadFile(m_strPath);
    // Tag 0xFFFE marks the extensible form: the fmt chunk grows from 16 to 40 bytes with 22 extra
    // bytes, holding the valid bits, the channel mask and a 16-byte subtype that begins with 1 for
    // PCM. A frame takes 6 * 3 = 18 bytes.
    EXPECT_EQ(Slice(file, 16, 48), Cat({U32LE(40),
                                        U16LE(0xFFFE),
                                        U16LE(6),
                                        U32LE(48000),
                                        U32LE(18 * 48000),
                                        U16LE(18),
                                        U16LE(24),
                                        U16LE(22),
                                        U16LE(24),
                                        U32LE(0x3F),
                                        {0x01, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71},
                                        Text("data")}));
    // With a 40-byte fmt chunk the data chunk starts at 12 + 8 + 40 = 60, so its size sits at 64
    // and its samples at 68. One frame of 18 bytes ends the file at 86.
    EXPECT_EQ(LE32(file, 64), 18u);
    EXPECT_EQ(file.size(), 86u);
}

// One row of the conversion table: a float going in and the exact bytes expected in the file.
struct ConversionCase
{
    bool bAiff;
    // Bytes per sample; also the number of stored bytes compared, so it must equal the length of
    // stored.
    uint32_t uBytes;
    float x;
    Bytes stored; // in the file's byte order
};

// EncoderFile already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class EncoderConversion : public EncoderFile, public ::testing::WithParamInterface<ConversionCase>
{
};

TEST_P(EncoderConversion, StoresTheSampleAsItsFormatSays)
{
    const ConversionCase& c = GetParam();
    const Audio::StreamFormat format = Format(1, c.uBytes, 44100, false);
    std::unique_ptr<Audio::Encode::Stream> encoder;
    if (c.bAiff)
        encoder = Make<AiffEncoder>(format, "c.aiff");
    else
        encoder = Make<WavEncoder>(format, "c.wav");
    encoder->WriteHeader();
    encoder->WriteFloatInterleaved(1, &c.x);
    encoder->Finish();
    const Bytes file = ReadFile(m_strPath);
    // AIFF samples start after FORM (12), COMM (8 + 18) and the SSND header with its two extra
    // fields (16), 54 in total. A plain WAV header is 12 + 24 + 8 = 44.
    const size_t uDataAt = c.bAiff ? 54 : 44;
    EXPECT_EQ(Slice(file, uDataAt, c.uBytes), c.stored) << "x=" << c.x;
}

// WAV truncates 16- and 32-bit values and rounds 24-bit ones on 2^23; AIFF rounds all and
// scales 24-bit values by 2^23 - 1.
INSTANTIATE_TEST_SUITE_P(
    Table, EncoderConversion,
    ::testing::Values(
        ConversionCase{false, 2, 1.0f, U16LE(32767)}, ConversionCase{false, 2, -1.0f, U16LE(0x8000)},
        ConversionCase{false, 2, 0.5f, U16LE(16384)}, ConversionCase{false, 2, -0.00001f, U16LE(0)},
        ConversionCase{false, 2, 0.99999f, U16LE(32767)}, ConversionCase{false, 2, 1.5f / 32768, U16LE(1)},
        ConversionCase{false, 3, 1.0f, {0xFF, 0xFF, 0x7F}}, ConversionCase{false, 3, -1.0f, {0x00, 0x00, 0x80}},
        ConversionCase{false, 3, 0.5f, {0x00, 0x00, 0x40}}, ConversionCase{false, 3, 2.0f, {0xFF, 0xFF, 0x7F}},
        ConversionCase{false, 3, 2.5f / 8388608, {0x03, 0x00, 0x00}},
        ConversionCase{false, 3, -2.5f / 8388608, {0xFD, 0xFF, 0xFF}},
        ConversionCase{false, 4, 1.0f, U32LE(0x7FFFFFFF)}, ConversionCase{false, 4, 5.0f, U32LE(0x7FFFFFFF)},
        ConversionCase{false, 4, -1.0f, U32LE(0x80000000)}, ConversionCase{false, 4, 0.5f, U32LE(0x40000000)},
        ConversionCase{true, 2, 1.0f, U16BE(32767)}, ConversionCase{true, 2, -1.0f, U16BE(0x8000)},
        ConversionCase{true, 2, 0.5f, U16BE(16384)}, ConversionCase{true, 2, 1.5f / 32768, U16BE(2)},
        ConversionCase{true, 3, 1.0f, {0x7F, 0xFF, 0xFF}}, ConversionCase{true, 3, -1.0f, {0x80, 0x00, 0x01}},
        ConversionCase{true, 3, 0.5f, {0x40, 0x00, 0x00}}, ConversionCase{true, 3, 2.0f, {0x7F, 0xFF, 0xFF}},
        ConversionCase{true, 4, 1.0f, U32BE(0x7FFFFFFF)}, ConversionCase{true, 4, -1.0f, U32BE(0x80000000)}));

// Finish must still produce a valid file when no write call came after the header.
TEST_F(EncoderFile, AWavFinishedWithoutSamplesHasAnEmptyDataChunk)
{
    auto encoder = Make<WavEncoder>(Format(1, 2, 44100, false), "empty.wav");
    encoder->WriteHeader();
    encoder->Finish();
    const Bytes file = ReadFile(m_strPath);
    ASSERT_EQ(file.size(), 44u);
    // 44 - 8 = 36: header bytes without any samples.
    EXPECT_EQ(LE32(file, 4), 36u);
    EXPECT_EQ(Slice(file, 36, 8), Cat({Text("data"), U32LE(0)}));

    Audio::Decode::WAV::Decoder decoder{FilePath(m_strPath.c_str())};
    decoder.ReadHeader();
    EXPECT_EQ(decoder.GetTotalFrames(), 0u);
    // soxi -s prints the sample count, so an independent reader agrees that the file is readable
    // and empty.
    EXPECT_EQ(TestSupport::CommandOutput("soxi -s '" + m_strPath + "' 2>&1"), "0\n");

    // The same holds for AIFF: an empty sound data chunk of size 8.
    auto aiff = Make<AiffEncoder>(Format(1, 2, 44100, false), "empty.aiff");
    aiff->WriteHeader();
    aiff->Finish();
    const Bytes aiffFile = ReadFile(m_strPath);
    ASSERT_EQ(aiffFile.size(), 54u);
    // The SSND size counts its offset and block size fields, 4 bytes each, so an empty chunk has
    // size 8 and not 0.
    EXPECT_EQ(BE32(aiffFile, 42), 8u);
    Audio::Decode::AIFF::Decoder aiffDecoder{FilePath(m_strPath.c_str())};
    aiffDecoder.ReadHeader();
    EXPECT_EQ(aiffDecoder.GetTotalFrames(), 0u);
}

// RIFF chunks start on even offsets. A chunk of odd length gets a zero byte after it, which its
// own size leaves out but the RIFF size counts.
TEST_F(EncoderFile, WavPadsOddDataAndPatchesTheSizes)
{
    auto encoder = Make<WavEncoder>(Format(1, 1, 8000, false), "odd.wav");
    encoder->WriteHeader();
    const uint8_t sample = 0x80;
    encoder->WriteRawInterleaved(1, &sample);
    encoder->WriteChunk(Audio::FourCC("abc "), {1, 2, 3});
    encoder->Finish();
    const Bytes file = ReadFile(m_strPath);
    // 44 header bytes, 1 sample, 1 pad, then 8 + 3 + 1 for the extra chunk: 58. The RIFF size is
    // therefore 50, while the data size stays 1.
    ASSERT_EQ(file.size(), 58u);
    EXPECT_EQ(LE32(file, 40), 1u);
    EXPECT_EQ(file[45], 0);
    EXPECT_EQ(LE32(file, 4), 50u);
    // The extra chunk follows the same rule: its size says 3, yet 4 bytes follow it.
    EXPECT_EQ(Slice(file, 46, 12), Cat({Text("abc "), U32LE(3), {1, 2, 3, 0}}));
}

// Cue markers come after the data chunk, so writing them ends the sample data for good.
TEST_F(EncoderFile, WavCueMarkersCloseTheDataChunk)
{
    auto encoder = Make<WavEncoder>(Format(1, 2, 8000, false), "cue.wav");
    encoder->WriteHeader();
    // A write of 0 frames already opens the data chunk.
    encoder->WriteFloatInterleaved(0, nullptr);
    // An empty list adds no chunk but still closes the data chunk, as the refused write below
    // shows.
    encoder->WriteCueMarkers({});
    const float x = 0.0f;
    EXPECT_EQ(EncodeErrorText([&] { encoder->WriteFloatInterleaved(1, &x); }),
              "Write called after we finished writing our data chunk");
    // Markers can still be written once the data chunk is closed; the final file size shows that
    // just this call added bytes.
    encoder->WriteCueMarkers({0, 100, 2000});
    encoder->Finish();
    const Bytes file = ReadFile(m_strPath);
    EXPECT_EQ(LE32(file, 40), 0u);
    // The cue chunk holds a count of 4 bytes and 24 bytes per point: 4 + 3 * 24 = 76.
    EXPECT_EQ(Slice(file, 44, 12), Cat({Text("cue "), U32LE(76), U32LE(3)}));
    // Points start at 44 + 8 + 4 = 56, so the third is at 56 + 2 * 24 = 104. Its identifier is the
    // zero-based index 2, and the position 2000 appears both as play order and as sample offset.
    EXPECT_EQ(Slice(file, 104, 24), Cat({U32LE(2), U32LE(2000), Text("data"), U32LE(0), U32LE(0), U32LE(2000)}));
    EXPECT_EQ(file.size(), 44u + 84u);
}

// WriteHeader accepts these formats and the refusal comes with the first float write. Finish must
// still work after that exception.
TEST_F(EncoderFile, UnsupportedFormatsAreRefusedButTheFileStaysWellFormed)
{
    auto float24 = Make<WavEncoder>(Format(1, 3, 44100, true), "f24.wav");
    float24->WriteHeader();
    const float x[2] = {0.1f, 0.2f};
    // The message carries the frame count, then bytes per sample and the float flag: 2 frames, 3
    // bytes, float 1.
    EXPECT_EQ(EncodeErrorText([&] { float24->WriteFloatInterleaved(2, x); }),
              "WriteFloatInterleaved 2 called with unsupported bytes per sample / floating-point: 3/1");
    float24->Finish();
    Bytes file = ReadFile(m_strPath);
    // Offset 20 is the format tag, right after the 12-byte RIFF header and the 8-byte fmt chunk
    // header.
    EXPECT_EQ(Slice(file, 20, 2), U16LE(0xFFFE));
    EXPECT_EQ(file[44], 0x03); // the IEEE float subtype

    auto float64 = Make<AiffEncoder>(Format(1, 8, 44100, true), "f64.aiff");
    float64->WriteHeader();
    EXPECT_EQ(EncodeErrorText([&] { float64->WriteFloatInterleaved(2, x); }),
              "WriteFloatInterleaved 2 called with unsupported bytes per sample / floating-point: 8/1");
    float64->Finish();
    file = ReadFile(m_strPath);
    EXPECT_EQ(Slice(file, 8, 4), Text("AIFC"));
    EXPECT_EQ(Slice(file, 26, 2), U16BE(64));
    EXPECT_EQ(Slice(file, 38, 4), Text("fl32"));
}

// Integer samples use a plain AIFF file with an 18-byte COMM chunk; 32-bit float needs the AIFC
// form, whose COMM chunk also names the compression.
TEST_F(EncoderFile, AiffHeadersHaveTheirExactBytesAndSizes)
{
    auto encoder = Make<AiffEncoder>(Format(2, 2, 44100, false), "s16.aiff");
    encoder->WriteHeader();
    const std::vector<float> silence(2000, 0.0f);
    encoder->WriteFloatInterleaved(1000, silence.data());
    encoder->Finish();
    Bytes file = ReadFile(m_strPath);
    // 1000 stereo frames of 4 bytes are 4000 bytes after a 54-byte header. FORM stores 4054 - 8 =
    // 4046 and SSND stores 4000 + 8 = 4008.
    ASSERT_EQ(file.size(), 4054u);
    // The sample rate is an 80-bit extended float. Exponent 0x400E is 16383 + 15, and the mantissa
    // starts with 0xAC44 = 44100 with its top bit at 2^15, so the value is 44100.
    EXPECT_EQ(Slice(file, 0, 54), Cat({Text("FORM"),
                                       U32BE(4046),
                                       Text("AIFFCOMM"),
                                       U32BE(18),
                                       U16BE(2),
                                       U32BE(1000),
                                       U16BE(16),
                                       {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0},
                                       Text("SSND"),
                                       U32BE(4008),
                                       U32BE(0),
                                       U32BE(0)}));

    auto mono = Make<AiffEncoder>(Format(1, 4, 48000, true), "f32.aiff");
    mono->WriteHeader();
    const float half = 0.5f;
    mono->WriteFloatInterleaved(1, &half);
    mono->Finish();
    file = ReadFile(m_strPath);
    // COMM grows by 6 to 24: the four letters fl32 and an empty name padded to 2 bytes. The
    // samples therefore start at 60, where 0.5 is stored big-endian as 3F 00 00 00.
    EXPECT_EQ(Slice(file, 0, 64), Cat({Text("FORM"),
                                       U32BE(56),
                                       Text("AIFCCOMM"),
                                       U32BE(24),
                                       U16BE(1),
                                       U32BE(1),
                                       U16BE(32),
                                       {0x40, 0x0E, 0xBB, 0x80, 0, 0, 0, 0, 0, 0},
                                       Text("fl32"),
                                       {0, 0},
                                       Text("SSND"),
                                       U32BE(12),
                                       U32BE(0),
                                       U32BE(0),
                                       {0x3F, 0, 0, 0}}));
}

// Covers the pad byte, the byte order of raw writes, and the chunks that follow the sound data.
TEST_F(EncoderFile, AiffPadsReversesRawSamplesAndWritesItsChunks)
{
    auto mono24 = Make<AiffEncoder>(Format(1, 3, 44100, false), "pad.aiff");
    mono24->WriteHeader();
    const float x = 0.5f;
    mono24->WriteFloatInterleaved(1, &x);
    mono24->Finish();
    Bytes file = ReadFile(m_strPath);
    // 54 + 3 sample bytes + 1 pad = 58. SSND counts 8 + 3 = 11 without the pad; FORM counts it,
    // giving 50.
    ASSERT_EQ(file.size(), 58u);
    EXPECT_EQ(BE32(file, 42), 11u);
    EXPECT_EQ(BE32(file, 4), 50u);

    auto raw = Make<AiffEncoder>(Format(2, 2, 44100, false), "raw.aiff");
    raw->WriteHeader();
    // Two 16-bit samples in little-endian order. The encoder swaps the bytes inside a sample, not
    // the order of the channels, so 1 2 3 4 is stored as 2 1 4 3.
    const uint8_t frame[4] = {1, 2, 3, 4};
    raw->WriteRawInterleaved(1, frame);
    // No cue points in AIFF: the sound data stays open.
    raw->WriteCueMarkers({5});
    // Succeeds after the cue call, unlike in WAV; the COMM frame count of 2 confirms that both
    // frames were counted.
    raw->WriteRawInterleaved(1, frame);
    raw->WriteChunkNamed(0x41424344, {9, 8});
    raw->WriteLoopInfo({10, 20}, 4, 4, 8);
    raw->Finish();
    file = ReadFile(m_strPath);
    EXPECT_EQ(Slice(file, 54, 8), (Bytes{2, 1, 4, 3, 2, 1, 4, 3}));
    EXPECT_EQ(BE32(file, 22), 2u);
    // The given code 0x41424344 is ABCD in ASCII. It is written as the first four payload bytes of
    // an APPL chunk, so the size is 4 + 2 = 6.
    EXPECT_EQ(Slice(file, 62, 14), Cat({Text("APPL"), U32BE(6), Text("ABCD"), {9, 8}}));
    // The loop information becomes two chunks. The basc chunk starts at 62 + 14 = 76 and takes 8 +
    // 84 bytes, which puts trns at 168 and its payload at 176.
    EXPECT_EQ(Slice(file, 76, 20), Cat({Text("basc"), U32BE(84), U32BE(1), U32BE(8), U16BE(48), U16BE(4)}));
    EXPECT_EQ(Slice(file, 168, 8), Cat({Text("trns"), U32BE(124)}));
    // The count inside trns equals the two positions passed to WriteLoopInfo.
    EXPECT_EQ(BE32(file, 176 + 72), 2u);
    EXPECT_EQ(file.size(), 176u + 124u);
    EXPECT_EQ(BE32(file, 4), file.size() - 8);

    // A write of 0 frames on a fresh encoder still gives frame count 0 and size 8.
    auto none = Make<AiffEncoder>(Format(1, 2, 44100, false), "none.aiff");
    none->WriteHeader();
    none->WriteFloatInterleaved(0, nullptr);
    none->Finish();
    file = ReadFile(m_strPath);
    EXPECT_EQ(BE32(file, 22), 0u);
    EXPECT_EQ(BE32(file, 42), 8u);
}

// An encoder dropped before Finish (its writer gave up, or an exception unwinds through it)
// leaves no file of its own: a file at the path keeps its bytes, a path without one stays
// empty, and a device written in place takes nothing.
TEST_F(EncoderFile, AnEncoderDroppedUnfinishedLeavesThePathAsItWas)
{
    // Any recognisable bytes will do; they are not audio, so a partial overwrite would show.
    const Bytes old = Text("the bounce of yesterday");
    const std::string strFull = m_dir.Str() + "/full";
    // Making a device node needs rights the test may lack; the device case is then skipped while
    // the others still run.
    const bool bDevice = TestSupport::MakeMemoryDevice(strFull, TestSupport::kFullDevice);
    for (const bool bAiff : {false, true})
    {
        SCOPED_TRACE(bAiff ? "AIFF" : "WAV");
        const std::string strOld = m_dir.Str() + (bAiff ? "/old.aif" : "/old.wav");
        WriteFile(strOld, old);
        // Taken after the old file and the device exist, so the comparison below catches both a
        // stray new file and a leftover temporary one.
        const std::vector<std::string> before = TestSupport::NamesIn(m_dir.Path());
        for (const char* pszName : {bAiff ? "old.aif" : "old.wav", bAiff ? "new.aif" : "new.wav", "full"})
        {
            if (std::string(pszName) == "full" && !bDevice)
                continue;
            std::unique_ptr<Audio::Encode::Stream> encoder;
            if (bAiff)
                encoder = Make<AiffEncoder>(Format(2, 2, 44100, false), pszName);
            else
                encoder = Make<WavEncoder>(Format(2, 2, 44100, false), pszName);
            encoder->WriteHeader();
            // More than the encoders gather before they write, so that bytes reached the file.
            std::vector<float> block(2 * 44100, 0.25f);
            encoder->WriteFloatInterleaved(44100, block.data());
            // Destroys the encoder without Finish, which is the case under test.
            EXPECT_NO_THROW(encoder.reset()) << pszName;
        }
        EXPECT_EQ(ReadFile(strOld), old);
        EXPECT_EQ(TestSupport::NamesIn(m_dir.Path()), before);
    }
    if (bDevice)
    {
        EXPECT_TRUE(TestSupport::IsMemoryDevice(strFull, TestSupport::kFullDevice));
    }
}

// WAV and AIFF files written to what is not a regular file: a device or a named pipe takes
// the file in place and keeps its node; a failure is reported, and a regular file on a full
// disk keeps its old bytes.
class EncoderTarget : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        // The encoders' temporary copies go into this test's own temporary folder.
        std::filesystem::create_directory(m_dir.Path() / "tmp");
        // Set before a test body makes its first encoder, so TemporaryFolderIsEmpty can detect a
        // copy left behind.
        m_environment.Set("TMPDIR", (m_dir.Path() / "tmp").string());
    }

    // A second of a stereo sine, 16-bit, as a bounce writes it, into the path.
    void Encode(const std::filesystem::path& path) const
    {
        const Audio::StreamFormat format = Format(2, 2, 44100, false);
        std::unique_ptr<Audio::Encode::Stream> encoder;
        if (GetParam())
            encoder = std::make_unique<AiffEncoder>(FilePath(path.c_str()), format);
        else
            encoder = std::make_unique<WavEncoder>(FilePath(path.c_str()), format);
        encoder->WriteHeader();
        std::vector<float> block(2 * 441);
        for (uint32_t uBlock = 0; uBlock < 100; ++uBlock)
        {
            for (size_t i = 0; i < block.size(); ++i)
                block[i] = float(0.5 * std::sin(0.01 * double(uBlock * 882 + i)));
            encoder->WriteFloatInterleaved(441, block.data());
        }
        encoder->Finish();
    }
    // Returns the file error of an encoding, or nothing when it succeeded. Other exceptions are
    // not caught, so an unexpected kind of failure fails the test.
    std::optional<Util::Exception::FileIO> EncodeFailure(const std::filesystem::path& path) const
    {
        try
        {
            Encode(path);
        }
        catch (const Util::Exception::FileIO& failure)
        {
            return failure;
        }
        return std::nullopt;
    }
    // The parameter true means AIFF. The suffix matters because soxi picks the format of a regular
    // file from its name.
    std::string Extension() const { return GetParam() ? ".aiff" : ".wav"; }
    bool TemporaryFolderIsEmpty() const { return std::filesystem::is_empty(m_dir.Path() / "tmp"); }

    TestSupport::TempDir m_dir;
    // Declared after m_dir and so destroyed before it, while the folder that TMPDIR names still
    // exists.
    TestSupport::EnvironmentGuard m_environment;
};

TEST_P(EncoderTarget, AFullDeviceKeepsItsNodeAndFinishReportsTheFailure)
{
    const std::filesystem::path device = m_dir.Path() / "full";
    if (!TestSupport::MakeMemoryDevice(device, TestSupport::kFullDevice))
        GTEST_SKIP() << "no right to make a device node";
    const std::filesystem::path link = m_dir.Path() / ("bounce" + Extension());
    std::filesystem::create_symlink(device, link);

    // The link must behave like the device it points to: the same error, and neither the link nor
    // the node replaced by a regular file.
    for (const std::filesystem::path& target : {device, link})
    {
        SCOPED_TRACE(target.string());
        const auto failure = EncodeFailure(target);
        // Asserted, not expected, because the next line dereferences the optional.
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->GetErrno(), ENOSPC);
        EXPECT_TRUE(TestSupport::IsMemoryDevice(device, TestSupport::kFullDevice));
    }
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_TRUE(TemporaryFolderIsEmpty());
}

TEST_P(EncoderTarget, ARegularFileOnAFullDiskKeepsItsOldBytes)
{
    // One encoding holds 176400 bytes of samples, so a second one cannot fit beside the first in
    // 256 * 1024 = 262144 bytes.
    TestSupport::ScratchDisk disk(256 * 1024);
    TAMBORO_SKIP_WITHOUT_SCRATCH_DISK(disk);
    const std::filesystem::path target = disk.Path() / ("bounce" + Extension());
    // The first encoding must succeed: it supplies the old bytes that the failed second attempt
    // has to leave alone.
    Encode(target);
    const Bytes old = ReadFile(target.string());
    ASSERT_TRUE(disk.Fill(64 * 1024));

    const auto failure = EncodeFailure(target);

    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(ReadFile(target.string()), old);
    EXPECT_EQ(TestSupport::CommandOutput("soxi -s '" + target.string() + "' 2>&1"), "44100\n");
}

INSTANTIATE_TEST_SUITE_P(Formats, EncoderTarget, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& format) { return format.param ? "AIFF" : "WAV"; });

// A reader on another thread: the suite runs under ThreadSanitizer too.
class EncoderTargetThreads : public EncoderTarget
{
};

// A pipe cannot seek back, so sizes cannot be patched after the bytes are sent. Equality with the
// regular file proves that the sizes were final before they entered the pipe.
TEST_P(EncoderTargetThreads, ANamedPipeCarriesTheWholeFileWithItsSizesToItsReader)
{
    const std::filesystem::path fifo = m_dir.Path() / ("pipe" + Extension());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The reader must be running before Encode, since opening a pipe for writing normally blocks
    // until someone opens it for reading.
    TestSupport::FifoReader reader(fifo);

    Encode(fifo);
    // Wait for the reader to finish before looking at its bytes; until then the other thread may
    // still be adding to them.
    reader.Join();

    EXPECT_TRUE(TestSupport::IsFifo(fifo));
    EXPECT_TRUE(TemporaryFolderIsEmpty());
    // The same file as on a regular file, sizes patched, as sox reads it.
    const std::filesystem::path regular = m_dir.Path() / ("file" + Extension());
    Encode(regular);
    EXPECT_EQ(reader.Bytes(), ReadFile(regular.string()));
    const std::filesystem::path received = m_dir.Path() / ("received" + Extension());
    WriteFile(received.string(), reader.Bytes());
    EXPECT_EQ(TestSupport::CommandOutput("soxi -s '" + received.string() + "' 2>&1"), "44100\n");
}

INSTANTIATE_TEST_SUITE_P(Formats, EncoderTargetThreads, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& format) { return format.param ? "AIFF" : "WAV"; });

TEST(EncodeError, DescriptionAddsTheCode)
{
    // Built from a message alone, the error carries the code -1.
    Audio::Encode::Exception::EncodeError error(String("bad %1"));
    // The qualified call bypasses the override and gets the base text. The leading :: is needed
    // because Audio::Encode also has a namespace called Exception.
    const std::string strBase = error.::Exception::Base::GetDescription().GetCString();
    EXPECT_EQ(std::string(error.GetDescription().GetCString()), strBase + "\nEncodeError: -1\n");
}

// Files we write read back, through our decoders and through sox, as the same samples.
struct RoundTrip
{
    bool bAiff;
    uint32_t uChannels;
    uint32_t uBytes;
    bool bFloat;
    // The text that soxi -e prints for this encoding.
    const char* pszSoxEncoding;
};

class EncoderRoundTrip : public EncoderFile, public ::testing::WithParamInterface<RoundTrip>
{
};

TEST_P(EncoderRoundTrip, ReadsBackThroughOurDecoderAndSox)
{
    const RoundTrip& c = GetParam();
    const Audio::StreamFormat format = Format(c.uChannels, c.uBytes, 32000, c.bFloat);
    std::unique_ptr<Audio::Encode::Stream> encoder;
    if (c.bAiff)
        encoder = Make<AiffEncoder>(format, "rt.aiff");
    else
        encoder = Make<WavEncoder>(format, "rt.wav");

    // 40001 frames, written per channel in blocks of 300: an odd total for the pad byte, and
    // several times the size in which the encoder gathers sample data before writing it.
    const uint32_t uFrames = 40001;
    std::vector<std::vector<float>> channels(c.uChannels, std::vector<float>(uFrames));
    // Each channel gets its own frequency, so swapped or mixed channels would be noticed. The peak
    // of 0.9 stays clear of clipping.
    for (uint32_t ch = 0; ch < c.uChannels; ++ch)
        for (uint32_t i = 0; i < uFrames; ++i)
            channels[ch][i] = float(0.9 * std::sin(0.05 * i * (ch + 1)));
    encoder->WriteHeader();
    for (uint32_t uAt = 0; uAt < uFrames; uAt += 300)
    {
        std::vector<const float*> block;
        for (auto& channel : channels)
            block.push_back(channel.data() + uAt);
        // The last block is short: 133 blocks cover 39900 frames and 101 remain.
        encoder->WriteFloatDeinterleaved(std::min(300u, uFrames - uAt), block.data());
    }
    encoder->Finish();

    std::string strInfo;
    // The order of the options fixes the order of the lines compared below: channels, rate, bits,
    // frames, encoding.
    for (const char* pszOption : {"-c", "-r", "-b", "-s", "-e"})
        strInfo += TestSupport::CommandOutput(std::string("soxi ") + pszOption + " '" + m_strPath + "' 2>/dev/null");
    EXPECT_EQ(strInfo, std::to_string(c.uChannels) + "\n32000\n" + std::to_string(c.uBytes * 8) + "\n" +
                           std::to_string(uFrames) + "\n" + c.pszSoxEncoding + "\n");

    std::unique_ptr<Audio::Decode::Stream> decoder;
    if (c.bAiff)
        decoder = std::make_unique<Audio::Decode::AIFF::Decoder>(FilePath(m_strPath.c_str()));
    else
        decoder = std::make_unique<Audio::Decode::WAV::Decoder>(FilePath(m_strPath.c_str()));
    const Audio::StreamFormat read = decoder->ReadHeader();
    EXPECT_EQ(read.uChannels, c.uChannels);
    EXPECT_EQ(read.uBytesPerSample, c.uBytes);
    EXPECT_EQ(read.bFloat, c.bFloat);
    const std::vector<float> samples = ReadAllFloat(*decoder, 256);
    const auto sox = SoxFrames(m_strPath);
    ASSERT_EQ(samples.size(), size_t(uFrames) * c.uChannels);
    ASSERT_EQ(sox.size(), uFrames);
    // One quantisation step, 2^(1 - bits): for 16 bits 2^-15, about 0.00003. A whole step is
    // allowed, not half, because the 16-bit WAV conversion truncates.
    const double dStep = c.bFloat ? 0.0 : std::ldexp(1.0, 1 - int(c.uBytes) * 8);
    for (uint32_t i = 0; i < uFrames; ++i)
        for (uint32_t ch = 0; ch < c.uChannels; ++ch)
        {
            const float fOurs = samples[size_t(i) * c.uChannels + ch];
            // Integers of 16 and 24 bits fit a float exactly, so the two decoders must practically
            // coincide; 32-bit samples need the wider limit. Asserting stops at the first bad
            // sample instead of reporting thousands.
            ASSERT_NEAR(fOurs, sox[i][ch], c.uBytes == 4 ? 1e-7 : 1e-9);
            ASSERT_NEAR(fOurs, channels[ch][i], dStep + 1e-7);
        }
}

INSTANTIATE_TEST_SUITE_P(Formats, EncoderRoundTrip,
                         ::testing::Values(RoundTrip{false, 1, 2, false, "Signed Integer PCM"},
                                           RoundTrip{false, 2, 2, false, "Signed Integer PCM"},
                                           RoundTrip{false, 1, 3, false, "Signed Integer PCM"},
                                           RoundTrip{false, 2, 4, false, "Signed Integer PCM"},
                                           RoundTrip{false, 2, 4, true, "Floating Point PCM"},
                                           RoundTrip{false, 3, 2, false, "Signed Integer PCM"},
                                           RoundTrip{true, 1, 2, false, "Signed Integer PCM"},
                                           RoundTrip{true, 2, 3, false, "Signed Integer PCM"},
                                           RoundTrip{true, 2, 4, false, "Signed Integer PCM"},
                                           RoundTrip{true, 1, 4, true, "Floating Point PCM"}));
} // namespace
