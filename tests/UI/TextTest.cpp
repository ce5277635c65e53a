/*
 * Tests the text window against the fonts themselves: expected sizes, cut points and pixels are
 * computed from the same font objects the window draws with, so no font metric is written down as
 * a number. The shared fixture puts two more fonts into the context and makes a filled panel, and
 * each test places its texts in that panel. Size, repaint, colour, click, eliding and hit-index
 * rules are checked through calls and dirty rectangles. The last test paints a whole scene and
 * compares it with a picture built by calling the fonts directly.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "UI/Font.h"
#include "UI/HeadlessUI.h"
#include "UI/PixelBuffer.h"
#include "UI/Text.h"
#include "UI/WidgetShot.h"

namespace
{
using HeadlessUI::HeadlessTest;
using HeadlessUI::LogWindow;
using UI::FontRef;
using UI::Text;

// Fills the panel and the background of the expected picture alike; the last test also looks for
// it beside the clipped text to prove that no ink leaked.
constexpr Color kPanel = 0x1E2430;

class ClickLog : public Object
{
    TAMBORO_OBJECT(ClickLog, Object, SLOTS((slotClicked), (slotDoubleClicked)))

public:
    explicit ClickLog(Text* pText) : Object("ClickLog")
    {
        // Signals and slots are matched by string, so a renamed slot must change here as well as
        // in the macro and the method.
        Connect(pText, "2sigClicked()", this, "1slotClicked()");
        Connect(pText, "2sigDoubleClicked()", this, "1slotDoubleClicked()");
    }
    void slotClicked() { events.push_back("Clicked"); }
    void slotDoubleClicked() { events.push_back("DoubleClicked"); }
    // Both kinds share one list, so a test can check their order as well as their number.
    std::vector<std::string> events;
};

UI::FontSpec Spec(float fSize, int32_t iMode)
{
    UI::FontSpec spec;
    spec.strFace = "Arial";
    spec.fSize = fSize;
    spec.iMode = iMode;
    return spec;
}

// Font 0 is the frame's (Arial 11, whole pixels); 1 and 2 are larger and antialiased.
class TextTest : public HeadlessTest
{
protected:
    TextTest()
    {
        context.SetFont(1, SharedPtr<UI::Font>(new UI::Font(Spec(16.0f, 1))));
        context.SetFont(2, SharedPtr<UI::Font>(new UI::Font(Spec(9.0f, 1))));
        // The panel starts at the frame's origin, so a text's position in the panel is also its
        // point in the frame.
        panel = Make(nullptr, "panel", Rect(Point(0, 0), Size(400, 300)));
        panel->fill = kPanel;
    }
    UI::Font* FontOf(uint32_t uIndex) { return context.GetFont(FontRef(uIndex)); }

    LogWindow* panel;
};

TEST_F(TextTest, ATextTakesTheSizeOfItsTextInItsFontAndFollowsEveryChange)
{
    auto* text = new Text(Frame(), panel, "Label", "Kick", FontRef(), 1, Point(30, 40));
    EXPECT_EQ(text->GetRect(), Rect(Point(30, 40), Size(FontOf(0)->GetTextWidth("Kick"), FontOf(0)->GetLineHeight())));
    EXPECT_FALSE(text->IsEnabled());
    EXPECT_EQ(text->GetDesignRole(), 1);
    text->SetText("Kick Drum");
    EXPECT_EQ(text->GetWidth(), FontOf(0)->GetTextWidth("Kick Drum"));
    // An empty text has no width but keeps the line height of its font.
    text->SetText("");
    EXPECT_EQ(text->GetSize(), Size(0, FontOf(0)->GetLineHeight()));
    text->SetGeometry(50, 60, 300, 300); // owners move texts; the size stays the text's
    EXPECT_EQ(text->GetRect(), Rect(Point(50, 60), Size(0, FontOf(0)->GetLineHeight())));
    EXPECT_EQ(Text::MeasureText(Frame(), "Snare", FontRef(1)),
              Size(FontOf(1)->GetTextWidth("Snare"), FontOf(1)->GetLineHeight()));
}

TEST_F(TextTest, SettingTheSameTextRepaintsNothingAndANewTextRepaintsAtOnce)
{
    auto* text = new Text(Frame(), panel, "Label", "Hat", FontRef(), 0, Point(10, 10));
    EXPECT_TRUE(DirtyAfter([&] { text->SetText("Hat"); }).empty());
    // Taken before the change, because the repaint must cover the old place as well as the new
    // one.
    const Rect before = text->GetAbsoluteRect();
    const std::vector<Rect> dirty = DirtyAfter([&] { text->SetText("Open Hat"); });
    ASSERT_FALSE(dirty.empty());
    EXPECT_EQ(dirty.back(), Rect::Union(before, text->GetAbsoluteRect()));
}

TEST_F(TextTest, AFontBeyondEntryTwoIsIgnoredAndAnUnsetReferenceMeansEntryZero)
{
    auto* text = new Text(Frame(), panel, "Label", "Clap", FontRef(1));
    const Size large = text->GetSize();
    // The fixture sets no entry 3; the reference stays at 1 and nothing is repainted.
    EXPECT_TRUE(DirtyAfter([&] { text->SetFont(FontRef(3)); }).empty());
    EXPECT_EQ(text->GetFontRef().uIndex, 1u);
    EXPECT_TRUE(DirtyAfter([&] { text->SetFont(FontRef(1)); }).empty());
    EXPECT_FALSE(DirtyAfter([&] { text->SetFont(FontRef()); }).empty());
    EXPECT_NE(text->GetSize(), large);
    EXPECT_EQ(text->GetSize(), Size(FontOf(0)->GetTextWidth("Clap"), FontOf(0)->GetLineHeight()));
    // Entry 0 named outright is a change from unset, though it is the same font.
    EXPECT_FALSE(DirtyAfter([&] { text->SetFont(FontRef(0)); }).empty());
}

TEST_F(TextTest, ATextIsWhiteUnlessGivenAColour)
{
    EXPECT_EQ((new Text(Frame(), panel, "A", "A"))->GetColor(), 0xFFFFFFu);
    auto* text = new Text(Frame(), panel, "B", "B", FontRef(), 0, std::nullopt, Color(0xF2A93B));
    EXPECT_EQ(text->GetColor(), 0xF2A93Bu);
    text->SetColor(0x3D8EF0);
    EXPECT_EQ(text->GetColor(), 0x3D8EF0u);
}

TEST_F(TextTest, PressesPassThroughUntilTheTextIsEnabledThenClickOrDoubleClick)
{
    // The panel must take the mouse, or there would be no log entry to prove that the press went
    // through the text.
    panel->bHandleMouse = true;
    auto* text = new Text(Frame(), panel, "Label", "Tom", FontRef(), 0, Point(20, 20));
    ClickLog clicks(text);
    // Empties the log, so that its front entry below comes from this click.
    TakeLog();
    host->Click(Point(22, 24));
    EXPECT_TRUE(clicks.events.empty());
    EXPECT_EQ(TakeLog().front(), "panel:Down (22,24) m1");
    text->SetEnabled(true);
    host->Click(Point(22, 24));
    host->DoubleClick(Point(22, 24));
    // This release adds no second "Clicked" after the double click.
    host->MouseUp(Point(22, 24));
    EXPECT_EQ(clicks.events, (std::vector<std::string>{"Clicked", "DoubleClicked"}));
}

TEST_F(TextTest, ElidingKeepsNarrowTextsAndShortensTheRestWithAnEllipsis)
{
    // The window's own text is empty; it only lends its font to the strings measured and cut
    // below.
    auto* text = new Text(Frame(), panel, "Label", "");
    const String strLong = "Crash Cymbal Long Decay";
    const int32_t iWidth = text->GetTextWidth(strLong);
    // A text is kept only when it is strictly narrower than the limit: at iWidth + 1 it stays
    // whole, at exactly iWidth it is shortened.
    EXPECT_EQ(text->ElideText(strLong, iWidth + 1), strLong);
    const String strExact = text->ElideText(strLong, iWidth);
    EXPECT_TRUE(strExact.EndsWith("...", true));
    EXPECT_LT(text->GetTextWidth(strExact), iWidth);
    // The longest prefix that fits: one more character would not.
    const String strHalf = text->ElideText(strLong, iWidth / 2);
    // Takes off the three dots, leaving the count of kept bytes.
    const uint32_t uKept = strHalf.GetLength() - 3;
    EXPECT_TRUE(strLong.StartsWith(strHalf.Left(uKept), true));
    EXPECT_LT(text->GetTextWidth(strHalf), iWidth / 2);
    EXPECT_GE(text->GetTextWidth(strLong.Left(uKept + 1) + "..."), iWidth / 2);
    // With no room for any of the text, the result is the bare ellipsis, not an empty string.
    EXPECT_EQ(text->ElideText(strLong, 3), "...");
    // A character of several bytes is kept or dropped whole.
    const String strUmlaut = "\xC3\x9C\xC3\x9C\xC3\x9C\xC3\x9C\xC3\x9C\xC3\x9C";
    // Six characters of two bytes each, one pixel short of fitting. Lengths count bytes, so an odd
    // remainder after the dots would mean a split character.
    const String strCut = text->ElideText(strUmlaut, text->GetTextWidth(strUmlaut) - 1);
    EXPECT_EQ((strCut.GetLength() - 3) % 2, 0u);
}

TEST_F(TextTest, TheCharacterIndexIsTheNearestBoundaryFromTheLeftEdgeToTheRight)
{
    auto* text = new Text(Frame(), panel, "Label", "MIDI", FontRef(), 0, Point(0, 0));
    // Points outside the text clamp to its ends, 0 and 4 for "MIDI".
    EXPECT_EQ(text->GetCharacterIndexAt(Point(-20, 0)), checked_uint(0));
    EXPECT_EQ(text->GetCharacterIndexAt(Point(500, 0)), checked_uint(4));
    // Just left and right of the midpoint between boundaries 1 ("M") and 2 ("MI").
    const int32_t iOne = text->GetTextWidth("M");
    const int32_t iTwo = text->GetTextWidth("MI");
    // The midpoint itself belongs to the right-hand boundary. With boundaries at 9 and 12, iMid is
    // 10: x = 9 gives index 1 and x = 10 gives 2.
    const int32_t iMid = (iOne + iTwo) / 2;
    EXPECT_EQ(text->GetCharacterIndexAt(Point(iMid - 1, 0)), checked_uint(1));
    EXPECT_EQ(text->GetCharacterIndexAt(Point(iMid, 0)), checked_uint(2));
    text->SetText("");
    // An empty text yields an invalid index, not 0, so callers must test it before use.
    EXPECT_FALSE(text->GetCharacterIndexAt(Point(0, 0)).IsValid());
}

// Texts in both kinds of font, coloured, faded, centred in a window made larger than the
// text, and clipped by a narrow parent.
TEST_F(TextTest, ScreenshotDrawsEachTextAtItsOriginInItsColourClippedToItsParent)
{
    auto* plain = new Text(Frame(), panel, "Plain", "Kick 1: Velocity 127", FontRef(), 1, Point(12, 10));
    auto* large = new Text(Frame(), panel, "Large", "Snare Rim", FontRef(1), 1, Point(12, 32), Color(0xF2A93B));
    auto* faded = new Text(Frame(), panel, "Faded", "Muted channel", FontRef(2), 1, Point(12, 60));
    faded->SetTransparency(128);
    auto* centred = new Text(Frame(), panel, "Centred", "Ride", FontRef(), 1, Point(200, 10));
    const Size natural = centred->GetSize();
    // SetSize does enlarge the window, whereas SetGeometry leaves a text its own size. The spare
    // 40 by 12 pixels put the origin at (20, 6); the added 1 rounds up when the spare is odd.
    centred->SetSize(natural.width + 40, natural.height + 12);
    EXPECT_EQ(centred->GetTextOrigin(), Point((40 + 1) / 2, (12 + 1) / 2));
    LogWindow* narrow = Make(panel, "narrow", Rect(Point(200, 60), Size(48, 30)));
    narrow->fill = 0x2E3A4C;
    auto* clipped =
        new Text(Frame(), narrow, "Clipped", "Clipped at the parent", FontRef(), 1, Point(4, 8), Color(0x3D8EF0));
    host->Pump();

    // The golden picture: the fonts draw each text where the text's rule puts it.
    UI::PixelBuffer buffer(Size(400, 300));
    // The stride counts pixels, so this fills each row to its full stride.
    std::fill_n(buffer.GetData(), size_t(buffer.GetStride()) * 300, kPanel);
    // The arguments are left, right, top and bottom, with both ends included: 0 to 399 is 400
    // columns.
    const Rect whole(0, 399, 0, 299);
    auto draw = [&](const Text* pText, uint32_t uFont, uint8_t uLevel, const Rect& clip) {
        const Point at = pText->GetAbsolutePosition() + pText->GetTextOrigin();
        FontOf(uFont)->DrawText(at, pText->GetText(), pText->GetColor(), uLevel, clip, &buffer);
    };
    draw(plain, 0, 0, whole);
    draw(large, 1, 0, whole);
    draw(faded, 2, 128, whole);
    draw(centred, 0, 0, whole);
    // The narrow window's fill has to go in before its text, or it would cover the ink. Its
    // rectangle is then the clip for that text.
    const Rect narrowRect = narrow->GetAbsoluteRect();
    for (int32_t y = narrowRect.top; y <= narrowRect.bottom; ++y)
        std::fill_n(buffer.GetData() + y * buffer.GetStride() + narrowRect.left, narrowRect.Width(), 0x2E3A4C);
    draw(clipped, 0, 0, narrowRect);
    WidgetShot::Picture golden(Size(400, 300), 0);
    // Only the low 24 bits are kept, so the top byte plays no part in the comparison.
    for (int32_t y = 0; y < 300; ++y)
        for (int32_t x = 0; x < 400; ++x)
            golden.At(x, y) = buffer.GetData()[y * buffer.GetStride() + x] & 0xFFFFFF;
    const WidgetShot::Picture actual = WidgetShot::Grab(system, *host);
    WidgetShot::ExpectMatches(actual, golden, "UI", "text");
    // The clipped text left no ink beyond its parent's right edge.
    for (int32_t y = narrowRect.top; y <= narrowRect.bottom; ++y)
        EXPECT_EQ(actual.At(narrowRect.right + 1, y), kPanel);
}
} // namespace
