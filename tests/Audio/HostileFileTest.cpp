// Truncated and damaged files: every decoder refuses them with BadFormat or reads what is
// there; none crashes (the test build runs under AddressSanitizer), hangs or asks for a
// large allocation.
#include "Audio/Decode/DecoderChoice.h"
#include "CodecTestSupport.h"
#include "support/AllocationCounter.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace CodecTest;

namespace
{
struct Seed
{
    const char* pszName;
    const char* pszCommand; // makes the file named by "@"
    const char* pszFile;
};

// Opens, reads everything in every form it can, and reports how it ended: "" or the
// BadFormat text. Anything else thrown fails the test.
std::string Exercise(const std::string& strPath)
{
    SharedPtr<Audio::Decode::Stream> decoder = Audio::Decode::CreateDecoder(FilePath(strPath.c_str()));
    if (decoder.IsNull())
        return "no type";
    return BadFormatText([&] {
        const Audio::StreamFormat format = decoder->Sync();
        std::vector<std::vector<float>> channels(std::min<uint32_t>(format.uChannels, 8), std::vector<float>(512));
        std::vector<float*> pointers;
        for (auto& channel : channels)
            pointers.push_back(channel.data());
        if (format.uChannels > 8)
            return;
        std::vector<int16_t> int16s(512 * size_t(format.uChannels));
        std::vector<uint8_t> raw(512 * size_t(format.uChannels) * std::min<uint32_t>(format.uBytesPerSample, 64));
        uint32_t uRead = 0;
        int iRounds = 0;
        do
        {
            decoder->ReadFloatDeinterleaved(512, pointers.data(), uRead);
            ASSERT_LT(++iRounds, 100000) << "the reads never end";
        } while (uRead > 0);
        std::vector<uint8_t> chunk;
        for (uint32_t i = 0; i < std::min<uint32_t>(decoder->GetChunkCount(), 64); ++i)
            decoder->ReadChunk(i, chunk);
        if (decoder->GetType() != Audio::Decode::kTypeMP3)
        {
            decoder->Seek(0);
            if (format.uBytesPerSample <= 64)
                decoder->ReadRawInterleaved(512, raw.data(), uRead);
            decoder->Seek(0);
        }
        decoder->ReadInt16Interleaved(512, int16s.data(), uRead);
    });
}

class HostileFile : public ::testing::TestWithParam<Seed>
{
};

TEST_P(HostileFile, TruncationsAndDamageAreRefusedOrReadSafely)
{
    const Seed& seed = GetParam();
    TestSupport::TempDir dir;
    const std::string strSeed = dir.Str() + "/seed" + seed.pszFile;
    std::string strCommand = seed.pszCommand;
    strCommand.replace(strCommand.find('@'), 1, "'" + strSeed + "'");
    ASSERT_EQ(TestSupport::RunCommand(strCommand + " 2>/dev/null"), 0);
    const Bytes original = ReadFile(strSeed);
    ASSERT_GT(original.size(), 200u);
    const std::string strPath = dir.Str() + "/case" + seed.pszFile;

    std::vector<Bytes> variants;
    // Every cut through the headers, then coarser cuts through the data.
    for (size_t uCut = 0; uCut < original.size(); uCut += (uCut < 300 ? 1 : 97))
        variants.emplace_back(original.begin(), original.begin() + long(uCut));
    // Bytes of the headers overwritten with random and extreme values.
    uint32_t uState = 2024;
    auto next = [&uState] { return uState = uState * 1664525u + 1013904223u; };
    for (int i = 0; i < 300; ++i)
    {
        Bytes damaged = original;
        const int iHits = 1 + int(next() % 4);
        for (int h = 0; h < iHits; ++h)
        {
            const size_t uAt = next() % std::min<size_t>(damaged.size(), 256);
            const uint32_t uKind = next() % 4;
            damaged[uAt] = uKind == 0 ? 0xFF : uKind == 1 ? 0x00 : uKind == 2 ? 0x80 : uint8_t(next() >> 24);
        }
        variants.push_back(damaged);
    }

    size_t uRefused = 0;
    TestSupport::LargestAllocationWatch watch;
    for (const Bytes& variant : variants)
    {
        WriteFile(strPath, variant);
        uRefused += Exercise(strPath).empty() ? 0 : 1;
        if (HasFatalFailure())
            break;
    }
    EXPECT_GT(uRefused, 0u);
    // The seed files are a few hundred kilobytes; nothing may ask for much more.
    EXPECT_LT(watch.Largest(), size_t(4) << 20);
}

INSTANTIATE_TEST_SUITE_P(
    Seeds, HostileFile,
    ::testing::Values(
        Seed{"Wav16", "sox -n -r 22050 -c 2 -b 16 -t wavpcm @ synth 0.05 sine 440", ".wav"},
        Seed{"WavExtensible24", "sox -n -r 22050 -c 3 -b 24 -t wav @ synth 0.05 sine 440", ".wav"},
        Seed{"Aiff16", "sox -n -r 22050 -c 2 -b 16 -t aiff @ synth 0.05 sine 440", ".aiff"},
        Seed{"AifcFloat", "sox -n -r 22050 -c 1 -b 32 -e floating-point -t aifc @ synth 0.05 sine 440", ".aif"},
        Seed{"Mp3", "sox -n -r 44100 -c 2 -b 16 -t wav - synth 0.3 sine 440 | lame --silent -b 128 - @", ".mp3"},
        Seed{"Mp3Id3",
             "sox -n -r 22050 -c 1 -b 16 -t wav - synth 0.3 sine 440 | lame --silent -V 5 --id3v2-only --tt T - @",
             ".mp3"}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.pszName); });
} // namespace
