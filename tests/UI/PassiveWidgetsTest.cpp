// Bitmap, Box, Line and the Palette: the passive pieces of the widget library.

#include <gtest/gtest.h>

#include "UI/Bitmap.h"
#include "UI/Box.h"
#include "UI/HeadlessUI.h"
#include "UI/Line.h"
#include "UI/Palette.h"
#include "UI/TestArchive.h"
#include "UI/WidgetShot.h"

namespace
{
using HeadlessUI::HeadlessTest;
using HeadlessUI::LogWindow;

// The golden picture below starts from this same colour, so it must stay equal to the panel's fill
// or every uncovered pixel would differ.
constexpr Color kPanel = 0x1E2430;

// Receives the bitmap's click signal through a slot, so a test can compare the number of emissions
// with the number of clicks it sent.
class ClickCount : public Object
{
    TAMBORO_OBJECT(ClickCount, Object, SLOTS((slotClicked)))

public:
    explicit ClickCount(UI::Bitmap* pBitmap) : Object("ClickCount")
    {
        Connect(pBitmap, "2sigClicked()", this, "1slotClicked()");
    }
    void slotClicked() { ++uCount; }
    uint32_t uCount = 0;
};

class PassiveWidgetsTest : public HeadlessTest
{
protected:
    PassiveWidgetsTest()
    {
        panel = Make(nullptr, "panel", Rect(Point(0, 0), Size(400, 300)));
        panel->fill = kPanel;
        // Lets the panel take the presses that a disabled bitmap passes on; the first test reads
        // them from the panel's log.
        panel->bHandleMouse = true;
    }
    static const UI::Image& Background() { return TestArchive::WidgetImages().at("Background.png"); }

    // gtest builds a new fixture object for each test, so every test starts with a fresh panel and
    // no children left from another one.
    LogWindow* panel;
};

TEST_F(PassiveWidgetsTest, ABitmapTakesItsImagesSizeLetsClicksThroughAndClicksOnceEnabled)
{
    auto* bitmap = new UI::Bitmap(Frame(), panel, "Background", Background(), Point(10, 20));
    EXPECT_EQ(bitmap->GetRect(), Rect(Point(10, 20), Size(64, 40)));
    // The position is accepted but the 200 by 200 size is not: the bitmap stays at the 64 by 40 of
    // its image.
    bitmap->SetGeometry(10, 20, 200, 200);
    EXPECT_EQ(bitmap->GetSize(), Size(64, 40));
    ClickCount clicks(bitmap);
    // Empties the log, so that front() below is the first entry the click itself produces.
    TakeLog();
    // The point lies inside the bitmap, which covers columns 10 to 73 and rows 20 to 59, so a
    // press reaching the panel must have passed through it.
    host->Click(Point(20, 30));
    EXPECT_EQ(clicks.uCount, 0u);
    EXPECT_EQ(TakeLog().front(), "panel:Down (20,30) m1");
    bitmap->SetEnabled(true);
    EXPECT_TRUE(host->Click(Point(20, 30)));
    EXPECT_TRUE(host->DoubleClick(Point(20, 30)));
    // One emission comes from the click and one from the double click, which therefore counts once
    // and not twice.
    EXPECT_EQ(clicks.uCount, 2u);
}

TEST_F(PassiveWidgetsTest, ABitmapOfAnEmptyImageKeepsItsSizeAndDrawsNothing)
{
    auto* bitmap = new UI::Bitmap(Frame(), panel, "Empty", UI::Image(), Point(30, 40), 3);
    EXPECT_EQ(bitmap->GetSize(), Size(1, 1));
    EXPECT_EQ(bitmap->GetDesignRole(), 3);
    // Images are looked up by name from here on, so the test stops if the archive cannot be
    // loaded.
    ASSERT_TRUE(TestArchive::Load());
    // A name that finds no image behaves like the empty image: the size stays at 1 by 1 until a
    // real image arrives.
    bitmap->SetImage("Widgets/Missing.png");
    EXPECT_EQ(bitmap->GetSize(), Size(1, 1));
    bitmap->SetImage("Widgets/Background.png");
    EXPECT_EQ(bitmap->GetSize(), Size(64, 40));
    auto* loaded = new UI::Bitmap(Frame(), panel, "Loaded", "Widgets/PadNormal.png", Point(0, 0));
    EXPECT_EQ(loaded->GetSize(), Size(30, 16));
}

TEST_F(PassiveWidgetsTest, ABoxIs100By100WithoutARectangleAndTakesAnInclusiveOne)
{
    auto* plain = new UI::Box(Frame(), panel, "Plain", false);
    EXPECT_EQ(plain->GetSize(), Size(100, 100));
    EXPECT_TRUE(plain->IsFilled());
    EXPECT_FALSE(plain->IsEnabled());
    // The four-number Rect takes left, right, top and bottom, both ends included: columns 10 to 19
    // and rows 5 to 9 give 10 by 5 pixels.
    auto* placed = new UI::Box(Frame(), panel, "Placed", true, 3, Color(0x3D8EF0), Rect(10, 19, 5, 9));
    EXPECT_EQ(placed->GetRect(), Rect(Point(10, 5), Size(10, 5)));
    EXPECT_FALSE(placed->IsFilled());
    EXPECT_EQ(placed->GetColor(), 0x3D8EF0u);
    // Switching from outline to filled marks nothing dirty, so a caller cannot count on this
    // setter alone for a repaint.
    EXPECT_TRUE(DirtyAfter([&] { placed->SetFilled(true); }).empty());
}

TEST_F(PassiveWidgetsTest, ALineIsDisabledOutOfTheDesignersReachAndOnePixelThick)
{
    auto* line = new UI::Line(Frame(), panel, "Caption Line");
    EXPECT_EQ(line->GetSize(), Size(100, 100));
    EXPECT_FALSE(line->IsEnabled());
    EXPECT_EQ(line->GetDesignRole(), 3);
    line->SetGeometry(0, 0, 300, 1);
    EXPECT_EQ(line->GetThickness(), 1);
}

// A bitmap, faded and plain; filled, outlined and translucent boxes; a horizontal, a
// vertical, a diagonal and a zero-width line.
TEST_F(PassiveWidgetsTest, ScreenshotShowsBitmapsBoxesAndLinesWhereAndHowTheyAreDrawn)
{
    new UI::Bitmap(Frame(), panel, "Background", Background(), Point(10, 10));
    auto* faded = new UI::Bitmap(Frame(), panel, "Faded", Background(), Point(90, 10));
    faded->SetTransparency(150);
    new UI::Box(Frame(), panel, "Filled", false, 3, Color(0x2E3A4C), Rect(10, 69, 70, 109));
    new UI::Box(Frame(), panel, "Outline", true, 3, Color(0xF2A93B), Rect(90, 149, 70, 109));
    // Overlaps both earlier boxes on rows 90 to 109: the filled one in columns 40 to 69, the
    // outline in columns 90 to 119. It is created last and blended last in the golden picture,
    // because blending depends on what already lies beneath.
    auto* interior = new UI::Box(Frame(), panel, "Interior", false, 3, Color(0xFFFFFF), Rect(40, 119, 90, 129));
    interior->SetTransparency(200);
    auto addLine = [&](const Rect& rect, Color colour) {
        auto* line = new UI::Line(Frame(), panel, "Line");
        line->SetColor(colour);
        // The shape follows from the size: height 1 gives a horizontal line, width 1 a vertical
        // one, and 100 by 100 a diagonal from the top left corner to the bottom right.
        line->SetGeometry(rect.left, rect.top, rect.Width(), rect.Height());
        return line;
    };
    addLine(Rect(Point(10, 150), Size(200, 1)), 0x3D8EF0);
    addLine(Rect(Point(220, 10), Size(1, 40)), 0x3D8EF0);
    addLine(Rect(Point(240, 10), Size(100, 100)), 0xE04040);
    // A width of zero must draw nothing, which is why the golden picture has no entry for this
    // line.
    addLine(Rect(Point(10, 170), Size(0, 20)), 0xFFFFFF);
    host->Pump();

    WidgetShot::Picture golden(Size(400, 300), kPanel);
    golden.Lay(Background(), Point(10, 10), 0);
    golden.Lay(Background(), Point(90, 10), 150);
    golden.Fill(Rect(10, 69, 70, 109), 0x2E3A4C);
    golden.Outline(Rect(90, 149, 70, 109), 0xF2A93B);
    golden.Blend(Rect(40, 119, 90, 129), 0xFFFFFF, 200);
    golden.Fill(Rect(Point(10, 150), Size(200, 1)), 0x3D8EF0);
    golden.Fill(Rect(Point(220, 10), Size(1, 40)), 0x3D8EF0);
    // The diagonal is built from one-pixel rectangles: i = 0 gives (240,10) and i = 99 gives
    // (339,109).
    for (int32_t i = 0; i < 100; ++i)
        golden.Fill(Rect(240 + i, 240 + i, 10 + i, 10 + i), 0xE04040);
    WidgetShot::ExpectMatches(WidgetShot::Grab(system, *host), golden, "UI", "bitmap-box-line");
}

// Colours and values are kept apart, so "Accent" holds one of each, and names are case-sensitive.
// A stored colour of 0 reads the same as a name that was never stored.
TEST(Palette, NamesAnswerWhatWasLastStoredUnderThemAndZeroOtherwise)
{
    UI::Palette palette;
    EXPECT_EQ(palette.GetColor("Accent"), 0u);
    EXPECT_EQ(palette.GetValue("Accent"), 0u);
    palette.SetColor("Accent", 0xF2A93B);
    palette.SetColor("accent", 0x3D8EF0);
    palette.SetValue("Accent", 120);
    EXPECT_EQ(palette.GetColor("Accent"), 0xF2A93Bu);
    EXPECT_EQ(palette.GetColor("accent"), 0x3D8EF0u);
    EXPECT_EQ(palette.GetValue("Accent"), 120u);
    EXPECT_EQ(palette.GetValue("accent"), 0u);
    palette.SetColor("Accent", 0);
    palette.SetValue("Accent", 30);
    EXPECT_EQ(palette.GetColor("Accent"), 0u);
    EXPECT_EQ(palette.GetValue("Accent"), 30u);
}

TEST_F(PassiveWidgetsTest, EveryUIContextOwnsAPalette)
{
    ASSERT_NE(context.GetPalette(), nullptr);
    context.GetPalette()->SetValue("Dim", 120);
    EXPECT_EQ(context.GetPalette()->GetValue("Dim"), 120u);
}
} // namespace
