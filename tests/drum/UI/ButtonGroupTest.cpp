// The channel view's button group over plain and radio buttons on the headless frame.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "UI/Button.h"
#include "UI/HeadlessUI.h"
#include "UI/RadioButton.h"
#include "drum/UI/ButtonGroup.h"

namespace
{
using HeadlessUI::HeadlessTest;
using Ids = std::vector<uint32_t>;

// A radio button that draws nothing, as these tests look only at its checked state and its clicks.
class FlatRadio : public UI::RadioButton
{
public:
    FlatRadio(UI::Frame* pFrame, UI::Window* pParent, const String& strName)
        : UI::RadioButton(pFrame, pParent, strName, strName)
    {
    }
    void Paint(UI::DrawContext*) override {}
};

// Receives the group's sigClicked and keeps the ids in the order they arrive.
class ClickLog : public Object
{
    TAMBORO_OBJECT(ClickLog, Object, SLOTS((slotClicked, (uint, uId))))

public:
    ClickLog() : Object("ClickLog") {}
    void slotClicked(uint32_t uId) { ids.push_back(uId); }
    // Hands out the ids and empties the log in one step, so each check sees only the clicks since
    // the one before it.
    Ids Take() { return std::exchange(ids, {}); }
    Ids ids;
};

class ButtonGroupTest : public HeadlessTest
{
protected:
    ButtonGroupTest() { panel = Make(nullptr, "panel", Rect(Point(0, 0), Size(400, 300))); }
    std::unique_ptr<UI::ButtonGroup> MakeGroup(bool bExclusive)
    {
        auto pGroup = std::make_unique<UI::ButtonGroup>(Frame(), nullptr, "Mode Button Group", bExclusive);
        // Signal and slot are matched by their text at run time, so the result is checked: a
        // failed connection would otherwise look like a group that never reports.
        EXPECT_TRUE(Object::Connect(pGroup.get(), "2sigClicked(uint)", &clicks, "1slotClicked(uint)"));
        return pGroup;
    }
    // Plain button i at (10 + 40 i, 10), 30 x 20.
    UI::Button* MakeButton(int i)
    {
        // Plain buttons start out Momentary, so a button found in ClickOnPress mode later has been
        // changed by the group.
        auto* pButton = new UI::Button(Frame(), panel, String("Mode %1 Button").Arg(i), UI::Button::Momentary);
        pButton->SetGeometry(10 + 40 * i, 10, 30, 20);
        return pButton;
    }
    FlatRadio* MakeRadio(int i)
    {
        auto* pRadio = new FlatRadio(Frame(), panel, String("Radio %1").Arg(i));
        // The radio buttons stand in a column from y = 60 on, clear of the plain buttons in rows
        // 10 to 29, so no click can hit the wrong kind.
        pRadio->SetGeometry(10, 60 + 30 * i, 16, 16);
        return pRadio;
    }
    // A point 5 pixels in from the top left corner, not the true middle. It lies inside both the
    // 30 x 20 plain buttons and the 16 x 16 radio buttons.
    static Point Centre(const UI::Window* p) { return p->GetAbsolutePosition() + Point(5, 5); }
    // Gives one state for each button in the order GetButtons lists them. A radio button's state
    // is m_bChecked and a plain button's is m_bDown, so the kind is looked up before the cast.
    std::vector<bool> DownStates(const UI::ButtonGroup& group) const
    {
        std::vector<UI::Button*> buttons;
        group.GetButtons(buttons);
        std::vector<bool> states;
        for (const UI::Button* p : buttons)
            states.push_back(p->Inherits("UI::RadioButton", true) ? static_cast<const UI::RadioButton*>(p)->m_bChecked
                                                                  : p->m_bDown);
        return states;
    }

    HeadlessUI::LogWindow* panel;
    ClickLog clicks;
};

TEST_F(ButtonGroupTest, IdsCountOnFromTheGreatestAndATakenIdChangesNothing)
{
    auto group = MakeGroup(true);
    for (int i = 0; i < 3; ++i)
        group->AddButton(MakeButton(i));
    group->AddButton(MakeButton(3), 10);
    group->AddButton(MakeButton(4));
    UI::Button* pLate = MakeButton(5);
    group->AddButton(pLate, 1);
    std::vector<UI::Button*> buttons;
    group->GetButtons(buttons);
    Ids ids;
    for (UI::Button* p : buttons)
        ids.push_back(group->GetId(p).uValue);
    // Without an id a button gets the greatest one plus 1: the first three get 0, 1 and 2, and the
    // one added after the explicit 10 gets 11. The late button asks for 1, which is taken, so it
    // does not join.
    EXPECT_EQ(ids, (Ids{0, 1, 2, 10, 11}));
    EXPECT_FALSE(group->GetId(pLate));
    // Joining an exclusive group switches a button to ClickOnPress, as the first one shows. The
    // refused button keeps its mode, so a refusal leaves no trace on it.
    EXPECT_EQ(pLate->m_iMode, UI::Button::Momentary);
    EXPECT_EQ(buttons[0]->m_iMode, UI::Button::ClickOnPress);
    host->Click(Centre(pLate));
    EXPECT_TRUE(clicks.Take().empty());
}

TEST_F(ButtonGroupTest, AnExclusivePressSetsOnlyThatButtonDownAndReportsItAtThePress)
{
    auto group = MakeGroup(true);
    std::vector<UI::Button*> buttons;
    for (int i = 0; i < 4; ++i)
        group->AddButton(buttons.emplace_back(MakeButton(i)));
    // A selection made by code emits nothing, so the log holds only what the mouse does from here
    // on.
    group->SelectId(0);
    EXPECT_TRUE(clicks.Take().empty());
    // The button is pressed but not yet released when the log is read: in ClickOnPress mode the
    // report must not wait for the release.
    host->MouseDown(Centre(buttons[2]));
    EXPECT_EQ(clicks.Take(), Ids{2});
    EXPECT_EQ(DownStates(*group), (std::vector<bool>{false, false, true, false}));
    host->MouseUp(Centre(buttons[2]));
    host->Click(Centre(buttons[2])); // already down: stays down, reports again
    // A single 2 also shows that the release before this click added no report of its own.
    EXPECT_EQ(clicks.Take(), Ids{2});
    EXPECT_EQ(group->GetSelectedId(), checked_uint(2));
    EXPECT_EQ(group->GetSelectedButton(), buttons[2]);
}

TEST_F(ButtonGroupTest, SelectingAnUnknownIdReleasesEveryButtonSilently)
{
    auto group = MakeGroup(true);
    group->AddButton(MakeButton(0));
    group->AddButton(MakeRadio(1));
    group->AddButton(MakeButton(2));
    group->SelectId(1);
    EXPECT_EQ(DownStates(*group), (std::vector<bool>{false, true, false}));
    // No button has id 7, so the call acts as a way to clear the selection, and the checked radio
    // button is released like a plain one.
    group->SelectId(7);
    EXPECT_EQ(DownStates(*group), (std::vector<bool>{false, false, false}));
    EXPECT_FALSE(group->GetSelectedId());
    EXPECT_EQ(group->GetSelectedButton(), nullptr);
    EXPECT_TRUE(clicks.Take().empty());
}

TEST_F(ButtonGroupTest, TheLowestIdOfSeveralDownIsTheSelection)
{
    auto group = MakeGroup(false);
    std::vector<UI::Button*> buttons;
    // The ids run against the order of adding: 5, 4 and 3. With the first two buttons down, a
    // search that stopped at the first one added would answer 5, while the lowest id is 4.
    for (int i = 0; i < 3; ++i)
        group->AddButton(buttons.emplace_back(MakeButton(i)), uint32_t(5 - i));
    buttons[0]->SetDown(true);
    buttons[1]->SetDown(true);
    EXPECT_EQ(group->GetSelectedId(), checked_uint(4));
}

TEST_F(ButtonGroupTest, AGroupThatIsNotExclusiveOnlyReports)
{
    auto group = MakeGroup(false);
    std::vector<UI::Button*> buttons;
    for (int i = 0; i < 2; ++i)
        group->AddButton(buttons.emplace_back(MakeButton(i)));
    buttons[0]->SetDown(true);
    // The clicked button is Momentary and comes up again by itself, and the group leaves the other
    // one down.
    host->Click(Centre(buttons[1]));
    EXPECT_EQ(clicks.Take(), Ids{1});
    EXPECT_EQ(DownStates(*group), (std::vector<bool>{true, false}));
    // Select puts its button down here too, but without exclusivity it does not release the first
    // one.
    group->Select(buttons[1]);
    EXPECT_EQ(DownStates(*group), (std::vector<bool>{true, true}));
}

TEST_F(ButtonGroupTest, AUserCheckOfARadioButtonReportsItAndAProgrammaticOneReleasesTheOthersSilently)
{
    auto group = MakeGroup(true);
    std::vector<FlatRadio*> radios;
    for (int i = 0; i < 3; ++i)
        group->AddButton(radios.emplace_back(MakeRadio(i)));
    host->Click(Centre(radios[1]));
    EXPECT_EQ(clicks.Take(), Ids{1});
    EXPECT_EQ(DownStates(*group), (std::vector<bool>{false, true, false}));
    // A check made by code still makes the group release the other radio button, but it sends no
    // signal.
    radios[2]->SetChecked(true);
    EXPECT_TRUE(clicks.Take().empty());
    EXPECT_EQ(DownStates(*group), (std::vector<bool>{false, false, true}));
    host->Click(Centre(radios[2])); // a checked radio button is not checked again
    EXPECT_TRUE(clicks.Take().empty());
}

TEST_F(ButtonGroupTest, ARemovedOrClearedButtonNoLongerReachesTheGroup)
{
    auto group = MakeGroup(true);
    UI::Button* pButton = MakeButton(0);
    FlatRadio* pRadio = MakeRadio(1);
    UI::Button* pKept = MakeButton(2);
    group->AddButton(pButton);
    group->AddButton(pRadio);
    group->AddButton(pKept);
    group->RemoveButton(pButton);
    host->Click(Centre(pButton));
    EXPECT_TRUE(clicks.Take().empty());
    host->Click(Centre(pKept));
    // The remaining button keeps its id 2 after the removal; ids are not renumbered.
    EXPECT_EQ(clicks.Take(), Ids{2});
    group->Clear();
    // After Clear the radio button still works on its own: the click checks it, but nobody reports
    // it.
    host->Click(Centre(pRadio));
    host->Click(Centre(pKept));
    EXPECT_TRUE(clicks.Take().empty());
    EXPECT_TRUE(pRadio->m_bChecked);
}

// Goes through three orders of destruction: a button removed and then deleted, a button deleted
// while still in the group, and a group deleted by its owner while its button lives on.
TEST_F(ButtonGroupTest, ButtonsDestroyedBeforeOrAfterTheGroupLeaveNothingDangling)
{
    auto group = MakeGroup(true);
    UI::Button* pGone = MakeButton(0);
    group->AddButton(pGone);
    UI::Button* pKept = MakeButton(1);
    group->AddButton(pKept);
    group->RemoveButton(pGone);
    delete pGone;
    EXPECT_FALSE(group->GetId(pGone).bValid);
    UI::Button* pOther = MakeButton(2);
    group->AddButton(pOther);
    // The id is read while the button still exists, because afterwards the group can only be asked
    // by id whether the entry is gone.
    const uint32_t uOtherId = group->GetId(pOther).uValue;
    delete pOther; // its proxy dies with it, before the group clears
    // The kept button still reaches the group, the deleted one is gone from it.
    host->Click(Centre(pKept));
    EXPECT_EQ(clicks.Take(), Ids{group->GetId(pKept).uValue});
    EXPECT_EQ(group->GetButton(uOtherId), nullptr);
    group->Select(pKept); // walks the group's buttons: none of them may be freed memory
    group->Clear();
    std::vector<UI::Button*> left;
    group->GetButtons(left);
    EXPECT_TRUE(left.empty());
    host->Click(Centre(pKept));
    EXPECT_TRUE(clicks.Take().empty()) << "a cleared group hears no click";

    auto owner = std::make_unique<Object>("Channel View");
    // The group belongs to the owner object, so the test holds a plain pointer and must not delete
    // it itself.
    auto* pOwned = new UI::ButtonGroup(Frame(), owner.get(), "Owned Group", true);
    ASSERT_TRUE(Object::Connect(pOwned, "2sigClicked(uint)", &clicks, "1slotClicked(uint)"));
    UI::Button* pSurvivor = MakeButton(3);
    pOwned->AddButton(pSurvivor);
    host->Click(Centre(pSurvivor));
    EXPECT_EQ(clicks.Take().size(), 1u);
    owner.reset(); // deletes the group; the button's proxy stays and must not reach it
    host->Click(Centre(pSurvivor));
    EXPECT_TRUE(clicks.Take().empty()) << "the group is gone";
    delete pSurvivor;
}

TEST_F(ButtonGroupTest, VisibilityEnablingAndTransparencyReachEveryButton)
{
    auto group = MakeGroup(true);
    std::vector<UI::Button*> buttons;
    for (int i = 0; i < 2; ++i)
        group->AddButton(buttons.emplace_back(MakeButton(i)));
    // Set once on the group, each of these values has to arrive at both buttons.
    group->SetVisible(false);
    group->SetEnabled(false);
    group->SetTransparency(80);
    for (UI::Button* p : buttons)
    {
        EXPECT_FALSE(p->IsVisible());
        EXPECT_FALSE(p->IsEnabled());
        EXPECT_EQ(p->GetTransparency(), 80);
    }
}
} // namespace
