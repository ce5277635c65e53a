// PNG files decoded together on a few threads: each file's picture is exactly what decoding it
// alone gives, and pictures decoded ahead join the process's image cache as LoadImage would.

#include "UI/ImageCache.h"
#include "UI/PngBatch.h"
#include "UI/PngDecoder.h"

#include "UI/TestArchive.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;
using TestArchive::Fixtures;

class PngBatchThreads : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!TestSupport::HaveProgram("python3") || Fixtures().empty())
            GTEST_SKIP() << "python3 is needed to write the PNG fixtures";
    }
};

// Both empty, or the same size, transparency flag and pixels.
bool SamePicture(const UI::Image& a, const UI::Image& b)
{
    if (a.IsEmpty() || b.IsEmpty())
        return a.IsEmpty() == b.IsEmpty();
    if (a.GetSize() != b.GetSize() || a->hasTransparency != b->hasTransparency)
        return false;
    for (int32_t y = 0; y < a.GetSize().height; ++y)
        for (int32_t x = 0; x < a.GetSize().width; ++x)
            if (a->Row(y)[x] != b->Row(y)[x])
                return false;
    return true;
}

TEST_F(PngBatchThreads, EachFileGetsWhatDecodingItAloneGives)
{
    // Every fixture, the hostile ones among them, a file cut short and no bytes at all.
    std::vector<std::string> names;
    std::vector<UI::PngBytes> files;
    for (const auto& [strName, bytes] : Fixtures())
    {
        names.push_back(strName);
        files.push_back({bytes.data(), uint32_t(bytes.size())});
    }
    const Bytes& rgb = Fixtures().at("rgb.png");
    names.push_back("rgb.png cut short");
    files.push_back({rgb.data(), uint32_t(rgb.size() / 2)});
    names.push_back("nothing");
    files.push_back({nullptr, 0});

    // Twice over, so that the threads have more files than each takes at once.
    const size_t uOnce = files.size();
    for (size_t u = 0; u < uOnce; ++u)
    {
        names.push_back(names[u] + " again");
        files.push_back(files[u]);
    }
    const std::vector<UI::Image> together = UI::DecodePngs(files);
    ASSERT_EQ(together.size(), files.size());
    size_t uDecoded = 0;
    for (size_t u = 0; u < files.size(); ++u)
    {
        SCOPED_TRACE(names[u]);
        EXPECT_TRUE(SamePicture(together[u], UI::DecodePng(files[u].uSize, files[u].pData)));
        uDecoded += together[u].IsEmpty() ? 0 : 1;
        if (u >= uOnce)
        {
            EXPECT_FALSE(!together[u].IsEmpty() && together[u].SharesWith(together[u - uOnce]))
                << "each file gets a picture of its own";
        }
    }
    EXPECT_GT(uDecoded, 10u);
    EXPECT_TRUE(UI::DecodePngs({}).empty());
}

TEST_F(PngBatchThreads, PicturesDecodedAheadJoinTheCacheAsLoadImageWouldCacheThem)
{
    ASSERT_TRUE(TestArchive::Load());
    const Bytes& rgb = Fixtures().at("rgb.png");
    const std::vector<UI::Image> extra =
        UI::PreloadImages({"Widgets/PadPressed.png", "Skin/Missing.png", "Skin/Broken.png", "Widgets/PadPressed.png"},
                          {{rgb.data(), uint32_t(rgb.size())}, {rgb.data(), 10}});
    ASSERT_EQ(extra.size(), 2u) << "the extra files' pictures, in their order";
    EXPECT_TRUE(SamePicture(extra[0], UI::DecodePng(uint32_t(rgb.size()), rgb.data())));
    EXPECT_TRUE(extra[1].IsEmpty());

    const UI::Image pad = UI::LoadImage("Widgets/PadPressed.png");
    EXPECT_TRUE(SamePicture(pad, TestArchive::WidgetImages().at("PadPressed.png")));
    EXPECT_TRUE(UI::LoadImage("Widgets/PadPressed.png").SharesWith(pad));
    EXPECT_TRUE(UI::LoadImage("Skin/Missing.png").IsEmpty());
    EXPECT_TRUE(UI::LoadImage("Skin/Broken.png").IsEmpty());
}
} // namespace
