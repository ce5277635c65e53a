// The bracket set: its bracket rectangles, the caption over its top edge, and the pixels.

#include <vector>

#include <gtest/gtest.h>

#include "UI/BracketSet.h"
#include "UI/HeadlessUI.h"
#include "UI/MemoryDrawContext.h"
#include "UI/PixelBuffer.h"
#include "UI/Text.h"

namespace
{
using HeadlessUI::HeadlessTest;

class BracketSetTest : public HeadlessTest
{
protected:
    BracketSetTest()
    {
        // The panel starts at the frame's origin, while the set sits at (10, 40) inside it.
        // Bracket rectangles are in the set's own coordinates, but the caption's position is in
        // the panel's.
        panel = Make(nullptr, "panel", Rect(Point(0, 0), Size(400, 300)));
        set = new UI::BracketSet(Frame(), panel, "Output Brackets", "Output");
        set->SetGeometry(10, 40, 200, 100);
    }
    HeadlessUI::LogWindow* panel;
    UI::BracketSet* set;
};

TEST_F(BracketSetTest, BracketsFrameTheSetAndTheCaptionIsCentredOnItsTopEdge)
{
    EXPECT_EQ(set->GetBracketWindow()->GetRect(), Rect(0, 199, 0, 99));
    EXPECT_FALSE(set->GetBracketWindow()->IsVisible());
    // Rectangles are left, right, top, bottom, with both ends included. The order is left bar,
    // right bar, the left bracket's top and bottom serif, then the right one's. Bars are 6 wide
    // and serifs 14 wide and 1 high, so at width 200 the right bar starts at 194 and its serifs at
    // 180.
    const std::vector<Rect> expected{Rect(0, 5, 0, 99),   Rect(194, 199, 0, 99), Rect(6, 19, 0, 0),
                                     Rect(6, 19, 99, 99), Rect(180, 193, 0, 0),  Rect(180, 193, 99, 99)};
    EXPECT_EQ(set->GetBracketRects(), expected);
    const UI::Text* pCaption = set->GetCaptionText();
    EXPECT_EQ(pCaption->GetParent(), panel);
    const int32_t w = pCaption->GetWidth();
    const int32_t h = pCaption->GetHeight();
    EXPECT_EQ(pCaption->GetRect().left, 10 + 100 - w / 2);
    EXPECT_EQ(pCaption->GetRect().top, 40 - h / 2);
    EXPECT_EQ(pCaption->GetColor(), UI::BracketSet::kDefaultColour);

    // The same caption object is resized and centred again, so the pointer fetched above stays
    // usable.
    set->SetCaption("A much longer output caption");
    EXPECT_GT(pCaption->GetWidth(), w);
    EXPECT_EQ(pCaption->GetRect().left, 10 + 100 - pCaption->GetWidth() / 2);
}

TEST_F(BracketSetTest, PaintFillsTheBarsAndSerifsInTheSetsColourOnly)
{
    set->SetColor(0xE0C020);
    EXPECT_EQ(set->GetCaptionText()->GetColor(), Color(0xE0C020));
    UI::MemoryDrawContext dc(SharedPtr<String>(new String("Bracket Test DrawContext")));
    dc.SetSize(set->GetSize());
    dc.SetOrigin(Point(0, 0));
    set->Paint(&dc);
    const UI::PixelBuffer& buffer = *dc.GetBuffer();
    // Rows lie a stride apart, which need not equal the width. The mask drops the top byte, so
    // only the colour is compared.
    auto at = [&](int32_t x, int32_t y) { return buffer.GetData()[y * buffer.GetStride() + x] & 0xFFFFFF; };
    const struct
    {
        // Most probes sit on either side of an edge: 5 and 6 at the left bar, 19 and 20 at the
        // serif's end, 180 and 179 at the right serif's start.
        int32_t x, y;
        bool bDrawn;
    } probes[] = {{0, 50, true},    {5, 50, true},    {6, 50, false},  {199, 0, true},
                  {193, 50, false}, {19, 0, true},    {20, 0, false},  {12, 1, false},
                  {180, 99, true},  {179, 99, false}, {100, 0, false}, {100, 99, false}};
    for (const auto& p : probes)
        EXPECT_EQ(at(p.x, p.y) == 0xE0C020u, p.bDrawn) << p.x << "," << p.y;
}

TEST_F(BracketSetTest, TheCaptionFollowsTheSetsVisibility)
{
    // The caption is the panel's child, not the set's, so hiding the set must hide it explicitly.
    set->Hide();
    EXPECT_FALSE(set->GetCaptionText()->IsVisible());
    set->Show();
    EXPECT_TRUE(set->GetCaptionText()->IsVisible());
}

TEST_F(BracketSetTest, ANarrowSetDrawsOverlappingSerifs)
{
    set->SetGeometry(10, 40, 30, 20);
    const std::vector<Rect> rects = set->GetBracketRects();
    // Asserted, because the indexing below would run past a shorter list.
    ASSERT_EQ(rects.size(), 6u);
    EXPECT_EQ(rects[2], Rect(6, 19, 0, 0));
    // At width 30 the right bar starts at 24 and its serif at 24 - 14 = 10, so the two serifs
    // share columns 10 to 19.
    EXPECT_EQ(rects[4], Rect(10, 23, 0, 0)); // reaches into the left bracket's serif
}
} // namespace
