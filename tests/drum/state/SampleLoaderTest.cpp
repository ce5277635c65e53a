#include "drum/state/SampleLoader.h"

#include "drum/engine/SampleCache.h"

#include "drum/engine/Sample.h"
#include "drum/state/SampleFiles.h"
#include "support/AllocationProbe.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

namespace
{
using DSP::Drum::ErrorCode;
using DSP::Drum::Sample;
using DSP::Drum::SampleCache;
using DSP::Drum::SampleLoader;

const double kPi = 3.14159265358979323846;

struct LoadCase
{
    const char* pszName;
    std::function<void(const std::string&)> make;
    float fRate;
    ErrorCode eExpected;
};

class SampleLoadLimits : public ::testing::TestWithParam<LoadCase>
{
};

TEST_P(SampleLoadLimits, RefusesOrLoadsWithTheRightCode)
{
    TestSupport::TempDir dir;
    const std::string strFile = (dir.Path() / "s.wav").string();
    GetParam().make(strFile);
    SampleCache cache;
    Sample* pSample = nullptr;
    EXPECT_EQ(SampleLoader::LoadSample(cache, pSample, FilePath(strFile.c_str()), GetParam().fRate),
              GetParam().eExpected);
    if (GetParam().eExpected == DSP::Drum::kErrorNone)
    {
        ASSERT_NE(pSample, nullptr);
        EXPECT_EQ(cache.GetSamples().size(), 1u);
    }
    else
    {
        EXPECT_EQ(pSample, nullptr);
        EXPECT_EQ(cache.GetSamples().size(), 0u);
    }
}

const auto kSilence = [](uint32_t, uint32_t) { return 0.0; };

INSTANTIATE_TEST_SUITE_P(
    Files, SampleLoadLimits,
    ::testing::Values(
        // 44 header bytes + 9,999,956 data bytes: exactly the largest size, 13 s at 192 kHz stereo
        LoadCase{"ExactlyTenMillionBytes",
                 [](const std::string& f) { SampleFiles::WriteWav16(f, 2, 192000, 2499989, kSilence); }, 192000.0f,
                 DSP::Drum::kErrorNone},
        LoadCase{"OneByteTooLargeEvenIfNotAudio", [](const std::string& f) { SampleFiles::WriteText(f, 10000001); },
                 44100.0f, DSP::Drum::kErrorSampleFileTooLarge},
        LoadCase{"ExactlySixtySeconds", [](const std::string& f) { SampleFiles::WriteWav8Silent(f, 44100, 2646000); },
                 44100.0f, DSP::Drum::kErrorNone},
        LoadCase{"OneFrameOverSixtySeconds",
                 [](const std::string& f) { SampleFiles::WriteWav8Silent(f, 44100, 2646001); }, 44100.0f,
                 DSP::Drum::kErrorSampleTooLong},
        LoadCase{"ThreeChannels", [](const std::string& f) { SampleFiles::WriteWav16(f, 3, 44100, 100, kSilence); },
                 44100.0f, DSP::Drum::kErrorSampleChannels},
        LoadCase{"NoFrames", [](const std::string& f) { SampleFiles::WriteWav16(f, 1, 44100, 0, kSilence); }, 44100.0f,
                 DSP::Drum::kErrorSampleEmpty},
        LoadCase{"TextNamedWav", [](const std::string& f) { SampleFiles::WriteText(f, 5000); }, 44100.0f,
                 DSP::Drum::kErrorSampleNotAudio},
        LoadCase{"MissingFile", [](const std::string&) {}, 44100.0f, DSP::Drum::kErrorSampleNotAudio},
        // Names that are no regular file are not opened for reading: a FIFO would wait for a
        // writer forever (here: until the suite's time limit), /dev/zero would never end.
        LoadCase{"FifoNamedWav", [](const std::string& f) { ASSERT_EQ(mkfifo(f.c_str(), 0600), 0); }, 44100.0f,
                 DSP::Drum::kErrorSampleNotAudio},
        LoadCase{"FolderNamedWav", [](const std::string& f) { std::filesystem::create_directory(f); }, 44100.0f,
                 DSP::Drum::kErrorSampleNotAudio},
        LoadCase{"LinkToDevZero", [](const std::string& f) { std::filesystem::create_symlink("/dev/zero", f); },
                 44100.0f, DSP::Drum::kErrorSampleNotAudio},
        // Rates outside 1 kHz ... 768 kHz are no audio files: 60 frames at 1 Hz once cost
        // gigabytes of converter set-up.
        LoadCase{"OneHertz", [](const std::string& f) { SampleFiles::WriteWav16(f, 1, 1, 60, kSilence); }, 44100.0f,
                 DSP::Drum::kErrorSampleNotAudio},
        LoadCase{"JustBelowOneKilohertz",
                 [](const std::string& f) { SampleFiles::WriteWav16(f, 1, 999, 100, kSilence); }, 44100.0f,
                 DSP::Drum::kErrorSampleNotAudio},
        LoadCase{"OneKilohertz", [](const std::string& f) { SampleFiles::WriteWav16(f, 1, 1000, 100, kSilence); },
                 44100.0f, DSP::Drum::kErrorNone},
        LoadCase{"SevenHundredSixtyEightKilohertzToOneKilohertz",
                 [](const std::string& f) { SampleFiles::WriteWav16(f, 2, 768000, 1000, kSilence); }, 1000.0f,
                 DSP::Drum::kErrorNone},
        LoadCase{"JustAboveSevenHundredSixtyEightKilohertz",
                 [](const std::string& f) { SampleFiles::WriteWav16(f, 1, 768001, 100, kSilence); }, 44100.0f,
                 DSP::Drum::kErrorSampleNotAudio},
        LoadCase{"FourGigahertz",
                 [](const std::string& f) { SampleFiles::WriteWav16(f, 1, 4000000000u, 100, kSilence); }, 44100.0f,
                 DSP::Drum::kErrorSampleNotAudio}),
    [](const ::testing::TestParamInfo<LoadCase>& paramInfo) { return std::string(paramInfo.param.pszName); });

TEST(SampleLoader, SecondLoadOfAPathInAnotherCaseSharesTheSampleWithoutReadingTheDisk)
{
    TestSupport::TempDir dir;
    const std::string strFile = (dir.Path() / "Kick.wav").string();
    SampleFiles::WriteWav16(strFile, 1, 44100, 1000, [](uint32_t, uint32_t f) { return f * 1e-4; });
    SampleCache cache;
    Sample* pFirst = nullptr;
    ASSERT_EQ(SampleLoader::LoadSample(cache, pFirst, FilePath(strFile.c_str()), 44100.0f), DSP::Drum::kErrorNone);
    std::filesystem::remove(strFile);

    Sample* pSecond = nullptr;
    const std::string strOtherCase = (dir.Path() / "KICK.WAV").string();
    ASSERT_EQ(SampleLoader::LoadSample(cache, pSecond, FilePath(strOtherCase.c_str()), 44100.0f),
              DSP::Drum::kErrorNone);
    EXPECT_EQ(pSecond, pFirst);
    EXPECT_EQ(pFirst->m_uUseCount, 2u);
    EXPECT_EQ(cache.GetSamples().size(), 1u);

    cache.ReleaseSample(pFirst);
    EXPECT_EQ(cache.GetSamples().size(), 1u);
    EXPECT_EQ(pFirst->m_uUseCount, 1u);
    cache.ReleaseSample(nullptr);
    Sample stranger;
    cache.ReleaseSample(&stranger);
    EXPECT_EQ(cache.GetSamples().size(), 1u);
    cache.ReleaseSample(pFirst);
    EXPECT_EQ(cache.GetSamples().size(), 0u);
}

TEST(SampleLoader, StereoSampleAtTheElementRateIsDecodedUnchanged)
{
    TestSupport::TempDir dir;
    const std::string strFile = (dir.Path() / "s.wav").string();
    SampleFiles::WriteWav16(strFile, 2, 44100, 300, [](uint32_t c, uint32_t f) { return c ? -0.25 : f / 512.0; });
    SampleCache cache;
    Sample* pSample = nullptr;
    ASSERT_EQ(SampleLoader::LoadSample(cache, pSample, FilePath(strFile.c_str()), 44100.0f), DSP::Drum::kErrorNone);
    ASSERT_EQ(pSample->m_uChannels, 2u);
    ASSERT_EQ(pSample->m_uFrames, 300u);
    EXPECT_EQ(pSample->m_ChannelData[1], pSample->m_Data.data() + 300);
    for (uint32_t f = 0; f < 300; ++f)
    {
        ASSERT_FLOAT_EQ(pSample->GetChannel(0)[f], f / 512.0f);
        ASSERT_FLOAT_EQ(pSample->GetChannel(1)[f], -0.25f);
    }
}

// The converter's buffers grow with its block times the ratio of the rates: with the rates
// limited to 1 kHz ... 768 kHz and blocks no longer than the sample, a short sample costs a
// small set-up even at the most extreme ratio (a 1 Hz file once cost 11 GB).
TEST(SampleLoader, TheMostExtremeRatesCostABoundedConversion)
{
    if (!TestSupport::AllocationProbeIsAvailable())
        GTEST_SKIP() << "allocations are measured only in a sanitizer build";
    TestSupport::TempDir dir;
    const struct
    {
        uint32_t uFileRate;
        float fElementRate;
        size_t uBound;
    } cases[] = {{1000, 768000.0f, size_t(8) << 20}, {1000, 44100.0f, size_t(8) << 20}};
    for (const auto& c : cases)
    {
        const std::string strFile = (dir.Path() / ("s" + std::to_string(c.uFileRate) + ".wav")).string();
        SampleFiles::WriteWav16(strFile, 2, c.uFileRate, 100, kSilence);
        SampleCache cache;
        Sample* pSample = nullptr;
        const TestSupport::AllocationPeak peak = TestSupport::MeasureAllocations([&] {
            EXPECT_EQ(SampleLoader::LoadSample(cache, pSample, FilePath(strFile.c_str()), c.fElementRate),
                      DSP::Drum::kErrorNone);
        });
        EXPECT_LT(peak.uPeakHeld, c.uBound) << c.fElementRate;
    }
}

TEST(SampleLoader, FloatSamplesBeyondReasonLoadAsSilenceOrWithinTheLimit)
{
    TestSupport::TempDir dir;
    const std::string strFile = (dir.Path() / "float.wav").string();
    const float values[] = {std::nanf(""), INFINITY, -INFINITY, 1e30f, -1e30f, -0.5f, 63.0f};
    const uint32_t uBytes = sizeof values;
    std::ofstream out(strFile, std::ios::binary);
    auto u32 = [&](uint32_t u) { out.write(reinterpret_cast<const char*>(&u), 4); };
    auto u16 = [&](uint16_t u) { out.write(reinterpret_cast<const char*>(&u), 2); };
    out << "RIFF";
    u32(36 + uBytes);
    out << "WAVEfmt ";
    u32(16);
    u16(3); // IEEE float
    u16(1);
    u32(44100);
    u32(44100 * 4);
    u16(4);
    u16(32);
    out << "data";
    u32(uBytes);
    out.write(reinterpret_cast<const char*>(values), uBytes);
    out.close();

    SampleCache cache;
    Sample* pSample = nullptr;
    ASSERT_EQ(SampleLoader::LoadSample(cache, pSample, FilePath(strFile.c_str()), 44100.0f), DSP::Drum::kErrorNone);
    ASSERT_EQ(pSample->m_uFrames, 7u);
    const float expected[] = {0.0f, 0.0f, 0.0f, 64.0f, -64.0f, -0.5f, 63.0f};
    for (uint32_t f = 0; f < 7; ++f)
        EXPECT_EQ(pSample->GetChannel(0)[f], expected[f]) << f;
}

TEST(SampleLoader, ConvertsToTheElementRateAlignedWithTheInput)
{
    // A 1 kHz sine of one second at 44.1 kHz, played at 48 kHz: 48000 frames that follow the
    // same sine sampled at 48 kHz. With the converter's whole-frame delay removed, what is
    // left of it is less than half a frame.
    TestSupport::TempDir dir;
    const std::string strFile = (dir.Path() / "sine.wav").string();
    SampleFiles::WriteWav16(strFile, 1, 44100, 44100,
                            [](uint32_t, uint32_t f) { return 0.5 * std::sin(2 * kPi * 1000.0 * f / 44100.0); });
    SampleCache cache;
    Sample* pSample = nullptr;
    ASSERT_EQ(SampleLoader::LoadSample(cache, pSample, FilePath(strFile.c_str()), 48000.0f), DSP::Drum::kErrorNone);
    ASSERT_EQ(pSample->m_uFrames, 48000u);
    ASSERT_EQ(pSample->m_Data.size(), 48000u);
    double dBest = 1.0;
    for (double dLag = -0.5; dLag <= 0.5; dLag += 0.05)
    {
        double dMaxError = 0.0;
        for (uint32_t n = 1000; n < 47000; ++n)
        {
            const double dExpected = 0.5 * std::sin(2 * kPi * 1000.0 * (n - dLag) / 48000.0);
            dMaxError = std::max(dMaxError, std::fabs(pSample->GetChannel(0)[n] - dExpected));
        }
        dBest = std::min(dBest, dMaxError);
    }
    EXPECT_LT(dBest, 2e-3);
}
} // namespace

namespace
{
// What one load gave: its code and, for a sample, its identity in the cache and its content.
struct LoadResult
{
    ErrorCode eResult = DSP::Drum::kErrorNone;
    const Sample* pSample = nullptr;
    std::vector<std::vector<float>> channels;
};

bool SameContent(const LoadResult& a, const LoadResult& b)
{
    return a.eResult == b.eResult && (a.pSample == nullptr) == (b.pSample == nullptr) && a.channels == b.channels;
}

LoadResult Load(SampleCache& cache, const FilePath& path, DSP::Drum::SamplesAhead* pAhead)
{
    LoadResult result;
    Sample* pSample = nullptr;
    result.eResult = SampleLoader::LoadSample(cache, pSample, path, 44100.0f, pAhead);
    result.pSample = pSample;
    if (pSample != nullptr)
        for (uint32_t c = 0; c < pSample->m_uChannels; ++c)
            result.channels.emplace_back(pSample->GetChannel(c), pSample->GetChannel(c) + pSample->m_uFrames);
    return result;
}
} // namespace

// A kit's samples decoded together ahead of their loads give every load exactly what loading
// one by one gives: the same codes, samples, sharing and use counts; and the loads read
// nothing more from the disk.
TEST(SampleLoaderThreads, SamplesDecodedAheadLoadExactlyAsOneByOne)
{
    TestSupport::TempDir dir;
    const auto file = [&](const char* pszName) { return (dir.Path() / pszName).string(); };
    SampleFiles::WriteWav16(file("Kick.wav"), 1, 44100, 3000, [](uint32_t, uint32_t f) { return std::sin(f * 0.05); });
    SampleFiles::WriteWav16(file("Snare.wav"), 2, 48000, 2000,
                            [](uint32_t c, uint32_t f) { return 0.5 * std::sin(f * (0.01 + 0.02 * c)); });
    SampleFiles::WriteWav16(file("Cached.wav"), 1, 44100, 500, [](uint32_t, uint32_t f) { return f * 1e-3; });
    SampleFiles::WriteWav16(file("Three.wav"), 3, 44100, 100, kSilence);
    SampleFiles::WriteText(file("Text.wav"), 5000);
    SampleFiles::WriteText(file("Large.wav"), 10000001);
    const std::vector<FilePath> paths = {FilePath(file("Kick.wav").c_str()),   FilePath(file("Snare.wav").c_str()),
                                         FilePath(file("KICK.WAV").c_str()),   FilePath(),
                                         FilePath(file("Cached.wav").c_str()), FilePath(file("Three.wav").c_str()),
                                         FilePath(file("Text.wav").c_str()),   FilePath(file("Large.wav").c_str()),
                                         FilePath(file("Gone.wav").c_str()),   FilePath(file("Kick.wav").c_str())};

    // One by one, into a cache that already holds one of the samples.
    SampleCache oneByOne;
    std::vector<LoadResult> expected;
    ASSERT_EQ(Load(oneByOne, paths[4], nullptr).eResult, DSP::Drum::kErrorNone);
    for (const FilePath& path : paths)
        expected.push_back(path.IsEmpty() ? LoadResult{} : Load(oneByOne, path, nullptr));

    SampleCache together;
    ASSERT_EQ(Load(together, paths[4], nullptr).eResult, DSP::Drum::kErrorNone);
    DSP::Drum::SamplesAhead ahead = SampleLoader::DecodeAhead(together, paths, 44100.0f);
    // Whatever the loads need was read ahead.
    for (const char* pszName : {"Kick.wav", "Snare.wav", "Three.wav", "Text.wav", "Large.wav"})
        std::filesystem::remove(file(pszName));
    for (size_t u = 0; u < paths.size(); ++u)
    {
        SCOPED_TRACE(paths[u].GetString().GetCString());
        const LoadResult got = paths[u].IsEmpty() ? LoadResult{} : Load(together, paths[u], &ahead);
        EXPECT_TRUE(SameContent(got, expected[u])) << "code " << got.eResult << ", one by one " << expected[u].eResult;
    }
    // The same sharing: the kick's three loads are one sample, in both caches.
    EXPECT_EQ(together.GetSamples().size(), oneByOne.GetSamples().size());
    ASSERT_EQ(together.GetSamples().size(), 3u);
    for (size_t u = 0; u < together.GetSamples().size(); ++u)
        EXPECT_EQ(together.GetSamples()[u]->m_uUseCount, oneByOne.GetSamples()[u]->m_uUseCount);
    EXPECT_EQ(SampleLoader::FindCached(together, paths[0])->m_uUseCount, 3u);
}
