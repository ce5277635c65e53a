/*
 * Tests a push button together with the text label that sits to its left. The label is a separate
 * window and a child of the button's parent, so the button has to pass on moves and visibility
 * itself, while its own dimming stays with it. A small subclass paints a flat face and caption,
 * and the fixture places such buttons on a panel. The last test compares the fake screen with a
 * picture drawn directly with the font and fills, without the button's paint code.
 */
#include <gtest/gtest.h>

#include "UI/DrawContext.h"
#include "UI/Font.h"
#include "UI/HeadlessUI.h"
#include "UI/PixelBuffer.h"
#include "UI/PushButton.h"
#include "UI/TestArchive.h"
#include "UI/Text.h"
#include "UI/WidgetShot.h"

namespace
{
using HeadlessUI::HeadlessTest;
using HeadlessUI::LogWindow;
using UI::PushButton;

// The two face colours differ so that a screenshot shows whether a button is held down.
constexpr Color kPanel = 0x1E2430;
constexpr Color kFaceUp = 0x3A475A;
constexpr Color kFaceDown = 0xF2A93B;

// A push button drawn as a flat face with its caption at (6, 3), as a skinned subclass would.
class FacePushButton : public PushButton
{
public:
    using PushButton::PushButton;
    // Both draws use the effective transparency, so a disabled button's face and caption fade
    // together. Window::Paint comes last, so whatever it draws lands on top of the face.
    void Paint(UI::DrawContext* pDC) override
    {
        pDC->DrawRect(Rect(Point(0, 0), GetSize()), UI::DrawContext::Fill, m_bDown ? kFaceDown : kFaceUp,
                      GetEffectiveTransparency());
        pDC->DrawText(GetContext()->GetFont(UI::FontRef()), Point(6, 3), GetCaption(), 0xFFFFFF,
                      GetEffectiveTransparency());
        Window::Paint(pDC);
    }
};

class PushButtonTest : public HeadlessTest
{
protected:
    PushButtonTest()
    {
        panel = Make(nullptr, "panel", Rect(Point(0, 0), Size(400, 300)));
        panel->fill = kPanel;
    }
    FacePushButton* MakeButton(const String& strLabel, const Point& at)
    {
        // The window name "Auto Map" and the caption "Auto-Map" differ on purpose in the tests:
        // the label's name is built from the first, the painted text is the second.
        auto* button = new FacePushButton(Frame(), panel, "Auto Map", "Auto-Map", strLabel);
        // Only the position changes; the size is the one the constructor chose, 100 x 20 in these
        // tests.
        button->SetGeometry(at.x, at.y, button->GetWidth(), button->GetHeight());
        return button;
    }

    LogWindow* panel;
};

TEST_F(PushButtonTest, AButtonWithoutLabelTextHasNoLabelWindowUntilOneIsSet)
{
    FacePushButton* button = MakeButton("", Point(100, 50));
    EXPECT_EQ(button->GetSize(), Size(100, 20));
    EXPECT_EQ(button->GetLabel(), nullptr);
    EXPECT_EQ(button->GetLabelWidth(), 0);
    EXPECT_EQ(button->GetLabelText(), "");
    // The single child is the button itself, so no hidden label was made.
    EXPECT_EQ(panel->GetChildCount(), 1u);
    // Even an empty text creates the label, which then stays a child of the panel and not of the
    // button.
    button->SetLabelText("");
    ASSERT_NE(button->GetLabel(), nullptr);
    EXPECT_EQ(button->GetLabel()->GetParent(), panel);
    EXPECT_EQ(button->GetLabel()->GetName(), "Auto Map Label Text");
    EXPECT_EQ(button->GetLabel()->GetDesignRole(), 3);
    button->SetLabelText("Map");
    EXPECT_EQ(button->GetLabelText(), "Map");
    EXPECT_EQ(button->GetLabelWidth(), button->GetLabel()->GetWidth());
    // Right edges are inclusive: the button starts at 100, columns 97 to 99 are the gap, and the
    // label's last column is 96.
    EXPECT_EQ(button->GetLabel()->GetRect().right, 100 - 4);
}

struct LabelCase
{
    Size label;
    Point expected;
};

// The label's left is the button's left minus 3 minus the label's width, 100 - 3 - 40 = 57. Its
// top is 50 + (20 - 12) / 2 = 54, or 50 - 2 = 48 for the tall label, where rounding down would
// give 47.
TEST_F(PushButtonTest, TheLabelEndsThreePixelsLeftOfTheButtonCentredVertically)
{
    FacePushButton* button = MakeButton("Pattern", Point(100, 50));
    UI::Text* label = button->GetLabel();
    // 40 x 12 beside a button of height 20 at (100, 50); a label taller than the button gets
    // a negative offset truncated toward zero: (20 - 25) / 2 is -2.
    for (const LabelCase& c : {LabelCase{Size(40, 12), Point(57, 54)}, LabelCase{Size(40, 25), Point(57, 48)}})
    {
        label->SetSize(c.label.width, c.label.height);
        // Moving away and back makes the second call a real move, so the check does not depend on
        // what setting an unchanged geometry does.
        button->SetGeometry(0, 0, 100, 20);
        button->SetGeometry(100, 50, 100, 20);
        EXPECT_EQ(label->GetRect().TopLeft(), c.expected);
    }
    // The label is still 40 x 25 here: 200 - 3 - 40 = 157 and 80 - 2 = 78. The button's narrower
    // width plays no part.
    button->SetGeometry(200, 80, 60, 20);
    EXPECT_EQ(label->GetRect().TopLeft(), Point(157, 78));
}

TEST_F(PushButtonTest, HidingTheButtonHidesTheLabelAndDisablingDimsTheButtonOnly)
{
    FacePushButton* button = MakeButton("Swing", Point(100, 50));
    button->Hide();
    EXPECT_FALSE(button->GetLabel()->IsVisible());
    button->Show();
    EXPECT_TRUE(button->GetLabel()->IsVisible());
    // Disabling raises the button's effective transparency to 120; the label, not being its child,
    // stays at 0.
    button->SetEnabled(false);
    EXPECT_EQ(button->GetEffectiveTransparency(), 120);
    EXPECT_EQ(button->GetLabel()->GetEffectiveTransparency(), 0);
}

TEST_F(PushButtonTest, SettingTheCaptionAlwaysRepaints)
{
    FacePushButton* button = MakeButton("", Point(100, 50));
    // The text is the one the button already has, yet its whole rectangle must become dirty.
    EXPECT_EQ(DirtyAfter([&] { button->SetCaption("Auto-Map"); }), std::vector<Rect>{button->GetAbsoluteRect()});
    button->SetCaption("Cancel");
    EXPECT_EQ(button->GetCaption(), "Cancel");
}

TEST_F(PushButtonTest, LoadImagesReadsNormalAndPressedOrThePressedImageTwice)
{
    ASSERT_TRUE(TestArchive::Load());
    FacePushButton* button = MakeButton("", Point(100, 50));
    const UI::Image& normal = TestArchive::WidgetImages().at("PadNormal.png");
    const UI::Image& pressed = TestArchive::WidgetImages().at("PadPressed.png");
    // The base name is completed to PadNormal.png and PadPressed.png; with true, the pressed
    // picture serves for both states. One sample pixel tells which was loaded.
    button->LoadImages("Widgets/Pad", false);
    ASSERT_NE(button->GetNormalImage(), nullptr);
    EXPECT_EQ((*button->GetNormalImage())->Row(5)[5], normal->Row(5)[5]);
    EXPECT_EQ((*button->GetPressedImage())->Row(5)[5], pressed->Row(5)[5]);
    button->LoadImages("Widgets/Pad", true);
    EXPECT_EQ((*button->GetNormalImage())->Row(5)[5], pressed->Row(5)[5]);
    // An empty base name drops both pictures, and the getters then answer null.
    button->LoadImages("", false);
    EXPECT_EQ(button->GetNormalImage(), nullptr);
    EXPECT_EQ(button->GetPressedImage(), nullptr);
}

// Two push buttons with labels, one held down by the mouse.
TEST_F(PushButtonTest, ScreenshotShowsTheFaceTheCaptionAndTheLabelBesideIt)
{
    FacePushButton* up = MakeButton("Kit", Point(120, 30));
    FacePushButton* down = MakeButton("Pattern", Point(120, 70));
    // The point lies in the lower button only, which covers columns 120 to 219 and rows 70 to 89.
    host->MouseDown(Point(150, 80));
    EXPECT_TRUE(down->m_bDown);
    host->Pump();

    UI::PixelBuffer buffer(Size(400, 300));
    // Fills by stride, not width, so that padding at the row ends is covered as well.
    std::fill_n(buffer.GetData(), size_t(buffer.GetStride()) * 300, kPanel);
    UI::Font* pFont = context.GetFont(UI::FontRef());
    const Rect whole(0, 399, 0, 299);
    for (const FacePushButton* button : {up, down})
    {
        // The rectangle's bottom is inclusive, hence the <= in the row loop.
        const Rect face = button->GetAbsoluteRect();
        for (int32_t y = face.top; y <= face.bottom; ++y)
            std::fill_n(buffer.GetData() + y * buffer.GetStride() + face.left, face.Width(),
                        button->m_bDown ? kFaceDown : kFaceUp);
        // The caption is clipped to the face, whereas the label is clipped only to the whole
        // picture because it lies outside the face.
        pFont->DrawText(face.TopLeft() + Point(6, 3), "Auto-Map", 0xFFFFFF, 0, face, &buffer);
        const UI::Text* label = button->GetLabel();
        const int32_t iLabelX = face.left - 3 - pFont->GetTextWidth(label->GetText());
        const int32_t iLabelY = face.top + (20 - pFont->GetLineHeight()) / 2;
        pFont->DrawText(Point(iLabelX, iLabelY), label->GetText(), 0xFFFFFF, 0, whole, &buffer);
    }
    WidgetShot::Picture golden(Size(400, 300), 0);
    // The mask drops the top byte, leaving only the colour to compare.
    for (int32_t y = 0; y < 300; ++y)
        for (int32_t x = 0; x < 400; ++x)
            golden.At(x, y) = buffer.GetData()[y * buffer.GetStride() + x] & 0xFFFFFF;
    WidgetShot::ExpectMatches(WidgetShot::Grab(system, *host), golden, "UI", "push-button");
}
} // namespace
