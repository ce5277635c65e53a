// The about box and the skin's about panel: where their labels, picture and rules go, and
// where their windows open over the editor.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "DrawLog.h"
#include "EditorBench.h"
#include "SkinFixtures.h"
#include "UI/MultiText.h"
#include "UI/Native/HostWindow.h"
#include "UI/Text.h"
#include "drum/UI/AboutPanel.h"
#include "drum/UI/InvalidSkin.h"

namespace
{
namespace fs = std::filesystem;
using SkinFixtures::Description;
using UI::AboutPanel;
using UI::AboutSkinPanel;

// The instance of the standalone host, the host the about box is seen in.
class AboutPanelTest : public EditorBench::EditorTest
{
protected:
    AboutPanelTest() : EditorTest(0) {}
    // A skin archive with a splash picture of the size (none for an empty size), the play
    // button's picture and the strings named.
    std::unique_ptr<UI::Skin> MakeSkin(const std::string& strName, const Size& splash, bool bStrings = true)
    {
        // Each skin gets a folder of its own under the test's home, so several can be built in one
        // test without overwriting each other's files.
        const fs::path folder = fs::path(Home()->Str()) / strName;
        fs::create_directories(folder);
        std::string strEntries = "<Image Name=\"MasterPlayButtonUnselectedImage\" file=\"play.png\"/>";
        std::vector<SkinFixtures::ZipEntry> files = {{"play.png", SkinFixtures::TinyPng()}};
        if (splash.width > 0)
        {
            const fs::path png = folder / "Splash.png";
            // The splash takes a detour over the disk: it is written as a PNG file, and the bytes
            // of that file then go into the archive.
            EXPECT_TRUE(WidgetShot::Write(png, WidgetShot::Picture(splash, 0x336699)));
            files.push_back({"Splash.png", SkinFixtures::ReadFile(png)});
            strEntries += "<Image Name=\"Splash\" file=\"Splash.png\"/>";
        }
        // AboutSkinPanel throws InvalidSkin for a skin that lacks these strings, which the test of
        // the Mute skin relies on by passing false.
        if (bStrings)
            strEntries += "<String Name=\"AboutSkinText\" Value=\"A skin for the tests, with words enough to wrap "
                          "over more than one line of the panel.\"/>"
                          "<String Name=\"AboutSkinURL\" Value=\"https://skins.example/test\"/>"
                          "<String Name=\"AboutSkinEmail\" Value=\"skins@skins.example\"/>";
        // The description can only be made once all entries are collected, so it is put in front
        // of the pictures afterwards to be the archive's first file.
        files.insert(files.begin(), {"skin.xml", Description(strEntries)});
        const fs::path archive = folder / (strName + ".tamboroskin");
        EXPECT_TRUE(SkinFixtures::WriteZip(archive, files));
        return std::make_unique<UI::Skin>(String(archive.c_str()), false);
    }
};

TEST(AboutPlacement, LabelsAreCentredWithTheHalfTruncated)
{
    // The panel is 303 wide: (303 - 141) / 2 is exactly 81, (303 - 140) / 2 is 81.5 and loses its
    // half, and a label as wide as the panel starts at 0.
    EXPECT_EQ(AboutPanel::CentredLeft(141), 81);
    EXPECT_EQ(AboutPanel::CentredLeft(140), 81);
    EXPECT_EQ(AboutPanel::CentredLeft(303), 0);
}

TEST(AboutPlacement, TheAboutBoxOpensCentredOverTheMainWindow)
{
    // A main host window 650 x 434 whose frame content starts at (100, 122) on screen.
    const Rect content = UI::CentreAboutWindow(Rect(0, 649, 0, 433), Point(100, 122), Size(303, 200));
    // Rect takes left, right, top, bottom with both edges included, so 274 to 576 is 303 wide and
    // 239 to 438 is 200 high. Vertically 122 + (434 - 200) / 2 gives 239. Horizontally the exact
    // middle is 273.5 and the window opens at 274, so the half goes to the right here, unlike that
    // of the labels.
    EXPECT_EQ(content, Rect(274, 576, 239, 438));
}

TEST_F(AboutPanelTest, TheAboutBoxCentresItsThreeLinesOverThePicture)
{
    AboutPanel panel(&State(), frame.get(), nullptr, plugin->GetVersionString());
    EXPECT_EQ(panel.GetSize(), Size(303, 200));
    EXPECT_STREQ(panel.GetName().GetCString(), "About Panel");
    EXPECT_EQ(panel.GetVersionLabel()->GetText(), plugin->GetVersionString());
    EXPECT_EQ(panel.GetDescriptionLabel()->GetText(), String("Virtual Drum Machine"));
    const UI::Text* labels[] = {panel.GetVersionLabel(), panel.GetDescriptionLabel(), panel.GetCopyrightLabel()};
    // The lines are 18 rows apart, and the first starts below the picture, which covers rows 0 to
    // 109.
    const int32_t tops[] = {118, 136, 154};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_GT(labels[i]->GetWidth(), 0);
        // The widths depend on the font, so the expected left edge is worked out from each label's
        // own width.
        EXPECT_EQ(labels[i]->GetRect().left, (303 - labels[i]->GetWidth()) / 2);
        EXPECT_EQ(labels[i]->GetRect().top, tops[i]);
        EXPECT_EQ(labels[i]->GetColor(), 0x000000u);
        // Whole on the panel, with room to spare on both sides: nothing of the text is cut.
        EXPECT_GE(labels[i]->GetRect().left, 16) << labels[i]->GetText().GetCString();
        EXPECT_LE(labels[i]->GetRect().right, 303 - 1 - 16) << labels[i]->GetText().GetCString();
    }

    // The recorder keeps the drawing calls in order, so the first fill has to be the background
    // over the whole panel and the first image the picture.
    DrawLog::Recorder log;
    panel.Paint(&log);
    ASSERT_FALSE(log.fills.empty());
    EXPECT_EQ(log.fills[0], std::make_pair(Rect(0, 302, 0, 199), Color(0xF0F0F0)));
    ASSERT_FALSE(log.images.empty());
    EXPECT_EQ(log.images[0].at, Point(0, 0));
    EXPECT_EQ(log.images[0].size, Size(303, 110)) << "images/AboutBox.png";

    frame->SetMainWindow(&panel);
    const WidgetShot::Picture shot = Paint();
    ASSERT_TRUE(WidgetShot::Write(WidgetShot::Folder("drum") / "about-box.png", shot));
    // The panel is a local of this test, so the frame has to let go of it before it is destroyed.
    frame->SetMainWindow(nullptr);
}

TEST_F(AboutPanelTest, ASplashOf250x100PutsTheRulesAtRows146And248)
{
    const std::unique_ptr<UI::Skin> skin = MakeSkin("Wide", Size(250, 100));
    AboutSkinPanel panel(&State(), frame.get(), nullptr, skin.get());
    EXPECT_EQ(panel.GetSize(), Size(296, 486));
    // The splash is centred in the panel's width: (296 - 250) / 2 = 23. The rules, the text block
    // and the address lines take the same left edge.
    EXPECT_EQ(panel.GetSplashLeft(), 23);

    DrawLog::Recorder log;
    panel.Paint(&log);
    ASSERT_FALSE(log.fills.empty());
    EXPECT_EQ(log.fills[0], std::make_pair(Rect(0, 295, 0, 485), Color(0xF0F0F0)));
    ASSERT_FALSE(log.images.empty());
    EXPECT_EQ(log.images[0].at, Point(23, 20));
    EXPECT_EQ(log.images[0].size, Size(250, 100));
    ASSERT_EQ(log.lines.size(), 2u);
    // The picture covers rows 20 to 119, with the first rule below it. Both rules run from the
    // splash's left edge to 23 + 250 = 273.
    EXPECT_EQ(log.lines[0].from, Point(23, 146));
    EXPECT_EQ(log.lines[0].to, Point(273, 146));
    EXPECT_EQ(log.lines[1].from, Point(23, 248));
    EXPECT_EQ(log.lines[1].to, Point(273, 248));
    EXPECT_EQ(log.lines[0].colour, 0x9D9D9Du);

    // The block is as wide as the splash, columns 23 to 272, and fills the space between the
    // rules: it starts 10 rows below the one at 146 and ends on the row just above the one at 248.
    EXPECT_EQ(panel.GetTextBlock()->GetRect(), Rect(23, 272, 156, 247));
    EXPECT_GT(panel.GetTextBlock()->GetLineCount(), 1u) << "wrapped at the splash width";
    EXPECT_EQ(panel.GetURLText()->GetRect().left, 23);
    EXPECT_EQ(panel.GetURLText()->GetRect().top, 257);
    // The height of the URL line comes from the font, so the place of the e-mail line is checked
    // relative to it.
    EXPECT_EQ(panel.GetEmailText()->GetRect().top, panel.GetURLText()->GetRect().bottom + 10);
    EXPECT_EQ(panel.GetURLText()->GetName(), panel.GetEmailText()->GetName()) << "both are \"About Skin URL\"";
    EXPECT_EQ(panel.GetEmailText()->GetColor(), 0x0000FFu);
    EXPECT_EQ(panel.GetEmailText()->GetText(), String("skins@skins.example"));
}

TEST_F(AboutPanelTest, ASkinWithoutSplashShowsThePlayButtonAndOneWithoutItsTextsIsRefused)
{
    const std::unique_ptr<UI::Skin> plain = MakeSkin("Plain", Size());
    AboutSkinPanel panel(&State(), frame.get(), nullptr, plain.get());
    // The 3 x 2 picture is the play button's, which stands in for the splash. It is centred the
    // same way: (296 - 3) / 2 = 146, with the half dropped.
    EXPECT_EQ(panel.GetSplashImage().GetSize(), Size(3, 2));
    EXPECT_EQ(panel.GetSplashLeft(), 146);

    // This skin does have a splash, so the missing strings are what makes the constructor throw.
    const std::unique_ptr<UI::Skin> mute = MakeSkin("Mute", Size(10, 10), false);
    EXPECT_THROW(AboutSkinPanel(&State(), frame.get(), nullptr, mute.get()), UI::Exception::InvalidSkin);
}

TEST_F(AboutPanelTest, TheBuiltInSkinsPanelShowsItsSplash)
{
    AboutSkinPanel panel(&State(), frame.get(), nullptr, Skin().get());
    EXPECT_EQ(panel.GetSplashImage().GetSize(), Size(256, 180));
    // The panel keeps its width of 296 for a wider splash: (296 - 256) / 2 = 20.
    EXPECT_EQ(panel.GetSplashLeft(), 20);
    frame->SetMainWindow(&panel);
    const WidgetShot::Picture shot = Paint();
    ASSERT_TRUE(WidgetShot::Write(WidgetShot::Folder("drum") / "about-skin-panel.png", shot));
    frame->SetMainWindow(nullptr);
}

TEST_F(AboutPanelTest, AMissingPanelOpensNoWindow)
{
    UI::Native::HostWindow host(&context, "About Skin Panel HostWindow");
    // The null panel is what a caller passes when the panel could not be built. The host must then
    // stay without a native window, not open an empty one.
    UI::ShowAboutWindow(&host, nullptr, Rect(0, 649, 0, 433), Point(100, 122), "Wide");
    EXPECT_EQ(host.GetNativeWindow(), nullptr) << "a skin panel that could not be built";
    EXPECT_FALSE(host.IsShown());
}
} // namespace
