#include "Audio/Decode/DecoderChoice.h"
#include "Audio/Decode/MP3/Decoder_mp3.h"
#include "CodecTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace CodecTest;
using Audio::Decode::MP3::Decoder;

namespace
{
// One lame encoding; the name becomes the suffix of the test's name.
struct LameCase
{
    const char* pszName;
    uint32_t uRate;
    uint32_t uChannels;
    const char* pszLameOptions;
};

class LameMadeFile : public ::testing::TestWithParam<LameCase>
{
};

// The frame count that lame wrote into the Xing or Info tag of the first frame.
uint32_t TaggedFrameCount(const Bytes& file)
{
    // The search passes over an ID3v2 tag and the frame header that may precede the tag. The bound
    // i + 16 keeps the reads up to i + 11 inside the file.
    for (size_t i = 0; i + 16 < file.size() && i < 4096; ++i)
    {
        const bool bTag = (file[i] == 'X' && file[i + 1] == 'i' && file[i + 2] == 'n' && file[i + 3] == 'g') ||
                          (file[i] == 'I' && file[i + 1] == 'n' && file[i + 2] == 'f' && file[i + 3] == 'o');
        // The four letters are followed by a 4-byte big-endian flags field. Its lowest bit, in
        // byte i + 7, says that a frame count follows at i + 8.
        if (bTag && (file[i + 7] & 1))
            return uint32_t(file[i + 8]) << 24 | uint32_t(file[i + 9]) << 16 | uint32_t(file[i + 10]) << 8 |
                   file[i + 11];
    }
    // No tag with a count was found; the caller asserts that the result is above 0.
    return 0;
}

// sox's own decoding of the file as raw interleaved floats.
std::vector<float> SoxDecode(const std::string& strPath, const std::string& strRaw)
{
    EXPECT_EQ(
        TestSupport::RunCommand("sox '" + strPath + "' -t raw -e floating-point -b 32 '" + strRaw + "' 2>/dev/null"),
        0);
    const Bytes bytes = ReadFile(strRaw);
    // Four bytes make a float; the copy below goes through memcpy because a byte buffer must not
    // be read as floats through a cast pointer.
    std::vector<float> samples(bytes.size() / 4);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 4);
    return samples;
}

// Encodes a 0.7 second sweep and checks format, length and samples. The length comes from the tag
// lame wrote, the samples from sox, so neither check relies on the decoder itself.
TEST_P(LameMadeFile, ReportsItsLengthAndDecodesLikeSox)
{
    const LameCase& c = GetParam();
    TestSupport::TempDir dir;
    const std::string strWav = dir.Str() + "/in.wav";
    const std::string strMp3 = dir.Str() + "/out.mp3";
    ASSERT_EQ(TestSupport::RunCommand("sox -n -r " + std::to_string(c.uRate) + " -c " + std::to_string(c.uChannels) +
                                      " -b 16 '" + strWav +
                                      "' synth 0.7 sine 100:9000 sine 3000:200 vol 0.5 2>/dev/null"),
              0);
    ASSERT_EQ(TestSupport::RunCommand(std::string("lame --silent ") + c.pszLameOptions + " '" + strWav + "' '" +
                                      strMp3 + "'"),
              0);
    const std::vector<float> sox = SoxDecode(strMp3, dir.Str() + "/sox.raw");

    Decoder decoder{FilePath(strMp3.c_str())};
    // The length is unknown until the header has been read.
    EXPECT_EQ(decoder.GetTotalFrames(), 0u);
    const Audio::StreamFormat format = decoder.ReadHeader();
    EXPECT_EQ(format.uChannels, c.uChannels);
    EXPECT_EQ(format.uSampleRate, c.uRate);
    EXPECT_EQ(format.uBytesPerSample, 4u);
    EXPECT_TRUE(format.bFloat);

    // Every MPEG frame's samples but the synthesis delay.
    const uint32_t uTotal = decoder.GetTotalFrames();
    // A layer III frame holds 1152 samples in MPEG-1 and 576 in MPEG-2. The table uses 44100 and
    // 22050 Hz, one rate for each.
    const uint32_t uSamplesPerFrame = c.uRate > 32000 ? 1152 : 576;
    const uint32_t uFrames = TaggedFrameCount(ReadFile(strMp3));
    ASSERT_GT(uFrames, 0u);
    EXPECT_EQ(uTotal, uFrames * uSamplesPerFrame - Decoder::kDecoderDelay);
    const std::vector<float> ours = ReadAllFloat(decoder, 1000);
    ASSERT_EQ(ours.size(), size_t(uTotal) * c.uChannels);
    EXPECT_EQ(decoder.GetRemainingFrames(), 0u);

    // Aligned on the best lag (sox may drop the encoder's delay), the two decodings of a
    // sweep, which matches itself at one lag only, agree closely.
    const long lChannels = long(c.uChannels);
    // Returns silence outside the vector, so the lag search needs no bounds checks of its own.
    auto at = [&](const std::vector<float>& v, long lFrame, long lChannel) {
        const long l = lFrame * lChannels + lChannel;
        return (l >= 0 && size_t(l) < v.size()) ? double(v[size_t(l)]) : 0.0;
    };
    long lBestLag = 0;
    double dBestError = 1e30;
    // Tries the lags from -2400 to 2400 on 3000 frames of the first channel and keeps the smallest
    // summed difference. Starting at frame 3000 keeps i + lLag at 600 or more, so the beginning is
    // not compared with silence.
    for (long lLag = -2400; lLag <= 2400; ++lLag)
    {
        double dError = 0;
        for (long i = 3000; i < 6000; ++i)
            dError += std::abs(at(ours, i, 0) - at(sox, i + lLag, 0));
        if (dError < dBestError)
        {
            dBestError = dError;
            lBestLag = lLag;
        }
    }
    double dMaxError = 0;
    const long lFrames = long(ours.size()) / lChannels;
    // Compares just the overlap. With a best lag of -1000, our frame 1000 meets sox's frame 0, so
    // the loop starts at 1000 and stops when either side runs out.
    for (long i = std::max(0L, -lBestLag); i < lFrames && i + lBestLag < long(sox.size()) / lChannels; ++i)
        for (long ch = 0; ch < lChannels; ++ch)
            dMaxError = std::max(dMaxError, std::abs(at(ours, i, ch) - at(sox, i + lBestLag, ch)));
    EXPECT_LT(dMaxError, 1e-3) << "lag " << lBestLag;

    EXPECT_EQ(BadFormatText([&] { decoder.Seek(0); }), "Seeking not supported.");
    // The factory must also recognise the file as MP3.
    EXPECT_EQ(Audio::Decode::CreateDecoder(FilePath(strMp3.c_str()))->GetType(), Audio::Decode::kTypeMP3);
}

INSTANTIATE_TEST_SUITE_P(
    Encodings, LameMadeFile,
    ::testing::Values(LameCase{"Mpeg1StereoCbr", 44100, 2, "-b 128"}, LameCase{"Mpeg1StereoVbr", 44100, 2, "-V 4"},
                      LameCase{"Mpeg2MonoCbr", 22050, 1, "-m m -b 64"}, LameCase{"Mpeg2MonoVbr", 22050, 1, "-m m -V 6"},
                      LameCase{"Id3v2Tagged", 44100, 2, "-b 160 --id3v2-only --tt Title --ta Artist"}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.pszName); });

// Reads one file through five forms in turn and compares each part with a plain float decoding of
// the same file.
TEST(Mp3Decoder, EveryReadFormDeliversTheSameFrames)
{
    TestSupport::TempDir dir;
    const std::string strWav = dir.Str() + "/in.wav";
    const std::string strMp3 = dir.Str() + "/out.mp3";
    ASSERT_EQ(TestSupport::RunCommand("sox -n -r 44100 -c 2 -b 16 '" + strWav +
                                      "' synth 0.3 sine 300 sine 500 vol 0.7 2>/dev/null"),
              0);
    ASSERT_EQ(TestSupport::RunCommand("lame --silent -b 128 '" + strWav + "' '" + strMp3 + "'"), 0);

    Decoder reference{FilePath(strMp3.c_str())};
    reference.ReadHeader();
    const std::vector<float> floats = ReadAllFloat(reference, 512);
    const uint32_t uTotal = reference.GetTotalFrames();

    Decoder decoder{FilePath(strMp3.c_str())};
    // Starts at a nonzero value so that the check after the refused read proves it was reset to 0.
    uint32_t uRead = 9;
    float* none[2] = {nullptr, nullptr};
    EXPECT_EQ(BadFormatText([&] { decoder.ReadFloatDeinterleaved(0, none, uRead); }),
              "ReadFloatDeinterleaved 0 when not sync'd");
    EXPECT_EQ(uRead, 0u);
    decoder.Sync();
    // Once synchronised, a request for 0 frames succeeds and does not touch the null buffer.
    decoder.ReadFloatInterleaved(0, nullptr, uRead);
    EXPECT_EQ(uRead, 0u);

    // A mix of forms and block sizes, each continuing where the last stopped.
    std::vector<float> left(uTotal), right(uTotal);
    std::vector<int16_t> int16s(size_t(uTotal) * 2);
    std::vector<double> doubles(size_t(uTotal) * 2);
    uint32_t uAt = 0;
    float* channels[2] = {left.data(), right.data()};
    decoder.ReadFloatDeinterleaved(700, channels, uRead);
    EXPECT_EQ(uRead, 700u);
    uAt += uRead;
    // Writing at uAt * 2 puts the samples at their absolute position, so the checks below can use
    // one frame index for the buffers and the reference.
    decoder.ReadInt16Interleaved(5000, int16s.data() + uAt * 2, uRead);
    EXPECT_EQ(uRead, 5000u);
    uAt += uRead;
    decoder.ReadDoubleInterleaved(3333, doubles.data() + uAt * 2, uRead);
    uAt += uRead;
    Bytes raw(size_t(uTotal) * 4 + 1);
    // Raw frames take 4 bytes here, two 16-bit samples, although the header announces 32-bit
    // float. The extra byte in the buffer makes room for the odd start address.
    decoder.ReadRawInterleaved(uTotal, raw.data() + 1, uRead); // the rest, into unaligned bytes
    EXPECT_EQ(uAt + uRead, uTotal);
    // At the end of the stream a read reports 0 frames and does not throw.
    decoder.ReadFloatInterleaved(10, left.data(), uRead);
    EXPECT_EQ(uRead, 0u);

    // Every seventh frame is checked, to limit the work. The borders follow the blocks read: 700,
    // then 700 + 5000 = 5700, then 5700 + 3333 = 9033.
    for (uint32_t i = 0; i < 700; i += 7)
        EXPECT_EQ(left[i], floats[i * 2]);
    for (uint32_t i = 700; i < 5700; i += 7)
        EXPECT_EQ(int16s[i * 2 + 1],
                  int16_t(std::clamp(std::trunc(floats[i * 2 + 1] * 32768.0f), -32768.0f, 32767.0f)));
    for (uint32_t i = 5700; i < 9033; i += 7)
        EXPECT_EQ(doubles[i * 2], double(floats[i * 2]));
    int16_t last;
    // The raw part starts at frame 9033, so the last frame sits at index uTotal - 9033 - 1 within
    // it. memcpy is needed because the address is odd.
    std::memcpy(&last, raw.data() + 1 + size_t(uTotal - 9033 - 1) * 4, 2);
    EXPECT_EQ(last, int16_t(std::clamp(std::trunc(floats[size_t(uTotal - 1) * 2] * 32768.0f), -32768.0f, 32767.0f)));

    // No chunks; a closed decoder reports no frames.
    Bytes data = {1};
    // The two chunk calls differ: reading by index leaves the buffer as it was, reading by name
    // empties it.
    decoder.ReadChunk(0, data);
    EXPECT_EQ(data.size(), 1u);
    decoder.ReadChunkNamed(0, data);
    EXPECT_TRUE(data.empty());
    EXPECT_EQ(decoder.GetChunkCount(), 0u);
    decoder.Close();
    EXPECT_EQ(decoder.GetTotalFrames(), 0u);
    EXPECT_EQ(BadFormatText([&] { decoder.Seek(0); }), "Seeking not supported.");
}

// The probe must reject other audio, text, noise, a lone frame header and a path with no file,
// without throwing.
TEST(Mp3Probe, SaysNoToOtherFiles)
{
    TestSupport::TempDir dir;
    const std::string strBase = dir.Str() + "/x";
    ASSERT_EQ(
        TestSupport::RunCommand("sox -n -r 44100 -c 1 -b 16 '" + strBase + ".wav' synth 0.2 sine 440 2>/dev/null"), 0);
    ASSERT_EQ(
        TestSupport::RunCommand("sox -n -r 44100 -c 1 -b 16 '" + strBase + ".aiff' synth 0.2 sine 440 2>/dev/null"), 0);
    std::string strText;
    for (int i = 0; i < 400; ++i)
        strText += "The quick brown fox jumps over the lazy dog. ";
    WriteFile(strBase + ".txt", Text(strText.c_str()));
    Bytes noise(100000);
    uint32_t uSeed = 12345;
    // A fixed seed gives the same noise in each run. The top byte is taken because the low bits of
    // such a generator repeat after short cycles.
    for (uint8_t& b : noise)
        b = uint8_t((uSeed = uSeed * 1103515245u + 12345u) >> 24);
    WriteFile(strBase + ".bin", noise);
    // Bytes that merely begin like a frame header.
    WriteFile(strBase + ".sync", Cat({{0xFF, 0xFB, 0x90, 0x64}, Bytes(5000, 0)}));

    for (const char* pszExtension : {".wav", ".aiff", ".txt", ".bin", ".sync", ".missing"})
        EXPECT_FALSE(Decoder::IsMp3File(FilePath((strBase + pszExtension).c_str()))) << pszExtension;

    Decoder decoder{FilePath((strBase + ".txt").c_str())};
    EXPECT_NE(BadFormatText([&] { decoder.ReadHeader(); }), "");
    EXPECT_EQ(decoder.GetTotalFrames(), 0u);
}
} // namespace

namespace
{
// A silent MPEG-1 frame at 44.1 kHz, mono, without CRC, of layer I (32 kbit/s) or II
// (128 kbit/s): the header, then nothing allocated.
Bytes SilentFrame(int iLayer)
{
    Bytes frame(iLayer == 1 ? 136 : 417, 0);
    frame[0] = 0xFF;
    // The second byte ends the sync pattern and carries version, layer and the no-CRC bit; 0xFF
    // and 0xFD differ in the layer bits alone.
    frame[1] = iLayer == 1 ? 0xFF : 0xFD;
    frame[2] = iLayer == 1 ? 0x40 : 0x80;
    // The top two bits select single channel, matching the mono layer III part.
    frame[3] = 0xC0;
    return frame;
}
} // namespace

// The frames differ in length, so multiplying a frame count by 1152 would announce too much; each
// frame has to be counted by its own layer.
TEST(Mp3Decoder, AStreamThatMixesLayersAnnouncesWhatItDelivers)
{
    TestSupport::TempDir dir;
    const std::string strWav = dir.Str() + "/in.wav";
    const std::string strLayer3 = dir.Str() + "/layer3.mp3";
    ASSERT_EQ(TestSupport::RunCommand("sox -n -r 44100 -c 1 -b 16 '" + strWav + "' synth 0.1 sine 440 2>/dev/null"), 0);
    // Without the info frame, whose count would speak for the layer III frames alone.
    ASSERT_EQ(TestSupport::RunCommand("lame --silent -t -b 128 '" + strWav + "' '" + strLayer3 + "'"), 0);
    const Bytes layer3 = ReadFile(strLayer3);

    // Layer III frames of 1152 samples, then frames of layers II, I and II (1152, 384, 1152).
    Bytes mixed = layer3;
    for (int i = 0; i < 3; ++i)
    {
        const Bytes frame = SilentFrame(i == 1 ? 1 : 2);
        mixed.insert(mixed.end(), frame.begin(), frame.end());
    }
    const std::string strMixed = dir.Str() + "/mixed.mp3";
    WriteFile(strMixed, mixed);

    Decoder reference{FilePath(strLayer3.c_str())};
    reference.ReadHeader();
    // Adding the delay back gives the full sample count of the layer III frames, which must be a
    // multiple of 1152.
    const uint32_t uLayer3Samples = reference.GetTotalFrames() + Decoder::kDecoderDelay;
    ASSERT_EQ(uLayer3Samples % 1152, 0u);

    Decoder decoder{FilePath(strMixed.c_str())};
    decoder.ReadHeader();
    // The three added frames bring 1152 + 384 + 1152 = 2688 samples. The delay is taken off once
    // for the whole stream, not per layer.
    EXPECT_EQ(decoder.GetTotalFrames(), uLayer3Samples + 1152 + 384 + 1152 - Decoder::kDecoderDelay);
    // Asked for more, it delivers exactly the frames it announced.
    std::vector<float> samples(size_t(decoder.GetTotalFrames()) + 5000);
    uint32_t uRead = 0;
    decoder.ReadFloatInterleaved(uint32_t(samples.size()), samples.data(), uRead);
    EXPECT_EQ(uRead, decoder.GetTotalFrames());
}
