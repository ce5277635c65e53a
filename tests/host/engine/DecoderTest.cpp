/*
 * Tests the WAV and AIFF decoders against files whose contents are known in advance. The sox cases
 * write a file in each listed format, let sox decode it to raw floats and compare both decoder
 * read calls with that reference. The other tests assemble headers and chunks byte by byte, save
 * them in a temporary folder, open them and check the frame counts, sample values, error codes or
 * the refusal to open. Success of opening comes back through the bool pointer given to the
 * constructor, so the tests look at it before they read samples.
 */
#include "host/engine/Decode/AIFF/Decoder.h"
#include "host/engine/Decode/WAV/Decoder.h"

#include "ByteBuilder.h"
#include "support/TestSupport.h"
#include "support/Paths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

using Travik::Decode::Decoder;

using TestSupport::PathOf;

namespace
{
// Picks the decoder by extension alone. Everything other than an exact ".wav" goes to the AIFF
// decoder, which is how "f32.aifc" gets there as well as the ".aiff" names.
std::unique_ptr<Decoder> OpenDecoder(const std::filesystem::path& path, bool* pbOk)
{
    const std::string strExt = path.extension().string();
    if (strExt == ".wav")
        return std::make_unique<Travik::Decode::WAV::Decoder>(PathOf(path), pbOk);
    return std::make_unique<Travik::Decode::AIFF::Decoder>(PathOf(path), pbOk);
}

std::vector<float> ReadRawFloats(const std::filesystem::path& path)
{
    const std::vector<uint8_t> bytes = ReadFileBytes(path);
    // The integer division drops a trailing partial float, so the copy below never reads beyond
    // the bytes. The copy keeps the byte order as it is, so the file has to be in the host's own
    // order.
    std::vector<float> values(bytes.size() / 4);
    std::memcpy(values.data(), bytes.data(), values.size() * 4);
    return values;
}

// A WAV header with a plain fmt chunk, for fixtures whose chunks follow.
ByteBuilder WavStart(uint16_t uTag, uint16_t uChannels, uint32_t uRate, uint16_t uBits)
{
    ByteBuilder b;
    // Bits are rounded up to whole bytes for each sample: 24 bits on 2 channels give 2 * (31 / 8)
    // = 6 bytes a frame, and 4 bits on one channel give 1.
    const uint32_t uBlock = uChannels * ((uBits + 7u) / 8u);
    b.ID("RIFF").LE32(0).ID("WAVE");
    // The 16 counts the fields after it: 2 + 2 + 4 + 4 + 2 + 2. The byte rate is 32-bit unsigned
    // arithmetic, so it wraps for the 4000000000 Hz case; that is harmless here because the case
    // is meant to be refused anyway.
    b.ID("fmt ").LE32(16).LE16(uTag).LE16(uChannels).LE32(uRate).LE32(uRate * uBlock).LE16(uBlock).LE16(uBits);
    return b;
}

// An AIFF header; the COMM chunk written from its fields.
ByteBuilder AiffWithComm(bool bCompressed, int16_t nChannels, uint32_t uFrames, int16_t nBits,
                         std::initializer_list<uint8_t> rate, const char* pszCompression)
{
    ByteBuilder b;
    b.ID("FORM").BE32(0).ID(bCompressed ? "AIFC" : "AIFF");
    // The chunk size is 2 + 4 + 2 + 10 = 18 for channels, frames, bits and rate, so the rate list
    // must hold exactly ten bytes. The compressed form adds the four-character compression ID,
    // which makes 22.
    b.ID("COMM").BE32(bCompressed ? 22 : 18).BE16(uint16_t(nChannels)).BE32(uFrames).BE16(uint16_t(nBits)).Bytes(rate);
    // The compression string is read only in this branch, so callers that build an uncompressed
    // header may pass nullptr.
    if (bCompressed)
        b.ID(pszCompression);
    return b;
}

// 44100 as an 80-bit extended number.
constexpr std::initializer_list<uint8_t> kRate44100 = {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};
// 500 as an 80-bit extended number: 500 = 0x1F4 = 1.953125 x 2^8.
constexpr std::initializer_list<uint8_t> kRate500 = {0x40, 0x07, 0xFA, 0x00, 0, 0, 0, 0, 0, 0};
// 384000 = 0x5DC00 = 1.46484375 x 2^18, and four times that.
constexpr std::initializer_list<uint8_t> kRate384000 = {0x40, 0x11, 0xBB, 0x80, 0, 0, 0, 0, 0, 0};
// Same mantissa as the rate before it with the exponent field raised by 2, from 0x4011 to 0x4013,
// which multiplies the value by 2^2.
constexpr std::initializer_list<uint8_t> kRate1536000 = {0x40, 0x13, 0xBB, 0x80, 0, 0, 0, 0, 0, 0};

// GoogleTest builds a new fixture object for each test, so each test gets its own folder and can
// reuse plain names such as "bad.wav".
class EngineDecoder : public ::testing::Test
{
protected:
    TestSupport::TempDir m_dir;
};
} // namespace

// ---- Files that sox writes read as sox itself reads them.

struct SoxFormat
{
    const char* pszName; // file name, whose extension picks the container
    const char* pszArgs; // sox output options
    // This and the float flag are what GetFormat must report, so they have to agree with the
    // options in pszArgs.
    int nBits;
    bool bFloat;
    uint32_t uChannels;
};

class EngineDecoderSox : public EngineDecoder, public ::testing::WithParamInterface<SoxFormat>
{
};

// The decoder must give the same samples as sox wherever a read starts, so each range is compared
// with the matching slice of one full reference decode.
TEST_P(EngineDecoderSox, ReadsAnyFrameRangeAsSoxDecodesIt)
{
    const SoxFormat& f = GetParam();
    ASSERT_TRUE(TestSupport::HaveProgram("sox"));
    const auto path = m_dir.Path() / f.pszName;
    const auto raw = m_dir.Path() / "reference.f32";
    // 0.05 seconds at 44100 Hz are the 2205 frames expected below.
    const std::string strSynth = " synth 0.05 sine 440 sine 1234 gain -1 dither -s";
    ASSERT_EQ(TestSupport::RunCommand("sox -n -r 44100 -c " + std::to_string(f.uChannels) + " " + f.pszArgs + " '" +
                                      path.string() + "'" + strSynth),
              0);
    // The reference is decoded from the file just written, not from a second synthesis, so the
    // dither and rounding of that file are in both sides of the comparison.
    ASSERT_EQ(TestSupport::RunCommand("sox '" + path.string() + "' -t f32 '" + raw.string() + "'"), 0);
    const std::vector<float> reference = ReadRawFloats(raw);

    bool bOk = false;
    std::unique_ptr<Decoder> pDecoder = OpenDecoder(path, &bOk);
    ASSERT_TRUE(bOk);
    EXPECT_EQ(pDecoder->GetChannelCount(), f.uChannels);
    EXPECT_EQ(pDecoder->GetSampleRate(), 44100.0f);
    EXPECT_EQ(pDecoder->GetFrameCount(), 2205u);
    EXPECT_EQ(pDecoder->GetFileSize(), std::filesystem::file_size(path));
    int nBits = 0;
    // Starts as the opposite of the expected value, so a GetFormat that left it untouched would
    // fail the check.
    bool bFloat = !f.bFloat;
    pDecoder->GetFormat(&nBits, &bFloat);
    EXPECT_EQ(nBits, f.nBits);
    EXPECT_EQ(bFloat, f.bFloat);
    // Fatal on purpose: the loops below index the reference without a bounds check.
    ASSERT_EQ(reference.size(), 2205u * f.uChannels);

    // Out of order and overlapping ranges, up to the very last frame.
    const struct
    {
        uint64_t uFrame;
        // The last range ends at 2000 + 205 = 2205, exactly the frame count, and {2204, 1} reads
        // the final frame alone. {17, 2000} covers frames already read by the first range, so a
        // decoder that could only move forward would fail.
        uint32_t uFrames;
    } ranges[] = {{1000, 33}, {0, 7}, {2204, 1}, {17, 2000}, {2000, 205}};
    // A float holds 24 significant bits, so a 32-bit integer has to be rounded and the two
    // roundings may differ by one step, about 6e-8 just below full scale. The other formats fit a
    // float exactly and must match bit for bit in value.
    const float fTolerance = (f.nBits == 32 && !f.bFloat) ? 6e-8f : 0.0f;
    for (const auto& r : ranges)
    {
        std::vector<float> floats(r.uFrames * f.uChannels);
        std::vector<double> doubles(floats.size());
        ASSERT_TRUE(pDecoder->ReadFloat(r.uFrame, r.uFrames, floats.data(), nullptr));
        ASSERT_TRUE(pDecoder->ReadDouble(r.uFrame, r.uFrames, doubles.data(), nullptr));
        for (size_t i = 0; i < floats.size(); ++i)
        {
            // Samples are interleaved, so a range starts at frame times channels: frame 1000 of a
            // stereo file is reference element 2000.
            const float fExpected = reference[r.uFrame * f.uChannels + i];
            // sox rounds 32-bit integers to single precision half up, we to nearest even.
            ASSERT_NEAR(floats[i], fExpected, fTolerance) << "frame range at " << r.uFrame << ", sample " << i;
            // The double may keep low bits that the single-precision reference has lost, hence a
            // small tolerance for every format.
            ASSERT_NEAR(doubles[i], fExpected, 1e-7);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, EngineDecoderSox,
                         ::testing::Values(SoxFormat{"u8.wav", "-b 8 -e unsigned-integer", 8, false, 1},
                                           SoxFormat{"s16.wav", "-b 16 -e signed-integer", 16, false, 2},
                                           SoxFormat{"s24.wav", "-b 24 -e signed-integer", 24, false, 2},
                                           SoxFormat{"s32.wav", "-b 32 -e signed-integer", 32, false, 1},
                                           SoxFormat{"f32.wav", "-b 32 -e floating-point", 32, true, 2},
                                           SoxFormat{"s16x4.wav", "-b 16 -e signed-integer", 16, false, 4},
                                           SoxFormat{"s16.aiff", "-b 16 -e signed-integer", 16, false, 2},
                                           SoxFormat{"s24.aiff", "-b 24 -e signed-integer", 24, false, 1},
                                           SoxFormat{"s32.aiff", "-b 32 -e signed-integer", 32, false, 2},
                                           SoxFormat{"f32.aifc", "-b 32 -e floating-point", 32, true, 2}),
                         [](const auto& paramInfo) {
                             std::string strName = paramInfo.param.pszName;
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so "s16.wav" becomes "s16_wav". Keeping the extension in the
                             // name keeps it distinct from "s16_aiff".
                             for (char& c : strName)
                                 if (c == '.')
                                     c = '_';
                             return strName;
                         });

// ---- WAV structure

TEST_F(EngineDecoder, WavEightBitMonoCountsTheFramesBeforeThePadByte)
{
    const auto path = m_dir.Path() / "odd.wav";
    // The chunk states 3 bytes and the fourth only pads it to an even length. Counting the pad
    // byte would give 4 frames.
    WavStart(1, 1, 8000, 8).ID("data").LE32(3).Bytes({0, 128, 255, 0}).Save(path);
    bool bOk = false;
    Travik::Decode::WAV::Decoder decoder(PathOf(path), &bOk);
    ASSERT_TRUE(bOk);
    EXPECT_EQ(decoder.GetType(), 1);
    EXPECT_EQ(decoder.GetFrameCount(), 3u);
    float samples[3] = {};
    ASSERT_TRUE(decoder.ReadFloat(0, 3, samples, nullptr));
    // Eight-bit WAV samples are unsigned with their middle at 128: (0 - 128) / 128 = -1, 128 gives
    // 0 and 255 gives 127 / 128.
    EXPECT_EQ(samples[0], -1.0f);
    EXPECT_EQ(samples[1], 0.0f);
    EXPECT_EQ(samples[2], 127.0f / 128.0f);
}

TEST_F(EngineDecoder, WavTwentyFourBitExtremes)
{
    const auto path = m_dir.Path() / "s24.wav";
    // Little-endian bytes 00 00 80 are 0x800000, the most negative 24-bit value, and FF FF 7F are
    // 0x7FFFFF, the most positive. A missing sign extension would turn the first into +1.
    WavStart(1, 1, 48000, 24).ID("data").LE32(6).Bytes({0x00, 0x00, 0x80, 0xFF, 0xFF, 0x7F}).Save(path);
    bool bOk = false;
    Travik::Decode::WAV::Decoder decoder(PathOf(path), &bOk);
    ASSERT_TRUE(bOk);
    double samples[2] = {};
    ASSERT_TRUE(decoder.ReadDouble(0, 2, samples, nullptr));
    EXPECT_EQ(samples[0], -1.0);
    EXPECT_EQ(samples[1], 8388607.0 / 8388608.0);
}

// Each sample holds its own frame number, running on from the first data chunk into the second, so
// a misplaced read shows up as a wrong value.
TEST_F(EngineDecoder, WavDataChunksReadAsOneRunAcrossAnInterveningChunk)
{
    const auto path = m_dir.Path() / "two.wav";
    ByteBuilder b = WavStart(1, 1, 44100, 16);
    b.ID("data").LE32(200);
    for (int i = 0; i < 100; ++i)
        b.LE16(uint16_t(i));
    // An odd size of 3 is followed by a pad byte. A reader that skipped only 3 bytes would look
    // for the next chunk ID one byte too early and miss the second data chunk.
    b.ID("junk").LE32(3).Zeros(4);
    b.ID("data").LE32(200);
    for (int i = 100; i < 200; ++i)
        b.LE16(uint16_t(i));
    b.Save(path);

    bool bOk = false;
    Travik::Decode::WAV::Decoder decoder(PathOf(path), &bOk);
    ASSERT_TRUE(bOk);
    EXPECT_EQ(decoder.GetFrameCount(), 200u);
    float samples[20] = {};
    // Frames 90 to 109 take ten from each data chunk, with the join at frame 100.
    ASSERT_TRUE(decoder.ReadFloat(90, 20, samples, nullptr));
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(samples[i], float(90 + i) / 32768.0f);

    int iError = 0;
    // Two different errors: 190 + 11 = 201 starts inside the 200 frames but runs out of chunks,
    // while a start at 200 is already past the last frame.
    EXPECT_FALSE(decoder.ReadFloat(190, 11, samples, &iError));
    EXPECT_EQ(iError, Decoder::kErrorChunksEnded);
    EXPECT_FALSE(decoder.ReadFloat(200, 1, samples, &iError));
    EXPECT_EQ(iError, Decoder::kErrorFirstFramePastEnd);
}

TEST_F(EngineDecoder, WavWithoutDataOpensEmpty)
{
    const auto path = m_dir.Path() / "empty.wav";
    WavStart(1, 2, 44100, 16).Save(path);
    bool bOk = false;
    Travik::Decode::WAV::Decoder decoder(PathOf(path), &bOk);
    ASSERT_TRUE(bOk);
    EXPECT_EQ(decoder.GetFrameCount(), 0u);
    float samples[2];
    int iError = 0;
    // Reading zero frames at frame 0 succeeds even in an empty file; asking for one frame there is
    // an error.
    EXPECT_TRUE(decoder.ReadFloat(0, 0, samples, &iError));
    EXPECT_FALSE(decoder.ReadFloat(0, 1, samples, &iError));
    EXPECT_EQ(iError, Decoder::kErrorFirstFramePastEnd);
}

TEST_F(EngineDecoder, WavCutShortHoldsTheWholeFramesThatAreThere)
{
    const auto path = m_dir.Path() / "cut.wav";
    // The data chunk claims 1000 stereo 16-bit frames; 10 frames and 2 bytes are there.
    ByteBuilder b = WavStart(1, 2, 44100, 16);
    b.ID("data").LE32(4000);
    // 21 samples of 2 bytes are 42 bytes. At 4 bytes a frame that is 10 whole frames, and the
    // leftover left-channel sample must not count as a frame.
    for (int i = 0; i < 21; ++i)
        b.LE16(uint16_t(i));
    b.Save(path);
    bool bOk = false;
    Travik::Decode::WAV::Decoder decoder(PathOf(path), &bOk);
    ASSERT_TRUE(bOk);
    EXPECT_EQ(decoder.GetFrameCount(), 10u);
    float samples[2] = {};
    ASSERT_TRUE(decoder.ReadFloat(9, 1, samples, nullptr));
    // The right channel of frame 9 is sample 2 * 9 + 1 = 19, and each sample holds its own index.
    EXPECT_EQ(samples[1], 19.0f / 32768.0f);
}

// One file that must not open. pszWhat becomes the test's name, so it must be unique within the
// list and made of letters, digits or underscores.
struct BadWav
{
    const char* pszWhat;
    ByteBuilder bytes;
};

class EngineDecoderBadWav : public EngineDecoder, public ::testing::WithParamInterface<BadWav>
{
};

TEST_P(EngineDecoderBadWav, IsRefused)
{
    const auto path = m_dir.Path() / "bad.wav";
    GetParam().bytes.Save(path);
    // Starts as true, so the test passes only if the constructor itself reports the failure.
    bool bOk = true;
    Travik::Decode::WAV::Decoder decoder(PathOf(path), &bOk);
    EXPECT_FALSE(bOk);
}

namespace
{
// Builds a stereo 16-bit file with the extensible format tag. The two arguments are the fields the
// tests vary: the stated length of the extension and the first four bytes of the sub-format. The
// bytes present are the same whatever length is stated.
ByteBuilder Extensible(uint16_t uExtensionSize, uint32_t uSubFormat)
{
    ByteBuilder b;
    // The 40 bytes are the 16 plain fields, 2 for the extension size and the 22 of the extension:
    // 2 + 4 + 16.
    b.ID("RIFF").LE32(0).ID("WAVE").ID("fmt ").LE32(40);
    b.LE16(0xFFFE).LE16(2).LE32(44100).LE32(44100 * 4).LE16(4).LE16(16);
    b.LE16(uExtensionSize).LE16(16).LE32(3);
    b.LE32(uSubFormat).Bytes({0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71});
    // Four bytes are one stereo 16-bit frame, which is the count the accepted case expects.
    b.ID("data").LE32(4).Zeros(4);
    return b;
}
} // namespace

// The cases made by WavStart have no data chunk, but that is not why they fail:
// WavWithoutDataOpensEmpty shows such a file opens. The rates 999 and 768001 lie one step outside
// the limits that TheRatesAtTheLimitsOpen accepts. The two Extensible cases each differ in one
// argument from Extensible(22, 1), which opens.
INSTANTIATE_TEST_SUITE_P(
    Cases, EngineDecoderBadWav,
    ::testing::Values(
        BadWav{"ShortFile", ByteBuilder().ID("RIFF").LE32(0)},
        BadWav{"NotWave", ByteBuilder().ID("RIFF").LE32(0).ID("AVI ")},
        BadWav{"NoFormatChunk", ByteBuilder().ID("RIFF").LE32(0).ID("WAVE").ID("data").LE32(0)},
        BadWav{"ShortFormatChunk", ByteBuilder().ID("RIFF").LE32(0).ID("WAVE").ID("fmt ").LE32(14).Zeros(14)},
        BadWav{"CompressedTag", WavStart(2, 1, 44100, 4)}, BadWav{"ZeroChannels", WavStart(1, 0, 44100, 16)},
        BadWav{"ZeroRate", WavStart(1, 1, 0, 16)}, BadWav{"RateBelowAThousand", WavStart(1, 1, 999, 16)},
        BadWav{"RateAbove768k", WavStart(1, 1, 768001, 16)},
        BadWav{"RateOfFourGigahertz", WavStart(1, 1, 4000000000u, 16)},
        BadWav{"FortyBitInteger", WavStart(1, 1, 44100, 40)}, BadWav{"SixtyFourBitFloat", WavStart(3, 1, 44100, 64)},
        BadWav{"ExtensionTooShort", Extensible(16, 1)}, BadWav{"UnknownSubFormat", Extensible(22, 2)}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.pszWhat); });

TEST_F(EngineDecoder, WavExtensibleIntegerOpens)
{
    const auto path = m_dir.Path() / "ext.wav";
    Extensible(22, 1).Save(path);
    bool bOk = false;
    Travik::Decode::WAV::Decoder decoder(PathOf(path), &bOk);
    ASSERT_TRUE(bOk);
    EXPECT_EQ(decoder.GetFrameCount(), 1u);
}

// Non-finite samples must come out as zero, while 2.5 stays as it is: values beyond full scale are
// not clipped.
TEST_F(EngineDecoder, WavFloatNaNAndInfinitiesReadAsSilence)
{
    const auto path = m_dir.Path() / "float.wav";
    const float values[] = {std::nanf(""), INFINITY, -INFINITY, 2.5f};
    ByteBuilder b = WavStart(3, 1, 44100, 32);
    b.ID("data").LE32(sizeof values);
    for (float f : values)
    {
        uint32_t u = 0;
        // Copies the float's bit pattern, since a conversion to an integer would change the value
        // and has no defined result for NaN or infinity.
        std::memcpy(&u, &f, 4);
        b.LE32(u);
    }
    b.Save(path);
    bool bOk = false;
    Travik::Decode::WAV::Decoder decoder(PathOf(path), &bOk);
    ASSERT_TRUE(bOk);
    // Filled with 9 so that a zero afterwards proves the decoder wrote it.
    float samples[4] = {9, 9, 9, 9};
    ASSERT_TRUE(decoder.ReadFloat(0, 4, samples, nullptr));
    EXPECT_EQ(samples[0], 0.0f);
    EXPECT_EQ(samples[1], 0.0f);
    EXPECT_EQ(samples[2], 0.0f);
    EXPECT_EQ(samples[3], 2.5f);
    double doubles[4] = {9, 9, 9, 9};
    ASSERT_TRUE(decoder.ReadDouble(0, 4, doubles, nullptr));
    EXPECT_EQ(doubles[0], 0.0);
    EXPECT_EQ(doubles[3], 2.5);
}

// ---- AIFF structure

TEST_F(EngineDecoder, AiffReadPastTheSoundDataFailsAndLeavesTheOutput)
{
    const auto path = m_dir.Path() / "short.aiff";
    ByteBuilder b = AiffWithComm(false, 1, 4, 16, kRate44100, nullptr);
    // The SSND size counts its two 4-byte fields, offset and block size, before the samples: 8 + 4
    // samples of 2 bytes. AIFF numbers are big-endian.
    b.ID("SSND").BE32(8 + 8).BE32(0).BE32(0).BE16(0x4000).BE16(0xC000).BE16(1).BE16(2);
    b.Save(path);
    bool bOk = false;
    Travik::Decode::AIFF::Decoder decoder(PathOf(path), &bOk);
    ASSERT_TRUE(bOk);
    EXPECT_EQ(decoder.GetType(), 0);
    EXPECT_EQ(decoder.GetSampleRate(), 44100.0f);
    EXPECT_EQ(decoder.GetFileSize(), b.Size());

    float samples[4] = {9, 9, 9, 9};
    int iError = 0;
    // Frames 2 and 3 exist, but 2 + 3 = 5 goes past the 4 in the file. The read fails as a whole
    // and does not deliver the part that is there.
    EXPECT_FALSE(decoder.ReadFloat(2, 3, samples, &iError));
    EXPECT_EQ(iError, Decoder::kErrorPastSoundData);
    EXPECT_EQ(samples[0], 9.0f);
    ASSERT_TRUE(decoder.ReadFloat(0, 4, samples, nullptr));
    // 0x4000 is 16384, and 16384 / 32768 = 0.5; 0xC000 is -16384 as a signed 16-bit value.
    EXPECT_EQ(samples[0], 0.5f);
    EXPECT_EQ(samples[1], -0.5f);
    EXPECT_EQ(samples[3], 2.0f / 32768.0f);
}

TEST_F(EngineDecoder, AiffStopsAtTheAnnouncedFramesWhenTheSoundDataHoldMore)
{
    const auto path = m_dir.Path() / "long.aiff";
    // COMM announces 2 frames; SSND holds 4.
    ByteBuilder b = AiffWithComm(false, 1, 2, 16, kRate44100, nullptr);
    b.ID("SSND").BE32(8 + 8).BE32(0).BE32(0).BE16(1).BE16(2).BE16(3).BE16(4);
    b.Save(path);
    bool bOk = false;
    Travik::Decode::AIFF::Decoder decoder(PathOf(path), &bOk);
    ASSERT_TRUE(bOk);
    EXPECT_EQ(decoder.GetFrameCount(), 2u);
    float samples[4] = {9, 9, 9, 9};
    ASSERT_TRUE(decoder.ReadFloat(0, 2, samples, nullptr));
    EXPECT_EQ(samples[1], 2.0f / 32768.0f);
    // {0, 4} fits the bytes in SSND but not the 2 announced frames, so COMM sets the limit. {2, 1}
    // starts exactly at the end and gets the same error as a range that only runs over it, unlike
    // the WAV decoder, which has a separate code for that.
    for (const auto& [uFrame, uFrames] : {std::pair<uint64_t, uint32_t>{1, 2}, {2, 1}, {0, 4}, {3, 1}})
    {
        int iError = 0;
        // Put back before each read so that the check on the untouched output holds for this range
        // alone.
        samples[0] = 9;
        EXPECT_FALSE(decoder.ReadFloat(uFrame, uFrames, samples, &iError)) << uFrame << "+" << uFrames;
        EXPECT_EQ(iError, Decoder::kErrorPastSoundData);
        EXPECT_EQ(samples[0], 9.0f);
    }
}

TEST_F(EngineDecoder, AiffSoundDataBeginAtTheirStatedOffset)
{
    const auto path = m_dir.Path() / "offset.aiff";
    ByteBuilder b = AiffWithComm(false, 1, 2, 16, kRate44100, nullptr);
    // Four bytes of alignment padding before the samples.
    b.ID("SSND").BE32(8 + 4 + 4).BE32(4).BE32(0).Zeros(4).BE16(0x4000).BE16(0x2000);
    b.Save(path);
    bool bOk = false;
    Travik::Decode::AIFF::Decoder decoder(PathOf(path), &bOk);
    ASSERT_TRUE(bOk);
    EXPECT_EQ(decoder.GetFrameCount(), 2u);
    float samples[2] = {};
    ASSERT_TRUE(decoder.ReadFloat(0, 2, samples, nullptr));
    // A decoder that ignored the offset field would return the zero padding here instead of
    // 0x4000.
    EXPECT_EQ(samples[0], 0.5f);
    EXPECT_EQ(samples[1], 0.25f);
}

TEST_F(EngineDecoder, AiffCutShortHoldsTheFramesThatAreThere)
{
    const auto path = m_dir.Path() / "cut.aiff";
    // COMM promises 100 frames and SSND 200 bytes; 5 frames are there.
    ByteBuilder b = AiffWithComm(false, 1, 100, 16, kRate44100, nullptr);
    b.ID("SSND").BE32(8 + 200).BE32(0).BE32(0).BE16(1).BE16(2).BE16(3).BE16(4).BE16(5);
    b.Save(path);
    bool bOk = false;
    Travik::Decode::AIFF::Decoder decoder(PathOf(path), &bOk);
    ASSERT_TRUE(bOk);
    EXPECT_EQ(decoder.GetFrameCount(), 5u);
    float samples[5] = {};
    ASSERT_TRUE(decoder.ReadFloat(0, 5, samples, nullptr));
    EXPECT_EQ(samples[4], 5.0f / 32768.0f);
    int iError = 0;
    // 4 + 2 = 6 passes the 5 frames present, although it is well within the 100 that COMM
    // promises: the smaller number counts.
    EXPECT_FALSE(decoder.ReadFloat(4, 2, samples, &iError));
    EXPECT_EQ(iError, Decoder::kErrorPastSoundData);
}

// The sound data come before COMM, so the decoder has to find them before it knows channels or
// sample size. Both chunks ahead of COMM have odd sizes, 11 and 1, so their pad bytes must be
// skipped to reach it.
TEST_F(EngineDecoder, AiffChunksMayComeInAnyOrder)
{
    const auto path = m_dir.Path() / "order.aiff";
    ByteBuilder b;
    b.ID("FORM").BE32(0).ID("AIFF");
    b.ID("SSND").BE32(8 + 3).BE32(0).BE32(0).Bytes({0x80, 0x00, 0x00, 0}); // 24-bit, padded
    b.ID("NAME").BE32(1).Bytes({'x', 0});
    b.ID("COMM").BE32(18).BE16(1).BE32(1).BE16(20).Bytes(kRate44100);
    b.Save(path);
    bool bOk = false;
    Travik::Decode::AIFF::Decoder decoder(PathOf(path), &bOk);
    ASSERT_TRUE(bOk);
    int nBits = 0;
    bool bFloat = true;
    decoder.GetFormat(&nBits, &bFloat);
    EXPECT_EQ(nBits, 24); // 20 bits stored in three bytes
    EXPECT_FALSE(bFloat);
    float sample = 0;
    ASSERT_TRUE(decoder.ReadFloat(0, 1, &sample, nullptr));
    // The big-endian bytes 80 00 00 are the most negative 24-bit value, which is full scale down.
    EXPECT_EQ(sample, -1.0f);
}

struct BadAiff
{
    const char* pszWhat;
    ByteBuilder bytes;
};

class EngineDecoderBadAiff : public EngineDecoder, public ::testing::WithParamInterface<BadAiff>
{
};

TEST_P(EngineDecoderBadAiff, IsRefused)
{
    const auto path = m_dir.Path() / "bad.aiff";
    GetParam().bytes.Save(path);
    // True beforehand for the same reason as in the WAV test: the refusal has to be reported, not
    // assumed.
    bool bOk = true;
    Travik::Decode::AIFF::Decoder decoder(PathOf(path), &bOk);
    EXPECT_FALSE(bOk);
}

namespace
{
// Appends four bytes of silence, two mono 16-bit frames. The builder comes in by value, so the
// caller's own is not changed.
ByteBuilder WithSound(ByteBuilder b)
{
    b.ID("SSND").BE32(8 + 4).BE32(0).BE32(0).Zeros(4);
    return b;
}
} // namespace

// WithSound gives the cases a sound chunk, so that its absence is not what refuses them;
// NoSoundChunk tests exactly that absence, which a WAV file may have and still open. The second
// COMM in TwoCommonChunks repeats the first field for field, so the duplicate alone is the reason
// for refusal.
INSTANTIATE_TEST_SUITE_P(
    Cases, EngineDecoderBadAiff,
    ::testing::Values(BadAiff{"ThreeChannels", WithSound(AiffWithComm(false, 3, 1, 16, kRate44100, nullptr))},
                      BadAiff{"RateBelowAThousand", WithSound(AiffWithComm(false, 1, 2, 16, kRate500, nullptr))},
                      BadAiff{"RateAbove768k", WithSound(AiffWithComm(false, 1, 2, 16, kRate1536000, nullptr))},
                      BadAiff{"UnknownCompression", WithSound(AiffWithComm(true, 1, 2, 16, kRate44100, "ima4"))},
                      BadAiff{"EightBit", WithSound(AiffWithComm(false, 1, 4, 8, kRate44100, nullptr))},
                      BadAiff{"NoSoundChunk", AiffWithComm(false, 1, 2, 16, kRate44100, nullptr)},
                      BadAiff{"NoCommonChunk", WithSound(ByteBuilder().ID("FORM").BE32(0).ID("AIFF"))},
                      BadAiff{"TwoCommonChunks", WithSound(AiffWithComm(false, 1, 2, 16, kRate44100, nullptr)
                                                               .ID("COMM")
                                                               .BE32(18)
                                                               .BE16(1)
                                                               .BE32(2)
                                                               .BE16(16)
                                                               .Bytes(kRate44100))},
                      BadAiff{"NotAForm", ByteBuilder().ID("RIFF").BE32(0).ID("AIFF")}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.pszWhat); });

// The two files differ in channels, rate and frame count, so any value kept from the first would
// show after the second is opened. The decoder is closed before Open is called again.
TEST_F(EngineDecoder, ReopensAnotherFileThroughTheSameDecoder)
{
    const auto first = m_dir.Path() / "a.wav";
    const auto second = m_dir.Path() / "b.wav";
    WavStart(1, 1, 8000, 16).ID("data").LE32(2).LE16(0x4000).Save(first);
    // 8 bytes at 4 bytes a stereo frame give the 2 frames expected; the first file holds a single
    // mono frame.
    WavStart(1, 2, 22050, 16).ID("data").LE32(8).LE16(1).LE16(2).LE16(3).LE16(4).Save(second);
    bool bOk = false;
    Travik::Decode::WAV::Decoder decoder(PathOf(first), &bOk);
    ASSERT_TRUE(bOk);
    ASSERT_TRUE(decoder.Close());
    EXPECT_FALSE(decoder.IsOpen());
    ASSERT_TRUE(decoder.Open(PathOf(second)));
    EXPECT_TRUE(decoder.IsOpen());
    EXPECT_EQ(decoder.GetChannelCount(), 2u);
    EXPECT_EQ(decoder.GetSampleRate(), 22050.0f);
    EXPECT_EQ(decoder.GetFrameCount(), 2u);
}

TEST_F(EngineDecoder, TheRatesAtTheLimitsOpen)
{
    const auto wavPath = m_dir.Path() / "limits.wav";
    // 1000 and 768000 are the limits themselves and must be accepted; their neighbours 999 and
    // 768001 are among the refused WAV files.
    for (const uint32_t uRate : {1000u, 705600u, 768000u})
    {
        ByteBuilder b = WavStart(1, 1, uRate, 16);
        b.ID("data").LE32(2).Zeros(2);
        b.Save(wavPath);
        bool bOk = false;
        // Declared inside the loop so that it is destroyed before the next pass saves over the
        // same path.
        Travik::Decode::WAV::Decoder decoder(PathOf(wavPath), &bOk);
        EXPECT_TRUE(bOk) << uRate;
        EXPECT_EQ(decoder.GetSampleRate(), float(uRate));
    }
    const auto aiffPath = m_dir.Path() / "limits.aiff";
    WithSound(AiffWithComm(false, 1, 2, 16, kRate384000, nullptr)).Save(aiffPath);
    bool bOk = false;
    Travik::Decode::AIFF::Decoder decoder(PathOf(aiffPath), &bOk);
    EXPECT_TRUE(bOk);
    EXPECT_EQ(decoder.GetSampleRate(), 384000.0f);
}
