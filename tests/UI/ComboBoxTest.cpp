// The combo box's items, selection, numbers, label and arrow keys on the headless frame:
// programmatic changes stay silent, user choices emit their three signals in order.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "HeadlessUI.h"
#include "UI/ComboBox.h"
#include "UI/Cursor.h"
#include "UI/Native/ModalScript.h"
#include "UI/Native/KeyCodes.h"
#include "UI/Native/WindowSystem.h"
#include "UI/Text.h"

namespace
{
using HeadlessUI::HeadlessTest;
using Events = std::vector<std::string>;

// Exercises a combo box mostly through direct calls to its handlers, without opening a list:
// items, selection, numbers, label, arrow keys and typing into the box. The log is connected to
// the box's three choice signals and its rename signal, so a test can tell a user's choice, which
// emits, from a change by program, which stays silent. One fixture has a plain box; the other has
// an editable box with a fixed text area. An edit runs modally inside the press that starts it, so
// the ModalScript with the answers has to exist before that press.
class ChoiceLog : public Object
{
    TAMBORO_OBJECT(ChoiceLog, Object,
                   SLOTS((slotChanged), (slotSelected, (uint, uIndex)), (slotValue),
                         (slotRenamed, (const String&, strText))))

public:
    explicit ChoiceLog(UI::ComboBox* pBox) : Object("ChoiceLog")
    {
        EXPECT_TRUE(Connect(pBox, "2sigUserSelectedItemChanged()", this, "1slotChanged()"));
        EXPECT_TRUE(Connect(pBox, "2sigUserItemSelected(uint)", this, "1slotSelected(uint)"));
        EXPECT_TRUE(Connect(pBox, "2sigUserFloatValueChanged()", this, "1slotValue()"));
        EXPECT_TRUE(Connect(pBox, "2sigRenamed(const String&)", this, "1slotRenamed(const String&)"));
    }
    void slotChanged() { events.push_back("Changed"); }
    void slotSelected(uint32_t uIndex) { events.push_back("Selected " + std::to_string(uIndex)); }
    void slotValue() { events.push_back("Value"); }
    void slotRenamed(const String& strText) { events.push_back(std::string("Renamed ") + strText.GetCString()); }
    Events Take() { return std::exchange(events, {}); }
    Events events;
};

class ComboBoxItems : public HeadlessTest
{
protected:
    // The box gets no geometry here; a test that depends on its place sets it. The others call the
    // box's handlers directly.
    ComboBoxItems()
    {
        main = Make(nullptr, "main", Rect(0, 399, 0, 299));
        box = new UI::ComboBox(Frame(), main, "Mode", "");
        log = std::make_unique<ChoiceLog>(box);
    }
    // Gives the items a text and no number, so a search by number has to read it from the text.
    void Fill(std::initializer_list<const char*> texts)
    {
        for (const char* sz : texts)
            box->AddItem(sz);
    }
    Events Choice(uint32_t uIndex) { return {"Changed", "Selected " + std::to_string(uIndex), "Value"}; }
    UI::Window* main;
    UI::ComboBox* box;
    std::unique_ptr<ChoiceLog> log;
};

TEST_F(ComboBoxItems, ArrowKeysWrapAtBothEndsAndEachChoiceEmitsThreeSignalsInOrder)
{
    struct Case
    {
        checked_uint start;
        uint32_t uKey;
        uint32_t uTarget;
    };
    // With three items, Down or Right from 2 wraps to 0, and Up or Left from 0 wraps to 2. Without
    // a selection either direction lands on item 0. The last case is a plain step from 1 to 2.
    const Case cases[] = {
        {checked_uint(2), UI::Native::kKeyDown, 0}, {checked_uint(2), UI::Native::kKeyRight, 0},
        {checked_uint(0), UI::Native::kKeyUp, 2},   {checked_uint(0), UI::Native::kKeyLeft, 2},
        {checked_uint(), UI::Native::kKeyUp, 0},    {checked_uint(), UI::Native::kKeyDown, 0},
        {checked_uint(1), UI::Native::kKeyDown, 2},
    };
    Fill({"Off", "Low", "High"});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.uKey);
        // Sets the start anew for each case; an unset index clears the selection that the case
        // before left behind.
        box->SetSelectedIndex(c.start);
        EXPECT_TRUE(log->Take().empty()); // programmatic: silent
        EXPECT_TRUE(box->OnKeyDown(c.uKey, 0, false));
        EXPECT_EQ(box->GetSelectedIndex(), checked_uint(c.uTarget));
        EXPECT_EQ(log->Take(), Choice(c.uTarget));
    }
    // False means that the box did not take the key, unlike the arrows.
    EXPECT_FALSE(box->OnKeyDown(UI::Native::kKeyReturn, 0, false));
}

TEST_F(ComboBoxItems, WithoutItemsTheArrowsAreConsumedAndChangeNothing)
{
    EXPECT_TRUE(box->OnKeyDown(UI::Native::kKeyDown, 0, false));
    EXPECT_FALSE(box->GetSelectedIndex().IsValid());
    EXPECT_TRUE(log->Take().empty());
}

TEST_F(ComboBoxItems, AUserChoiceOfTheSelectedItemEmitsAgainAndResetChoosesOnlyAChange)
{
    Fill({"A", "B"});
    box->slotSelectItem(1);
    box->slotSelectItem(1);
    // Two choices with three signals each; the second counts although item 1 was already selected.
    EXPECT_EQ(log->Take().size(), 6u);
    box->slotUserReset(); // no reset item: nothing
    EXPECT_TRUE(log->Take().empty());
    box->SetResetIndex(0);
    box->slotUserReset();
    EXPECT_EQ(log->Take(), Choice(0));
    box->slotUserReset(); // already the reset item
    EXPECT_TRUE(log->Take().empty());
}

TEST_F(ComboBoxItems, AnOptionPressChoosesTheResetItemAndWithoutOneChangesNothing)
{
    Fill({"A", "B"});
    box->SetSelectedIndex(1);
    // The fake system keeps the modifiers until they are set back, so both presses before the
    // reset to 0 are Option presses.
    system.SetKeyModifiers(UI::Native::kOptionKeyBit);
    EXPECT_TRUE(box->OnMouseDown(Point(5, 5), 0));
    EXPECT_TRUE(log->Take().empty()); // no reset item
    box->SetResetIndex(0);
    EXPECT_TRUE(box->OnMouseDown(Point(5, 5), 0));
    EXPECT_EQ(log->Take(), Choice(0));
    system.SetKeyModifiers(0);
    box->SetSelectedIndex(1);
    // A plain press takes the way to the list. This box has no list, so the call returns without a
    // nested loop and without a choice.
    EXPECT_TRUE(box->OnMouseDown(Point(5, 5), 0));
    EXPECT_TRUE(log->Take().empty());
}

TEST_F(ComboBoxItems, TheSelectionFollowsItsItemThroughInsertsAndRemovals)
{
    Fill({"a", "b", "c", "d"});
    box->SetSelectedIndex(2); // "c"
    // The items are now a, b, x, c, d, and the selection moves from 2 to 3 along with "c".
    box->InsertItem(2, "x");
    EXPECT_EQ(box->GetText(), String("c"));
    // With "a" gone everything shifts down by one, so "c" is back at index 2.
    box->RemoveItem(0);
    EXPECT_EQ(box->GetSelectedIndex(), checked_uint(2));
    EXPECT_EQ(box->GetText(), String("c"));
    // There are five items here: index 6 is refused, while index 5, equal to the count, is a valid
    // place to insert at the end.
    box->InsertItem(box->GetItemCount() + 1, "beyond"); // nothing
    box->InsertItem(box->GetItemCount(), "end");        // appends
    EXPECT_EQ(box->GetItemText(box->GetItemCount() - 1), String("end"));
    box->SetSelectedIndex(9); // out of range: nothing
    EXPECT_EQ(box->GetText(), String("c"));
    // Removing the selected item itself clears the selection; it does not pass to the neighbour
    // that takes over index 2.
    box->RemoveItem(2);
    EXPECT_FALSE(box->GetSelectedIndex().IsValid());
    EXPECT_TRUE(log->Take().empty());
}

TEST_F(ComboBoxItems, TheFreeTextShowsOnlyWithoutSelectionAndSurvivesSetItemsButNotClear)
{
    box->SetText("custom");
    box->SetItems({String("1"), String("2")});
    EXPECT_EQ(box->GetText(), String("custom"));
    box->SetSelectedIndex(1);
    EXPECT_EQ(box->GetText(), String("2"));
    // Drops the free text too. If it cleared just the items and the selection, "custom" would show
    // again here.
    box->Clear();
    EXPECT_EQ(box->GetText(), String());
    EXPECT_EQ(box->GetItemCount(), 0u);
}

TEST_F(ComboBoxItems, NumbersFindTheirItemByValueOrTextOrBecomeTheFreeText)
{
    Fill({"1", "2.5", "5"});
    // The text "Max" holds no number, so the value 10 is given with the item, and the search below
    // finds index 3 by it.
    box->AddItem("Max", checked_float(10.0f, true));
    box->SetFloatValue(2.5f);
    EXPECT_EQ(box->GetSelectedIndex(), checked_uint(1));
    box->SetFloatValue(10.0f);
    EXPECT_EQ(box->GetSelectedIndex(), checked_uint(3));
    EXPECT_EQ(box->GetFloatValue().fValue, 10.0f);
    // No item has this number, so the selection is cleared and the number, cut to one decimal,
    // becomes the free text.
    box->SetFloatValue(7.25f);
    EXPECT_FALSE(box->GetSelectedIndex().IsValid());
    EXPECT_EQ(box->GetText().GetLength(), 3u); // one decimal: "7.2" or "7.3" in the locale's form
    box->SetValueText("5");
    EXPECT_EQ(box->GetSelectedIndex(), checked_uint(2));
    box->SetValueText("six"); // not a number: nothing
    EXPECT_EQ(box->GetSelectedIndex(), checked_uint(2));
    // Unlike SetFloatValue, this keeps the text as given, and GetFloatValue then reads the number
    // back out of it.
    box->SetValueText("6.5");
    EXPECT_EQ(box->GetText(), String("6.5"));
    EXPECT_EQ(box->GetFloatValue().fValue, 6.5f);
    EXPECT_TRUE(log->Take().empty());
}

TEST_F(ComboBoxItems, TheLabelStandsTheGapLeftOfTheBoxAndFollowsItsVisibility)
{
    box->SetLabel("Tempo");
    UI::Text* pLabel = box->GetLabelText();
    ASSERT_NE(pLabel, nullptr);
    EXPECT_EQ(pLabel->GetParent(), main);
    EXPECT_EQ(pLabel->GetName(), String("Mode Label Text"));
    box->SetGeometry(100, 50, 100, 20);
    const Rect label = pLabel->GetRect();
    // Edges are inclusive: the box starts at x 100, the gap takes 97..99, so the label's last
    // pixel is at 96.
    EXPECT_EQ(label.right, 100 - 3 - 1);
    // Centred on the box's height and set one pixel lower: a label 14 high would start at 50 + 1 +
    // 3 = 54.
    EXPECT_EQ(label.top, 50 + 1 + (20 - label.Height()) / 2);
    box->SetLabelGap(10);
    EXPECT_EQ(pLabel->GetRect().right, 100 - 10 - 1);
    box->Hide();
    EXPECT_FALSE(pLabel->IsVisible());
    box->Show();
    EXPECT_TRUE(pLabel->IsVisible());
}

// ---- Editable mode

using UI::Native::ModalAnswer;
using UI::Native::ModalScript;

// Deletes the box from a handler of its rename, as a panel rebuilt on a rename would.
class BoxDeleter : public Object
{
    TAMBORO_OBJECT(BoxDeleter, Object, SLOTS((slotDelete, (const String&, strText))))

public:
    // Holds the caller's pointer by reference, so the deletion is visible there; that variable
    // must outlive this object.
    explicit BoxDeleter(UI::ComboBox*& pBox) : Object("BoxDeleter"), m_pBox(pBox)
    {
        EXPECT_TRUE(Connect(pBox, "2sigRenamed(const String&)", this, "1slotDelete(const String&)"));
    }
    // Clears the caller's pointer before the destructor runs, so nothing can read the old address
    // through it during or after the deletion.
    void slotDelete(const String&) { delete std::exchange(m_pBox, nullptr); }

private:
    UI::ComboBox*& m_pBox;
};

// A box whose text area is its middle: x 20..79, y 2..17 of the 100 x 20 box.
class EditableBox : public UI::ComboBox
{
public:
    using UI::ComboBox::ComboBox;
    // Fixed, so that the tests can probe the exact border pixels whatever the base class would
    // choose.
    Rect GetEditRect() const override { return Rect(20, 79, 2, 17); }
};

class ComboBoxEditing : public HeadlessTest
{
protected:
    ComboBoxEditing()
    {
        main = Make(nullptr, "main", Rect(0, 399, 0, 299));
        box = new EditableBox(Frame(), main, "Tempo", "");
        box->SetGeometry(100, 50, 100, 20);
        log = std::make_unique<ChoiceLog>(box);
        for (const char* sz : {"1", "2.5", "5"})
            box->AddItem(sz);
        box->SetEditable(true);
    }
    // Presses inside the edit area while the script types strTyped and presses uKey.
    void TypeInPlace(const char* szTyped, uint32_t uKey = UI::Native::kKeyReturn)
    {
        ModalScript script{ModalAnswer::Type(szTyped, uKey)};
        EXPECT_TRUE(box->OnMouseDown(Point(50, 10), 0));
        // The line below reads the first question, so a missing one must stop here. The assertion
        // leaves this helper alone; the calling test goes on.
        ASSERT_EQ(script.GetQuestions().size(), 1u);
        EXPECT_EQ(script.GetQuestions()[0].eKind, UI::Native::ModalKind::ValueEdit);
        // Kept in the fixture because the script is gone once this helper returns.
        questionText = script.GetQuestions()[0].strText;
    }
    // Counts by target, so timers that other objects have on the same frame do not matter.
    size_t BoxTimers() const
    {
        return size_t(std::count_if(Frame()->GetTimers().begin(), Frame()->GetTimers().end(),
                                    [this](const auto& t) { return t.pTarget == box; }));
    }
    UI::Window* main;
    EditableBox* box;
    std::unique_ptr<ChoiceLog> log;
    String questionText;
};

TEST_F(ComboBoxEditing, WithoutARangeTypedTextSelectsItsItemOrBecomesTheFreeText)
{
    struct Case
    {
        const char* szTyped;
        uint32_t uKey;
        checked_uint selected;
        const char* szText;
        Events events;
    };
    // The cases run in order on one box, each starting from what the last one left: the refused
    // "Slow" expects item 1 and "2.5" from the case before it.
    const Case cases[] = {
        {"5", UI::Native::kKeyReturn, checked_uint(2), "5", {"Renamed 5"}},
        {"Fast", UI::Native::kKeyReturn, checked_uint(), "Fast", {"Renamed Fast"}},
        {"2.5", UI::Native::kKeyKeypadEnter, checked_uint(1), "2.5", {"Renamed 2.5"}},
        {"Slow", UI::Native::kKeyEscape, checked_uint(1), "2.5", {}}, // refused: nothing changes
    };
    std::string strShown = "";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.szTyped);
        TypeInPlace(c.szTyped, c.uKey);
        EXPECT_EQ(std::string(questionText.GetCString()), strShown); // the field starts with the box's text
        EXPECT_EQ(box->GetSelectedIndex(), c.selected);
        EXPECT_EQ(std::string(box->GetText().GetCString()), c.szText);
        EXPECT_EQ(log->Take(), c.events);
        strShown = c.szText;
    }
}

TEST_F(ComboBoxEditing, InRangeModeTypedNumbersAreHeldToTheRangeAndOthersDropped)
{
    box->SetValueRange(1.0f, 10.0f);
    struct Case
    {
        const char* szTyped;
        checked_uint selected;
        float fValue;
        bool bTaken;
    };
    // The order matters: "fast" and "nan" are dropped, so they expect the free text 10 that "40"
    // left. A NaN compares false with both limits, so a simple comparison with the range would not
    // catch it.
    const Case cases[] = {
        {"2.5", checked_uint(1), 2.5f, true},  // inside, an item's number
        {"7.5", checked_uint(), 7.5f, true},   // inside, no item: free text
        {"0.25", checked_uint(0), 1.0f, true}, // below: the minimum, item "1"
        {"40", checked_uint(), 10.0f, true},   // above: the maximum as free text
        {"fast", checked_uint(), 10.0f, false}, {"nan", checked_uint(), 10.0f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.szTyped);
        TypeInPlace(c.szTyped);
        EXPECT_EQ(box->GetSelectedIndex(), c.selected);
        EXPECT_EQ(box->GetFloatValue().fValue, c.fValue);
        // The rename carries the text as typed, not the number held to the range: "40" reports
        // "Renamed 40" while the value becomes 10. "Value" follows when the number is taken.
        Events expected{std::string("Renamed ") + c.szTyped};
        if (c.bTaken)
            expected.push_back("Value");
        EXPECT_EQ(log->Take(), expected);
    }
}

TEST_F(ComboBoxEditing, OnlyAPressInsideTheEditAreaOfAnEditableBoxEdits)
{
    ModalScript script;
    EXPECT_TRUE(box->OnMouseDown(Point(10, 10), 0)); // left of the area: the list's path
    // x 79 is the last pixel of the area, so 80 is the first one to its right.
    EXPECT_TRUE(box->OnMouseDown(Point(80, 10), 0));
    box->SetEditable(false);
    EXPECT_TRUE(box->OnMouseDown(Point(50, 10), 0));
    EXPECT_TRUE(script.GetQuestions().empty());
    EXPECT_TRUE(log->Take().empty());
}

TEST_F(ComboBoxEditing, TheCursorIsTheIBeamOverTheEditAreaWhileEditable)
{
    const Point box0 = host->GetContentOrigin() + Point(100, 50);
    struct Case
    {
        Point at;
        uint32_t uCursor;
    };
    // (20, 2) and (79, 17) are opposite corners, still inside; x 19 and y 18 are the first pixels
    // outside. The last point lies left of the box altogether.
    const Case cases[] = {
        {Point(20, 2), UI::Cursor::IBeam},  {Point(79, 17), UI::Cursor::IBeam}, {Point(19, 10), UI::Cursor::Arrow},
        {Point(50, 18), UI::Cursor::Arrow}, {Point(50, 10), UI::Cursor::IBeam}, {Point(-30, 10), UI::Cursor::Arrow},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.y);
        system.SetMousePosition(box0 + c.at);
        // No mouse event is sent: the box notices the new position when its timer runs, so time
        // has to pass before the check.
        host->Tick(20);
        EXPECT_EQ(box->GetCursor().GetType(), c.uCursor);
    }
    system.SetMousePosition(box0 + Point(50, 10));
    host->Tick(20);
    box->SetEditable(false);
    // Turning editing off restores the arrow at once, without waiting for a tick; the tick after
    // it must not bring the I-beam back.
    EXPECT_EQ(box->GetCursor().GetType(), uint32_t(UI::Cursor::Arrow));
    host->Tick(20);
    EXPECT_EQ(box->GetCursor().GetType(), uint32_t(UI::Cursor::Arrow));
}

TEST_F(ComboBoxEditing, SetEditableStartsOneTickTimerAndOffStopsIt)
{
    EXPECT_EQ(BoxTimers(), 1u);
    box->SetEditable(true);
    EXPECT_EQ(BoxTimers(), 1u);
    box->SetEditable(false);
    EXPECT_EQ(BoxTimers(), 0u);
    // A second "off" must do no harm, and the next "on" must again end with one timer.
    box->SetEditable(false);
    box->SetEditable(true);
    EXPECT_EQ(BoxTimers(), 1u);
}

TEST_F(ComboBoxEditing, AHandlerOfTheRenameMayDeleteTheBox)
{
    // With a range set, "40" would normally be held to 10 and emit "Value", so its absence from
    // the log shows that the work stopped after the deletion.
    box->SetValueRange(1.0f, 10.0f);
    // The deleter clears this copy, not the fixture's box, which must not be used after the press.
    UI::ComboBox* pBox = box;
    BoxDeleter deleter(pBox);
    ModalScript script{ModalAnswer::Type("40")};
    // Sent through the frame rather than straight to the box, so the frame's own mouse handling
    // also has to cope with the deletion. (150, 60) is (50, 10) in the box, inside the edit area.
    EXPECT_TRUE(Frame()->HandleMouse(UI::Frame::kMouseDown, Point(150, 60), 0, 0));
    EXPECT_EQ(pBox, nullptr);
    EXPECT_EQ(log->Take(), Events{"Renamed 40"}); // nothing taken into the deleted box
}

TEST_F(ComboBoxEditing, AWholeBoxEditStartsFromTheSelectedItemsText)
{
    box->SetSelectedIndex(2);
    // EditTextInPlace is called directly below and works without editable mode; that mode governs
    // the press.
    box->SetEditable(false);
    // A click outside accepts the typed text as Return does; Escape is what refuses it.
    ModalScript script{ModalAnswer::ClickOutside("9")};
    String strOut;
    EXPECT_TRUE(box->EditTextInPlace(strOut));
    EXPECT_EQ(strOut, String("9"));
    ASSERT_EQ(script.GetQuestions().size(), 1u);
    EXPECT_EQ(script.GetQuestions()[0].strText, String("5"));
    EXPECT_EQ(log->Take(), Events{"Renamed 9"});
    EXPECT_EQ(box->GetSelectedIndex(), checked_uint(2)); // the edit alone changes nothing
}
} // namespace
