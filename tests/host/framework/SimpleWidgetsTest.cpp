/*
 * Drives the host's flat push button, check boxes and edit field in a headless window and checks
 * signals, layout and single pixels. Each test gets a fresh panel at the origin and an empty
 * signal log, connects the signals it cares about, sends mouse or key input through the host and
 * takes the log. Colour tests compare a grabbed pixel with a colour blended onto the panel by
 * Over, within the tolerance of Near. Edit tests set up a ModalScript before the input that opens
 * the editor, since the script supplies the answer.
 */
#include <gtest/gtest.h>

#include "NearColor.h"

#include <string>
#include <vector>

#include "UI/Cursor.h"
#include "UI/Font.h"
#include "UI/HeadlessUI.h"
#include "UI/Native/KeyCodes.h"
#include "UI/Native/ModalScript.h"
#include "UI/Native/WindowSystem.h"
#include "UI/Text.h"
#include "UI/WidgetShot.h"
#include "host/framework/CheckBox.h"
#include "host/framework/Edit.h"
#include "host/framework/SimplePushButton.h"

namespace
{
using HeadlessUI::HeadlessTest;
using HeadlessUI::LogWindow;
using UI::Native::ModalAnswer;
using UI::Native::ModalScript;
using WidgetShot::Picture;

constexpr Color kPanel = 0x203040;
constexpr uint32_t kF2 = UI::Native::kKeyF1 + 1;

// What a rectangle of colour c at transparency t leaves on the panel.
uint32_t Over(Color c, int t)
{
    // t runs from 0, which leaves c alone, to 255, which leaves the panel. The cap holds a larger
    // sum of transparencies at the panel colour.
    return Picture::Mix(kPanel, c, uint32_t(std::min(255, t)));
}

using HostWidgetTests::Near;

// Records the named signals of one sender in the order they arrive.
class SignalLog : public Object
{
    TAMBORO_OBJECT(SignalLog, Object, SLOTS((slotToggled), (slotUserToggled), (slotEdited)))

public:
    SignalLog() : Object("SignalLog") {}
    void slotToggled() { events.push_back("Toggled"); }
    void slotUserToggled() { events.push_back("UserToggled"); }
    void slotEdited() { events.push_back("Edited"); }
    std::vector<std::string> Take()
    {
        std::vector<std::string> taken;
        taken.swap(events);
        return taken;
    }
    std::vector<std::string> events;
};

using Events = std::vector<std::string>;

class SimpleWidgetsTest : public HeadlessTest
{
protected:
    SimpleWidgetsTest()
    {
        panel = Make(nullptr, "panel", Rect(Point(0, 0), Size(400, 300)));
        panel->fill = kPanel;
    }
    uint32_t PixelAt(const Point& pt)
    {
        host->Pump();
        return WidgetShot::Grab(system, *host).At(pt.x, pt.y);
    }
    LogWindow* panel;
    SignalLog signals;
};

// ---- The flat push button

struct ButtonLook
{
    const char* name;
    // 3 in the rows that also set the button down, 0 elsewhere. In mode 3 a press flips the state,
    // so pressing a button that is down shows it up.
    int32_t mode;
    uint8_t transparency;
    bool enabled;
    bool down;    // set from outside
    bool held;    // the mouse pressed on it and not released
    bool heldOut; // ... and moved outside
    // Levels add up and stop at 255. Disabled adds 120 to both; the body adds 130 at rest and 20
    // when down. Disabled at rest is 120 + 130 = 250; transparency 200 at rest would be 330 and
    // becomes 255, the bare panel.
    int outline;  // expected levels
    int body;
};

class SimplePushButtonLooks : public SimpleWidgetsTest, public ::testing::WithParamInterface<ButtonLook>
{
};

TEST_P(SimplePushButtonLooks, OutlineAndBodyAddTheirLevelsToTheWindowsTransparency)
{
    const ButtonLook& c = GetParam();
    auto* button = new UI::SimplePushButton(Frame(), panel, "Play Button", "");
    button->SetGeometry(50, 40, 100, 20);
    button->m_iMode = c.mode;
    button->SetTransparency(c.transparency);
    button->SetEnabled(c.enabled);
    button->SetDown(c.down);
    if (c.held)
        host->MouseDown(Point(60, 45));
    // No release is sent, so the press is still on when the pointer leaves, and the body is
    // expected to keep its pressed level of 20.
    if (c.heldOut)
        host->MouseMove(Point(300, 200));
    // The button covers columns 50 to 149 and rows 40 to 59: the points lie on its left edge, on
    // its last corner pixel and inside the outline.
    EXPECT_TRUE(Near(PixelAt(Point(50, 50)), Over(0x888888, c.outline))) << "outline";
    EXPECT_TRUE(Near(PixelAt(Point(149, 59)), Over(0x888888, c.outline))) << "outline corner";
    EXPECT_TRUE(Near(PixelAt(Point(52, 42)), Over(0x888888, c.body))) << "body";
    EXPECT_TRUE(Near(PixelAt(Point(100, 50)), Over(0x888888, c.body))) << "an empty caption draws nothing";
}

INSTANTIATE_TEST_SUITE_P(
    Looks, SimplePushButtonLooks,
    ::testing::Values(ButtonLook{"AtRest", 0, 0, true, false, false, false, 0, 130},
                      ButtonLook{"PushHeld", 0, 0, true, false, true, false, 0, 20},
                      ButtonLook{"PushHeldWithThePointerOutside", 0, 0, true, false, true, true, 0, 20},
                      ButtonLook{"ToggleDown", 3, 0, true, true, false, false, 0, 20},
                      ButtonLook{"ToggleUpAfterAPressFlippedItBack", 3, 0, true, true, true, false, 0, 130},
                      ButtonLook{"FaintAtRestDrawsNoBody", 0, 200, true, false, false, false, 200, 255},
                      ButtonLook{"FaintPressed", 0, 200, true, false, true, false, 200, 220},
                      ButtonLook{"DisabledAtRest", 0, 0, false, false, false, false, 120, 250},
                      ButtonLook{"DisabledDown", 3, 0, false, true, false, false, 120, 140}),
    [](const ::testing::TestParamInfo<ButtonLook>& param) { return std::string(param.param.name); });

TEST_F(SimpleWidgetsTest, ThePushButtonCentresItsWhiteCaptionAndClipsOneWiderThanItself)
{
    UI::Font* pFont = context.GetFont(UI::FontRef());
    ASSERT_NE(pFont, nullptr);
    struct Case
    {
        const char* caption;
        int32_t width;
    };
    for (const Case& c : {Case{"Play", 100}, Case{"Audio Engine Running", 40}})
    {
        auto* button = new UI::SimplePushButton(Frame(), panel, "Button", c.caption);
        button->SetGeometry(60, 100, c.width, 20);
        const Picture shot = (host->Pump(), WidgetShot::Grab(system, *host));
        const int32_t tw = pFont->GetTextWidth(c.caption);
        // For a caption wider than the button this lies left of 60. The checks below then fall
        // back to the button's own edges through max and min.
        const int32_t x0 = 60 + (c.width - tw) / 2;
        const uint32_t body = Over(0x888888, 130);
        // Both start beyond the picture, so the first caption pixel sets them. If none is found,
        // iRight stays -1 and the last check fails.
        int32_t iLeft = 1 << 20, iRight = -1;
        // Scans the panel's full width to catch text that spills out of the button. A pixel counts
        // as caption when it is neither body, panel nor the outline's grey.
        for (int32_t y = 100; y < 120; ++y)
            for (int32_t x = 0; x < 400; ++x)
                if (shot.At(x, y) != body && shot.At(x, y) != kPanel && shot.At(x, y) != 0x888888)
                {
                    iLeft = std::min(iLeft, x);
                    iRight = std::max(iRight, x);
                }
        SCOPED_TRACE(c.caption);
        EXPECT_GE(iLeft, std::max(60, x0));
        // 60 + width - 1 is the outline's own column, so a clipped caption may reach at most the
        // one before it.
        EXPECT_LE(iRight, std::min(60 + c.width - 2, x0 + tw));
        EXPECT_GT(iRight, iLeft);
        delete button;
    }
}

// ---- Check boxes

TEST_F(SimpleWidgetsTest, AClickTogglesAndEmitsToggledBeforeUserToggledWhileSetCheckedEmitsOnlyToggled)
{
    auto* box = new UI::SimpleCheckBox(Frame(), panel, "Mel Scale", "Mel scale");
    box->SetGeometry(40, 60, 100, 10);
    Object::Connect(box, "2sigToggled()", &signals, "1slotToggled()");
    Object::Connect(box, "2sigUserToggled()", &signals, "1slotUserToggled()");

    // A click on the label, which lies inside the check box, toggles it too.
    const UI::Text* label = box->GetLabel();
    host->Click(label->GetAbsoluteRect().TopLeft() + Point(2, 2));
    EXPECT_TRUE(box->IsChecked());
    EXPECT_EQ(signals.Take(), (Events{"Toggled", "UserToggled"}));
    host->Click(Point(45, 65));
    EXPECT_FALSE(box->IsChecked());
    EXPECT_EQ(signals.Take(), (Events{"Toggled", "UserToggled"}));

    box->SetChecked(true);
    EXPECT_EQ(signals.Take(), (Events{"Toggled"}));
    box->SetChecked(true);
    EXPECT_EQ(signals.Take(), Events{});
}

TEST_F(SimpleWidgetsTest, OptionClickRestoresTheResetStateOnlyWhenOneIsSetAndDiffers)
{
    auto* box = new UI::SimpleCheckBox(Frame(), panel, "Reassignment", "Reassignment");
    box->SetGeometry(40, 60, 100, 10);
    Object::Connect(box, "2sigToggled()", &signals, "1slotToggled()");
    Object::Connect(box, "2sigUserToggled()", &signals, "1slotUserToggled()");
    struct Case
    {
        std::optional<bool> reset;
        bool checked;
        bool after;
        Events events;
    };
    // An Option click does not toggle like a plain one: without a reset state, or with one that
    // already holds, the box stays as it was and emits nothing. Otherwise it takes the reset state
    // and reports a user's change.
    const Case cases[] = {
        {std::nullopt, true, true, {}},
        {true, true, true, {}},
        {false, true, false, {"Toggled", "UserToggled"}},
        {true, false, true, {"Toggled", "UserToggled"}},
    };
    for (const Case& c : cases)
    {
        box->SetChecked(c.checked);
        box->SetResetState(c.reset);
        // SetChecked above may emit Toggled, as in the first row, where a new box goes from
        // unchecked to checked. Dropping it leaves only the click's own signals.
        signals.Take();
        system.SetKeyModifiers(UI::Native::kOptionKeyBit);
        host->Click(Point(45, 65));
        system.SetKeyModifiers(0);
        EXPECT_EQ(box->IsChecked(), c.after);
        EXPECT_EQ(signals.Take(), c.events);
    }
}

TEST_F(SimpleWidgetsTest, TheCheckBoxCoversTheSquareTheGapAndItsLabel)
{
    auto* box = new UI::SimpleCheckBox(Frame(), panel, "Bi-linear", "Bilinear interpolation");
    box->SetGeometry(40, 60, 100, 10);
    const UI::Text* label = box->GetLabel();
    EXPECT_EQ(label->GetName(), "CheckBox Bi-linear Label Text");
    EXPECT_EQ(label->GetParent(), panel);
    const int32_t lw = label->GetWidth();
    const int32_t lh = label->GetHeight();
    // The square is as wide as the box is high, 10; then come the gap of 4 and the label. The
    // width of 100 given above does not last.
    EXPECT_EQ(box->GetSize(), Size(10 + 4 + lw, 10));
    EXPECT_EQ(label->GetRect().TopLeft(), Point(40 + 10 + 4, 60 + 5 - lh / 2 + 1));

    box->SetLabelGap(6);
    // The offset adds to a fixed 1: 1 - 2 = -1, the last term of the expected top.
    box->SetLabelOffset(-2);
    EXPECT_EQ(box->GetSize(), Size(10 + 6 + lw, 10));
    EXPECT_EQ(label->GetRect().TopLeft(), Point(40 + 10 + 6, 60 + 5 - lh / 2 - 1));

    // Without text the gap goes too and just the square is left. The label object survives, so the
    // pointer taken above stays valid for the next text.
    box->SetLabelText("");
    EXPECT_EQ(box->GetSize(), Size(10, 10));
    EXPECT_EQ(box->GetLabel(), label);

    box->SetLabelText("Mel");
    box->SetLabelCentred(true);
    EXPECT_EQ(label->GetRect().left, 40 + box->GetWidth() / 2 - label->GetWidth() / 2);
}

TEST_F(SimpleWidgetsTest, TheLabelFollowsTheCheckBoxsVisibilityColourAndOwnTransparency)
{
    auto* box = new UI::SimpleCheckBox(Frame(), panel, "Mel Scale", "Mel scale");
    const UI::Text* label = box->GetLabel();
    box->Hide();
    EXPECT_FALSE(label->IsVisible());
    box->Show();
    EXPECT_TRUE(label->IsVisible());
    box->SetColor(0x336699);
    EXPECT_EQ(label->GetColor(), 0x336699u);
    box->SetTransparency(90);
    EXPECT_EQ(label->GetTransparency(), 90);
    // Disabling adds 120 to the box's own 90, giving 210. The label has its 90 from
    // SetTransparency and, as a child of the panel, takes nothing from the box's disabled state.
    box->SetEnabled(false);
    EXPECT_EQ(box->GetEffectiveTransparency(), 210);
    EXPECT_EQ(label->GetEffectiveTransparency(), 90) << "the label is a sibling, not dimmed with the box";
}

TEST_F(SimpleWidgetsTest, TheCheckedLabelColourWaitsForTheNextChangeOfState)
{
    auto* box = new UI::SimpleCheckBox(Frame(), panel, "Mel Scale", "Mel scale");
    box->SetColor(0x777777);
    EXPECT_EQ(box->GetLabelColor(), 0x777777u);
    // SetColor reaches the label at once, but this colour is only stored until the state next
    // changes. To show it from the start, call this before SetChecked(true).
    box->SetCheckedLabelColor(0xFFCC00);
    EXPECT_EQ(box->GetLabelColor(), 0x777777u);
    box->SetChecked(true);
    EXPECT_EQ(box->GetLabelColor(), 0xFFCC00u);
    box->SetChecked(false);
    EXPECT_EQ(box->GetLabelColor(), 0x777777u);
}

struct BoxLook
{
    const char* name;
    bool enabled;
    bool checked;
    uint8_t transparency;
    // A disabled outline is 120 + 80 = 200. The fill lies 100 above the window's transparency, so
    // 100 + 100 = 200 in the faint row; a disabled box has none even when checked.
    int outline;
    int fill; // 255: the panel shows through
};

class SimpleCheckBoxLooks : public SimpleWidgetsTest, public ::testing::WithParamInterface<BoxLook>
{
};

TEST_P(SimpleCheckBoxLooks, TheSquareFadesBy80WhileDisabledAndTheFillAdds100)
{
    const BoxLook& c = GetParam();
    auto* box = new UI::SimpleCheckBox(Frame(), panel, "Box", "");
    box->SetGeometry(40, 60, 12, 12);
    box->SetTransparency(c.transparency);
    box->SetChecked(c.checked);
    box->SetEnabled(c.enabled);
    EXPECT_TRUE(Near(PixelAt(Point(40, 66)), Over(0xFFFFFF, c.outline)));
    EXPECT_TRUE(Near(PixelAt(Point(46, 66)), Over(0xFFFFFF, c.fill)));
}

INSTANTIATE_TEST_SUITE_P(Looks, SimpleCheckBoxLooks,
                         ::testing::Values(BoxLook{"Unchecked", true, false, 0, 0, 255},
                                           BoxLook{"Checked", true, true, 0, 0, 100},
                                           BoxLook{"FaintChecked", true, true, 100, 100, 200},
                                           BoxLook{"DisabledUnchecked", false, false, 0, 200, 255},
                                           BoxLook{"DisabledCheckedDrawsNoFill", false, true, 0, 200, 255}),
                         [](const ::testing::TestParamInfo<BoxLook>& param) { return std::string(param.param.name); });

TEST_F(SimpleWidgetsTest, TheKeyboardNeverTogglesASimpleCheckBox)
{
    auto* box = new UI::SimpleCheckBox(Frame(), panel, "Box", "Box");
    box->SetGeometry(40, 60, 100, 10);
    // Without the focus the keys might not reach the box, and the test would pass for the wrong
    // reason.
    box->slotSetFocus();
    host->KeyDown(UI::Native::kKeyKeypadEnter);
    host->KeyDown(UI::Native::kKeySpace);
    EXPECT_FALSE(box->IsChecked());
    EXPECT_TRUE(box->GetFrameRect().IsEmpty());
}

// A check box that keeps the button's key handling.
class KeyCheckBox : public UI::CheckBox
{
public:
    KeyCheckBox(UI::Frame* pFrame, UI::Window* pParent) : UI::CheckBox(pFrame, pParent, "Keys", "Keys", false) {}
    void Paint(UI::DrawContext*) override {}
};

TEST_F(SimpleWidgetsTest, ACheckBoxWithTheButtonsKeysTogglesOnEnter)
{
    auto* box = new KeyCheckBox(Frame(), panel);
    box->slotSetFocus();
    // Toggled is left unconnected, so the log holds UserToggled alone. SimpleCheckBox ignores this
    // same key.
    Object::Connect(box, "2sigUserToggled()", &signals, "1slotUserToggled()");
    host->KeyDown(UI::Native::kKeyKeypadEnter);
    EXPECT_TRUE(box->IsChecked());
    EXPECT_EQ(signals.Take(), (Events{"UserToggled"}));
}

// ---- Edit fields

class EditTest : public SimpleWidgetsTest
{
protected:
    EditTest()
    {
        edit = new UI::SimpleEdit(Frame(), panel, "Time Start Edit", "1.5");
        edit->SetGeometry(100, 100, 100, 20);
        Object::Connect(edit, "2sigDialogEdited()", &signals, "1slotEdited()");
    }
    UI::SimpleEdit* edit;
};

TEST_F(EditTest, TypedTextReplacesTheTextThroughTheInPlaceEditorCentredAndWider)
{
    // Must exist before the click, which opens the editor and takes its answer from here. The
    // recorded question holds the text the editor opened with, 1.5, and not the typed 2.25.
    ModalScript script{ModalAnswer::Type("2.25")};
    host->Click(Point(110, 105));
    EXPECT_EQ(edit->GetText(), "2.25");
    EXPECT_EQ(edit->GetLabel()->GetText(), "2.25");
    EXPECT_EQ(signals.Take(), (Events{"Edited"}));
    EXPECT_TRUE(edit->IsFocused());
    ASSERT_EQ(script.GetQuestions().size(), 1u);
    EXPECT_EQ(script.GetQuestions()[0].eKind, UI::Native::ModalKind::ValueEdit);
    EXPECT_EQ(script.GetQuestions()[0].strText, "1.5");
    // The field is at (100, 100) and 100 by 20 in size, so its centre is (100 + 50, 100 + 10). The
    // editor is 20 wider than the field.
    EXPECT_EQ(edit->GetEditorCentre(), Point(150, 110));
    EXPECT_EQ(edit->GetEditorWidth(), 120);
}

TEST_F(EditTest, ConfirmingUnchangedTextEmitsButCancellingDoesNot)
{
    {
        // Return without typing confirms 1.5 as it stands, and that still counts as an edit. The
        // block ends this script before the second one is made.
        ModalScript script{ModalAnswer::Press(UI::Native::kKeyReturn)};
        host->Click(Point(110, 105));
    }
    EXPECT_EQ(signals.Take(), (Events{"Edited"}));
    {
        ModalScript script{ModalAnswer::Type("9", UI::Native::kKeyEscape)};
        host->Click(Point(110, 105));
    }
    EXPECT_EQ(signals.Take(), Events{});
    EXPECT_EQ(edit->GetText(), "1.5");
}

TEST_F(EditTest, EnterAndF2OpenTheEditorButReturnGoesToTheParent)
{
    edit->slotSetFocus();
    struct Case
    {
        uint32_t key;
        bool opens;
    };
    for (const Case& c :
         {Case{UI::Native::kKeyKeypadEnter, true}, Case{kF2, true}, Case{UI::Native::kKeyReturn, false}})
    {
        ModalScript script{ModalAnswer::Press(UI::Native::kKeyReturn)};
        // Drops what earlier rows logged, so the count below concerns this key alone. The panel
        // logs Return once, because the field passes it up, and does not see the two keys that
        // open the editor.
        TakeLog();
        host->KeyDown(c.key);
        EXPECT_EQ(script.GetQuestions().size(), c.opens ? 1u : 0u) << c.key;
        EXPECT_EQ(signals.Take().size(), c.opens ? 1u : 0u) << c.key;
        const Events logged = TakeLog();
        EXPECT_EQ(std::count(logged.begin(), logged.end(), "panel:KeyDown " + std::to_string(c.key)), c.opens ? 0 : 1);
    }
}

TEST_F(EditTest, OptionClickOpensTheEditorLikeAPlainClickAndTheFieldShowsAnIBeam)
{
    ModalScript script{ModalAnswer::Type("7")};
    system.SetKeyModifiers(UI::Native::kOptionKeyBit);
    host->Click(Point(110, 105));
    system.SetKeyModifiers(0);
    EXPECT_EQ(edit->GetText(), "7");
    EXPECT_EQ(signals.Take(), (Events{"Edited"}));
    EXPECT_EQ(edit->GetCursor().GetType(), uint32_t(UI::Cursor::IBeam));
    EXPECT_TRUE(edit->WantsEscapeKey());
}

TEST_F(EditTest, TheFieldsFilterKeepsRefusedCharactersOut)
{
    edit->SetRefusedCharacters({'x', '-'});
    ModalScript script{ModalAnswer::Type("1x-2")};
    host->Click(Point(110, 105));
    EXPECT_EQ(edit->GetText(), "12");
}

TEST_F(EditTest, SetTextAndSetNumberEmitNothing)
{
    edit->SetText("abc");
    EXPECT_EQ(edit->GetText(), "abc");
    edit->SetNumber(3.0f);
    EXPECT_EQ(edit->GetText(), "3.0");
    // -0.25 is exact in binary and lies halfway between -0.2 and -0.3; the text is expected to
    // take the even digit.
    edit->SetNumber(-0.25f);
    EXPECT_EQ(edit->GetLabel()->GetText(), "-0.2");
    EXPECT_EQ(signals.Take(), Events{});
}

TEST_F(EditTest, TheTextSitsThreePixelsInCentredVerticallyAndDimsWithTheField)
{
    const UI::Text* label = edit->GetLabel();
    EXPECT_EQ(label->GetParent(), edit);
    // Relative to the field, as the label is its child; 10 is half the field's height of 20. Being
    // a child also dims it by the field's 120 when disabled.
    EXPECT_EQ(label->GetRect().left, 3);
    EXPECT_EQ(label->GetRect().top, 10 - label->GetHeight() / 2);
    EXPECT_TRUE(Near(PixelAt(Point(100, 110)), Over(0x888888, 0)));
    edit->SetEnabled(false);
    EXPECT_EQ(label->GetEffectiveTransparency(), 120);
    EXPECT_TRUE(Near(PixelAt(Point(100, 110)), Over(0x888888, 120)));
}

TEST_F(EditTest, ALongTextIsElidedInsideTheField)
{
    edit->SetText("A rather long start time that does not fit");
    const UI::Text* label = edit->GetLabel();
    // The label's rectangle must end 3 pixels short of the field's right edge. The shortening must
    // not reach GetText, which still returns the whole string.
    EXPECT_LE(label->GetAbsoluteRect().right, edit->GetAbsoluteRect().right - 3);
    EXPECT_EQ(edit->GetText(), "A rather long start time that does not fit");
}
} // namespace
