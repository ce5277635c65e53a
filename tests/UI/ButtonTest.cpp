// The button's input logic, driven through the frame by synthetic mouse and keys on the
// headless window system.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "UI/Button.h"
#include "UI/DrawContext.h"
#include "UI/Native/KeyCodes.h"
#include "UI/HeadlessUI.h"

namespace
{
using HeadlessUI::HeadlessTest;
using HeadlessUI::LogWindow;
using UI::Button;

// A button painted as a flat face: light when up, dark when down.
class FaceButton : public Button
{
public:
    FaceButton(UI::Frame* pFrame, UI::Window* pParent, int32_t iMode) : Button(pFrame, pParent, "Face", iMode) {}
    void Paint(UI::DrawContext* pDC) override
    {
        // The face is filled before the base class paints, so whatever that draws ends up on top.
        // The effective transparency makes a disabled button's face dimmer.
        pDC->DrawRect(Rect(Point(0, 0), GetSize()), UI::DrawContext::Fill, m_bDown ? 0x303030 : 0xD0D0D0,
                      GetEffectiveTransparency());
        Window::Paint(pDC);
    }
};

// Every signal of a button as "Name/down" or "Name/up", with the down state the receiver saw.
class SignalLog : public Object
{
    TAMBORO_OBJECT(SignalLog, Object,
                   SLOTS((slotClicked), (slotRightClicked), (slotAltClicked), (slotPress), (slotRelease)))

public:
    explicit SignalLog(Button* pButton) : Object("SignalLog"), m_pButton(pButton)
    {
        // Signals and slots are matched by text, so each connection is checked. A misspelt name
        // would otherwise look like a signal the button never sent.
        EXPECT_TRUE(Connect(pButton, "2sigClicked()", this, "1slotClicked()"));
        EXPECT_TRUE(Connect(pButton, "2sigRightClicked()", this, "1slotRightClicked()"));
        EXPECT_TRUE(Connect(pButton, "2sigAltClicked()", this, "1slotAltClicked()"));
        EXPECT_TRUE(Connect(pButton, "2sigMousePress()", this, "1slotPress()"));
        EXPECT_TRUE(Connect(pButton, "2sigMouseRelease()", this, "1slotRelease()"));
    }
    void slotClicked() { Add("Clicked"); }
    void slotRightClicked() { Add("RightClicked"); }
    void slotAltClicked() { Add("AltClicked"); }
    void slotPress() { Add("Press"); }
    void slotRelease() { Add("Release"); }

    // Swapping empties the log, so each check sees only the signals since the previous one.
    std::vector<std::string> Take()
    {
        std::vector<std::string> taken;
        taken.swap(m_events);
        return taken;
    }

private:
    // The down state is read while the signal is being delivered. "Clicked/up" therefore proves
    // that the button had already come up before it told its receivers.
    void Add(const char* pszName) { m_events.push_back(std::string(pszName) + (m_pButton->m_bDown ? "/down" : "/up")); }

    Button* m_pButton;
    std::vector<std::string> m_events;
};

using Events = std::vector<std::string>;

// A panel over the whole frame that logs what the button leaves unhandled, and a 60 x 30
// button at (20, 20) in it.
class ButtonTest : public HeadlessTest
{
protected:
    // Plain tests use the default mode, while the table tests at the end pass theirs in.
    explicit ButtonTest(int32_t iMode = Button::Momentary)
    {
        panel = Make(nullptr, "panel", Rect(Point(0, 0), Size(400, 300)));
        button = new FaceButton(Frame(), panel, iMode);
        button->SetGeometry(20, 20, 60, 30);
        signals = std::make_unique<SignalLog>(button);
        // Creating and placing the windows may leave events behind. They are pumped through and
        // dropped, so a test's log starts empty.
        host->Pump();
        TakeLog();
    }
    // Some tests end with Option or Shift still held, so the modifiers are cleared here.
    ~ButtonTest() override { system.SetKeyModifiers(0); }

    static constexpr Point kInside{40, 30}; // frame coordinates
    static constexpr Point kOutside{150, 150};
    // 20 + 60 - 1 = 79 and 20 + 30 - 1 = 49: one pixel further in either direction would be
    // outside.
    static constexpr Point kEdge{79, 49}; // the button's bottom-right pixel

    LogWindow* panel;
    FaceButton* button;
    std::unique_ptr<SignalLog> signals;
};

TEST_F(ButtonTest, AMomentaryPressDraggedOutAndBackAndReleasedInsideClicksOnceAndEndsUp)
{
    EXPECT_TRUE(host->MouseDown(kInside));
    EXPECT_TRUE(button->m_bDown);
    EXPECT_EQ(Frame()->GetMouseCapture(), button);
    // The button has the mouse capture, so it still gets moves outside its area. It stays captured
    // but shows up until the pointer returns.
    EXPECT_TRUE(host->MouseMove(kOutside));
    EXPECT_FALSE(button->m_bDown);
    EXPECT_TRUE(host->MouseMove(kEdge));
    EXPECT_TRUE(button->m_bDown);
    EXPECT_TRUE(host->MouseUp(kEdge));
    // One click for the whole gesture, sent after the down state was cleared.
    EXPECT_EQ(signals->Take(), Events{"Clicked/up"});
    EXPECT_FALSE(button->m_bDown);
    EXPECT_EQ(Frame()->GetMouseCapture(), nullptr);
    EXPECT_EQ(Frame()->GetFocusWindow(), button);
    EXPECT_TRUE(TakeLog().empty()); // the panel saw nothing
}

TEST_F(ButtonTest, AMomentaryPressReleasedOutsideDoesNotClickAndEndsUp)
{
    host->MouseDown(kInside);
    host->MouseMove(kOutside);
    // Handled although the pointer is outside, because the capture brings the release to the
    // button, which then lets the capture go.
    EXPECT_TRUE(host->MouseUp(kOutside));
    EXPECT_TRUE(signals->Take().empty());
    EXPECT_FALSE(button->m_bDown);
    EXPECT_EQ(Frame()->GetMouseCapture(), nullptr);
}

TEST_F(ButtonTest, PressSignalsFramePressAndReleaseAroundTheClickInsideOrOutside)
{
    // Press and release signals are sent only with this flag set. Press comes once the button is
    // down, and Release once it is up and before the click. A release outside drops the click but
    // still sends Release, so the two stay paired.
    button->m_bPressSignals = true;
    host->MouseDown(kInside);
    host->MouseUp(kInside);
    EXPECT_EQ(signals->Take(), (Events{"Press/down", "Release/up", "Clicked/up"}));
    host->MouseDown(kInside);
    host->MouseUp(kOutside);
    EXPECT_EQ(signals->Take(), (Events{"Press/down", "Release/up"}));
}

TEST_F(ButtonTest, ADoubleClickInMomentaryModeClicksTwice)
{
    host->Click(kInside);
    // The double click stands for the second press only, so its release has to be sent separately
    // to complete the second click.
    host->DoubleClick(kInside);
    host->MouseUp(kInside);
    EXPECT_EQ(signals->Take(), (Events{"Clicked/up", "Clicked/up"}));
}

TEST_F(ButtonTest, APressWhileTheButtonHoldsTheCaptureIsSwallowed)
{
    host->MouseDown(kInside);
    // Called directly on the button, past the frame. The right press is swallowed too, although
    // right clicks are not enabled and would otherwise be left unhandled.
    EXPECT_TRUE(button->OnMouseDown(Point(200, 200), 0));
    EXPECT_TRUE(button->OnRightMouseDown(Point(5, 5), 0));
    EXPECT_TRUE(button->m_bDown);
    EXPECT_TRUE(signals->Take().empty());
}

TEST_F(ButtonTest, ALatchedButtonStaysDownIgnoresPressesAndClicksAgainOnceReleasedByItsOwner)
{
    button->m_iMode = Button::Latch;
    host->Click(kInside);
    // A latched button is still down when its click arrives and stays so after the release.
    EXPECT_EQ(signals->Take(), Events{"Clicked/down"});
    EXPECT_TRUE(button->m_bDown);
    EXPECT_TRUE(host->MouseDown(kInside)); // handled, nothing else
    // A press on a latched button takes no capture, so the release after it cannot click.
    EXPECT_EQ(Frame()->GetMouseCapture(), nullptr);
    host->MouseUp(kInside);
    EXPECT_TRUE(signals->Take().empty());
    // Setting the state from outside sends no signal; it only makes the button ready for the next
    // click.
    button->SetDown(false);
    host->Click(kInside);
    EXPECT_EQ(signals->Take(), Events{"Clicked/down"});
    // Pressed, dragged out and released outside: up, no click.
    button->SetDown(false);
    host->MouseDown(kInside);
    host->MouseMove(kOutside);
    host->MouseUp(kOutside);
    EXPECT_FALSE(button->m_bDown);
    EXPECT_TRUE(signals->Take().empty());
}

TEST_F(ButtonTest, AnOptionPressOnlyAltClicksInEveryModeAndStillTakesTheFocus)
{
    // The 7 is no valid mode: it shows that an Option press is answered before the mode is looked
    // at.
    for (int32_t iMode : {int32_t(Button::Momentary), int32_t(Button::Latch), int32_t(Button::ClickOnPress),
                          int32_t(Button::Toggle), 7})
    {
        SCOPED_TRACE(iMode);
        // Cleared in each round, so that the focus check below proves this press took it.
        Frame()->SetFocus(nullptr);
        button->m_iMode = iMode;
        system.SetKeyModifiers(UI::Native::kOptionKeyBit);
        EXPECT_TRUE(host->MouseDown(kInside));
        EXPECT_FALSE(button->m_bDown);
        // Without the capture the release adds nothing, which leaves exactly one signal for press
        // and release together.
        EXPECT_EQ(Frame()->GetMouseCapture(), nullptr);
        EXPECT_EQ(Frame()->GetFocusWindow(), button);
        host->MouseUp(kInside);
        system.SetKeyModifiers(0);
        EXPECT_EQ(signals->Take(), Events{"AltClicked/up"});
    }
    // A button that does not take the focus leaves it where it was.
    button->m_bTakeFocusOnClick = false;
    Frame()->SetFocus(panel);
    system.SetKeyModifiers(UI::Native::kOptionKeyBit);
    host->Click(kInside);
    EXPECT_EQ(Frame()->GetFocusWindow(), panel);
}

TEST_F(ButtonTest, AModeOutsideTheFourLeavesLeftInputToTheParentButTakesTheFocus)
{
    button->m_iMode = 9;
    // False means the button did not handle the press. It went on to the panel, whose log shows it
    // below, yet the button took the focus first.
    EXPECT_FALSE(host->MouseDown(kInside));
    EXPECT_EQ(Frame()->GetFocusWindow(), button);
    Frame()->SetFocus(button);
    EXPECT_FALSE(host->KeyDown(UI::Native::kKeyKeypadEnter));
    EXPECT_TRUE(signals->Take().empty());
    const std::vector<std::string> seen = TakeLog();
    EXPECT_NE(std::find(seen.begin(), seen.end(), "panel:Down (40,30) m1"), seen.end());
    // Right clicks do not depend on the mode, so they work even here.
    button->m_bRightClickEnabled = true;
    host->Click(kInside, true);
    EXPECT_EQ(signals->Take(), Events{"RightClicked/up"});
}

TEST_F(ButtonTest, RightClicksAreIgnoredUntilEnabledThenClickAndClearTheDownState)
{
    EXPECT_FALSE(host->MouseDown(kInside, true));
    host->MouseUp(kInside, true);
    EXPECT_TRUE(signals->Take().empty());
    button->m_bRightClickEnabled = true;
    button->m_iMode = Button::Latch;
    // Set down first, so that the release has something to clear. The press leaves the state
    // alone; the release clears it before the signal, hence "RightClicked/up" even in latch mode.
    button->SetDown(true);
    Frame()->SetFocus(nullptr);
    EXPECT_TRUE(host->MouseDown(kInside, true));
    EXPECT_EQ(Frame()->GetMouseCapture(), button);
    EXPECT_EQ(Frame()->GetFocusWindow(), button);
    EXPECT_TRUE(button->m_bDown); // the press leaves it alone
    EXPECT_TRUE(host->MouseUp(kInside, true));
    EXPECT_EQ(signals->Take(), Events{"RightClicked/up"});
    // Released outside: up, no signal.
    button->SetDown(true);
    host->MouseDown(kInside, true);
    host->MouseUp(kOutside, true);
    EXPECT_FALSE(button->m_bDown);
    EXPECT_TRUE(signals->Take().empty());
}

TEST_F(ButtonTest, EnterRepeatsClickButReturnIsLeftToTheParent)
{
    Frame()->SetFocus(button);
    EXPECT_FALSE(host->KeyDown(UI::Native::kKeyReturn));
    EXPECT_TRUE(host->KeyDown(UI::Native::kKeyKeypadEnter));
    // The same key as a repeat, which clicks again: two key events give two clicks.
    EXPECT_TRUE(host->KeyDown(UI::Native::kKeyKeypadEnter, true));
    EXPECT_EQ(signals->Take(), (Events{"Clicked/up", "Clicked/up"}));
}

TEST_F(ButtonTest, SetDownRepaintsOnlyOnAChange)
{
    // The button is already up, so nothing becomes dirty. Only a real change repaints, and then
    // exactly the button's rectangle in frame coordinates.
    EXPECT_TRUE(DirtyAfter([&] { button->SetDown(false); }).empty());
    EXPECT_EQ(DirtyAfter([&] { button->SetDown(true); }), std::vector<Rect>{button->GetAbsoluteRect()});
    EXPECT_TRUE(DirtyAfter([&] { button->SetDown(true); }).empty());
    EXPECT_TRUE(signals->Take().empty());
}

TEST_F(ButtonTest, DisablingDimsTheButtonAndItsChildrenBy120AndEnablingRestoresThem)
{
    LogWindow* child = Make(button, "child", Rect(Point(2, 2), Size(10, 10)));
    child->SetTransparency(10);
    EXPECT_EQ(button->GetEffectiveTransparency(), 0);
    button->SetEnabled(false);
    EXPECT_EQ(button->GetEffectiveTransparency(), 120);
    // Transparencies add up along the parent chain: the child's own 10 plus the button's 120. Its
    // own value is kept, so enabling the button brings back 10.
    EXPECT_EQ(child->GetEffectiveTransparency(), 130);
    EXPECT_FALSE(host->MouseDown(kInside)); // the hit test passes over it to the panel
    host->MouseUp(kInside);
    button->SetEnabled(true);
    EXPECT_EQ(button->GetEffectiveTransparency(), 0);
    EXPECT_EQ(child->GetEffectiveTransparency(), 10);
    EXPECT_TRUE(signals->Take().empty());
}

// ---- One table: each mode against each input, from a fresh button.

enum class Input
{
    Press,      // a left press inside
    MoveOut,    // a press, then a move outside
    Release,    // a press and a release inside
    Enter,      // the keypad Enter key with the button focused
    ShiftEnter, // the same with Shift held
    RightClick, // right click enabled, on a button set down before
};

// One row of the table. The signals are those of the whole input sequence, while the handled flag
// belongs to its last event, so a click sent by the press also shows in the move and release rows.
struct Case
{
    int32_t iMode;
    Input input;
    bool bHandled; // by the button (and so by the frame) for the last event
    Events signals;
    bool bDownAfter;
};

const char* ModeName(int32_t iMode)
{
    // Indexed by the mode's value, so the order must follow the button's modes, and only the four
    // valid ones may be passed.
    static const char* const kNames[] = {"Momentary", "Latch", "ClickOnPress", "Toggle"};
    return kNames[iMode];
}

const char* InputName(Input input)
{
    // Must stay in the order of the Input values, which index it.
    static const char* const kNames[] = {"Press", "MoveOut", "Release", "Enter", "ShiftEnter", "RightClick"};
    return kNames[int(input)];
}

// GoogleTest finds this overload by its name and uses it to print a row in readable form when a
// case fails.
void PrintTo(const Case& c, std::ostream* pOut)
{
    *pOut << ModeName(c.iMode) << " " << InputName(c.input);
}

class ButtonModes : public ButtonTest, public ::testing::WithParamInterface<Case>
{
protected:
    // The parameter is read before its own base class is constructed. That works because GetParam
    // is static.
    ButtonModes() : ButtonTest(GetParam().iMode) {}
};

TEST_P(ButtonModes, EachModeAnswersEachInputAsItsRuleSays)
{
    const Case& c = GetParam();
    bool bHandled = false;
    switch (c.input)
    {
    case Input::Press:
        bHandled = host->MouseDown(kInside);
        break;
    case Input::MoveOut:
        host->MouseDown(kInside);
        bHandled = host->MouseMove(kOutside);
        break;
    case Input::Release:
        host->MouseDown(kInside);
        bHandled = host->MouseUp(kInside);
        break;
    case Input::Enter:
    case Input::ShiftEnter:
        // Keys go to the focused window, so the button needs the focus first.
        Frame()->SetFocus(button);
        if (c.input == Input::ShiftEnter)
            system.SetKeyModifiers(UI::Native::kShiftKeyBit);
        bHandled = host->KeyDown(UI::Native::kKeyKeypadEnter);
        break;
    case Input::RightClick:
        button->m_bRightClickEnabled = true;
        button->SetDown(true);
        host->MouseDown(kInside, true);
        bHandled = host->MouseUp(kInside, true);
        break;
    }
    EXPECT_EQ(bHandled, c.bHandled);
    EXPECT_EQ(signals->Take(), c.signals);
    EXPECT_EQ(button->m_bDown, c.bDownAfter);
}

constexpr int32_t M = Button::Momentary, L = Button::Latch, P = Button::ClickOnPress, T = Button::Toggle;

// All four modes against all six inputs. ClickOnPress and Toggle click on the press and keep no
// capture, so the later move or release is unhandled. ClickOnPress is up again by then, while
// Toggle stays down. Shift+Enter becomes a right click in Momentary and ClickOnPress, even without
// right clicks enabled, but stays an ordinary click in Latch and Toggle.
INSTANTIATE_TEST_SUITE_P(
    Button, ButtonModes,
    ::testing::Values(
        Case{M, Input::Press, true, {}, true}, Case{M, Input::MoveOut, true, {}, false},
        Case{M, Input::Release, true, {"Clicked/up"}, false}, Case{M, Input::Enter, true, {"Clicked/up"}, false},
        Case{M, Input::ShiftEnter, true, {"RightClicked/up"}, false},
        Case{M, Input::RightClick, true, {"RightClicked/up"}, false}, Case{L, Input::Press, true, {}, true},
        Case{L, Input::MoveOut, true, {}, false}, Case{L, Input::Release, true, {"Clicked/down"}, true},
        Case{L, Input::Enter, true, {"Clicked/down"}, true}, Case{L, Input::ShiftEnter, true, {"Clicked/down"}, true},
        Case{L, Input::RightClick, true, {"RightClicked/up"}, false},
        Case{P, Input::Press, true, {"Clicked/up"}, false}, Case{P, Input::MoveOut, false, {"Clicked/up"}, false},
        Case{P, Input::Release, false, {"Clicked/up"}, false}, Case{P, Input::Enter, true, {"Clicked/up"}, false},
        Case{P, Input::ShiftEnter, true, {"RightClicked/up"}, false},
        Case{P, Input::RightClick, true, {"RightClicked/up"}, false},
        Case{T, Input::Press, true, {"Clicked/down"}, true}, Case{T, Input::MoveOut, false, {"Clicked/down"}, true},
        Case{T, Input::Release, false, {"Clicked/down"}, true}, Case{T, Input::Enter, true, {"Clicked/down"}, true},
        Case{T, Input::ShiftEnter, true, {"Clicked/down"}, true},
        Case{T, Input::RightClick, true, {"RightClicked/up"}, false}),
    [](const ::testing::TestParamInfo<Case>& caseInfo) {
        // Gives names such as "LatchShiftEnter". GoogleTest needs them unique, so each pair of
        // mode and input may appear only once.
        return std::string(ModeName(caseInfo.param.iMode)) + InputName(caseInfo.param.input);
    });
} // namespace
