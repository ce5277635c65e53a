// The channel view on a real drum instance with a freshly loaded built-in skin: however many
// strips ask, each image of the skin is decoded once and the further strips are served from
// the skin's cache.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "EditorBench.h"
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
} // namespace
