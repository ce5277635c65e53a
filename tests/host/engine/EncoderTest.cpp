/*
 * Writes WAV files with the engine's encoder and checks them byte by byte, with the sox tools and
 * with the engine's own decoder. An encoder is built from a format and a path and reports through
 * a flag whether it opened; then come the sample blocks, an optional cue list and Finish. Until
 * Finish succeeds, whatever stood at the path must remain untouched, which the tests for refused
 * formats, abandoned files and a full disk check. Offsets into the files rest on a 44-byte header,
 * with the RIFF size at byte 4 and the data size at byte 40.
 */
#include "host/engine/Decode/WAV/Decoder.h"
#include "host/engine/Encode/WAV/Encoder.h"

#include "ByteBuilder.h"
#include "support/Paths.h"
#include "support/ScratchDisk.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using Travik::Encode::WAV::Encoder;
using Travik::Encode::WAV::Format;

using TestSupport::PathOf;

namespace
{
// Builds the value byte by byte, so the host's byte order plays no part. There is no bounds check:
// callers assert the file size first.
uint32_t LE32At(const std::vector<uint8_t>& bytes, size_t uPos)
{
    // Each byte is widened before the shift, since shifting a byte of 128 or more by 24 as an int
    // would reach the sign bit.
    return uint32_t(bytes[uPos]) | uint32_t(bytes[uPos + 1]) << 8 | uint32_t(bytes[uPos + 2]) << 16 |
           uint32_t(bytes[uPos + 3]) << 24;
}

int16_t LE16At(const std::vector<uint8_t>& bytes, size_t uPos)
{
    // Going through uint16_t keeps the bit pattern: bytes 00 80 give 0x8000, which reads as
    // -32768.
    return int16_t(uint16_t(bytes[uPos] | bytes[uPos + 1] << 8));
}

class EngineEncoder : public ::testing::Test
{
protected:
    // The names in the test's folder, sorted.
    std::vector<std::string> FileNames() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_dir.Path()))
            names.push_back(entry.path().filename().string());
        // A directory iterator promises no order, so the names are sorted before they are
        // compared.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Must stay above m_path, whose initial value is built from this folder.
    TestSupport::TempDir m_dir;
    std::filesystem::path m_path = m_dir.Path() / "log.wav";
};
} // namespace

TEST_F(EngineEncoder, StereoSixteenBitFileHasPatchedSizesThatSoxAgreesWith)
{
    // Interleaved stereo: 2000 values are 1000 frames.
    std::vector<float> frames(2000);
    for (size_t i = 0; i < frames.size(); ++i)
        frames[i] = 0.5f * float(std::sin(0.01 * double(i)));
    {
        bool bOk = false;
        Encoder encoder(Format{2, 2, 44100, false}, PathOf(m_path), &bOk);
        ASSERT_TRUE(bOk);
        // An empty block with a null pointer must succeed and add nothing to the sizes checked
        // below.
        ASSERT_TRUE(encoder.WriteFloat(0, nullptr));
        ASSERT_TRUE(encoder.WriteFloat(400, frames.data()));
        // Counts are in frames but the pointer steps in floats: the 400 frames already written
        // took 800 values.
        ASSERT_TRUE(encoder.WriteFloat(600, frames.data() + 800));
        ASSERT_TRUE(encoder.Finish());
    }
    const std::vector<uint8_t> bytes = ReadFileBytes(m_path);
    // 1000 frames of 4 bytes after the 44-byte header. The RIFF size leaves out its own first 8
    // bytes, hence 4036.
    ASSERT_EQ(bytes.size(), 4044u);
    EXPECT_EQ(LE32At(bytes, 4), 4036u);
    EXPECT_EQ(LE32At(bytes, 40), 4000u);

    ASSERT_TRUE(TestSupport::HaveProgram("soxi"));
    const std::string strQuote = "'" + m_path.string() + "'";
    EXPECT_EQ(TestSupport::CommandOutput("soxi -c " + strQuote), "2\n");
    EXPECT_EQ(TestSupport::CommandOutput("soxi -r " + strQuote), "44100\n");
    EXPECT_EQ(TestSupport::CommandOutput("soxi -s " + strQuote), "1000\n");
    EXPECT_EQ(TestSupport::CommandOutput("soxi -b " + strQuote), "16\n");
    for (size_t i = 0; i < frames.size(); ++i)
        ASSERT_EQ(LE16At(bytes, 44 + 2 * i), int16_t(std::trunc(frames[i] * 32768.0f))) << i;
}

TEST_F(EngineEncoder, SixteenBitSamplesAreTruncatedAndLimited)
{
    // Scaled by 32768, 1.0 becomes 32768 and is limited to 32767, while 0.99999 gives 32767.67 and
    // is cut to the same value. The two tiny inputs come to about 0.66 either side of zero and
    // both drop to 0, where rounding would give 1 and -1.
    const float input[] = {1.0f, -1.0f, 0.99999f, -0.5f, 2.0f, -3.0f, 0.00002f, -0.00002f};
    const int16_t expected[] = {32767, -32768, 32767, -16384, 32767, -32768, 0, 0};
    bool bOk = false;
    Encoder encoder(Format{1, 2, 8000, false}, PathOf(m_path), &bOk);
    ASSERT_TRUE(bOk);
    ASSERT_TRUE(encoder.WriteFloat(8, input));
    ASSERT_TRUE(encoder.Finish());
    const std::vector<uint8_t> bytes = ReadFileBytes(m_path);
    ASSERT_EQ(bytes.size(), 44u + 16u);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(LE16At(bytes, 44 + 2 * i), expected[i]) << input[i];
}

TEST_F(EngineEncoder, FloatFileReadsBackThroughSoxAndExactlyThroughTheEngineDecoder)
{
    const float input[] = {0.25f, -0.75f, 0.5f, -1e-9f, 0.0f, -1.0f};
    {
        bool bOk = false;
        Encoder encoder(Format{3, 4, 96000, true}, PathOf(m_path), &bOk);
        ASSERT_TRUE(bOk);
        ASSERT_TRUE(encoder.WriteFloat(2, input));
        ASSERT_TRUE(encoder.Finish());
    }
    // A raw file without a header, so its size must equal that of the input array.
    const auto raw = m_dir.Path() / "back.f32";
    ASSERT_EQ(TestSupport::RunCommand("sox '" + m_path.string() + "' -t f32 '" + raw.string() + "'"), 0);
    const std::vector<uint8_t> soxBytes = ReadFileBytes(raw);
    ASSERT_EQ(soxBytes.size(), sizeof input);
    // sox carries samples as 32-bit integers inside: equal to about 2^-31.
    for (size_t i = 0; i < 6; ++i)
    {
        float f = 0;
        std::memcpy(&f, soxBytes.data() + 4 * i, 4);
        EXPECT_NEAR(f, input[i], 1e-9) << i;
    }

    bool bOk = false;
    Travik::Decode::WAV::Decoder decoder(PathOf(m_path), &bOk);
    ASSERT_TRUE(bOk);
    EXPECT_EQ(decoder.GetSampleRate(), 96000.0f);
    float back[6] = {};
    ASSERT_TRUE(decoder.ReadFloat(0, 2, back, nullptr));
    // Compares bits and not values, so even a zero with the wrong sign would fail.
    EXPECT_EQ(std::memcmp(back, input, sizeof input), 0);
}

TEST_F(EngineEncoder, UnsupportedFormatsAreRefusedAndLeaveThePathAlone)
{
    // Refused are float samples of 2 bytes and integer samples of 3 or 4 bytes.
    const Format formats[] = {{2, 2, 44100, true}, {2, 3, 44100, false}, {2, 4, 44100, false}};
    // The pass without an old file has to come first, as the second one leaves a file at the path.
    for (const bool bOldFile : {false, true})
    {
        if (bOldFile)
            ByteBuilder().ID("old!").Save(m_path);
        for (const Format& format : formats)
        {
            // Starts true so that the constructor has to clear it.
            bool bOk = true;
            {
                Encoder encoder(format, PathOf(m_path), &bOk);
                const float f[2] = {};
                EXPECT_FALSE(encoder.WriteFloat(1, f));
                EXPECT_FALSE(encoder.Finish());
            }
            EXPECT_FALSE(bOk);
            if (bOldFile)
                EXPECT_EQ(ReadFileBytes(m_path), ByteBuilder().ID("old!").Get());
            else
                EXPECT_FALSE(std::filesystem::exists(m_path));
            // The whole folder is compared, so a working file left behind under another name would
            // show up too.
            EXPECT_EQ(FileNames(), std::vector<std::string>(bOldFile ? 1 : 0, "log.wav"));
        }
    }
}

TEST_F(EngineEncoder, CueChunkFollowsTheSamplesAndCountsInTheRiffSize)
{
    const float input[4] = {};
    {
        bool bOk = false;
        Encoder encoder(Format{2, 2, 44100, false}, PathOf(m_path), &bOk);
        ASSERT_TRUE(bOk);
        ASSERT_TRUE(encoder.WriteFloat(2, input));
        // An empty list succeeds but writes no chunk; otherwise the file would be longer than the
        // 60 extra bytes expected below.
        ASSERT_TRUE(encoder.WriteCue({}));
        ASSERT_TRUE(encoder.WriteCue({0, 4410}));
        ASSERT_TRUE(encoder.Finish());
    }
    const std::vector<uint8_t> bytes = ReadFileBytes(m_path);
    // Header, 2 frames of 4 bytes, then the cue chunk: 8 bytes of chunk header, 4 for the count
    // and 24 for each of 2 points. Its size field omits the chunk header, hence 52, and the second
    // point starts at 52 + 12 + 24 = 88.
    ASSERT_EQ(bytes.size(), 44u + 8u + 60u);
    EXPECT_EQ(LE32At(bytes, 4), 36u + 8u + 60u);
    EXPECT_EQ(LE32At(bytes, 40), 8u);
    EXPECT_EQ(std::string(bytes.begin() + 52, bytes.begin() + 56), "cue ");
    EXPECT_EQ(LE32At(bytes, 56), 52u);
    EXPECT_EQ(LE32At(bytes, 60), 2u);
    // Second point: identifier 1, position 4410, "data", 0, 0, sample offset 4410.
    EXPECT_EQ(LE32At(bytes, 88), 1u);
    EXPECT_EQ(LE32At(bytes, 92), 4410u);
    EXPECT_EQ(std::string(bytes.begin() + 96, bytes.begin() + 100), "data");
    EXPECT_EQ(LE32At(bytes, 108), 4410u);
    // sox still finds the samples.
    EXPECT_EQ(TestSupport::CommandOutput("soxi -s '" + m_path.string() + "'"), "2\n");
}

TEST_F(EngineEncoder, AnUnfinishedFileNeverTakesThePathsPlace)
{
    const float input[2] = {0.5f, 0.5f};
    ByteBuilder().ID("old!").Save(m_path);
    {
        bool bOk = false;
        Encoder encoder(Format{2, 2, 44100, false}, PathOf(m_path), &bOk);
        ASSERT_TRUE(bOk);
        ASSERT_TRUE(encoder.WriteFloat(1, input));
        // Frames have been written and the encoder is still open, yet the path shows the old
        // content.
        EXPECT_EQ(ReadFileBytes(m_path), ByteBuilder().ID("old!").Get());
    }
    // Destroying the encoder without Finish discards the new file and leaves nothing else in the
    // folder.
    EXPECT_EQ(ReadFileBytes(m_path), ByteBuilder().ID("old!").Get());
    EXPECT_EQ(FileNames(), std::vector<std::string>{"log.wav"});
}

// On a 64 KiB disk of the test's own that holds a finished log, a longer one runs out of
// room: the writes and Finish say so, and the old file stays as it was, byte for byte.
TEST(EngineEncoderOnDisk, AFullDiskFailsTheWritesAndFinishAndKeepsThePreviousFileWhole)
{
    TestSupport::ScratchDisk disk(64 * 1024);
    TAMBORO_SKIP_WITHOUT_SCRATCH_DISK(disk);
    const std::filesystem::path path = disk.Path() / "log.wav";
    // As 16-bit stereo these 30000 frames need 120000 bytes, more than the whole disk of 65536.
    const std::vector<float> frames(2 * 30000, 0.25f);
    {
        bool bOk = false;
        Encoder encoder(Format{2, 2, 44100, false}, PathOf(path), &bOk);
        ASSERT_TRUE(bOk);
        ASSERT_TRUE(encoder.WriteFloat(5000, frames.data()));
        ASSERT_TRUE(encoder.Finish());
    }
    const std::vector<uint8_t> old = ReadFileBytes(path);
    ASSERT_EQ(old.size(), 20044u);

    bool bOk = false;
    Encoder encoder(Format{2, 2, 44100, false}, PathOf(path), &bOk);
    ASSERT_TRUE(bOk);
    // The call stands before the && in the loop, so later blocks are still written after one has
    // failed.
    bool bAllWritten = true;
    for (int i = 0; i < 4; ++i)
        bAllWritten = encoder.WriteFloat(7500, frames.data() + 15000 * i) && bAllWritten;
    EXPECT_FALSE(bAllWritten);
    EXPECT_FALSE(encoder.Finish());

    EXPECT_EQ(ReadFileBytes(path), old);
    // Error output is merged in, so any complaint from soxi about the file would break the
    // comparison.
    EXPECT_EQ(TestSupport::CommandOutput("soxi -s '" + path.string() + "' 2>&1"), "5000\n");
}

TEST(EngineEncoderOpen, FolderThatDoesNotExistFails)
{
    TestSupport::TempDir dir;
    bool bOk = true;
    Encoder encoder(Format{}, PathOf(dir.Path() / "no" / "such.wav"), &bOk);
    EXPECT_FALSE(bOk);
}
