// Files made by sox decode to the values sox itself reads from them.
#include "Audio/Decode/DecoderChoice.h"
#include "CodecTestSupport.h"
#include "Util/FilePath.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
struct SoxCase
{
    const char* pszName;
    const char* pszSoxFormat; // sox output options
    const char* pszFile;      // decides the container through its extension
    // WithChannels replaces the 1 in every kCases row by 1 and 2; only the rows it adds itself
    // keep their own count.
    uint32_t uChannels;
    uint32_t uBytesPerSample;
    bool bFloat;
    uint32_t uDecoderType;
    // Samples of up to 24 bits are exact in a float, so 1e-9 asks for the very value. A 32-bit
    // integer is rounded to 24 significant bits, an error of up to about 3e-8 near full scale,
    // which the 1e-7 of those rows allows.
    double dTolerance;
};

// gtest prints a failing case through this operator; without it the struct would appear as a dump
// of its bytes.
std::ostream& operator<<(std::ostream& out, const SoxCase& c)
{
    return out << c.pszName << "/" << c.uChannels << "ch";
}

class SoxMadeFile : public ::testing::TestWithParam<SoxCase>
{
};

TEST_P(SoxMadeFile, DecodesToTheValuesSoxReads)
{
    const SoxCase c = GetParam();
    TestSupport::TempDir dir;
    const std::string strPath = dir.Str() + "/" + c.pszFile;
    // In stereo the two frequencies differ, so swapped or repeated channels fail the comparison.
    const std::string strSignal = c.uChannels == 1 ? "sine 440" : "sine 440 sine 1230";
    ASSERT_EQ(TestSupport::RunCommand(std::string("sox -n -r 22050 -c ") + std::to_string(c.uChannels) + " " +
                                      c.pszSoxFormat + " '" + strPath + "' synth 0.05 " + strSignal +
                                      " vol 0.99 2>/dev/null"),
              0);
    const auto expected = CodecTest::SoxFrames(strPath);
    // 0.05 s at 22050 Hz is 1102.5 frames, which comes out as 1103. The check also keeps the loops
    // below from passing over an empty list.
    ASSERT_EQ(expected.size(), 1103u);

    SharedPtr<Audio::Decode::Stream> decoder = Audio::Decode::CreateDecoder(FilePath(strPath.c_str()));
    ASSERT_TRUE(decoder.Get() != nullptr);
    EXPECT_EQ(decoder->GetType(), c.uDecoderType);
    const Audio::StreamFormat format = decoder->Sync();
    EXPECT_EQ(format.uChannels, c.uChannels);
    EXPECT_EQ(format.uBytesPerSample, c.uBytesPerSample);
    EXPECT_EQ(format.bFloat, c.bFloat);
    EXPECT_EQ(format.uSampleRate, 22050u);
    ASSERT_EQ(decoder->GetTotalFrames(), expected.size());

    // Odd block sizes cross frame boundaries in the scratch buffers.
    const std::vector<float> samples = CodecTest::ReadAllFloat(*decoder, 97);
    // 1103 is 11 blocks of 97 and a rest of 36, so the last block is a short one.
    ASSERT_EQ(samples.size(), expected.size() * c.uChannels);
    for (size_t i = 0; i < expected.size(); ++i)
        for (uint32_t ch = 0; ch < c.uChannels; ++ch)
            ASSERT_NEAR(samples[i * c.uChannels + ch], expected[i][ch], c.dTolerance) << "frame " << i;

    // The per-channel read splits the same frames.
    decoder->Seek(0);
    std::vector<std::vector<float>> split(c.uChannels, std::vector<float>(expected.size()));
    std::vector<float*> channels;
    for (auto& channel : split)
        channels.push_back(channel.data());
    uint32_t uRead = 0;
    // This asks for ten frames more than exist, while each channel buffer holds just the real
    // count: the read has to stop at the end and report 1103.
    decoder->ReadFloatDeinterleaved(uint32_t(expected.size()) + 10, channels.data(), uRead);
    ASSERT_EQ(uRead, expected.size());
    for (size_t i = 0; i < expected.size(); i += 37)
        for (uint32_t ch = 0; ch < c.uChannels; ++ch)
            EXPECT_EQ(channels[ch][i], samples[i * c.uChannels + ch]);

    // Doubles carry the same values wherever the format converts to them.
    if (c.uBytesPerSample > 1)
    {
        // The read above ended at the last frame, so the position goes back first. 8-bit files do
        // not get here; the U8 row of WavConversion shows that a read of doubles from them is
        // refused.
        decoder->Seek(0);
        std::vector<double> doubles(expected.size() * c.uChannels);
        decoder->ReadDoubleInterleaved(uint32_t(expected.size()), doubles.data(), uRead);
        ASSERT_EQ(uRead, expected.size());
        // A step of 11 shares no factor with two or three channels, so the sampled positions reach
        // each channel.
        for (size_t i = 0; i < doubles.size(); i += 11)
            EXPECT_NEAR(doubles[i], expected[i / c.uChannels][i % c.uChannels], c.dTolerance);
    }
}

constexpr uint32_t kWAV = Audio::Decode::kTypeWAV;
constexpr uint32_t kAIFF = Audio::Decode::kTypeAIFF;

// With -t wavpcm sox writes the plain format chunk even at 24 bits, where -t wav writes the
// extensible one. That type is the only difference between the options of wav-s24 and
// wav-s24-extensible.
const SoxCase kCases[] = {
    {"wav-u8", "-b 8 -e unsigned-integer -t wavpcm", "a.wav", 1, 1, false, kWAV, 1e-9},
    {"wav-s16", "-b 16 -e signed-integer -t wavpcm", "a.wav", 1, 2, false, kWAV, 1e-9},
    {"wav-s24", "-b 24 -e signed-integer -t wavpcm", "a.wav", 1, 3, false, kWAV, 1e-9},
    {"wav-s32", "-b 32 -e signed-integer -t wavpcm", "a.wav", 1, 4, false, kWAV, 1e-7},
    {"wav-f32", "-b 32 -e floating-point -t wavpcm", "a.wav", 1, 4, true, kWAV, 2e-9},
    {"wav-s24-extensible", "-b 24 -e signed-integer -t wav", "a.wav", 1, 3, false, kWAV, 1e-9},
    {"aiff-s8", "-b 8 -e signed-integer -t aiff", "a.aiff", 1, 1, false, kAIFF, 1e-9},
    {"aiff-s16", "-b 16 -e signed-integer -t aiff", "a.aiff", 1, 2, false, kAIFF, 1e-9},
    {"aiff-s24", "-b 24 -e signed-integer -t aiff", "a.aiff", 1, 3, false, kAIFF, 1e-9},
    {"aiff-s32", "-b 32 -e signed-integer -t aiff", "a.aiff", 1, 4, false, kAIFF, 1e-7},
    {"aifc-none", "-b 16 -e signed-integer -t aifc", "a.aif", 1, 2, false, kAIFF, 1e-9},
    {"aifc-fl32", "-b 32 -e floating-point -t aifc", "a.aif", 1, 4, true, kAIFF, 2e-9},
};

// Twelve table rows in mono and stereo plus two rows with three channels make 26 cases.
std::vector<SoxCase> WithChannels()
{
    std::vector<SoxCase> all;
    for (const SoxCase& c : kCases)
        for (uint32_t uChannels : {1u, 2u})
        {
            SoxCase withChannels = c;
            withChannels.uChannels = uChannels;
            all.push_back(withChannels);
        }
    // More than two channels make sox write the extensible format, 16-bit and float too.
    all.push_back({"wav-s16-extensible", "-b 16 -e signed-integer -t wav", "a.wav", 3, 2, false, kWAV, 1e-9});
    all.push_back({"wav-f32-extensible", "-b 32 -e floating-point -t wav", "a.wav", 3, 4, true, kWAV, 2e-9});
    return all;
}

INSTANTIATE_TEST_SUITE_P(Formats, SoxMadeFile, ::testing::ValuesIn(WithChannels()),
                         [](const ::testing::TestParamInfo<SoxCase>& paramInfo) {
                             std::string str = std::string(paramInfo.param.pszName) + "_" +
                                               std::to_string(paramInfo.param.uChannels) + "ch";
                             // gtest accepts letters, digits and underscores in a parameter name,
                             // so wav-s16 in stereo becomes wav_s16_2ch.
                             for (char& ch : str)
                                 if (ch == '-')
                                     ch = '_';
                             return str;
                         });

// Files far longer than the decoder's scratch, of odd lengths, read in one call: the values
// sox reads, across every piece boundary. A read that fails part of the way leaves the
// position where it was.
struct LongCase
{
    const char* pszSoxFormat;
    const char* pszFile;
    uint32_t uChannels;
    uint32_t uFrames;
};

class SoxMadeLongFile : public ::testing::TestWithParam<LongCase>
{
};

TEST_P(SoxMadeLongFile, ReadsInOneCallAsSoxDoes)
{
    const LongCase c = GetParam();
    TestSupport::TempDir dir;
    const std::string strPath = dir.Str() + "/" + c.pszFile;
    const std::string strSignal = c.uChannels == 1 ? "sine 440" : "sine 440 sine 1230 sine 97";
    // sox applies options to the file that follows them, so the same rate and channel count stand
    // before the null input and before the output. The signal is then made at the final rate and
    // needs no resampling.
    const std::string strRate = "-r 44100 -c " + std::to_string(c.uChannels);
    // The s after the count means samples: 40001s is 40001 frames, not seconds.
    ASSERT_EQ(TestSupport::RunCommand("sox " + strRate + " -n " + strRate + " " + c.pszSoxFormat + " '" + strPath +
                                      "' synth " + std::to_string(c.uFrames) + "s " + strSignal +
                                      " vol 0.99 2>/dev/null"),
              0);
    const auto expected = CodecTest::SoxFrames(strPath);
    ASSERT_EQ(expected.size(), c.uFrames);

    SharedPtr<Audio::Decode::Stream> decoder = Audio::Decode::CreateDecoder(FilePath(strPath.c_str()));
    ASSERT_TRUE(decoder.Get() != nullptr);
    ASSERT_EQ(decoder->Sync().uChannels, c.uChannels);
    std::vector<float> samples(size_t(c.uFrames) * c.uChannels);
    uint32_t uRead = 0;
    decoder->ReadFloatInterleaved(c.uFrames, samples.data(), uRead);
    ASSERT_EQ(uRead, c.uFrames);
    // 1e-7 leaves room for rounding 32-bit samples to float, yet is below one 24-bit step of
    // 2^-23, about 1.19e-7, so a neighbouring 24-bit value still fails.
    for (size_t i = 0; i < expected.size(); ++i)
        for (uint32_t ch = 0; ch < c.uChannels; ++ch)
            ASSERT_NEAR(samples[i * c.uChannels + ch], expected[i][ch], 1e-7) << "frame " << i;

    // The file loses its last quarter after the header was read: the read fails, and the
    // position stays at the start of that read.
    decoder->Seek(7);
    // The decoder keeps the frame count from the header, so it still asks for bytes that the
    // shortened file no longer has.
    const auto uSize = std::filesystem::file_size(strPath);
    std::filesystem::resize_file(strPath, uSize - uSize / 4);
    EXPECT_NE(CodecTest::BadFormatText([&] { decoder->ReadFloatInterleaved(c.uFrames, samples.data(), uRead); }), "");
    // Frame 7 tells an unchanged position from one reset to 0, and a read that counted its
    // finished pieces would end beyond it.
    EXPECT_EQ(decoder->GetPosition(), 7u);
    EXPECT_EQ(decoder->GetRemainingFrames(), c.uFrames - 7);
}

// The rows cover sample widths of one to four bytes, with 24 bits in both WAV's little-endian and
// AIFF's big-endian order.
const LongCase kLongCases[] = {
    {"-b 8 -e unsigned-integer -t wavpcm", "a.wav", 1, 40001}, {"-b 16 -e signed-integer -t wavpcm", "a.wav", 2, 30011},
    {"-b 24 -e signed-integer -t wavpcm", "a.wav", 1, 50021},  {"-b 24 -e signed-integer -t aiff", "a.aiff", 2, 17389},
    {"-b 32 -e signed-integer -t wavpcm", "a.wav", 3, 21851},  {"-b 32 -e floating-point -t aifc", "a.aif", 1, 33333},
};

INSTANTIATE_TEST_SUITE_P(Lengths, SoxMadeLongFile, ::testing::ValuesIn(kLongCases),
                         [](const ::testing::TestParamInfo<LongCase>& caseInfo) {
                             // substr(2) drops the leading "a.", which gives names like
                             // wav_1ch_40001. The frame count keeps them apart, as gtest requires
                             // unique names.
                             return std::string(caseInfo.param.pszFile).substr(2) + "_" +
                                    std::to_string(caseInfo.param.uChannels) + "ch_" +
                                    std::to_string(caseInfo.param.uFrames);
                         });
} // namespace
