// The drum UI's bang button, master-view image button and progress indicator, with their
// images from the built-in skin, driven on the headless frame.

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "UI/HeadlessUI.h"
#include "drum/UI/BuiltInSkinTest.h"
#include "UI/MemoryDrawContext.h"
#include "UI/PixelBuffer.h"
#include "UI/WidgetShot.h"
#include "Util/FolderPath.h"
#include "Util/ResourceArchive.h"
#include "drum/UI/BangButton.h"
#include "drum/UI/DrumPixmapButton.h"
#include "drum/UI/ProgressIndicator.h"
#include "drum/UI/Skin.h"

namespace
{
using DrumWidgets::kPanel;
using HeadlessUI::LogWindow;

// Drives the two kinds of image button and the progress indicator on a headless host and compares
// what gets painted with pictures composed from the same skin images. The fixture fetches the four
// button faces, and its helpers place buttons on the inherited panel. The parameterised flash test
// paints a button straight into a memory context; the other tests send input through the host or
// look at the rectangles a change marks dirty. Golden pictures are laid in drawing order, the face
// first and the flash over it, because the blend depends on what already lies beneath.
class DrumButtonsTest : public DrumWidgets::BuiltInSkinTest
{
protected:
    DrumButtonsTest()
        : bang(Skin()->GetImage("ChannelBangButtonUnselectedImage"))
        , bangLit(Skin()->GetImage("ChannelBangButtonSelectedImage"))
        , play(Skin()->GetImage("MasterPlayButtonUnselectedImage"))
        , playLit(Skin()->GetImage("MasterPlayButtonSelectedImage"))
    {
    }
    UI::BangButton* MakeBang(const Point& at)
    {
        return new UI::BangButton(Frame(), panel, "Bang Button", bang, bangLit, at);
    }
    UI::DrumPixmapButton* MakePlay(const Point& at)
    {
        return new UI::DrumPixmapButton(Frame(), panel, "Play Button", play, playLit, at);
    }

    UI::Image bang, bangLit, play, playLit;
};

// ---- The flash, drawn into a memory context of the button's size

struct FlashCase
{
    uint8_t uTransparency;        // the window's own level t
    std::optional<uint8_t> level; // the flash level
    bool bDown;
    std::optional<uint8_t> flashAt; // the level the pressed image is laid over with, if at all
};

class BangFlash : public DrumButtonsTest, public ::testing::WithParamInterface<FlashCase>
{
};

// Traced for the case {60, 100}: the normal image is laid at 60, then the pressed image at 60 +
// 100 = 160. For {200, 100} the sum 300 stops at 255, where the flash no longer shows, instead of
// wrapping round to 44.
TEST_P(BangFlash, TheFlashLaysThePressedImageOverAtTheSumOfTheLevelsUpTo255)
{
    const FlashCase& c = GetParam();
    UI::BangButton* button = MakeBang(Point(0, 0));
    button->SetTransparency(c.uTransparency);
    button->SetFlashLevel(c.level);
    button->SetDown(c.bDown);

    UI::MemoryDrawContext dc(SharedPtr<String>(new String("Bang Test DrawContext")));
    dc.SetSize(button->GetSize());
    // The ground gets the panel colour before the button paints, since a half-transparent image
    // mixes with it; the golden picture starts from the same colour.
    dc.DrawRect(Rect(Point(0, 0), button->GetSize()), UI::DrawContext::Fill, kPanel, 0);
    dc.SetOrigin(Point(0, 0));
    button->Paint(&dc);

    WidgetShot::Picture golden(button->GetSize(), kPanel);
    // Being down chooses the face, and the window's own level applies to that face alone; the
    // flash brings its own level in flashAt.
    golden.Lay(c.bDown ? bangLit : bang, Point(0, 0), c.uTransparency);
    if (c.flashAt)
        golden.Lay(bangLit, Point(0, 0), *c.flashAt);
    const UI::PixelBuffer& buffer = *dc.GetBuffer();
    WidgetShot::Picture drawn(button->GetSize(), 0);
    // Rows are found by the buffer's stride, which need not equal the width. The mask drops the
    // top byte, so that the comparison is between plain 24-bit colours.
    for (int32_t y = 0; y < drawn.size.height; ++y)
        for (int32_t x = 0; x < drawn.size.width; ++x)
            drawn.At(x, y) = buffer.GetData()[y * buffer.GetStride() + x] & 0xFFFFFF;
    // The name carries all three inputs, so that no two cases share a picture: level 0 gives
    // "bang-flash-t0-level0" when up and "bang-flash-t0-level0-down" when held.
    const std::string strName = "bang-flash-t" + std::to_string(c.uTransparency) + "-level" +
                                (c.level ? std::to_string(*c.level) : std::string("none")) + (c.bDown ? "-down" : "");
    WidgetShot::ExpectMatches(drawn, golden, "drum", strName, 3);
}

INSTANTIATE_TEST_SUITE_P(Drum, BangFlash,
                         ::testing::Values(FlashCase{0, std::nullopt, false,
                                                     std::nullopt},             // no flash: the normal image
                                           FlashCase{0, 0, false, 0},           // level 0: the pressed image fully
                                           FlashCase{0, 128, false, 128},       // half
                                           FlashCase{60, 100, false, 160},      // the window's level adds
                                           FlashCase{200, 100, false, 255},     // 300 is cut to 255: invisible
                                           FlashCase{0, 0, true, std::nullopt}, // down: the pressed image, no flash
                                           FlashCase{90, 0, true, std::nullopt}));

// The steps build on each other: none to none is no change, none to 40 is one, 40 again is not,
// and 41 and back to none are. "No flash" is therefore a value of its own, distinct from level 0.
TEST_F(DrumButtonsTest, SettingTheFlashLevelRepaintsOnlyWhenItChanges)
{
    UI::BangButton* button = MakeBang(Point(40, 40));
    // Comparing with a list of one rectangle also demands that a change marks the whole button
    // once, not in several parts.
    const std::vector<Rect> whole{button->GetAbsoluteRect()};
    EXPECT_TRUE(DirtyAfter([&] { button->SetFlashLevel(std::nullopt); }).empty());
    EXPECT_EQ(DirtyAfter([&] { button->SetFlashLevel(uint8_t(40)); }), whole);
    EXPECT_TRUE(DirtyAfter([&] { button->SetFlashLevel(uint8_t(40)); }).empty());
    EXPECT_EQ(DirtyAfter([&] { button->SetFlashLevel(uint8_t(41)); }), whole);
    EXPECT_EQ(DirtyAfter([&] { button->SetFlashLevel(std::nullopt); }), whole);
    EXPECT_EQ(button->GetSize(), bang.GetSize());
}

TEST_F(DrumButtonsTest, AMasterButtonClickLeavesTheFocusWhereItWasAndABangButtonTakesIt)
{
    LogWindow* focused = Make(panel, "focused", Rect(Point(300, 200), Size(20, 20)));
    Frame()->SetFocus(focused);
    UI::DrumPixmapButton* pPlay = MakePlay(Point(20, 20));
    UI::BangButton* pBang = MakeBang(Point(100, 20));
    // The master button is clicked first, while the focus still lies on the other window; after
    // the bang button's click that could no longer be seen.
    EXPECT_TRUE(host->Click(Point(30, 30)));
    EXPECT_EQ(Frame()->GetFocusWindow(), focused);
    EXPECT_TRUE(host->Click(Point(105, 25)));
    EXPECT_EQ(Frame()->GetFocusWindow(), pBang);
    EXPECT_FALSE(pPlay->m_bTakeFocusOnClick);
}

TEST_F(DrumButtonsTest, AMasterButtonReportsItselfAsAPixmapButton)
{
    UI::DrumPixmapButton* pPlay = MakePlay(Point(20, 20));
    // The master button gives its base's class name, so a lookup by that name finds it; the bang
    // button gives its own name and still counts as a pixmap button by inheritance.
    EXPECT_STREQ(pPlay->GetClassName(), "UI::PixmapButton");
    EXPECT_TRUE(pPlay->Inherits("UI::PixmapButton", false));
    EXPECT_TRUE(pPlay->Inherits("UI::Button", true));
    UI::BangButton* pBang = MakeBang(Point(100, 20));
    EXPECT_STREQ(pBang->GetClassName(), "UI::BangButton");
    EXPECT_TRUE(pBang->Inherits("UI::PixmapButton", true));
}

TEST_F(DrumButtonsTest, TheProgressIndicatorDrawsNothingAndAnswersNoEvent)
{
    panel->bHandleMouse = true;
    auto* indicator = new UI::ProgressIndicator(Frame(), panel, "Progress Indicator");
    // The indicator covers x 100 to 219 and y 100 to 139, and its child 110 to 129 both ways, so
    // the point (150,120) hits the indicator itself and not the child.
    indicator->SetGeometry(100, 100, 120, 40);
    Make(indicator, "child", Rect(Point(10, 10), Size(20, 20)))->fill = 0xFF0000;
    Frame()->SetFocus(indicator);
    // Empties the log of what the setup caused, so that the first entry read below comes from the
    // mouse.
    TakeLog();
    EXPECT_TRUE(host->Click(Point(150, 120))); // the panel handles what the indicator leaves
    EXPECT_TRUE(host->MouseDown(Point(150, 120)));
    EXPECT_EQ(TakeLog().front(), "panel:Down (150,120) m1");
    host->MouseUp(Point(150, 120));
    // Called directly, the handlers must return false: that answer is what lets the press go on to
    // the panel. The key finds no taker at all, although the indicator has the focus.
    EXPECT_FALSE(indicator->OnMouseDown(Point(5, 5), 0));
    EXPECT_FALSE(indicator->OnKeyDown(65, 0, false));
    EXPECT_FALSE(host->KeyDown(65));

    // The golden picture is the bare panel, so the red child must stay invisible as well.
    WidgetShot::Picture golden(Size(400, 300), kPanel);
    // Time passes on the virtual clock; the frame ticks and repaints; the area stays the panel's.
    for (int i = 0; i < 10; ++i)
    {
        host->Tick(100);
        // Without the invalidation nothing would be dirty and Pump would have no reason to paint
        // the indicator.
        indicator->Invalidate();
        host->Pump();
    }
    WidgetShot::ExpectMatches(WidgetShot::Grab(system, *host), golden, "drum", "progress-indicator");
}

// Channel bang buttons at rest, flashing at three levels and held down; master transport
// buttons up and latched.
TEST_F(DrumButtonsTest, ScreenshotShowsBangFlashesAndMasterButtonsAsTheSkinDrawsThem)
{
    const std::optional<uint8_t> levels[] = {std::nullopt, uint8_t(0), uint8_t(100), uint8_t(200)};
    for (int i = 0; i < 4; ++i)
        MakeBang(Point(20 + i * 40, 20))->SetFlashLevel(levels[i]);
    UI::BangButton* held = MakeBang(Point(180, 20));
    held->SetFlashLevel(uint8_t(0));
    host->MouseDown(Point(185, 25));
    EXPECT_TRUE(held->m_bDown);
    UI::DrumPixmapButton* latched = MakePlay(Point(70, 70));
    MakePlay(Point(20, 70));
    // The mode is set before the click, so that the release leaves this button down.
    latched->m_iMode = UI::Button::Latch;
    // The press on the held button ends before the next click begins, so the two do not mix.
    host->MouseUp(Point(185, 25));
    host->Click(Point(80, 80));
    EXPECT_TRUE(latched->m_bDown);
    held->SetDown(true); // as the strip holds it while the channel is triggered from the keyboard
    host->Pump();

    WidgetShot::Picture golden(Size(400, 300), kPanel);
    for (int i = 0; i < 4; ++i)
    {
        // The first button has no level and keeps its bare face; at level 0 the second one is
        // fully covered by the pressed image.
        golden.Lay(bang, Point(20 + i * 40, 20), 0);
        if (levels[i])
            golden.Lay(bangLit, Point(20 + i * 40, 20), *levels[i]);
    }
    // The held button has flash level 0 too, but a button that is down shows the pressed image
    // once, with no flash over it.
    golden.Lay(bangLit, Point(180, 20), 0);
    golden.Lay(play, Point(20, 70), 0);
    golden.Lay(playLit, Point(70, 70), 0);
    WidgetShot::ExpectMatches(WidgetShot::Grab(system, *host), golden, "drum", "drum-buttons", 3);
}
} // namespace
