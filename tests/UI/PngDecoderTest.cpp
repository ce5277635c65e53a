/*
 * Checks the PNG decoder's pixels, its answers to bad data and its memory use, then the image
 * cache that serves archive entries by name. File bytes come from the shared fixture map and go
 * through small helpers that decode them, with or without counting allocations. The cache tests
 * load the test archive first, because UI::LoadImage looks names up there. Results are compared as
 * 32-bit pixels whose top byte is transparency, not alpha.
 */
#include "UI/ImageCache.h"
#include "UI/PngDecoder.h"
#include "Util/ResourceArchive.h"

#include "UI/TestArchive.h"
#include "support/AllocationProbe.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

using TestArchive::Fixtures;

// Hands over the fixture's bytes size first, pointer second, the argument order of the decoder's
// functions.
UI::Image Decode(const std::string& strName)
{
    const Bytes& bytes = Fixtures().at(strName);
    return UI::DecodePngFromMemory(uint32_t(bytes.size()), bytes.data());
}

class PngDecoderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Without python3 the test stops before Fixtures() is called; a skip in SetUp also keeps
        // the test body from running, so the bodies use the fixtures unchecked.
        if (!TestSupport::HaveProgram("python3") || Fixtures().empty())
            GTEST_SKIP() << "python3 is needed to write the PNG fixtures";
    }
};

struct PixelCase
{
    const char* pszFile;
    int32_t iWidth, iHeight;
    bool bTransparent;
    std::vector<uint32_t> pixels; // row after row
};

TEST_F(PngDecoderTest, ConvertsEveryColourTypeToTransparencyPixels)
{
    // The top byte is 0 for opaque and 0xFF for fully transparent, so a file alpha of 0x40 becomes
    // 255 - 64 = 191, or 0xBF. Colour is not scaled by it: 0xFF00FF00 is invisible yet keeps its
    // green. Grey repeats in three channels, as 0xC8 does in 0x00C8C8C8.
    const PixelCase cases[] = {
        {"rgb.png", 2, 2, false, {0x000A141E, 0x00FF0080, 0x00010203, 0x00040506}},
        {"grey.png", 2, 1, false, {0x00000000, 0x00C8C8C8}},
        {"rgba.png", 4, 1, true, {0x00FF0000, 0xFF00FF00, 0xBF0000FF, 0x00090807}},
        {"grey_alpha.png", 2, 1, true, {0x00646464, 0x7F323232}},
        {"palette_trns.png", 3, 1, true, {0xFFFF0000, 0x7F00FF00, 0x000000FF}},
        {"grey_1bit.png", 8, 1, false, {0xFFFFFF, 0, 0xFFFFFF, 0xFFFFFF, 0, 0, 0, 0}},
        {"rgb_16bit.png", 1, 1, false, {0x00FF8000}},
    };
    for (const PixelCase& c : cases)
    {
        SCOPED_TRACE(c.pszFile);
        const UI::Image image = Decode(c.pszFile);
        // Ends the test here, since the checks below read through the image.
        ASSERT_FALSE(image.IsEmpty());
        EXPECT_EQ(image.GetSize(), Size(c.iWidth, c.iHeight));
        // A stride equal to the width means no padding between rows, which lets the loop below
        // walk Data() with one running index.
        EXPECT_EQ(image->stride, c.iWidth);
        EXPECT_EQ(image->hasTransparency, c.bTransparent);
        for (size_t i = 0; i < c.pixels.size(); ++i)
            EXPECT_EQ(image->Data()[i], c.pixels[i]) << i;
    }
}

TEST_F(PngDecoderTest, BadDataGivesAnEmptyImage)
{
    const Bytes& rgb = Fixtures().at("rgb.png");
    Bytes flipped = rgb;
    // A PNG ends with the 12-byte IEND chunk, and the 4 bytes before that are the previous chunk's
    // checksum, so 20 from the end falls ahead of both. XOR with 0xFF is sure to change the byte.
    flipped[flipped.size() - 20] ^= 0xFF; // inside the compressed data or its checksum
    const Bytes garbage(100, 0x42);
    // The last two cases spoil one argument each: a size of 0 with a good pointer, and a good size
    // with a null pointer.
    const struct
    {
        const char* pszWhat;
        uint32_t uSize;
        const void* pData;
    } cases[] = {
        {"cut short", uint32_t(rgb.size() / 2), rgb.data()},
        {"header only", 8, rgb.data()},
        {"not a PNG", uint32_t(garbage.size()), garbage.data()},
        {"damaged", uint32_t(flipped.size()), flipped.data()},
        {"nothing", 0, rgb.data()},
        {"null", 100, nullptr},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(UI::DecodePngFromMemory(c.uSize, c.pData).IsEmpty()) << c.pszWhat;
    EXPECT_TRUE(Decode("huge.png").IsEmpty());
}

// The size a file announces is read from its first bytes alone, whatever follows them (the
// decoder refuses huge.png, whose header is all the same).
TEST_F(PngDecoderTest, TheHeaderAloneGivesThePixelsAFileAnnounces)
{
    // Pixels are width times height, whatever their depth: rgb.png is 2 x 2, so 4, and
    // grey_1bit.png is 8 x 1, so 8 although its row packs into one byte.
    const struct
    {
        const char* pszFile;
        uint64_t uPixels;
    } files[] = {{"rgb.png", 4}, {"rgba.png", 4}, {"grey_1bit.png", 8}, {"huge.png", 100000}};
    for (const auto& file : files)
    {
        SCOPED_TRACE(file.pszFile);
        const Bytes& bytes = Fixtures().at(file.pszFile);
        // Exactly kPngHeaderBytes is the least that works; one byte fewer must give 0.
        EXPECT_EQ(UI::PngHeaderPixels(UI::kPngHeaderBytes, bytes.data()), file.uPixels);
        EXPECT_EQ(UI::PngHeaderPixels(uint32_t(bytes.size()), bytes.data()), file.uPixels);
        EXPECT_EQ(UI::PngHeaderPixels(UI::kPngHeaderBytes - 1, bytes.data()), 0u) << "too few bytes";
    }
    // 100 bytes pass for length in the decoding tests too, so the 0 here comes from the content.
    const Bytes garbage(100, 0x42);
    EXPECT_EQ(UI::PngHeaderPixels(uint32_t(garbage.size()), garbage.data()), 0u);
    EXPECT_EQ(UI::PngHeaderPixels(100, nullptr), 0u);
}

TEST_F(PngDecoderTest, InterlacedImagesDecodeLikeTheirPlainTwins)
{
    // With 3 rows the picture has nothing for the third Adam7 pass, which starts at row 4, so the
    // decoder must also cope with an empty pass.
    const UI::Image interlaced = Decode("interlaced.png");
    const UI::Image plain = Decode("interlaced_twin.png");
    ASSERT_FALSE(plain.IsEmpty());
    ASSERT_EQ(interlaced.GetSize(), Size(5, 3));
    for (int32_t i = 0; i < 15; ++i)
        EXPECT_EQ(interlaced->Data()[i], plain->Data()[i]) << i;
}

// What decoding a fixture cost: as the decoder counts it, in every build, and as the
// sanitizer's allocator saw it where there is one (zeros elsewhere).
struct MeasuredDecode
{
    UI::Image image;
    UI::PngDecodeCost cost;
    TestSupport::AllocationPeak seen;
};

// The bytes are looked up before the measurement starts, so that creating the fixtures on first
// use is not counted as a cost of decoding. The image outlives the lambda and stays held in the
// result.
MeasuredDecode DecodeMeasured(const std::string& strName)
{
    const Bytes& bytes = Fixtures().at(strName);
    MeasuredDecode result;
    result.seen = TestSupport::MeasureAllocations(
        [&] { result.image = UI::DecodePng(uint32_t(bytes.size()), bytes.data(), result.cost); });
    return result;
}

// A hostile header costs what the file really holds: no image, and no allocation beyond
// a small bound, however large the picture or chunk it claims.
TEST_F(PngDecoderTest, HostileHeadersAreRefusedWithoutLargeAllocations)
{
    for (const char* pszName : {"claims_16384.png", "claims_4096.png", "claims_4096_interlaced.png",
                                "long_text_chunk.png", "long_private_chunk.png", "long_profile_chunk.png", "huge.png"})
    {
        SCOPED_TRACE(pszName);
        const MeasuredDecode decode = DecodeMeasured(pszName);
        EXPECT_TRUE(decode.image.IsEmpty());
        // libpng's own structures at least: the count reaches its blocks.
        EXPECT_GT(decode.cost.uPeakHeld, 0u);
        // The same limits apply to both views, 256 KiB for one block and 512 KiB held at once.
        // Where the allocator's view is all zeros, it passes these upper limits without proving
        // anything.
        for (const TestSupport::AllocationPeak peak :
             {TestSupport::AllocationPeak{decode.cost.uLargest, decode.cost.uPeakHeld}, decode.seen})
        {
            EXPECT_LT(peak.uLargest, size_t(256 * 1024));
            EXPECT_LT(peak.uPeakHeld, size_t(512 * 1024));
        }
    }
}

TEST_F(PngDecoderTest, ALargeImageCostsASmallMultipleOfItsPixels)
{
    const MeasuredDecode decode = DecodeMeasured("large.png");
    ASSERT_EQ(decode.image.GetSize(), Size(1024, 1024));
    // The last pixel shows that decoding reached the end of the picture.
    EXPECT_EQ(decode.image->Data()[1024 * 1024 - 1], 0x00010203u);
    // Four bytes for each of 1024 x 1024 pixels make 4 MiB, so the peak must lie from 8 MiB up to,
    // but not including, 16 MiB.
    const size_t uImageBytes = 4 * 1024 * 1024;
    // The decoded rows and the image are both held at the end.
    EXPECT_GE(decode.cost.uPeakHeld, 2 * uImageBytes);
    EXPECT_LT(decode.cost.uPeakHeld, 4 * uImageBytes);
    EXPECT_LT(decode.seen.uPeakHeld, 4 * uImageBytes);
    // A lower limit would fail on the zeros reported when there is no probe, hence the condition.
    if (TestSupport::AllocationProbeIsAvailable())
    {
        // The decoder's count and the allocator's view agree within libpng's small change.
        EXPECT_GE(decode.seen.uPeakHeld, 2 * uImageBytes);
    }
}

// A void function because ASSERT_TRUE leaves by a plain return.
void LoadArchive()
{
    ASSERT_TRUE(TestArchive::Load());
}

TEST_F(PngDecoderTest, CacheDecodesEachNameOnceAndSharesIt)
{
    LoadArchive();
    const UI::Image first = UI::LoadImage("Skin/Knob.png");
    ASSERT_FALSE(first.IsEmpty());
    EXPECT_EQ(first.GetSize(), Size(4, 1));
    // Sharing is asked for, not equal pixels: a second decode would give an equal picture and
    // still fail.
    EXPECT_TRUE(UI::LoadImage("Skin/Knob.png").SharesWith(first));
    EXPECT_TRUE(UI::Image(String("Skin/Knob.png")).SharesWith(first));

    // Names are case-sensitive: knob.png and Knob.png are two entries, told apart by their widths
    // of 2 and 4.
    const UI::Image lower = UI::LoadImage("Skin/knob.png");
    EXPECT_EQ(lower.GetSize(), Size(2, 1));
    EXPECT_FALSE(lower.SharesWith(first));
}

TEST_F(PngDecoderTest, CacheAnswersMissingAndBrokenEntriesWithEmptyImages)
{
    LoadArchive();
    // Each name is asked for twice, so a repeated request must give the same empty answer as the
    // first.
    EXPECT_TRUE(UI::LoadImage("Skin/Missing.png").IsEmpty());
    EXPECT_TRUE(UI::LoadImage("Skin/Missing.png").IsEmpty());
    EXPECT_TRUE(UI::LoadImage("Skin/Broken.png").IsEmpty());
    EXPECT_TRUE(UI::LoadImage("Skin/Broken.png").IsEmpty());
    EXPECT_TRUE(UI::LoadImage("").IsEmpty());
}
} // namespace
