#include "UI/ImageCache.h"
#include "UI/PngDecoder.h"
#include "Util/ResourceArchive.h"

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

// The fixtures, written by an encoder of their own (python3's zlib and struct).
const std::map<std::string, Bytes>& Fixtures()
{
    static const std::map<std::string, Bytes> s_files = [] {
        std::map<std::string, Bytes> files;
        TestSupport::TempDir dir;
        const std::string strScript = std::string(TAMBORO_SOURCE_DIR) + "/tests/UI/fixtures/write_pngs.py";
        if (TestSupport::RunCommand("python3 '" + strScript + "' '" + dir.Str() + "'") != 0)
            return files;
        for (const char* pszName :
             {"rgb.png", "grey.png", "rgba.png", "grey_alpha.png", "palette_trns.png", "grey_1bit.png",
              "rgb_16bit.png", "huge.png", "claims_16384.png", "claims_4096.png", "claims_4096_interlaced.png",
              "long_text_chunk.png", "long_private_chunk.png", "long_profile_chunk.png", "interlaced.png",
              "interlaced_twin.png", "large.png"})
        {
            std::ifstream in(dir.Path() / pszName, std::ios::binary);
            files[pszName] = Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        return files;
    }();
    return s_files;
}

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
        ASSERT_FALSE(image.IsEmpty());
        EXPECT_EQ(image.GetSize(), Size(c.iWidth, c.iHeight));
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
    flipped[flipped.size() - 20] ^= 0xFF; // inside the compressed data or its checksum
    const Bytes garbage(100, 0x42);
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

TEST_F(PngDecoderTest, InterlacedImagesDecodeLikeTheirPlainTwins)
{
    const UI::Image interlaced = Decode("interlaced.png");
    const UI::Image plain = Decode("interlaced_twin.png");
    ASSERT_FALSE(plain.IsEmpty());
    ASSERT_EQ(interlaced.GetSize(), Size(5, 3));
    for (int32_t i = 0; i < 15; ++i)
        EXPECT_EQ(interlaced->Data()[i], plain->Data()[i]) << i;
}

// A hostile header costs what the file really holds: no image, and no allocation beyond
// a small bound, however large the picture or chunk it claims.
TEST_F(PngDecoderTest, HostileHeadersAreRefusedWithoutLargeAllocations)
{
    if (!TestSupport::AllocationProbeIsAvailable())
        GTEST_SKIP() << "allocations are measured only in a sanitizer build";
    for (const char* pszName : {"claims_16384.png", "claims_4096.png", "claims_4096_interlaced.png",
                                "long_text_chunk.png", "long_private_chunk.png", "long_profile_chunk.png", "huge.png"})
    {
        UI::Image image;
        const TestSupport::AllocationPeak peak = TestSupport::MeasureAllocations([&] { image = Decode(pszName); });
        EXPECT_TRUE(image.IsEmpty()) << pszName;
        EXPECT_LT(peak.uLargest, size_t(256 * 1024)) << pszName;
        EXPECT_LT(peak.uPeakHeld, size_t(512 * 1024)) << pszName;
    }
}

TEST_F(PngDecoderTest, ALargeImageCostsASmallMultipleOfItsPixels)
{
    if (!TestSupport::AllocationProbeIsAvailable())
        GTEST_SKIP() << "allocations are measured only in a sanitizer build";
    UI::Image image;
    const TestSupport::AllocationPeak peak = TestSupport::MeasureAllocations([&] { image = Decode("large.png"); });
    ASSERT_EQ(image.GetSize(), Size(1024, 1024));
    EXPECT_EQ(image->Data()[1024 * 1024 - 1], 0x00010203u);
    const size_t uImageBytes = 4 * 1024 * 1024;
    EXPECT_LT(peak.uPeakHeld, 4 * uImageBytes);
}

std::string LE32(uint32_t u)
{
    return {char(u & 0xFF), char((u >> 8) & 0xFF), char((u >> 16) & 0xFF), char(u >> 24)};
}

// Makes the process's resource archive hold the fixtures under names of their own (the
// same bytes in every test, since the archive loads once per process).
void LoadArchive()
{
    const std::vector<std::pair<std::string, Bytes>> entries = {
        {"Skin/Knob.png", Fixtures().at("rgba.png")},
        {"Skin/knob.png", Fixtures().at("grey.png")},
        {"Skin/Broken.png", Bytes(40, 7)},
    };
    size_t uIndexSize = 1;
    for (const auto& entry : entries)
        uIndexSize += entry.first.size() + 1 + 8;
    std::string strIndex, strData;
    for (const auto& entry : entries)
    {
        strIndex += entry.first + std::string(1, '\0') + LE32(uint32_t(uIndexSize + strData.size())) +
                    LE32(uint32_t(entry.second.size()));
        strData.append(entry.second.begin(), entry.second.end());
    }
    const std::string strArchive = strIndex + std::string(1, '\0') + strData;
    ASSERT_TRUE(Util::ResourceArchive::Get().LoadBytes(Bytes(strArchive.begin(), strArchive.end())));
}

TEST_F(PngDecoderTest, CacheDecodesEachNameOnceAndSharesIt)
{
    LoadArchive();
    const UI::Image first = UI::LoadImage("Skin/Knob.png");
    ASSERT_FALSE(first.IsEmpty());
    EXPECT_EQ(first.GetSize(), Size(4, 1));
    EXPECT_TRUE(UI::LoadImage("Skin/Knob.png").SharesWith(first));
    EXPECT_TRUE(UI::Image(String("Skin/Knob.png")).SharesWith(first));

    const UI::Image lower = UI::LoadImage("Skin/knob.png");
    EXPECT_EQ(lower.GetSize(), Size(2, 1));
    EXPECT_FALSE(lower.SharesWith(first));
}

TEST_F(PngDecoderTest, CacheAnswersMissingAndBrokenEntriesWithEmptyImages)
{
    LoadArchive();
    EXPECT_TRUE(UI::LoadImage("Skin/Missing.png").IsEmpty());
    EXPECT_TRUE(UI::LoadImage("Skin/Missing.png").IsEmpty());
    EXPECT_TRUE(UI::LoadImage("Skin/Broken.png").IsEmpty());
    EXPECT_TRUE(UI::LoadImage("Skin/Broken.png").IsEmpty());
    EXPECT_TRUE(UI::LoadImage("").IsEmpty());
}
} // namespace
