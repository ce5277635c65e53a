/*
 * Checks how a file's type is found: first by its content, then, if the caller allows it, by its
 * extension. Each table row is written to a fresh directory under its own name, detected, and then
 * opened through CreateDecoder to see that both agree. Separate tests cover a missing file and an
 * MP3 made with sox and lame, which must be on the path.
 */
#include "Audio/Decode/DecoderChoice.h"
#include "CodecTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace CodecTest;

namespace
{
// One file and the expected answer. In the table, type 2 stands for WAV, 3 for AIFF and 0 for no
// type found.
struct TypeCase
{
    const char* pszName;
    const char* pszFile;
    Bytes content;
    bool bUseExtension;
    bool bFound;
    uint32_t uType;
};

class FileType : public ::testing::TestWithParam<TypeCase>
{
};

const Bytes kRiff = Riff({Chunk("fmt ", WavFormat(1, 1, 44100, 16), false), Chunk("data", Bytes(4, 0), false)});
const Bytes kAiff = Form("AIFF", {Chunk("COMM", AiffCommon(1, 2, 16, 44100), true), Chunk("SSND", Bytes(12, 0), true)});
const Bytes kAifc = Form("AIFC", {Chunk("COMM", Cat({AiffCommon(1, 2, 16, 44100), Text("NONE"), Bytes(2, 0)}), true),
                                  Chunk("SSND", Bytes(12, 0), true)});
// Longer than a 12-byte header, so a probe has enough bytes to look at and the result rests on the
// name alone.
const Bytes kText = Text("nothing that any probe knows, just words");

TEST_P(FileType, IsFoundByContentThenByExtension)
{
    const TypeCase& c = GetParam();
    TestSupport::TempDir dir;
    const std::string strPath = dir.Str() + "/" + c.pszFile;
    WriteFile(strPath, c.content);
    // Both start with values that no row expects, which shows that detection writes them even when
    // it finds nothing.
    bool bCompressed = true;
    uint32_t uType = 99;
    EXPECT_EQ(Audio::Decode::DetectFileType(FilePath(strPath.c_str()), bCompressed, uType, c.bUseExtension), c.bFound);
    EXPECT_EQ(uType, c.uType);
    EXPECT_FALSE(bCompressed);

    SharedPtr<Audio::Decode::Stream> decoder = Audio::Decode::CreateDecoder(FilePath(strPath.c_str()));
    // CreateDecoder has no switch for the extension, so only rows that allow it can be compared
    // with its result.
    if (c.bUseExtension)
    {
        // This has to stop the test on a mismatch, because the next line uses the decoder whenever
        // a type is expected.
        ASSERT_EQ(decoder.IsNull(), !c.bFound);
        EXPECT_EQ(c.bFound ? decoder->GetType() : 0u, c.uType);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, FileType,
                         ::testing::Values(TypeCase{"ElevenBytesNamedWav", "x.wav", Bytes(11, 'R'), true, false, 0},
                                           TypeCase{"TwelveByteRiff", "x", Cat({Text("RIFF"), U32LE(0), Text("WAVE")}),
                                                    false, true, 2},
                                           TypeCase{"RiffNamedAif", "x.aif", kRiff, true, true, 2},
                                           TypeCase{"AiffNamedWav", "x.wav", kAiff, true, true, 3},
                                           TypeCase{"AifcNamedAif", "x.aif", kAifc, true, true, 3},
                                           TypeCase{"AifcNamedAiff", "x.aiff", kAifc, true, true, 3},
                                           TypeCase{"AifcNamedAifc", "x.aifc", kAifc, true, false, 0},
                                           TypeCase{"TextNamedUpperWav", "X.WAV", kText, true, true, 2},
                                           TypeCase{"TextNamedBwf", "x.BWF", kText, true, true, 2},
                                           TypeCase{"TextNamedWavNoExtension", "x.wav", kText, false, false, 0},
                                           TypeCase{"TextNamedUpperAiff", "x.AIFF", kText, true, true, 3},
                                           TypeCase{"TextNamedMp3", "x.mp3", kText, true, false, 0},
                                           TypeCase{"TextWithoutDot", "wav", kText, true, false, 0},
                                           TypeCase{"LongRiff", "x", Cat({kRiff, Bytes(10000, 0x55)}), false, true, 2}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.pszName); });

TEST(FileType, AMissingFileHasNoType)
{
    TestSupport::TempDir dir;
    bool bCompressed = true;
    uint32_t uType = 99;
    // The name alone would point to WAV, but a file that can't be opened gets no type, and both
    // outputs are still reset.
    EXPECT_FALSE(Audio::Decode::DetectFileType(FilePath((dir.Str() + "/none.wav").c_str()), bCompressed, uType, true));
    EXPECT_EQ(uType, 0u);
    EXPECT_FALSE(bCompressed);
    EXPECT_TRUE(Audio::Decode::CreateDecoder(FilePath((dir.Str() + "/none.wav").c_str())).IsNull());
}

TEST(FileType, AnMp3FileIsCompressedWhateverItsName)
{
    TestSupport::TempDir dir;
    const std::string strMp3 = dir.Str() + "/song.wav";
    // The later checks mean nothing without the file, so a failing tool ends the test here. The
    // MP3 data gets a .wav name on purpose.
    ASSERT_EQ(TestSupport::RunCommand("sox -n -r 44100 -c 1 -b 16 '" + dir.Str() +
                                      "/in.wav' synth 0.2 sine 440 2>/dev/null && "
                                      "lame --silent -b 64 '" +
                                      dir.Str() + "/in.wav' '" + strMp3 + "'"),
              0);
    bool bCompressed = false;
    uint32_t uType = 0;
    // With the extension switched off, only the content can lead to the MP3 type.
    EXPECT_TRUE(Audio::Decode::DetectFileType(FilePath(strMp3.c_str()), bCompressed, uType, false));
    EXPECT_EQ(uType, Audio::Decode::kTypeMP3);
    EXPECT_TRUE(bCompressed);
}
} // namespace
