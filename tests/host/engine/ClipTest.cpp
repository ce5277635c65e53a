#include "DiskReaderFixture.h"

#include "host/engine/Decode/WAV/Decoder.h"

#include <gtest/gtest.h>

namespace
{
struct ClipTest : DiskReaderFixture
{
    std::unique_ptr<Travik::Clip> Open(const FilePath& path, int eType, Travik::ErrorContext& errors)
    {
        return std::make_unique<Travik::Clip>(errors, 1, path, FolderPath((tempBase.Str() + "/").c_str()), eType, 0);
    }

    static std::vector<float> Decode(const FilePath& path)
    {
        bool bOk = false;
        Travik::Decode::WAV::Decoder decoder(path, &bOk);
        std::vector<float> frames(size_t(decoder.GetFrameCount()) * decoder.GetChannelCount());
        int iError = 0;
        EXPECT_TRUE(decoder.ReadFloat(0, uint32_t(decoder.GetFrameCount()), frames.data(), &iError));
        return frames;
    }
};
} // namespace

TEST_F(ClipTest, ReadsEndWithTheVersionAndAskForNothingReadsNothing)
{
    const FilePath wav = MakeWav("clip.wav", 1000);
    Travik::ErrorContext errors((String()));
    auto pClip = Open(wav, 2, errors);
    ASSERT_FALSE(errors.IsFailed());
    const std::unique_ptr<Travik::EditList::Reader> pVersionReader = pClip->CreateReader(0);
    std::vector<float> buffer(2 * 2000, 9.0f);
    uint32_t uRead = 7;
    EXPECT_TRUE(pClip->ReadFloat(*pVersionReader, 0, buffer.data(), &uRead, nullptr));
    EXPECT_EQ(uRead, 0u);
    pVersionReader->Seek(900);
    EXPECT_TRUE(pClip->ReadFloat(*pVersionReader, 500, buffer.data(), &uRead, nullptr));
    EXPECT_EQ(uRead, 100u);
    const std::vector<float> reference = Decode(wav);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 200, reference.begin() + 1800));
    EXPECT_EQ(pClip->GetLength(5), 0u);
    EXPECT_EQ(pClip->GetSampleRate(5), 0.0f);
}

// The whole source copied into the temporary file, and a version whose segments lie in
// it out of order: a read across them is served run by run, in doubles as in floats.
TEST_F(ClipTest, ReadsAcrossTemporaryFileSegmentsAfterTheSourceWasCopiedThere)
{
    const FilePath wav = MakeWav("clip.wav", 1000);
    Travik::ErrorContext errors((String()));
    auto pClip = Open(wav, 2, errors);
    Travik::EditList& list = *pClip->GetEditList();
    list.CopyVersion(1, 0);
    int iError = 0;
    bool bCancelled = false;
    ASSERT_TRUE(pClip->CopySourceToTemp(nullptr, &bCancelled, &iError));
    // Frames 100 .. 199 of version 1 become frames 0 .. 99 of the copied source.
    list.AddSegment(1, Travik::EditList::SegmentEdit{100, 100, 0, 100});
    const std::vector<float> reference = Decode(wav);

    const std::unique_ptr<Travik::EditList::Reader> pVersionReader = pClip->CreateReader(1);
    pVersionReader->Seek(50);
    std::vector<float> floats(2 * 100);
    std::vector<double> doubles(2 * 100);
    uint32_t uRead = 0;
    ASSERT_TRUE(pClip->ReadFloat(*pVersionReader, 100, floats.data(), &uRead, &iError));
    ASSERT_EQ(uRead, 100u);
    pVersionReader->Seek(50);
    ASSERT_TRUE(pClip->ReadDouble(*pVersionReader, 100, doubles.data(), &uRead, &iError));
    for (size_t i = 0; i < 100; ++i)
    {
        const size_t source = i < 50 ? 50 + i : i - 50;
        for (size_t c = 0; c < 2; ++c)
        {
            ASSERT_EQ(floats[2 * i + c], reference[2 * source + c]) << i;
            ASSERT_EQ(doubles[2 * i + c], double(reference[2 * source + c])) << i;
        }
    }
}

TEST_F(ClipTest, OnlyWavAndAiffSourcesOpen)
{
    const FilePath wav = MakeWav("clip.wav", 100);
    for (int eType : {4, 0, 7})
    {
        Travik::ErrorContext errors((String()));
        auto pClip = Open(wav, eType, errors);
        EXPECT_EQ(errors.GetText(), String("Decode error:0x0")) << eType;
        EXPECT_EQ(pClip->GetEditList(), nullptr);
        EXPECT_EQ(pClip->CreateReader(0), nullptr);
    }
}

TEST_F(ClipTest, DestroyingAClipRemovesItsTemporaryFileEvenWhenItIsGoneAlready)
{
    const FilePath wav = MakeWav("clip.wav", 100);
    Travik::ErrorContext errors((String()));
    auto pClip = Open(wav, 2, errors);
    const std::string strTemp = pClip->GetTempPath().GetString().GetCString();
    ASSERT_TRUE(std::filesystem::exists(strTemp));
    pClip.reset();
    EXPECT_FALSE(std::filesystem::exists(strTemp));

    pClip = Open(wav, 2, errors);
    std::filesystem::remove(pClip->GetTempPath().GetString().GetCString());
    pClip.reset(); // nothing to delete: no failure
    EXPECT_TRUE(std::filesystem::exists(wav.GetString().GetCString()));
}
