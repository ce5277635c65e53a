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
        // Rates outside 1 kHz ... 384 kHz are no audio files: 60 frames at 1 Hz once cost
        // gigabytes of converter set-up.
        LoadCase{"OneHertz", [](const std::string& f) { SampleFiles::WriteWav16(f, 1, 1, 60, kSilence); }, 44100.0f,
                 DSP::Drum::kErrorSampleNotAudio},
        LoadCase{"JustBelowOneKilohertz",
                 [](const std::string& f) { SampleFiles::WriteWav16(f, 1, 999, 100, kSilence); }, 44100.0f,
                 DSP::Drum::kErrorSampleNotAudio},
        LoadCase{"OneKilohertz", [](const std::string& f) { SampleFiles::WriteWav16(f, 1, 1000, 100, kSilence); },
                 44100.0f, DSP::Drum::kErrorNone},
        LoadCase{"ThreeHundredEightyFourKilohertzToOneKilohertz",
                 [](const std::string& f) { SampleFiles::WriteWav16(f, 2, 384000, 1000, kSilence); }, 1000.0f,
                 DSP::Drum::kErrorNone},
        LoadCase{"JustAboveThreeHundredEightyFourKilohertz",
                 [](const std::string& f) { SampleFiles::WriteWav16(f, 1, 384001, 100, kSilence); }, 44100.0f,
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
// limited to 1 kHz ... 384 kHz and blocks no longer than the sample, a short sample costs a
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
    } cases[] = {{1000, 384000.0f, size_t(8) << 20}, {1000, 44100.0f, size_t(8) << 20}};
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
