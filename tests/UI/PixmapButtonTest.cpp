/*
 * Checks the size, images and repainting of a button that shows one image when up and another when
 * pressed. The fixture supplies a panel and the two test images, and MakeButton places a button on
 * it from those images directly. The tests then change a button's state or images and compare a
 * grabbed screen with a golden picture, or read back its rectangle and pixels. Where images are
 * looked up by resource name, the test archive has to be loaded first.
 */
#include <gtest/gtest.h>

#include "UI/HeadlessUI.h"
#include "UI/PixmapButton.h"
#include "UI/TestArchive.h"
#include "UI/WidgetShot.h"

namespace
{
using HeadlessUI::HeadlessTest;
using HeadlessUI::LogWindow;
using UI::PixmapButton;

constexpr Color kPanel = 0x1E2430;

class PixmapButtonTest : public HeadlessTest
{
protected:
    PixmapButtonTest()
    {
        panel = Make(nullptr, "panel", Rect(Point(0, 0), Size(400, 300)));
        panel->fill = kPanel;
    }
    static const UI::Image& Normal() { return TestArchive::WidgetImages().at("PadNormal.png"); }
    static const UI::Image& Pressed() { return TestArchive::WidgetImages().at("PadPressed.png"); }
    PixmapButton* MakeButton(const Point& at, const UI::Image& pressed = Pressed())
    {
        return new PixmapButton(Frame(), panel, "Pad", Normal(), pressed, at);
    }

    LogWindow* panel;
};

// Up, down, pressed and dragged outside (up but still captured), faded, disabled, and one
// with an empty pressed image that draws nothing, not even its child.
TEST_F(PixmapButtonTest, ScreenshotShowsEachStateWithItsImageAndTransparency)
{
    ASSERT_TRUE(TestArchive::Load());
    auto* up = new PixmapButton(Frame(), panel, "Up", "Widgets/Pad", Point(20, 20)); // from the resources
    PixmapButton* down = MakeButton(Point(70, 20));
    PixmapButton* dragged = MakeButton(Point(120, 20));
    PixmapButton* faded = MakeButton(Point(170, 20));
    PixmapButton* disabled = MakeButton(Point(220, 20));
    PixmapButton* halfEmpty = MakeButton(Point(270, 20), UI::Image());
    // The red fill would stand out against the panel if the child were painted despite its
    // parent's empty image.
    Make(halfEmpty, "child", Rect(Point(2, 2), Size(8, 8)))->fill = 0xFF0000;
    down->SetDown(true);
    faded->SetTransparency(100);
    disabled->SetEnabled(false);
    // The press lands inside the button at (120,20) and the move ends outside all buttons. m_bDown
    // is then false, yet the pressed image is still expected, so drawing cannot depend on that
    // flag alone.
    host->MouseDown(Point(125, 25));
    host->MouseMove(Point(300, 200));
    EXPECT_FALSE(dragged->m_bDown);
    host->Pump();

    WidgetShot::Picture golden(Size(400, 300), kPanel);
    golden.Lay(Normal(), Point(20, 20), 0);
    golden.Lay(Pressed(), Point(70, 20), 0);
    golden.Lay(Pressed(), Point(120, 20), 0);
    golden.Lay(Normal(), Point(170, 20), 100);
    // A disabled button is expected as its normal image at transparency 120, without any call to
    // SetTransparency.
    golden.Lay(Normal(), Point(220, 20), 120);
    WidgetShot::ExpectMatches(WidgetShot::Grab(system, *host), golden, "UI", "pixmap-button");
    EXPECT_EQ(up->GetSize(), Size(30, 16));

    // Released outside, the dragged button shows its normal image again.
    host->MouseUp(Point(300, 200));
    host->Pump();
    // The golden picture is reused, because nothing but the dragged button's image may have
    // changed.
    golden.Lay(Normal(), Point(120, 20), 0);
    WidgetShot::ExpectMatches(WidgetShot::Grab(system, *host), golden, "UI", "pixmap-button-released");
}

TEST_F(PixmapButtonTest, TheButtonKeepsItsNormalImagesSizeWhateverTheRectangleItIsGiven)
{
    PixmapButton* button = MakeButton(Point(40, 50));
    // The new position is taken and the 200 by 100 size ignored, so the button cannot be stretched
    // by its layout.
    button->SetGeometry(60, 70, 200, 100); // a skin rectangle wider than the image
    EXPECT_EQ(button->GetRect(), Rect(Point(60, 70), Size(30, 16)));
}

TEST_F(PixmapButtonTest, NewImagesTakeTheNormalImagesSizeAndAnEmptyNormalImageKeepsTheSize)
{
    auto* button = new PixmapButton(Frame(), panel, "Bare");
    EXPECT_TRUE(button->GetNormalImage().IsEmpty());
    button->SetGeometry(10, 10, 5, 5);
    // A button built without images adopts the normal image's 30 by 16 here, whatever geometry it
    // was given before.
    button->SetImages(Normal(), Pressed());
    EXPECT_EQ(button->GetSize(), Size(30, 16));
    // An empty normal image leaves no size to adopt, so the old one stays. The button must still
    // be repainted, as exactly one dirty rectangle covering it.
    const std::vector<Rect> dirty = DirtyAfter([&] { button->SetImages(UI::Image(), Pressed()); });
    EXPECT_EQ(button->GetSize(), Size(30, 16));
    EXPECT_EQ(dirty, std::vector<Rect>{button->GetAbsoluteRect()});
}

TEST_F(PixmapButtonTest, ImagesByPrefixLoadNormalAndPressedFromTheResources)
{
    ASSERT_TRUE(TestArchive::Load());
    auto* button = new PixmapButton(Frame(), panel, "Bare");
    // One prefix names both images: the normal and the pressed one are found under "Widgets/Pad".
    // One pixel of each is compared with the fixture's copies.
    button->SetImages("Widgets/Pad");
    EXPECT_EQ(button->GetNormalImage()->Row(5)[5], Normal()->Row(5)[5]);
    EXPECT_EQ(button->GetPressedImage()->Row(5)[5], Pressed()->Row(5)[5]);
    // A failed lookup replaces the old normal image with an empty one instead of keeping it, while
    // the size survives.
    button->SetImages("Widgets/Missing");
    EXPECT_TRUE(button->GetNormalImage().IsEmpty());
    EXPECT_EQ(button->GetSize(), Size(30, 16));
}
} // namespace
