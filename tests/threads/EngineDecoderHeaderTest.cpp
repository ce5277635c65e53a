/*
 * Reopens one decoder on two small WAV files in turn while a second thread keeps polling its
 * header fields. The files differ in channels, rate and length, so a value that belongs to neither
 * shows up as a failure.
 */
#include "host/engine/Decode/WAV/Decoder.h"

#include "host/engine/ByteBuilder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
FilePath PathOf(const std::filesystem::path& path)
{
    return FilePath(path.string().c_str());
}

// A 16-bit WAV file of silent frames.
void SaveWav(const std::filesystem::path& path, uint16_t uChannels, uint32_t uRate, uint32_t uFrames)
{
    // Stereo with 20 frames gives 80 data bytes; the RIFF size adds 36 for the WAVE tag, the
    // 24-byte fmt chunk and the data chunk's 8-byte header.
    const uint32_t uBytes = uFrames * uChannels * 2;
    ByteBuilder b;
    b.ID("RIFF").LE32(36 + uBytes).ID("WAVE");
    b.ID("fmt ").LE32(16).LE16(1).LE16(uChannels).LE32(uRate).LE32(uRate * uChannels * 2).LE16(uChannels * 2).LE16(16);
    b.ID("data").LE32(uBytes).Zeros(uBytes);
    b.Save(path);
}
} // namespace

// The disk reader asks for the header's fields while the UI thread opens the file again:
// the fields are read under the lock that Open writes them under.
TEST(EngineDecoderHeader, FieldsAreReadSafelyWhileAnotherThreadReopens)
{
    TestSupport::TempDir dir;
    const auto mono = dir.Path() / "mono.wav";
    const auto stereo = dir.Path() / "stereo.wav";
    SaveWav(mono, 1, 44100, 10);
    SaveWav(stereo, 2, 48000, 20);
    bool bOk = false;
    Travik::Decode::WAV::Decoder decoder(PathOf(mono), &bOk);
    ASSERT_TRUE(bOk);

    std::atomic<bool> bDone{false};
    std::thread reader([&] {
        while (!bDone.load())
        {
            const uint32_t uChannels = decoder.GetChannelCount();
            const float fRate = decoder.GetSampleRate();
            const uint64_t uFrames = decoder.GetFrameCount();
            int nBits = 0;
            decoder.GetFormat(&nBits, nullptr);
            // A reopen may fall between two getter calls, so each field is checked on its own and
            // not against the others; zero is accepted too.
            EXPECT_TRUE(uChannels <= 2 && (fRate == 0.0f || fRate == 44100.0f || fRate == 48000.0f));
            EXPECT_TRUE(uFrames == 0 || uFrames == 10 || uFrames == 20);
            EXPECT_TRUE(nBits == 0 || nBits == 16);
            decoder.IsOpen();
        }
    });
    // The last pass, i = 199, opens the mono file, hence the one channel expected at the end.
    for (int i = 0; i < 200; ++i)
        EXPECT_TRUE(decoder.Open(PathOf(i % 2 ? mono : stereo)));
    bDone = true;
    reader.join();
    EXPECT_EQ(decoder.GetChannelCount(), 1u);
}
