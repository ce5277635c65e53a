// The radio button: its checked state, its two toggle signals and its label's layout.

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "UI/HeadlessUI.h"
#include "UI/RadioButton.h"
#include "UI/Text.h"

namespace
{
using HeadlessUI::HeadlessTest;
using Events = std::vector<std::string>;

// Paints nothing, because these tests read state, signals and geometry but no pixels.
class FlatRadio : public UI::RadioButton
{
public:
    FlatRadio(UI::Frame* pFrame, UI::Window* pParent, const String& strLabel)
        : UI::RadioButton(pFrame, pParent, "Loop", strLabel)
    {
    }
    void Paint(UI::DrawContext*) override {}
};

// Records the radio button's three signals in the order they arrive, so that tests can compare
// whole sequences. In the connect strings a leading 2 marks a signal and a leading 1 a slot.
class ToggleLog : public Object
{
    TAMBORO_OBJECT(ToggleLog, Object, SLOTS((slotClicked), (slotToggled), (slotUserToggled)))

public:
    explicit ToggleLog(UI::RadioButton* pRadio) : Object("ToggleLog")
    {
        // A connection that fails is reported here, rather than showing up later as a missing
        // event.
        EXPECT_TRUE(Connect(pRadio, "2sigClicked()", this, "1slotClicked()"));
        EXPECT_TRUE(Connect(pRadio, "2sigToggled()", this, "1slotToggled()"));
        EXPECT_TRUE(Connect(pRadio, "2sigUserToggled()", this, "1slotUserToggled()"));
    }
    void slotClicked() { events.push_back("Clicked"); }
    void slotToggled() { events.push_back("Toggled"); }
    void slotUserToggled() { events.push_back("UserToggled"); }
    // Empties the log as it returns it, so each check sees just the events since the previous one.
    Events Take() { return std::exchange(events, {}); }
    Events events;
};

class RadioButtonTest : public HeadlessTest
{
protected:
    RadioButtonTest()
    {
        panel = Make(nullptr, "panel", Rect(Point(0, 0), Size(400, 300)));
        radio = new FlatRadio(Frame(), panel, "Loop the pattern");
        radio->SetGeometry(10, 20, 16, 16);
        toggles = std::make_unique<ToggleLog>(radio);
    }
    HeadlessUI::LogWindow* panel;
    FlatRadio* radio;
    // Destroyed with this fixture's members, before the HeadlessTest base is torn down.
    std::unique_ptr<ToggleLog> toggles;
};

TEST_F(RadioButtonTest, AClickChecksOnceAndNeverUnchecks)
{
    host->Click(Point(15, 25));
    // The radio button's own connection to sigClicked comes first, so a later receiver of
    // sigClicked hears of the click after both toggle signals.
    EXPECT_EQ(toggles->Take(), (Events{"Toggled", "UserToggled", "Clicked"}));
    EXPECT_TRUE(radio->m_bChecked);
    // A click on a checked button still reports the click, but no toggle and no change of state.
    host->Click(Point(15, 25));
    EXPECT_EQ(toggles->Take(), Events{"Clicked"});
    EXPECT_TRUE(radio->m_bChecked);
}

TEST_F(RadioButtonTest, SettingTheStateEmitsOnlyTheToggleAndOnlyOnAChange)
{
    // UserToggled is kept for clicks; setting the state from code gives Toggled alone.
    radio->SetChecked(true);
    EXPECT_EQ(toggles->Take(), Events{"Toggled"});
    // Setting the same state again must neither repaint nor emit.
    EXPECT_TRUE(DirtyAfter([&] { radio->SetChecked(true); }).empty());
    EXPECT_TRUE(toggles->Take().empty());
    radio->SetChecked(false);
    EXPECT_EQ(toggles->Take(), Events{"Toggled"});
}

TEST_F(RadioButtonTest, TheLabelSitsRightOfTheSquareCentredAndTheButtonSpansBoth)
{
    UI::Text* pLabel = radio->GetLabel();
    EXPECT_EQ(pLabel->GetName(), String("RadioButton Loop Label Text"));
    EXPECT_EQ(pLabel->GetDesignRole(), 3);
    EXPECT_EQ(radio->GetDesignRole(), 1);
    // The label's size depends on the font, so it is read here and the expected places are
    // computed from it.
    const int32_t w = pLabel->GetWidth();
    const int32_t h = pLabel->GetHeight();
    EXPECT_EQ(pLabel->GetRect().left, 10 + 16 + 4);
    // The label is centred on the 16-pixel square and then lowered by one: with a height of 12 its
    // top would be 20 + 8 - 6 + 1 = 23.
    EXPECT_EQ(pLabel->GetRect().top, 20 + 8 - h / 2 + 1);
    // The button widens over the gap and the label while its height stays 16, so a larger spacing
    // widens it further.
    EXPECT_EQ(radio->GetSize(), Size(w + 16 + 4, 16));
    radio->SetLabelSpacing(10);
    EXPECT_EQ(pLabel->GetRect().left, 10 + 16 + 10);
    EXPECT_EQ(radio->GetSize(), Size(w + 16 + 10, 16));
    // A negative offset moves the label up.
    radio->SetLabelOffset(-3);
    EXPECT_EQ(pLabel->GetRect().top, 20 + 8 - h / 2 + 1 - 3);
    radio->SetTransparency(90);
    EXPECT_EQ(pLabel->GetTransparency(), 90);
}
} // namespace
