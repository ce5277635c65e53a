// The combo box's list: opening it in its own native window on the fake screen, the nested
// loop, choosing by press, by drag and release and by keys, the ways it closes, and its
// place on the display. Input inside the loop comes from a LoopScript.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "HeadlessUI.h"
#include "PopupHost.h"
#include "UI/ComboBox.h"
#include "UI/ComboBoxPopup.h"
#include "UI/Native/KeyCodes.h"
#include "UI/ScrollView.h"
#include "platform/EventLoop.h"

namespace
{
using Events = std::vector<std::string>;
using Steps = std::vector<std::function<void()>>;

// Drives a combo box's open list on a fake screen and checks what the box reports, where the
// list's window stands and what remains after it closes. The fixture makes a box, a plain row list
// and a log of the box's user signals. Opening the list starts a nested loop that holds the
// opening call until the list closes, so input for an open list is passed as steps to OpenAndPlay,
// which plays them inside that loop. What must be seen while the list is open is copied to locals
// in a step and checked afterwards. A native window whose close is posted stays counted until
// Deliver runs.
class ListChoiceLog : public Object
{
    TAMBORO_OBJECT(ListChoiceLog, Object, SLOTS((slotChanged), (slotSelected, (uint, uIndex)), (slotValue)))

public:
    explicit ListChoiceLog(UI::ComboBox* pBox) : Object("ListChoiceLog")
    {
        // A connection that fails would leave the log empty and let the checks for "no events"
        // pass for nothing, so each one is checked here.
        EXPECT_TRUE(Connect(pBox, "2sigUserSelectedItemChanged()", this, "1slotChanged()"));
        EXPECT_TRUE(Connect(pBox, "2sigUserItemSelected(uint)", this, "1slotSelected(uint)"));
        EXPECT_TRUE(Connect(pBox, "2sigUserFloatValueChanged()", this, "1slotValue()"));
    }
    void slotChanged() { events.push_back("Changed"); }
    void slotSelected(uint32_t uIndex)
    {
        events.push_back("Selected " + std::to_string(uIndex) + (bOpenWhileEmitting ? " (list open)" : ""));
        // The event is logged before the handler runs, so it is on record even if the handler
        // deletes the box. The test is needed because calling an empty std::function throws.
        if (onSelected)
            onSelected();
    }
    void slotValue() { events.push_back("Value"); }
    // Hands over the recorded events and leaves the log empty, so the next check sees just what
    // came after this one.
    Events Take() { return std::exchange(events, {}); }
    Events events;
    bool bOpenWhileEmitting = false;
    // Runs in the middle of the box's emission, after "Changed" and before "Value". Tests use it
    // to move the focus or to delete the box at that point.
    std::function<void()> onSelected;
};

// A plain list: rows of 10 pixels, 80 wide, placed just below the box; it keeps the
// highlight the base hands it and counts its openings and closings.
class RowList : public UI::ComboBoxPopup
{
public:
    // The list's size, its hit test and the tests' click points all use this height, so they stay
    // in step if it changes.
    static constexpr int32_t kRow = 10;
    RowList(UI::Native::HostWindow* pHost, UI::ComboBox* pBox) : UI::ComboBoxPopup(pHost, pBox) {}

    // Asks the box on each call, so the height follows items added later: 12 items give 80 x 120,
    // 30 items give 80 x 300.
    Size GetContentSize() override { return Size(80, int32_t(GetComboBox()->GetItemCount()) * kRow); }
    // Counted from the box's top-left corner: a box at y 50 with height 20 puts the list's first
    // row of pixels at y 70.
    Point GetPopupOffset() override { return Point(0, GetComboBox()->GetHeight()); }
    checked_uint GetHighlightedItem() const override { return highlighted; }
    void SetHighlightedItem(const checked_uint& item) override { highlighted = item; }
    checked_uint ItemAt(const Point& pt) const override
    {
        // A negative y has to be refused before the division, which rounds toward zero: -5 / 10 is
        // 0 and would count as row 0. With 12 items, y 119 is row 11 and y 120 is no row.
        if (pt.x < 0 || pt.x >= GetWidth() || pt.y < 0 || pt.y / kRow >= int32_t(GetComboBox()->GetItemCount()))
            return checked_uint();
        return checked_uint(uint32_t(pt.y / kRow));
    }
    void OnPopupOpened() override { ++iOpened; }
    void OnPopupClosed() override { ++iClosed; }

    checked_uint highlighted;
    int iOpened = 0;
    int iClosed = 0;
};

class ComboBoxList : public HeadlessUI::HeadlessTest
{
protected:
    // The backend is given the base fixture's window system, which exists by then because base
    // classes are constructed before members.
    ComboBoxList() : backend(system)
    {
        // The bounds are inclusive, so the display is 1280 x 800, with ample room below the box
        // for a list of 12 rows.
        system.SetDisplays({{Rect(0, 1279, 0, 799)}, 0});
        main = Make(nullptr, "main", Rect(0, 399, 0, 299));
        box = MakeBox(Point(100, 50), 12);
    }
    // The boxes' host windows go before the backend that made their native windows.
    ~ComboBoxList() override { host.reset(); }
    // Without bSetPopup the box keeps what the list factory gave it.
    UI::ComboBox* MakeBox(const Point& at, int iItems, bool bSetPopup = true)
    {
        auto* pBox = new UI::ComboBox(Frame(), main, "Mode", "");
        pBox->SetGeometry(at.x, at.y, 100, 20);
        if (bSetPopup)
        {
            // The list takes the box and the box's popup host window in its constructor, so the
            // box has to be made first and the list attached afterwards.
            list = new RowList(pBox->GetPopupHostWindow(), pBox);
            pBox->SetPopup(list);
        }
        else
            list = dynamic_cast<RowList*>(pBox->GetPopup());
        for (int i = 0; i < iItems; ++i)
            pBox->AddItem(String("Item %1").Arg(i));
        // Replacing the log also drops its events and its onSelected handler, so a box made later
        // in a test starts with an empty log and no handler.
        choices = std::make_unique<ListChoiceLog>(pBox);
        return pBox;
    }
    // The list has a frame of its own, apart from Frame(), which holds the box. Keys and presses
    // meant for the list go to this one.
    UI::Frame* ListFrame() const { return box->GetPopupHostWindow()->GetFrame(); }
    // The list's top-left corner on the screen.
    Point ListOrigin() const { return ListFrame()->GetScreenOrigin() + list->GetAbsolutePosition(); }
    // Gives the content coordinates that the host's mouse calls take: (10, 10) in the box at (100,
    // 50) becomes (110, 60).
    Point BoxPoint(const Point& pt) const { return box->GetAbsolutePosition() + pt; }
    // A box point that lies over the list's row.
    Point BoxPointOverRow(int iRow) const
    {
        // Goes through the screen, because box and list live in different native windows. A drag
        // that began on the box is still sent to the host while the pointer is over the list, so
        // its points must be in the host's coordinates.
        return ListOrigin() + Point(5, iRow * RowList::kRow + 5) - host->GetContentOrigin();
    }
    // A press and release on the list at a list point, as the list's native window gets them.
    void ClickList(const Point& pt)
    {
        UI::Frame* pFrame = ListFrame(); // the press may delete the box, not the list's frame
        // Adds the list's place in its frame and takes off the frame's origin. The list is read
        // before the press and not after it, since a handler of the choice may delete the box.
        const Point content = pt + list->GetAbsolutePosition() - pFrame->GetOriginPoint();
        system.SetMousePosition(ListOrigin() + pt);
        pFrame->HandleMouse(UI::Frame::kMouseDown, content, 0, 0);
        pFrame->HandleMouse(UI::Frame::kMouseUp, content, 0, 0);
    }
    // Sends a key down without a key up; the low byte of the key code doubles as the character.
    void KeyToList(uint32_t uKey) { ListFrame()->HandleKey(UI::Frame::kKeyDown, uKey, char(uKey & 0xFF), 0, false); }
    // Runs the steps inside the loop that the opening starts.
    void OpenAndPlay(const std::function<void()>& open, Steps steps)
    {
        // Counted first, because the next line moves the steps away.
        const size_t uSteps = steps.size();
        // The script asks this to learn whether the list is still open. The null check is needed
        // because a step may delete the box and clear the pointer.
        HeadlessUI::LoopScript script(std::move(steps), [this] { return box && box->IsPopupOpen(); });
        open();
        EXPECT_FALSE(script.HadToQuit()) << "the list was still open after the last step";
        EXPECT_EQ(script.GetPlayed(), uSteps) << "the list closed before the last step";
    }
    // Just the press: when a list opens, this call does not return until the list has closed, so
    // the release has to come from a step.
    void PressBox(const Point& pt = Point(10, 10)) { host->MouseDown(BoxPoint(pt)); }
    // Opens the list with a click on the box, then presses (no release) at (310, 210) on a
    // window "other" at (300, 200) that takes the mouse; the log starts empty at that press.
    void OpenAndPressOnAnotherWindow()
    {
        // The window covers x 300..339 and y 200..239, clear of the list, which covers x 100..179
        // and y 70..189. The press is thus outside the list and over a window that would log it.
        auto* pOther = Make(main, "other", Rect(Point(300, 200), Size(40, 40)));
        pOther->bHandleMouse = true;
        OpenAndPlay([&] { PressBox(); }, {[&] { host->MouseUp(BoxPoint(Point(10, 10))); },
                                          [&] {
                                              // Drops whatever the opening click logged, so the
                                              // log shows what the outside press itself causes.
                                              TakeLog();
                                              host->MouseDown(Point(310, 210));
                                          }});
    }

    HeadlessUI::HeadlessBackend backend;
    UI::Window* main;
    UI::ComboBox* box;
    RowList* list = nullptr;
    std::unique_ptr<ListChoiceLog> choices;
};

TEST_F(ComboBoxList, AClickOpensTheListBelowTheBoxAndAPressOnAnItemChoosesItAndCloses)
{
    bool bOpenAfterClick = false;
    Rect listScreen;
    OpenAndPlay([&] { PressBox(); }, {[&] { host->MouseUp(BoxPoint(Point(10, 10))); },
                                      [&] {
                                          bOpenAfterClick = box->IsPopupOpen();
                                          listScreen = Rect(ListOrigin(), list->GetSize());
                                          choices->bOpenWhileEmitting = true;
                                          // Row 2 covers y 20..29 of the list, and the click is at
                                          // y 23.
                                          ClickList(Point(5, 2 * RowList::kRow + 3));
                                      }});
    EXPECT_TRUE(bOpenAfterClick);
    // The box's top at 50 plus its height of 20 gives 70, and 12 rows of 10 give 120.
    EXPECT_EQ(listScreen, Rect(host->GetContentOrigin() + Point(100, 70), Size(80, 120)));
    EXPECT_EQ(choices->Take(), (Events{"Changed", "Selected 2 (list open)", "Value"}));
    EXPECT_EQ(box->GetSelectedIndex(), checked_uint(2));
    EXPECT_EQ(list->iOpened, 1);
    EXPECT_EQ(list->iClosed, 1);
    EXPECT_EQ(Frame()->GetFocusWindow(), box);
    EXPECT_EQ(Frame()->GetMouseCapture(), nullptr);
    // The native window goes with the posted close; the next opening makes a new one.
    EXPECT_EQ(backend.GetLiveCount(), 1u);
    backend.Deliver();
    EXPECT_EQ(backend.GetLiveCount(), 0u);
}

TEST_F(ComboBoxList, ADragOfThreePixelsOntoAnItemChoosesItAtTheReleaseAndLessChoosesNothing)
{
    const struct
    {
        const char* pszCase;
        Point from;
        int iDy; // extra downward distance of the drag inside the list
        bool bChooses;
    } cases[] = {
        {"a drag of 3 px onto item 4", Point(10, 10), 0, true},
        {"a press near the list's top, moved 2 px", Point(10, 18), -1, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszCase);
        bool bOpenAfterRelease = false;
        OpenAndPlay([&] { host->MouseDown(BoxPoint(c.from)); }, {[&] {
                        // The short drag goes from (10, 18) to (10, 20) in the box. The box is 20
                        // high, so it ends on the list's first row of pixels, over item 0: the
                        // distance alone keeps it from choosing.
                        const Point target = c.bChooses ? BoxPointOverRow(4) : BoxPoint(c.from) + Point(0, 2);
                        host->MouseMove(target);
                        host->MouseUp(target);
                        bOpenAfterRelease = box->IsPopupOpen();
                        // Without the Escape, the list of the short drag would still be open after
                        // the last step, and OpenAndPlay would report that.
                        if (bOpenAfterRelease)
                            KeyToList(UI::Native::kKeyEscape);
                    }});
        EXPECT_EQ(bOpenAfterRelease, !c.bChooses);
        EXPECT_EQ(choices->Take(), c.bChooses ? (Events{"Changed", "Selected 4", "Value"}) : Events{});
        EXPECT_EQ(Frame()->GetFocusWindow(), box);
        EXPECT_EQ(Frame()->GetMouseCapture(), nullptr);
        // Carries out the posted close, so the next case does not start with the old native window
        // still alive.
        backend.Deliver();
    }
}

TEST_F(ComboBoxList, APressOutsideClosesTheListAndReachesNoOtherWindow)
{
    OpenAndPressOnAnotherWindow();
    EXPECT_EQ(TakeLog(), Events{});
    EXPECT_FALSE(box->IsPopupOpen());
    EXPECT_EQ(list->iClosed, 1);
    EXPECT_EQ(backend.GetLiveCount(), 0u) << "closed at once, without a posted close";
    EXPECT_EQ(choices->Take(), Events{});
    host->MouseUp(Point(310, 210));
    EXPECT_EQ(TakeLog(), Events{}) << "nor does the release of that press";
    host->MouseDown(Point(310, 210));
    host->MouseUp(Point(310, 210));
    // The window logs its own coordinates: (310, 210) less its corner (300, 200) is (10, 10).
    EXPECT_EQ(TakeLog(), (Events{"other:Down (10,10) m1", "other:Up (10,10)"})) << "presses reach windows again";
}

// The release of the press that closed the list never came (it happened over another
// program): the next click elsewhere is whole.
TEST_F(ComboBoxList, APressAfterTheOneThatClosedTheListKeepsItsRelease)
{
    OpenAndPressOnAnotherWindow();
    // No release comes before this press. If the box were still waiting to swallow the old one, it
    // would take the release of this click and the log would hold the "Down" alone.
    host->MouseDown(Point(330, 230));
    host->MouseUp(Point(330, 230));
    EXPECT_EQ(TakeLog(), (Events{"other:Down (30,30) m1", "other:Up (30,30)"}));
}

TEST_F(ComboBoxList, KeysStepTheHighlightWithWrapAndReturnChoosesItEscapeChoosesNothing)
{
    std::vector<checked_uint> highlights;
    OpenAndPlay([&] { box->OnKeyDown(UI::Native::kKeyKeypadEnter, 0, false); }, {[&] {
                    highlights.push_back(list->highlighted); // the selection: none
                    KeyToList(UI::Native::kKeyUp);
                    highlights.push_back(list->highlighted);
                    KeyToList(UI::Native::kKeyUp);
                    highlights.push_back(list->highlighted);
                    KeyToList(UI::Native::kKeyRight);
                    highlights.push_back(list->highlighted);
                    KeyToList(UI::Native::kKeyReturn);
                }});
    // Up without a highlight goes to item 0, not to the last one; Up from 0 wraps to 11; Right
    // from 11 wraps to 0, which Return then chooses.
    EXPECT_EQ(highlights, (std::vector<checked_uint>{checked_uint(), 0u, 11u, 0u}));
    EXPECT_EQ(choices->Take(), (Events{"Changed", "Selected 0", "Value"}));
    backend.Deliver();

    OpenAndPlay([&] { box->OnKeyDown(UI::Native::kKeyKeypadEnter, 0, false); }, {[&] {
                    highlights.assign(1, list->highlighted); // now the selection
                    KeyToList(UI::Native::kKeyEscape);
                }});
    EXPECT_EQ(highlights, (std::vector<checked_uint>{0u}));
    EXPECT_EQ(choices->Take(), Events{});
    EXPECT_EQ(Frame()->GetFocusWindow(), box);
    // The count runs over both openings: one closed by Return, one by Escape.
    EXPECT_EQ(list->iClosed, 2);
}

TEST_F(ComboBoxList, ABoxWithoutItemsOpensNothing)
{
    box->Clear();
    // Runs without a LoopScript, since no nested loop may start here; there would be no step to
    // close the list.
    PressBox();
    host->MouseUp(BoxPoint(Point(10, 10)));
    EXPECT_TRUE(box->OnKeyDown(UI::Native::kKeyKeypadEnter, 0, false));
    EXPECT_EQ(list->iOpened, 0);
    EXPECT_EQ(backend.uCreated, 0u);
}

// Installs a list factory for one test.
class ListFactory
{
public:
    ListFactory(UI::Context& context, UI::CustomComboBoxPopupFactory pFactory) : m_context(context)
    {
        UI::SetCustomComboBoxPopupFactory(&context, pFactory);
    }
    // Sets null rather than the factory that was there before, so two of these must not overlap on
    // one context.
    ~ListFactory() { UI::SetCustomComboBoxPopupFactory(&m_context, nullptr); }
    // A copy would remove the factory when it is destroyed, while the first object still counts on
    // it.
    ListFactory(const ListFactory&) = delete;
    ListFactory& operator=(const ListFactory&) = delete;

private:
    UI::Context& m_context;
};

TEST_F(ComboBoxList, AListFromTheFactoryIsTakenAtConstructionAndChoosesLikeAnAttachedOne)
{
    // Static, so the factory lambda can reach it without a capture. It outlives the test body,
    // hence the clear before use.
    static std::vector<std::pair<UI::Native::HostWindow*, UI::ComboBox*>> asked;
    asked.clear();
    delete box;
    {
        // The factory is gone again before the list is opened below, so the box must have asked
        // for its list while it was constructed.
        ListFactory factory(context, [](UI::Native::HostWindow* pHost, UI::ComboBox* pBox) -> UI::ComboBoxPopup* {
            asked.emplace_back(pHost, pBox);
            return new RowList(pHost, pBox);
        });
        box = MakeBox(Point(100, 50), 12, false);
    }
    // An assertion that ends the test, because MakeBox leaves list null when the box's popup is no
    // RowList and the lines below dereference it.
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(asked,
              (std::vector<std::pair<UI::Native::HostWindow*, UI::ComboBox*>>{{box->GetPopupHostWindow(), box}}));
    EXPECT_EQ(list->GetParent(), box->GetPopupScrollView());
    EXPECT_EQ(box->GetPopupScrollView()->FindPane(list), checked_uint(0));
    OpenAndPlay([&] { PressBox(); },
                {[&] { host->MouseUp(BoxPoint(Point(10, 10))); }, [&] { ClickList(Point(5, 2 * RowList::kRow + 3)); }});
    EXPECT_EQ(choices->Take(), (Events{"Changed", "Selected 2", "Value"}));
    EXPECT_EQ(list->iOpened, 1);
    backend.Deliver();
}

TEST_F(ComboBoxList, ABoxThatGotNoListFromTheFactoryOpensNothingAndIsDeletedCleanly)
{
    delete box;
    // No factory is installed in this test and MakeBox attaches nothing, so the box is left
    // without a list.
    box = MakeBox(Point(100, 50), 12, false);
    EXPECT_EQ(box->GetPopup(), nullptr);
    EXPECT_EQ(box->GetPopupScrollView()->GetPaneCount(), 0u);
    PressBox();
    host->MouseUp(BoxPoint(Point(10, 10)));
    EXPECT_TRUE(box->OnKeyDown(UI::Native::kKeyKeypadEnter, 0, false));
    EXPECT_FALSE(box->IsPopupOpen());
    EXPECT_EQ(backend.uCreated, 0u);
    EXPECT_EQ(choices->Take(), Events{});
    delete box;
    box = nullptr;
}

TEST_F(ComboBoxList, DeactivationClosesTheListAndAChoiceThatOpensAnotherWindowKeepsTheFocusThere)
{
    OpenAndPlay([&] { PressBox(); }, {[&] { host->MouseUp(BoxPoint(Point(10, 10))); },
                                      [&] { box->GetPopupHostWindow()->sigDeactivated(); }});
    EXPECT_EQ(list->iClosed, 1);
    EXPECT_EQ(Frame()->GetFocusWindow(), box);
    backend.Deliver();

    // A handler of the choice moves the focus elsewhere, and the list's window is then
    // deactivated while the box still emits: the focus stays where the handler put it.
    auto* pOther = Make(main, "other", Rect(Point(300, 200), Size(40, 40)));
    choices->onSelected = [&] {
        Frame()->SetFocus(pOther);
        // The list's window is deactivated while the choice is still being emitted, so both the
        // choice and the deactivation have reason to close the list. The count of closings below
        // must still rise by one.
        box->GetPopupHostWindow()->sigDeactivated();
    };
    OpenAndPlay([&] { PressBox(); },
                {[&] { host->MouseUp(BoxPoint(Point(10, 10))); }, [&] { ClickList(Point(5, 5)); }});
    EXPECT_EQ(list->iClosed, 2) << "closed once";
    // The other window has the focus, or will have it when the editor is active again.
    EXPECT_TRUE(Frame()->GetFocusWindow() == pOther || Frame()->GetPendingFocus() == pOther);
    EXPECT_NE(Frame()->GetFocusWindow(), box);
}

TEST_F(ComboBoxList, AHandlerThatDeletesTheBoxWhileItsListIsOpenIsSafe)
{
    const struct
    {
        const char* pszCase;
        bool bByDrag;
    } cases[] = {{"a press on an item", false}, {"a drag released on an item", true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszCase);
        // The first case deleted the box, so the second needs a new one. MakeBox also makes a new
        // log, which is why the handler is set again on each turn.
        if (!box)
            box = MakeBox(Point(100, 50), 12);
        choices->onSelected = [&] {
            delete box;
            box = nullptr;
        };
        OpenAndPlay([&] { PressBox(); }, {[&] {
                        if (c.bByDrag)
                        {
                            const Point target = BoxPointOverRow(3);
                            host->MouseMove(target);
                            host->MouseUp(target);
                        }
                        else
                        {
                            host->MouseUp(BoxPoint(Point(10, 10)));
                            // y 35 lies in row 3, the same row the drag case releases on, so both
                            // cases expect the same events.
                            ClickList(Point(5, 35));
                        }
                    }});
        EXPECT_EQ(box, nullptr);
        // "Value" is missing because the box was deleted during "Selected" and has nothing left to
        // emit from.
        EXPECT_EQ(choices->Take(), (Events{"Changed", "Selected 3"}));
        EXPECT_EQ(backend.GetLiveCount(), 0u);
        EXPECT_EQ(Frame()->GetMouseCapture(), nullptr);
        // The point lies where the box stood (x 100..199, y 50..69). A release there must not find
        // its way to the deleted box.
        host->MouseUp(Point(150, 60));
    }
}

TEST_F(ComboBoxList, ARequestToQuitClosesTheListAndGoesOnToTheEnclosingLoop)
{
    bool bQuitSeen = false;
    // The enclosing loop: it ends on the quit request that arrives inside the list's loop.
    HeadlessUI::LoopScript outer(
        {[&] { OpenAndPlay([&] { PressBox(); }, {[&] { Platform::EventLoop::Instance().Quit(); }}); }}, nullptr);
    Platform::EventLoop::Instance().RunModal([&] {
        // Overwritten on every call, so it ends up true if at the last call the script had played
        // its step and the list was closed. Returning false leaves the end of the loop to the quit
        // request.
        bQuitSeen = outer.GetPlayed() == 1 && !box->IsPopupOpen();
        return false;
    });
    EXPECT_TRUE(bQuitSeen);
    EXPECT_FALSE(box->IsPopupOpen());
    EXPECT_EQ(list->iClosed, 1);
    EXPECT_EQ(backend.GetLiveCount(), 0u);
}

TEST_F(ComboBoxList, AListThatWouldReachBelowTheDisplayOpensAboveTheBoxAndATallOneIsClipped)
{
    box->SetGeometry(100, 250, 100, 20); // screen y 290: 12 rows end at 429
    // The display now ends at y 399, short of the 429 that the list would need below the box.
    system.SetDisplays({{Rect(0, 1279, 0, 399)}, 0});
    Rect listWindow;
    OpenAndPlay([&] { box->OnKeyDown(UI::Native::kKeyKeypadEnter, 0, false); }, {[&] {
                    listWindow = box->GetPopupHostWindow()->GetStructureRect();
                    KeyToList(UI::Native::kKeyEscape);
                }});
    const Point s = host->GetContentOrigin() + Point(100, 250);
    // The box's top is at y 290, so the list starts at 290 - 120 = 170 and ends at 289, directly
    // above the box.
    EXPECT_EQ(listWindow, Rect(Point(s.x, s.y + 20 - 120 - 20), Size(80, 120)));
    backend.Deliver();

    // 30 rows: 300 pixels, shown 150 high (the limit), scrolling in the scroll view.
    for (int i = 12; i < 30; ++i)
        box->AddItem("More");
    // On the tall display again, the full 300 pixels would fit below the box, from 310 to 609, so
    // it is the limit and not the screen edge that cuts the window to 150.
    system.SetDisplays({{Rect(0, 1279, 0, 799)}, 0});
    OpenAndPlay([&] { box->OnKeyDown(UI::Native::kKeyKeypadEnter, 0, false); }, {[&] {
                    listWindow = box->GetPopupHostWindow()->GetStructureRect();
                    KeyToList(UI::Native::kKeyEscape);
                }});
    EXPECT_EQ(listWindow.Height(), 150);
    EXPECT_EQ(box->GetPopupScrollView()->GetContentSize(), Size(80, 300));
    // The window is clipped but the list keeps its full height; the scroll view moves it behind
    // the 150 visible pixels.
    EXPECT_EQ(list->GetSize(), Size(80, 300));
}
} // namespace
