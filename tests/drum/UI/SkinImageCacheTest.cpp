// The channel view on a real drum instance with a freshly loaded built-in skin: however many
// strips ask, each image of the skin is decoded once and the further strips are served from
// the skin's cache.

#include <algorithm>
#include <memory>
#include <vector>
#include <string>

#include <gtest/gtest.h>

#include "EditorBench.h"
#include "UI/PngBatch.h"
#include "drum/UI/Channel.h"
#include "drum/UI/ChannelView.h"

namespace
{
class SkinImageCacheTest : public EditorBench::EditorTest
{
protected:
    // The view built with a skin of its own on a kit of uChannels; the skin's statistics
    // afterwards.
    UI::Skin::ImageCacheStats BuildView(uint32_t uChannels)
    {
        for (uint32_t i = State().GetChannelCount(); i < uChannels; ++i)
            EXPECT_TRUE(
                State().AddChannel(FilePath(Sample("s" + std::to_string(i) + ".wav").c_str()), false, checked_uint(i)));
        skin = std::make_unique<UI::Skin>(UI::Skin::GetDefaultResourceName(), true);
        view.reset();
        view = std::make_unique<UI::ChannelView>(frame.get(), skin.get());
        EXPECT_EQ(view->GetChannelCount(), uChannels);
        return skin->GetImageCacheStats();
    }
    void TearDown() override
    {
        view.reset();
        skin.reset();
    }

    std::unique_ptr<UI::Skin> skin;
    std::unique_ptr<UI::ChannelView> view;
};

TEST_F(SkinImageCacheTest, ImagesAreDecodedOncePerSkinHoweverManyStripsAsk)
{
    const UI::Skin::ImageCacheStats viewOnly = BuildView(0);
    const UI::Skin::ImageCacheStats one = BuildView(1);
    const UI::Skin::ImageCacheStats many = BuildView(48);
    EXPECT_GT(one.uDecoded, 20u) << "the view and one strip use a few dozen images";
    EXPECT_EQ(many.uDecoded, one.uDecoded) << "47 more strips decode nothing more";
    // Every look-up of the 47 further strips was answered from the cache: as many per strip
    // as the first strip made beyond the view's own.
    const uint32_t uPerStrip = one.uDecoded + one.uShared - viewOnly.uDecoded - viewOnly.uShared;
    EXPECT_GT(uPerStrip, 15u);
    EXPECT_EQ(many.uShared - one.uShared, 47u * uPerStrip);
}

// The skin's image files decoded together ahead of the view (as the editor does before it
// builds its views): the view sees the same pictures, and the skin counts the same decodings
// and shared look-ups, as with every file decoded on demand.
using SkinDecodedAheadThreads = SkinImageCacheTest;

TEST_F(SkinDecodedAheadThreads, LookUpsGiveWhatDecodingOnDemandGives)
{
    const UI::Skin::ImageCacheStats onDemand = BuildView(3);
    const auto demandSkin = std::make_unique<UI::Skin>(UI::Skin::GetDefaultResourceName(), true);

    skin = std::make_unique<UI::Skin>(UI::Skin::GetDefaultResourceName(), true);
    const UI::Skin::UndecodedImages undecoded = skin->ReadUndecodedImages();
    ASSERT_GT(undecoded.keys.size(), size_t(onDemand.uDecoded)) << "every image file of the skin";
    std::vector<UI::PngBytes> files;
    for (const std::vector<uint8_t>& file : undecoded.files)
        files.push_back({file.data(), uint32_t(file.size())});
    skin->AdoptDecodedImages(undecoded.keys, UI::DecodePngs(files));
    EXPECT_TRUE(skin->ReadUndecodedImages().keys.empty()) << "nothing is read twice";

    view.reset();
    view = std::make_unique<UI::ChannelView>(frame.get(), skin.get());
    const UI::Skin::ImageCacheStats ahead = skin->GetImageCacheStats();
    EXPECT_EQ(ahead.uDecoded, onDemand.uDecoded);
    EXPECT_EQ(ahead.uShared, onDemand.uShared);

    for (const String& strKey : undecoded.keys)
    {
        SCOPED_TRACE(strKey.GetCString());
        const UI::Image mine = skin->GetImage(strKey);
        const UI::Image theirs = demandSkin->GetImage(strKey);
        ASSERT_EQ(mine.GetSize(), theirs.GetSize());
        EXPECT_EQ(mine->hasTransparency, theirs->hasTransparency);
        for (int32_t y = 0; y < mine.GetSize().height; ++y)
            ASSERT_TRUE(std::equal(mine->Row(y), mine->Row(y) + mine.GetSize().width, theirs->Row(y)));
    }
    EXPECT_EQ(skin->GetImageCacheStats().uDecoded, uint32_t(undecoded.keys.size()));
}
} // namespace
