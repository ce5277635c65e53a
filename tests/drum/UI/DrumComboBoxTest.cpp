// The info panel's skinned combo box and its list: the closed box, the list's size, place,
// rows and arrows, and the list open on the fake screen.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "UI/Context.h"
#include "UI/Font.h"
#include "UI/HeadlessUI.h"
#include "UI/ImageCache.h"
#include "UI/Native/DisplayGeometry.h"
#include "UI/Native/KeyCodes.h"
#include "UI/PopupHost.h"
#include "UI/WidgetShot.h"
#include "drum/UI/DrumComboBox.h"
#include "drum/UI/InvalidSkin.h"
#include "drum/UI/SkinnedWidgetTest.h"

namespace
{
// Checks the skinned combo box closed, by counting text-coloured pixels on the fake screen, and
// its list both unopened, by asking for its size, offset and rows, and open. Opening runs a nested
// loop inside the box's key handler, so the open tests hand their steps to a script that the loop
// plays, and compare most of the results after it has ended. Expected places are worked out in
// screen coordinates, the host's origin plus the box's position, against displays each test sets
// up. Row heights and image sizes come from the skin, while the 5-pixel margins are written out as
// numbers.
UI::Image Resource(const char* pszName)
{
    return UI::LoadImage(String("mac_resources/InfoPanel") + pszName + "Image.png");
}

// Looks at the bytes at shifts 0, 8 and 16 separately and ignores the top byte. With a tolerance
// of 40, 0x102030 and 0x103030 are near (16 apart in one channel); a difference of 41 in a single
// channel is already too much.
bool Near(uint32_t a, uint32_t b, int iTolerance)
{
    for (int shift = 0; shift <= 16; shift += 8)
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > iTolerance)
            return false;
    return true;
}

class DrumComboBoxTest : public SkinnedWidgets::SkinnedWidgetTest
{
protected:
    DrumComboBoxTest() : backend(system) {}
    // The boxes' host windows go before the backend that made their native windows.
    ~DrumComboBoxTest() override { host.reset(); }

    // The height 40 is only a filler: the box replaces it with the height of its left image.
    UI::DrumComboBox* MakeBox(const Point& at, int32_t iWidth, const std::vector<const char*>& items)
    {
        auto* p = new UI::DrumComboBox(Frame(), panel, "Output ComboBox", "InfoPanel", Skin().get());
        p->SetGeometry(at.x, at.y, iWidth, 40);
        for (const char* pszItem : items)
            p->AddItem(pszItem);
        return p;
    }
    // The cast is unchecked and holds for boxes that bring their own drum list; a null popup stays
    // null.
    static UI::DrumComboBoxPopup* List(UI::DrumComboBox* pBox)
    {
        return static_cast<UI::DrumComboBoxPopup*>(pBox->GetPopup());
    }
    // The list's expected width is measured with this default font, so it holds only while the
    // list draws its rows in the same one.
    UI::Font* Font() const { return context.GetFont(UI::FontRef()); }
    // Pixels of the screen rectangle near the colour.
    size_t CountNear(const Rect& screen, Color colour, int iTolerance = 40) const
    {
        // A Rect includes its right and bottom pixels, hence the <= in both loops: a box 148 wide
        // at x 70 covers 70 to 217.
        size_t n = 0;
        for (int32_t y = screen.top; y <= screen.bottom; ++y)
            for (int32_t x = screen.left; x <= screen.right; ++x)
                n += Near(system.GetScreenPixel(Point(x, y)), colour, iTolerance) ? 1 : 0;
        return n;
    }
    Rect ScreenRect(UI::Window* pWindow) const
    {
        return Rect(host->GetContentOrigin() + pWindow->GetAbsolutePosition(), pWindow->GetSize());
    }

    // As a member of the derived class it is destroyed before the inherited host would be; the
    // reset in the destructor turns that order round.
    HeadlessUI::HeadlessBackend backend;
};

TEST_F(DrumComboBoxTest, TheBoxTakesItsHeightFromTheLeftImageAndBringsItsOwnList)
{
    UI::DrumComboBox* pBox = MakeBox(Point(20, 20), 148, {"Main"});
    // The width is taken as asked, the height is not.
    EXPECT_EQ(pBox->GetSize(), Size(148, Resource("ComboBoxNormalLeft").GetSize().height));
    EXPECT_TRUE(pBox->Inherits("UI::ComboBox", true));
    EXPECT_EQ(pBox->GetMaxPopupHeight(), 1250);
    EXPECT_EQ(pBox->GetLabelText(), nullptr);
    ASSERT_NE(List(pBox), nullptr);
    EXPECT_TRUE(List(pBox)->Inherits("UI::ComboBoxPopup", true));
    EXPECT_EQ(List(pBox)->GetName(), String("Output ComboBox Popup"));
    EXPECT_EQ(List(pBox)->GetItemHeight(), Skin()->GetInt("InfoPanelComboBoxPopupItemHeight"));
    // A panel name without skin entries must fail in the constructor, so that no half-dressed box
    // comes into being.
    EXPECT_THROW(new UI::DrumComboBox(Frame(), panel, "Odd ComboBox", "NoSuchPanel", Skin().get()),
                 UI::Exception::InvalidSkin);
}

TEST_F(DrumComboBoxTest, TheClosedBoxShowsTheSelectedItemsTextAndNothingElse)
{
    UI::DrumComboBox* pBox = MakeBox(Point(20, 20), 148, {"Main", "Aux 1"});
    // The zero counts below rely on the box's own images having no pixel within 40 of this colour.
    const Color text = pBox->GetSelectedItemColour();
    pBox->SetText("free text");
    host->Pump();
    EXPECT_EQ(CountNear(ScreenRect(pBox), text), 0u) << "no selection: no text, not even the free text";

    pBox->SetSelectedIndex(checked_uint(1));
    host->Pump();
    EXPECT_GT(CountNear(ScreenRect(pBox), text), 10u);

    // Removing the selected row has to drop the selection with it, or the box would go on showing
    // an item that is gone.
    pBox->RemoveItem(1);
    host->Pump();
    EXPECT_EQ(CountNear(ScreenRect(pBox), text), 0u);

    pBox->SetSelectedIndex(checked_uint(0));
    // The disabled box is only written out as a picture to look at; nothing is compared.
    pBox->SetEnabled(false);
    host->Pump();
    WidgetShot::Write(WidgetShot::Folder("drum") / "combo-box-closed.png", WidgetShot::Grab(system, *host));
}

TEST_F(DrumComboBoxTest, TheListIsTheWidestTextPlusRoomForTheCheckMarkWhenOneIsSelected)
{
    UI::DrumComboBox* pBox = MakeBox(Point(20, 20), 148, {"Main", "Aux 12345", "B"});
    const int32_t iWidest = Font()->GetTextWidth("Aux 12345");
    const int32_t ih = List(pBox)->GetItemHeight();
    EXPECT_EQ(List(pBox)->GetContentSize(), Size(iWidest + 20, 3 * ih + 10));
    // The selected item is the shortest one, yet the list widens: the extra room, twice the check
    // mark's width, depends on there being a selection and not on which row has it.
    pBox->SetSelectedIndex(checked_uint(2));
    EXPECT_EQ(List(pBox)->GetContentSize(),
              Size(iWidest + 20 + 2 * Resource("ComboBoxPopupCheck").GetSize().width, 3 * ih + 10));
    // An empty list answers (-1, -1) instead of the size of its margins, even though an item was
    // selected just before.
    pBox->Clear();
    EXPECT_EQ(List(pBox)->GetContentSize(), Size(-1, -1));
}

TEST_F(DrumComboBoxTest, ItemsLieBelowTheTopMarginInRowsOfTheItemHeight)
{
    UI::DrumComboBox* pBox = MakeBox(Point(20, 20), 148, {"A", "B", "C"});
    UI::DrumComboBoxPopup* pList = List(pBox);
    const Size size = pList->GetContentSize();
    // The list has not been opened, so it gets its size by hand; the hit test needs it to tell
    // inside from outside.
    pList->SetSize(size.width, size.height);
    const int32_t ih = pList->GetItemHeight();
    // Row i covers y from 5 + i * ih to 5 + (i + 1) * ih - 1. If ih were 20, y 64 would be the
    // last line of row 2 and y 65 would already lie in the bottom margin, where there is no item.
    const struct
    {
        Point pt;
        checked_uint item;
    } cases[] = {
        {Point(5, 4), checked_uint()},       // top margin
        {Point(5, 5), checked_uint(0)},      //
        {Point(0, 5 + ih), checked_uint(1)}, //
        {Point(size.width - 1, 5 + 3 * ih - 1), checked_uint(2)},
        {Point(5, 5 + 3 * ih), checked_uint()}, // below the last item
        {Point(-1, 10), checked_uint()},        // outside
        {Point(size.width, 10), checked_uint()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pList->ItemAt(c.pt), c.item) << c.pt.x << "," << c.pt.y;
}

// The box's screen position is the host's content origin (50, 40) plus its place.
TEST_F(DrumComboBoxTest, TheListPutsTheSelectedRowOverTheBoxAndStaysFivePixelsInsideTheDisplay)
{
    // The second display begins at x 1280 and y 200, so its edges cannot be mistaken for the
    // screen's.
    system.SetDisplays({{Rect(0, 1279, 0, 799), Rect(1280, 2559, 200, 999)}, 0});
    UI::DrumComboBox* pBox = MakeBox(Point(100, 200), 148, {"0", "1", "2", "3", "4", "5", "6", "7"});
    UI::DrumComboBoxPopup* pList = List(pBox);
    const int32_t ih = pList->GetItemHeight();
    const int32_t iHeight = 8 * ih + 10;

    // Nothing selected: the first row lies over the box (5 px margin above).
    EXPECT_EQ(pList->GetPopupOffset(), Point(0, -5));
    pBox->SetSelectedIndex(checked_uint(3));
    // The offset counts from the box's top left corner: three rows and the top margin above it put
    // row 3 exactly over the box.
    EXPECT_EQ(pList->GetPopupOffset(), Point(0, -5 - 3 * ih));

    // Near the display's top with the selection far down: 5 px below the top.
    pBox->SetGeometry(100, 0, 148, 20);
    // Row 7 over the box would push the list above the screen. The box's top lies at screen y 40,
    // so a list starting at y 5 has the offset 5 - 40 = -35.
    pBox->SetSelectedIndex(checked_uint(7));
    EXPECT_EQ(pList->GetPopupOffset(), Point(0, 5 - 40));

    // A display whose top is not the screen's 0: its own top counts.
    host.reset();
    // The panel went with its host, so the pointer is cleared and the new box is made directly on
    // the new frame, without a parent.
    panel = nullptr;
    host = std::make_unique<UI::Native::HeadlessHost>(system, &context, Rect(Point(1300, 210), Size(400, 300)));
    pBox = new UI::DrumComboBox(host->GetFrame(), nullptr, "Output ComboBox", "InfoPanel", Skin().get());
    for (const char* psz : {"0", "1", "2", "3", "4", "5", "6", "7"})
        pBox->AddItem(psz);
    pBox->SetGeometry(0, 0, 148, 20);
    pBox->SetSelectedIndex(checked_uint(7));
    pList = List(pBox);
    // The list is held at y 200 + 5 = 205 and the box lies at 210, which gives -5. Counted from
    // the screen's 0 it would be -205.
    EXPECT_EQ(pList->GetPopupOffset(), Point(0, 200 + 5 - 210));

    // At the bottom and the right edge of that display: moved up and left, 5 px inside.
    host.reset();
    host = std::make_unique<UI::Native::HeadlessHost>(system, &context, Rect(Point(2200, 700), Size(400, 300)));
    pBox = new UI::DrumComboBox(host->GetFrame(), nullptr, "Output ComboBox", "InfoPanel", Skin().get());
    for (const char* psz : {"0", "1", "2", "3", "4", "5", "6", "7"})
        pBox->AddItem(psz);
    // In a host at (2200, 700) this puts the box at (2540, 950) on the screen, close to both far
    // edges of the second display.
    pBox->SetGeometry(340, 250, 148, 20);
    pBox->SetSelectedIndex(checked_uint(0));
    pList = List(pBox);
    const int32_t iWidth = pList->GetContentSize().width;
    // Worked across: the list's left edge is 2559 - width - 5, less the box's 2540. A list 60 wide
    // would start at 2494, an offset of -46. The height works the same way from 999 and 950.
    EXPECT_EQ(pList->GetPopupOffset(), Point(2559 - iWidth - 5 - 2540, 999 - iHeight - 5 - 950));
}

// The list opened by Enter, played inside the box's loop: each step sees it open.
class DrumComboBoxOpen : public DrumComboBoxTest
{
protected:
    void OpenAndPlay(UI::DrumComboBox* pBox, std::vector<std::function<void()>> steps)
    {
        // Escape goes in as the last step, through the list's own frame, so that the loop inside
        // OnKeyDown comes to an end.
        steps.push_back([pBox] {
            List(pBox)->GetHostWindow()->GetFrame()->HandleKey(UI::Frame::kKeyDown, UI::Native::kKeyEscape, 27, 0,
                                                               false);
        });
        // The script has to exist before the key is sent, because OnKeyDown does not return until
        // the list has closed. A forced quit would mean that the steps did not close it, which is
        // why HadToQuit must be false.
        HeadlessUI::LoopScript script(std::move(steps), [pBox] { return pBox->IsPopupOpen(); });
        pBox->OnKeyDown(UI::Native::kKeyKeypadEnter, 0, false);
        EXPECT_FALSE(script.HadToQuit());
        backend.Deliver();
    }
    Rect ListScreen(UI::DrumComboBox* pBox) const { return List(pBox)->GetHostWindow()->GetStructureRect(); }
    // The screen rectangle as it shows, after the list's window painted over the editor's
    // (the fake screen keeps no stacking order: the last copy wins).
    WidgetShot::Picture Shot(UI::DrumComboBox* pBox, const Rect& screen)
    {
        host->Pump();
        UI::Frame* pListFrame = List(pBox)->GetFrame();
        // The list has been painted already and may have nothing dirty left; without invalidating
        // its whole frame, Paint could leave the editor's pixels on top.
        pListFrame->InvalidateRect(pListFrame->GetRect(), false);
        pListFrame->Paint(true);
        WidgetShot::Picture picture(screen.GetSize(), 0);
        for (int32_t y = 0; y < screen.Height(); ++y)
            for (int32_t x = 0; x < screen.Width(); ++x)
                picture.At(x, y) = system.GetScreenPixel(Point(screen.left + x, screen.top + y)) & 0xFFFFFF;
        return picture;
    }
    // Rests the pointer on a screen point and lets one frame tick pass.
    void RestAt(const Point& global)
    {
        // The pointer moves before the tick, because it is the tick that looks at where the
        // pointer rests.
        system.SetMousePosition(global);
        host->Tick(1);
    }
};

TEST_F(DrumComboBoxOpen, TheOpenListLaysTheSelectedRowOverTheBoxAndTheHighlightFollowsThePointer)
{
    system.SetDisplays({{Rect(0, 1279, 0, 799)}, 0});
    UI::DrumComboBox* pBox =
        MakeBox(Point(120, 130), 148, {"Main", "Aux 1", "Aux 2", "Aux 3", "Aux 4", "Aux 5", "Aux 6"});
    pBox->SetSelectedIndex(checked_uint(2));
    host->Pump();
    UI::DrumComboBoxPopup* pList = List(pBox);
    const int32_t ih = pList->GetItemHeight();
    const Point box = host->GetContentOrigin() + Point(120, 130);
    Rect list;
    // The steps write through references into these locals, which must outlive the loop; the
    // values are compared once it has ended.
    std::vector<checked_uint> highlights;
    OpenAndPlay(pBox, {[&] {
                    list = ListScreen(pBox);
                    highlights.push_back(pList->GetHighlightedItem()); // none at the opening
                    // This is 3 pixels into row 4, past the top margin and four full rows.
                    RestAt(list.TopLeft() + Point(20, 5 + 4 * ih + 3));
                    highlights.push_back(pList->GetHighlightedItem());
                    WidgetShot::Write(WidgetShot::Folder("drum") / "combo-box-open.png",
                                      Shot(pBox, Rect(Point(50, 40), Size(400, 300))));
                    RestAt(list.TopLeft() + Point(-30, 20)); // off the list
                    highlights.push_back(pList->GetHighlightedItem());
                }});
    // Row 2 is selected, so two rows and the margin stand above the box's top.
    EXPECT_EQ(list.TopLeft(), Point(box.x, box.y - 5 - 2 * ih));
    EXPECT_EQ(list.Height(), 7 * ih + 10);
    EXPECT_EQ(highlights, (std::vector<checked_uint>{checked_uint(), 4u, checked_uint()}));
    EXPECT_FALSE(pList->GetScrollOffset().has_value()) << "a list that fits does not scroll";
    EXPECT_TRUE(Frame()->GetTimers().empty() && pList->GetFrame()->GetTimers().empty()) << "the tick timer stopped";
}

TEST_F(DrumComboBoxOpen, ATallListScrollsFivePixelsATickWhileThePointerRestsOnAnArrow)
{
    system.SetDisplays({{Rect(0, 1279, 0, 219)}, 0});
    std::vector<std::string> texts;
    for (int i = 0; i < 20; ++i)
        texts.push_back("Note " + std::to_string(i));
    std::vector<const char*> items;
    // The items borrow the strings' characters, so they are collected only after texts has stopped
    // growing; a later push_back could move the strings.
    for (const std::string& text : texts)
        items.push_back(text.c_str());
    UI::DrumComboBox* pBox = MakeBox(Point(120, 60), 148, items);
    UI::DrumComboBoxPopup* pList = List(pBox);
    const int32_t ih = pList->GetItemHeight();
    // The display has rows 0 to 219. Staying 5 inside at both ends leaves rows 5 to 214, which is
    // 210.
    const int32_t H = 219 - 9;
    // The largest offset: the full height of 20 rows and two margins, less what the window shows.
    const int32_t m = 20 * ih + 10 - H;
    struct Seen
    {
        int32_t iOffset;
        bool bUp;
        bool bDown;
        bool operator==(const Seen&) const = default;
    };
    std::vector<Seen> seen;
    const auto look = [&] {
        // A list without a scroll offset is noted as -1, so that it fails the comparison instead
        // of passing for offset 0.
        seen.push_back({pList->GetScrollOffset().value_or(-1), pList->IsUpArrowShown(), pList->IsDownArrowShown()});
    };
    OpenAndPlay(pBox, {[&] {
                    const Rect list = ListScreen(pBox);
                    EXPECT_EQ(list.Height(), H);
                    look();
                    const Point downArrow(list.left + list.Width() / 2, list.bottom - 2);
                    RestAt(downArrow);
                    look();
                    EXPECT_EQ(pList->ItemAt(Point(20, H - 2)), checked_uint()) << "nothing under an arrow";
                    // The limit of 200 ticks, 1000 pixels at 5 a tick, keeps the test from running
                    // forever if the arrow never goes away.
                    for (int i = 0; i < 200 && pList->IsDownArrowShown(); ++i)
                        RestAt(downArrow);
                    look();
                    WidgetShot::Write(WidgetShot::Folder("drum") / "combo-box-scrolled.png",
                                      Shot(pBox, Rect(Point(50, 0), Size(400, 220))));
                    RestAt(Point(list.left + 20, list.top + 2));
                    look();
                }});
    // The four looks are: at the opening, after one tick on the down arrow, at the end of the
    // scrolling, and after one tick back. The last step down stops at m exactly, even where less
    // than 5 was left.
    EXPECT_EQ(seen[0], (Seen{0, false, true}));
    EXPECT_EQ(seen[1], (Seen{5, true, true}));
    EXPECT_EQ(seen[2], (Seen{m, true, false}));
    EXPECT_EQ(seen[3], (Seen{m - 5, true, true}));
}

// The scroll offset that lays the selected row over the box counts from the top of the
// display that shows the list, which need not be the screen's 0.
TEST_F(DrumComboBoxOpen, TheOpeningOffsetCountsFromTheListDisplaysTop)
{
    system.SetDisplays({{Rect(0, 1279, 0, 799), Rect(1280, 2559, 300, 519)}, 0});
    host.reset();
    // The host's origin is y 310 and the box sits at 100 in it, so the box's top is at screen y
    // 410.
    host = std::make_unique<UI::Native::HeadlessHost>(system, &context, Rect(Point(1300, 310), Size(400, 200)));
    auto* pBox = new UI::DrumComboBox(host->GetFrame(), nullptr, "Output ComboBox", "InfoPanel", Skin().get());
    for (int i = 0; i < 20; ++i)
        pBox->AddItem(String("%1").Arg(i));
    pBox->SetGeometry(10, 100, 148, 20);
    pBox->SetSelectedIndex(checked_uint(12));
    UI::DrumComboBoxPopup* pList = List(pBox);
    const int32_t ih = pList->GetItemHeight();
    std::optional<int32_t> offset;
    Rect list;
    OpenAndPlay(pBox, {[&] {
                    offset = pList->GetScrollOffset();
                    list = ListScreen(pBox);
                }});
    EXPECT_EQ(list.top, 305);
    ASSERT_TRUE(offset.has_value());
    // The box lies 410 - 300 = 110 below the display's top. Subtracting 410 instead would give an
    // offset 300 too small and put another row over the box.
    EXPECT_EQ(*offset, 12 * ih + 10 - (410 - 300));
    // The selected row then lies over the box.
    EXPECT_EQ(list.top + 5 + 12 * ih - *offset, 410);
}
} // namespace
