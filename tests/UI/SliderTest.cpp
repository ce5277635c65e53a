// The abstract slider's position arithmetic, mouse machine, repeats, keys and typed entry,
// driven through the frame on the headless window system.

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "UI/HeadlessUI.h"
#include "UI/Native/KeyCodes.h"
#include "UI/Slider.h"

namespace
{
using HeadlessUI::HeadlessTest;
using HeadlessUI::LogWindow;
using Events = std::vector<std::string>;

// A horizontal slider whose content is the whole window, or a vertical one; optional step
// areas left of (down) and right of (up) a track that then starts at x 10.
class PlainSlider : public UI::Slider
{
public:
    PlainSlider(UI::Frame* pFrame, UI::Window* pParent, uint32_t uOrientation)
        : UI::Slider(pFrame, pParent, "Plain", uOrientation)
    {
    }
    // Switches the step areas on. Tests set it before SetGeometry, so that the layout already sees
    // the narrower content.
    bool bStepAreas = false;
    Rect GetContentRect() const override
    {
        // With a width of 101 the content covers x 10..90, which is 81 wide, and the step areas
        // take 0..9 and 91..100.
        return bStepAreas ? Rect(10, GetWidth() - 11, 0, GetHeight() - 1) : UI::Slider::GetContentRect();
    }
    Rect GetStepDownRect() const override { return bStepAreas ? Rect(0, 9, 0, GetHeight() - 1) : Rect(); }
    Rect GetStepUpRect() const override
    {
        return bStepAreas ? Rect(GetWidth() - 10, GetWidth() - 1, 0, GetHeight() - 1) : Rect();
    }
    // Nothing is drawn, since the tests look at state, signals and geometry.
    void Paint(UI::DrawContext*) override {}
};

// A slider with a typed-entry area right of its track, as a readout would sit.
class EditSlider : public PlainSlider
{
public:
    using PlainSlider::PlainSlider;
    // The content is 100 wide whatever the window's width. At a width of 160 the edit area covers
    // x 110..159, and x 100..109 belong to neither.
    Rect GetContentRect() const override { return Rect(0, 99, 0, GetHeight() - 1); }
    Rect GetHorizontalEditRect() const override { return Rect(110, GetWidth() - 1, 0, GetHeight() - 1); }
};

// Writes the slider's signals, with their arguments, as strings into one list. Since every slot
// feeds the same list, a test can check the order across different signals, such as a position
// change before the focus and the grab.
class SliderLog : public Object
{
    TAMBORO_OBJECT(SliderLog, Object,
                   SLOTS((slotPosition, (uint, u)), (slotUserPosition, (uint, u)),
                         (slotPrecision, (uint, uBase), (int, iOffset)), (slotUndo), (slotUserEdit),
                         (slotEdited, (const String&, str)), (slotGrabbed), (slotReleased),
                         (slotStepped, (bool, bUp), (int, i), (bool, bRepeat)),
                         (slotPaged, (bool, bUp), (int, i), (bool, bRepeat)),
                         (slotKeyAdjust, (bool, bUp), (const checked_uint&, step), (bool, bRepeat)), (slotKeyRelease),
                         (slotDoubleClicked), (slotAltClicked), (slotGrabFocus), (slotReceivedFocus), (slotLostFocus)))

public:
    explicit SliderLog(UI::Slider* p) : Object("SliderLog")
    {
        // Each connection is expected to succeed, because a slot that was silently left
        // unconnected would make the checks for missing events pass for the wrong reason.
        EXPECT_TRUE(Connect(p, "2sigPositionChanged(uint)", this, "1slotPosition(uint)"));
        EXPECT_TRUE(Connect(p, "2sigUserPositionChanged(uint)", this, "1slotUserPosition(uint)"));
        EXPECT_TRUE(Connect(p, "2sigPrecisionMouseMove(uint,int)", this, "1slotPrecision(uint,int)"));
        EXPECT_TRUE(Connect(p, "2sigPostUndoEvent()", this, "1slotUndo()"));
        EXPECT_TRUE(Connect(p, "2sigUserEdit()", this, "1slotUserEdit()"));
        EXPECT_TRUE(Connect(p, "2sigEdited(const String&)", this, "1slotEdited(const String&)"));
        EXPECT_TRUE(Connect(p, "2sigMouseGrabbed()", this, "1slotGrabbed()"));
        EXPECT_TRUE(Connect(p, "2sigMouseReleased()", this, "1slotReleased()"));
        EXPECT_TRUE(Connect(p, "2sigUserStepped(bool,int,bool)", this, "1slotStepped(bool,int,bool)"));
        EXPECT_TRUE(Connect(p, "2sigUserPaged(bool,int,bool)", this, "1slotPaged(bool,int,bool)"));
        EXPECT_TRUE(Connect(p, "2sigKeyAdjust(bool,const checked_uint&,bool)", this,
                            "1slotKeyAdjust(bool,const checked_uint&,bool)"));
        EXPECT_TRUE(Connect(p, "2sigKeyRelease()", this, "1slotKeyRelease()"));
        EXPECT_TRUE(Connect(p, "2sigSliderDoubleClicked()", this, "1slotDoubleClicked()"));
        EXPECT_TRUE(Connect(p, "2sigAltClicked()", this, "1slotAltClicked()"));
        EXPECT_TRUE(Connect(p, "2sigGrabFocus()", this, "1slotGrabFocus()"));
        EXPECT_TRUE(Connect(p, "2sigReceivedFocus()", this, "1slotReceivedFocus()"));
        EXPECT_TRUE(Connect(p, "2sigLostFocus()", this, "1slotLostFocus()"));
    }
    void slotPosition(uint u) { Add("Position " + std::to_string(u)); }
    void slotUserPosition(uint u) { Add("User " + std::to_string(u)); }
    void slotPrecision(uint uBase, int iOffset)
    {
        Add("Precision " + std::to_string(uBase) + " " + std::to_string(iOffset));
    }
    void slotUndo() { Add("Undo"); }
    void slotUserEdit() { Add("UserEdit"); }
    void slotEdited(const String& str) { Add(std::string("Edited ") + str.GetCString()); }
    void slotGrabbed() { Add("Grabbed"); }
    void slotReleased() { Add("Released"); }
    void slotStepped(bool bUp, int i, bool bRepeat) { Add(Dir("Stepped", bUp, i, bRepeat)); }
    void slotPaged(bool bUp, int i, bool bRepeat) { Add(Dir("Paged", bUp, i, bRepeat)); }
    void slotKeyAdjust(bool bUp, const checked_uint& step, bool bRepeat)
    {
        // An unset step is spelled out, because Home and End send no step class and must not be
        // confused with class 0.
        Add(std::string("Key ") + (bUp ? "up " : "down ") + (step ? std::to_string(step.Value()) : "unset") +
            (bRepeat ? " repeat" : ""));
    }
    void slotKeyRelease() { Add("KeyRelease"); }
    void slotDoubleClicked() { Add("DoubleClicked"); }
    void slotAltClicked() { Add("AltClicked"); }
    void slotGrabFocus() { Add("GrabFocus"); }
    void slotReceivedFocus() { Add("ReceivedFocus"); }
    void slotLostFocus() { Add("LostFocus"); }

    Events Take() { return m_events.Take(); }

private:
    // Builds the text shared by steps and pages, for example "Paged up 80 repeat": the direction,
    // the position under the mouse and whether a held press caused it.
    static std::string Dir(const char* psz, bool bUp, int i, bool bRepeat)
    {
        return std::string(psz) + (bUp ? " up " : " down ") + std::to_string(i) + (bRepeat ? " repeat" : "");
    }
    void Add(const std::string& s) { m_events.Add(s); }
    HeadlessUI::EventList m_events;
};

// A 100 x 20 horizontal slider at (20, 20) of a panel over the frame: positions 0..100.
class SliderTest : public HeadlessTest
{
protected:
    SliderTest()
    {
        panel = Make(nullptr, "panel", Rect(Point(0, 0), Size(400, 300)));
        slider = new PlainSlider(Frame(), panel, UI::Slider::Horizontal);
        slider->SetGeometry(20, 20, 100, 20);
        // The log is connected after SetGeometry, so what the first layout may signal does not
        // reach the tests.
        signals = std::make_unique<SliderLog>(slider);
        host->Pump();
        TakeLog();
    }
    // Some tests leave modifier keys set on the window system; this clears them whichever way the
    // test ended.
    ~SliderTest() override { system.SetKeyModifiers(0); }
    // Frame coordinates of a point along the slider's content.
    static Point At(int32_t x) { return Point(20 + x, 30); }

    LogWindow* panel;
    PlainSlider* slider;
    std::unique_ptr<SliderLog> signals;
};

TEST_F(SliderTest, APressOnTheTrackJumpsThereAndDraggingPastTheEndReachesTheMaximum)
{
    // The maximum equals the content width of 100, while its last pixel is at 99. A press inside
    // the content therefore gets no further than 99, and 100 needs a drag beyond the end.
    EXPECT_EQ(slider->GetMaximum(), 100u);
    EXPECT_TRUE(host->MouseDown(At(40)));
    EXPECT_EQ(slider->GetPosition(), 40u);
    // The position changes before the focus and the grab are reported, and the general signal
    // comes before the one for user changes.
    EXPECT_EQ(signals->Take(), (Events{"Position 40", "User 40", "ReceivedFocus", "Grabbed"}));
    EXPECT_EQ(slider->GetMouseState(), UI::Slider::Dragging);
    EXPECT_EQ(Frame()->GetMouseCapture(), slider);
    host->MouseMove(At(300));
    EXPECT_EQ(slider->GetPosition(), 100u);
    host->MouseMove(At(-50));
    EXPECT_EQ(slider->GetPosition(), 0u);
    host->MouseUp(At(-50));
    // The release adds no position change of its own. Undo is sent once for the whole drag, before
    // Released.
    EXPECT_EQ(signals->Take(), (Events{"Position 100", "User 100", "Position 0", "User 0", "Undo", "Released"}));
    EXPECT_EQ(slider->GetMouseState(), UI::Slider::Idle);
    EXPECT_EQ(Frame()->GetMouseCapture(), nullptr);
}

TEST_F(SliderTest, AJumpLandsInsideTheContentAndAVerticalSliderGrowsUpward)
{
    host->Click(At(99));
    EXPECT_EQ(slider->GetPosition(), 99u);
    // x -1 is frame column 19, just left of the slider, so the click goes past it. During a
    // captured drag the same point would have clamped to 0.
    host->Click(At(-1)); // outside the track: nothing starts
    EXPECT_EQ(slider->GetPosition(), 99u);
    host->Click(At(0));
    EXPECT_EQ(slider->GetPosition(), 0u);

    auto* vertical = new PlainSlider(Frame(), panel, UI::Slider::Vertical);
    vertical->SetGeometry(200, 100, 20, 100);
    host->Click(Point(210, 199)); // the bottom row
    EXPECT_EQ(vertical->GetPosition(), 0u);
    host->Click(Point(210, 150));
    // Frame row 150 is row 50 of the slider, and positions count up from the bottom row 99: 99 -
    // 50 = 49.
    EXPECT_EQ(vertical->GetPosition(), 49u);
}

TEST_F(SliderTest, SnapPositionsReplaceTheMousePositionAndTheLaterOneWinsATie)
{
    struct Case
    {
        int32_t x;
        uint32_t uExpected;
    };
    slider->SetSnapPositions({10, 20, 150});
    // 15 is equally far from 10 and 20 and takes the later entry, 20. 90 is 70 away from 20 and 60
    // away from 150, so it takes 150, which the maximum cuts to 100.
    for (const Case& c : {Case{15, 20}, Case{14, 10}, Case{21, 20}, Case{90, 100}})
    {
        // Starting from 50 makes each click a real change, so Position is the first event and User
        // the second, as the index 1 below expects.
        slider->SetPosition(50);
        signals->Take();
        host->Click(At(c.x));
        EXPECT_EQ(slider->GetPosition(), c.uExpected) << c.x;
        // A snap beyond the maximum is clamped, and still reported as a user change.
        EXPECT_EQ(signals->Take()[1], "User " + std::to_string(c.uExpected)) << c.x;
    }
}

TEST_F(SliderTest, ResizingRescalesThePositionWithoutASignal)
{
    slider->SetPosition(25);
    signals->Take();
    // The position keeps its share of the track: 25 of 100 becomes 50 of 200.
    slider->SetGeometry(20, 20, 200, 20);
    EXPECT_EQ(slider->GetPosition(), 50u);
    EXPECT_EQ(slider->GetMaximum(), 200u);
    EXPECT_TRUE(signals->Take().empty());
    slider->SetGeometry(20, 20, 2, 20); // too small to lay out: nothing changes
    EXPECT_EQ(slider->GetMaximum(), 200u);
}

TEST_F(SliderTest, SetPositionClampsToTheMaximumAndSignalsOnlyChanges)
{
    slider->SetPosition(500);
    // The second call is cut to 100 as well and finds the position already there, so one signal is
    // expected for two calls.
    slider->SetPosition(500);
    EXPECT_EQ(slider->GetPosition(), 100u);
    EXPECT_EQ(signals->Take(), (Events{"Position 100"}));
}

TEST_F(SliderTest, AGrabbedHandleKeepsItsOffsetFromTheMouse)
{
    struct HandleSlider : PlainSlider
    {
        using PlainSlider::PlainSlider;
        // The handle reaches 5 pixels to each side of the position, so at position 50 it covers
        // the press at 53.
        void GetHandleExtent(int32_t& iBefore, int32_t& iAfter) const override { iBefore = iAfter = 5; }
    };
    auto* s = new HandleSlider(Frame(), panel, UI::Slider::Horizontal);
    s->SetGeometry(20, 100, 100, 20);
    s->SetPosition(50);
    host->MouseDown(Point(20 + 53, 110)); // on the handle, 3 right of the position
    EXPECT_EQ(s->GetPosition(), 50u);
    // The press was 3 pixels right of the position and the drag keeps that distance: 63 - 3 = 60.
    // Without it the handle would jump by 3 as soon as the drag began.
    host->MouseMove(Point(20 + 63, 110));
    EXPECT_EQ(s->GetPosition(), 60u);
    host->MouseUp(Point(20 + 63, 110));
}

TEST_F(SliderTest, ACommandDragReportsPrecisionOffsetsAndLeavesThePosition)
{
    host->MouseDown(At(40));
    signals->Take();
    // Sent straight to the frame so that the Command flag travels with the move. The signal
    // carries the base position 40 and an offset, which is 4 for this move from 40 to 45; applying
    // it is left to the receiver.
    EXPECT_TRUE(Frame()->HandleMouse(UI::Frame::kMouseMove, At(45), UI::kModLeftButton | UI::kModCommand, 0));
    EXPECT_EQ(slider->GetPosition(), 40u);
    EXPECT_EQ(signals->Take(), (Events{"Precision 40 4"}));
    host->MouseMove(At(47)); // Command released: the position jumps back under the mouse
    EXPECT_EQ(slider->GetPosition(), 47u);
    host->MouseUp(At(47));
}

TEST_F(SliderTest, AnOptionClickOnlyEmitsAltClickedButOptionShiftWithoutControlPresses)
{
    // The slider reads Option, Shift and Control from the window system here, so they are set
    // there before the click.
    system.SetKeyModifiers(UI::Native::kOptionKeyBit);
    host->Click(At(40));
    // The list holds no Position, focus or grab event: an Option click replaces the press
    // altogether.
    EXPECT_EQ(signals->Take(), (Events{"AltClicked"}));
    EXPECT_EQ(Frame()->GetFocusWindow(), nullptr);
    system.SetKeyModifiers(UI::Native::kOptionKeyBit | UI::Native::kShiftKeyBit);
    host->MouseDown(At(40));
    EXPECT_EQ(slider->GetPosition(), 40u);
    host->MouseUp(At(40));
    // Adding Control to Option and Shift turns the press back into an Option click, so the
    // position stays at 40.
    system.SetKeyModifiers(UI::Native::kOptionKeyBit | UI::Native::kShiftKeyBit | UI::Native::kControlKeyBit);
    signals->Take();
    host->Click(At(60));
    EXPECT_EQ(signals->Take(), (Events{"AltClicked"}));
}

TEST_F(SliderTest, AHeldPagingPressRepeatsAt500AndThenEvery100MillisecondsTowardTheMouse)
{
    slider->m_bPageOnTrackClick = true;
    slider->SetPosition(50);
    signals->Take();
    host->MouseDown(At(80));
    // Paging sends a request with the position under the mouse and no Position event. The slider
    // stays at 50 until someone answers, which is why the first repeat asks for the same page
    // again.
    EXPECT_EQ(signals->Take(), (Events{"Paged up 80", "ReceivedFocus", "Grabbed"}));
    host->Tick(499);
    EXPECT_TRUE(signals->Take().empty());
    host->Tick(1); // 500 ms
    EXPECT_EQ(signals->Take(), (Events{"Paged up 80 repeat"}));
    EXPECT_EQ(slider->GetMouseState(), UI::Slider::PagingRepeat);
    host->Tick(99);
    EXPECT_TRUE(signals->Take().empty());
    // The repeat looks up the mouse in the window system and compares it with the position: 10 is
    // left of 50, so the direction turns to down without any mouse event.
    system.SetMousePosition(At(10) + host->GetContentOrigin());
    host->Tick(1); // 600 ms, the mouse now left of the position
    EXPECT_EQ(signals->Take(), (Events{"Paged down 10 repeat"}));
    host->MouseUp(At(10));
    // Long enough for a first repeat and several later ones; none may come after the release.
    host->Tick(500);
    EXPECT_EQ(signals->Take(), (Events{"Undo", "Released"}));
}

TEST_F(SliderTest, AStepAreaPressStepsAndSwitchToDragTurnsItIntoADrag)
{
    slider->bStepAreas = true;
    slider->SetGeometry(20, 20, 101, 20); // content 81 wide
    signals->Take();
    // x 95 is in the step-up area 91..100. Measured from the content's start at 10 it would be 85,
    // which is cut to the maximum of 81.
    host->MouseDown(At(95));
    EXPECT_EQ(signals->Take(), (Events{"Stepped up 81", "ReceivedFocus", "Grabbed"}));
    EXPECT_EQ(slider->GetMouseState(), UI::Slider::Stepping);
    slider->SwitchToDrag();
    EXPECT_EQ(slider->GetMouseState(), UI::Slider::Dragging);
    // A step press that was still repeating would fire at 500 ms, so 600 ms of silence shows that
    // the switch stopped the repeats.
    host->Tick(600);
    EXPECT_TRUE(signals->Take().empty());
    host->MouseUp(At(95));
}

TEST_F(SliderTest, APressOutsideTrackHandleAndStepAreasStartsNothing)
{
    struct ShortTrack : PlainSlider
    {
        using PlainSlider::PlainSlider;
        // The track covers half of the content, so x 80 is inside the window and its content but
        // on neither track nor handle.
        Rect GetTrackRect() const override { return Rect(0, 49, 0, GetHeight() - 1); }
    };
    auto* s = new ShortTrack(Frame(), panel, UI::Slider::Horizontal);
    s->SetGeometry(20, 100, 100, 20);
    auto sLog = std::make_unique<SliderLog>(s);
    // The press still counts as handled although it starts nothing: no capture, no focus and no
    // signal follow.
    EXPECT_TRUE(host->MouseDown(Point(20 + 80, 110)));
    EXPECT_EQ(Frame()->GetMouseCapture(), nullptr);
    EXPECT_TRUE(host->MouseUp(Point(20 + 80, 110)));
    EXPECT_TRUE(sLog->Take().empty());
}

TEST_F(SliderTest, KeysRequestAdjustmentsByTheirStepClass)
{
    struct Case
    {
        uint32_t uKey;
        uint32_t uKeyBits;
        const char* pszExpected;
    };
    using namespace UI::Native;
    // Arrows start at step class 1 and the page keys at 2. Shift adds one and Control takes one
    // away, while Option cancels the addition of Shift: Shift with Option and Control gives 1 - 1
    // = 0. Home and End leave the step unset, with or without Shift.
    const Case cases[] = {
        {kKeyRight, 0, "Key up 1"},
        {kKeyLeft, 0, "Key down 1"},
        {kKeyUp, kOptionKeyBit, "Key up 1"},
        {kKeyDown, kControlKeyBit, "Key down 0"},
        {kKeyRight, kShiftKeyBit, "Key up 2"},
        {kKeyRight, kShiftKeyBit | kControlKeyBit, "Key up 1"},
        {kKeyRight, kShiftKeyBit | kOptionKeyBit, "Key up 1"},
        {kKeyRight, kShiftKeyBit | kOptionKeyBit | kControlKeyBit, "Key up 0"},
        {kKeyPageUp, 0, "Key up 2"},
        {kKeyPageDown, kShiftKeyBit, "Key down 3"},
        {kKeyEnd, 0, "Key up unset"},
        {kKeyHome, kShiftKeyBit, "Key down unset"},
    };
    // Keys go to the focus window, so the slider needs the focus first. The Take below drops the
    // ReceivedFocus this causes.
    Frame()->SetFocus(slider);
    signals->Take();
    for (const Case& c : cases)
    {
        system.SetKeyModifiers(c.uKeyBits);
        EXPECT_TRUE(host->KeyDown(c.uKey));
        EXPECT_EQ(signals->Take(), Events{c.pszExpected}) << c.uKey << " " << c.uKeyBits;
    }
    system.SetKeyModifiers(0);
    EXPECT_TRUE(host->KeyDown(kKeyHome, true));
    EXPECT_EQ(signals->Take(), Events{"Key down unset repeat"});
    EXPECT_EQ(slider->GetPosition(), 0u); // keys only ask
    // This slider has no typed-entry area and the test sets no editor, so keypad Enter is handed
    // to the owner as UserEdit. The ordinary Return key is left unhandled.
    EXPECT_TRUE(host->KeyDown(kKeyKeypadEnter));
    EXPECT_EQ(signals->Take(), Events{"UserEdit"});
    EXPECT_FALSE(host->KeyDown(kKeyReturn));
}

TEST_F(SliderTest, TypedEntryGoesThroughTheInPlaceEditorAndThenTakesTheFocus)
{
    auto* s = new EditSlider(Frame(), panel, UI::Slider::Horizontal);
    s->SetGeometry(20, 100, 160, 20);
    s->SetReadoutText("12.5");
    auto sLog = std::make_unique<SliderLog>(s);
    Point centre;
    uint32_t uWidth = 0;
    std::vector<uint8_t> refused;
    String strShown;
    bool bAccept = true;
    // The editor gets the text by reference: it sees the readout's text, may replace it, and its
    // result decides whether the new text counts. The lambda writes into the locals above, so they
    // have to exist whenever it is called.
    UI::Slider::SetInPlaceEditor(
        &context, [&](UI::Frame*, const Point& pt, String& strText, uint32_t w, const std::vector<uint8_t>& r) {
            centre = pt;
            uWidth = w;
            refused = r;
            strShown = strText;
            strText = "7";
            return bAccept;
        });
    Frame()->SetFocus(s);
    sLog->Take();
    EXPECT_TRUE(host->KeyDown(UI::Native::kKeyKeypadEnter));
    // The slider already has the focus, so the accepted text is the one event.
    EXPECT_EQ(sLog->Take(), Events{"Edited 7"});
    EXPECT_EQ(strShown, String("12.5"));
    // Readout area 50 and measure rh - 2: width 50 - m + 2, grown by 1.2.
    const int32_t m = s->GetReadout()->GetHeight() - 2;
    const int32_t w = 50 - m + 2;
    // For example, a readout 16 high gives m = 14 and w = 38, and 38 * 1.2 = 45.6 is rounded to
    // 46.
    EXPECT_EQ(uWidth, uint32_t(std::lround(float(w) * 1.2f)));
    // The centre is in frame coordinates: the slider's corner (20, 100) plus its size of 160 x 20,
    // less the readout area of 50. With m = 14 and w = 38 it is (158, 113).
    EXPECT_EQ(centre, Point(20 + 160 - 50 + m - 5 + w / 2, 100 + 20 - m + m / 2));
    EXPECT_EQ(refused.size(), 176u);
    for (const uint8_t c : {uint8_t('0'), uint8_t('9'), uint8_t(','), uint8_t('-'), uint8_t('.'), uint8_t(189)})
        EXPECT_EQ(std::count(refused.begin(), refused.end(), c), 0) << int(c);
    // A count of exactly 1 also shows that these characters are not listed twice.
    for (const uint8_t c : {uint8_t('a'), uint8_t('Z'), uint8_t(' '), uint8_t('+'), uint8_t(173), uint8_t(10)})
        EXPECT_EQ(std::count(refused.begin(), refused.end(), c), 1) << int(c);

    bAccept = false; // cancelled: nothing but the focus
    // The focus is taken away first, so that ReceivedFocus can be reported again. x 130 is inside
    // the edit area 110..159, so the double click opens the editor; since the editor declines, no
    // Edited follows.
    Frame()->SetFocus(nullptr);
    sLog->Take();
    host->DoubleClick(Point(20 + 130, 110));
    EXPECT_EQ(sLog->Take(), Events{"ReceivedFocus"});
    // With typed entry switched off, keypad Enter on this slider reports nothing, not even
    // UserEdit.
    s->m_bTypedEntryEnabled = false;
    host->KeyDown(UI::Native::kKeyKeypadEnter);
    EXPECT_TRUE(sLog->Take().empty());
}

TEST_F(SliderTest, ADoubleClickAwayFromEditAndStepAreasReportsItself)
{
    host->DoubleClick(At(30));
    EXPECT_EQ(signals->Take().back(), "DoubleClicked");
    // While this flag is set, a double click ends in DoubleClicked. Cleared, the second press acts
    // like an ordinary one and moves the position to 60.
    slider->m_bDoubleClickHandled = false;
    host->MouseUp(At(30));
    signals->Take();
    host->DoubleClick(At(60));
    EXPECT_EQ(slider->GetPosition(), 60u);
    host->MouseUp(At(60));
}

TEST_F(SliderTest, RightClickPositioningWorksOnlyWhenSwitchedOn)
{
    // Called directly on the slider, so the point is relative to its window: x 30 becomes position
    // 30. The result tells whether the click was used.
    EXPECT_FALSE(slider->OnRightMouseDown(Point(30, 5), 0));
    slider->m_bRightClickPositioning = true;
    EXPECT_TRUE(slider->OnRightMouseDown(Point(30, 5), 0));
    EXPECT_EQ(slider->GetPosition(), 30u);
}

TEST_F(SliderTest, TakingNoFocusOnClickAsksTheOwnerInstead)
{
    // The slider then leaves the focus alone and emits GrabFocus for its owner. The check searches
    // the whole list, because the place of that event among the others is not what matters here.
    slider->m_bTakeFocusOnClick = false;
    host->Click(At(10));
    EXPECT_EQ(Frame()->GetFocusWindow(), nullptr);
    const Events events = signals->Take();
    EXPECT_NE(std::find(events.begin(), events.end(), "GrabFocus"), events.end());
}

TEST_F(SliderTest, DisablingDimsTheSliderAndItsReadout)
{
    slider->SetEnabled(false);
    EXPECT_EQ(slider->GetEffectiveTransparency(), 120);
    // The readout has to follow the slider in both directions, or its text would stay dimmed after
    // enabling.
    EXPECT_EQ(slider->GetReadout()->GetEffectiveTransparency(), 120);
    slider->SetEnabled(true);
    EXPECT_EQ(slider->GetEffectiveTransparency(), 0);
    EXPECT_EQ(slider->GetReadout()->GetEffectiveTransparency(), 0);
}

TEST_F(SliderTest, KeyReleasesAreReportedAndTheFocusFrameSurroundsTheContent)
{
    Frame()->SetFocus(slider);
    signals->Take();
    EXPECT_TRUE(host->KeyUp('A'));
    EXPECT_EQ(signals->Take(), Events{"KeyRelease"});
    // The slider covers x 20..119 and y 20..39 in the panel, and the frame lies 2 pixels outside
    // on each side: 18..121 and 18..41.
    EXPECT_EQ(slider->GetFrameRect(), Rect(18, 121, 18, 41));
}
} // namespace

namespace
{
// A vertical slider with a typed-entry area of 20 rows at its top, where its readout sits.
class VerticalEditSlider : public PlainSlider
{
public:
    VerticalEditSlider(UI::Frame* pFrame, UI::Window* pParent) : PlainSlider(pFrame, pParent, UI::Slider::Vertical) {}
    // With a height of 120 the content rows 20..119 are 100 long, directly below the edit rows
    // 0..19.
    Rect GetContentRect() const override { return Rect(0, GetWidth() - 1, 20, GetHeight() - 1); }
    Rect GetVerticalEditRect() const override { return Rect(0, GetWidth() - 1, 0, 19); }
};

TEST_F(SliderTest, TheReadoutSitsInTheReadoutAreaAndShowsTheLabelOfASnapPosition)
{
    UI::Text* readout = slider->GetReadout();
    slider->SetReadoutText("0 dB");
    const int32_t rh = readout->GetHeight();
    // The readout area is the last 50 pixels of the slider's width unless a size is set. The
    // label's own height enters its left edge as well as its top, so the expected values are built
    // from rh instead of fixed numbers.
    EXPECT_EQ(readout->GetRect().left, 100 - 50 + rh - 1);
    EXPECT_EQ(readout->GetRect().top, 20 - rh + 1);
    slider->SetReadoutSize(30);
    EXPECT_EQ(readout->GetRect().left, 100 - 30 + rh - 1);
    EXPECT_EQ(slider->GetReadoutSize(), 30);
    // An empty size removes the override and brings back the default of 50.
    slider->SetReadoutSize(std::nullopt);
    EXPECT_EQ(slider->GetReadoutSize(), 50);

    // Three snaps with two labels are allowed. Labels belong to snaps by index, so 0 and 50 have
    // one and 100 has none.
    slider->SetSnapPositions({0, 50, 100}, {"Left", "Centre"});
    slider->SetPosition(50);
    slider->ShowSnapLabel();
    EXPECT_EQ(readout->GetText(), String("Centre"));
    slider->SetPosition(100); // no label for the last snap: the readout stays
    slider->ShowSnapLabel();
    EXPECT_EQ(readout->GetText(), String("Centre"));

    auto* vertical = new VerticalEditSlider(Frame(), panel);
    vertical->SetGeometry(200, 100, 40, 120);
    vertical->SetReadoutText("12");
    const int32_t vh = vertical->GetReadout()->GetHeight();
    // The call is needed before the checks: it places the readout for the text set above. The top
    // centres the label in the edit rows 0..19; a label 16 high would start at (19 - 15) / 2 = 2.
    vertical->SetPosition(3); // a vertical slider places its readout again
    EXPECT_EQ(vertical->GetReadout()->GetRect().left, 2);
    EXPECT_EQ(vertical->GetReadout()->GetRect().top, (19 - (vh - 1)) / 2);
    // Changing the mode places the readout again at once, moving its left edge from 2 to 20 / 2 +
    // 1 = 11 with no new position.
    vertical->SetReadoutMode(0);
    EXPECT_EQ(vertical->GetReadout()->GetRect().left, 20 / 2 + 1);
    // A press in the edit area of a vertical slider grabs it as a drag.
    host->MouseDown(Point(210, 105));
    // The press is at (10, 5) within the slider, in the edit rows and outside the content, yet it
    // starts a drag.
    EXPECT_EQ(vertical->GetMouseState(), UI::Slider::Dragging);
    host->MouseUp(Point(210, 105));
}
} // namespace
