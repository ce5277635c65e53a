// The buttons of the shipped program's alerts stand where the layout rule of docs/ui-modal.md
// puts them: on one row 20 pixels above the alert's bottom, 26 high, each its label's width and
// 24 pixels more but at least 84 wide, the default one rightmost 20 pixels in from the right
// edge, the cancel button 10 pixels left of it, a third at the left edge 20 pixels in; the
// default one drawn as such, each showing its own label. Judged from outside: the buttons
// found in the alert's pixels by tests/e2e/judges/alert_buttons.py, against the rule's
// rectangles, which the judge works out with none of the program's layout code.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "AlertDriver.h"
#include "BounceDriver.h"
#include "MenuDriver.h"

namespace
{
using namespace E2E;

// The rule's buttons, written out for alerts of one, two and three buttons and for a label
// wider than the narrowest button ("Replace Every File": a text box of 110 pixels in DejaVu
// Sans at 12 pixels, so a button of 134), left to right as "LABEL X Y WIDTH HEIGHT". They pin
// the judge's rule to the numbers the rule gives by hand.
struct RuleCase
{
    const char* pszName;
    int iAlertHeight;
    std::vector<std::string> labels; // default, cancel, third
    std::string strButtons;
};

void PrintTo(const RuleCase& c, std::ostream* pOut)
{
    *pOut << c.pszName;
}

class AlertButtonRule : public ::testing::TestWithParam<RuleCase>
{
};

TEST_P(AlertButtonRule, TheJudgesRectanglesAreTheRules)
{
    EXPECT_EQ(AlertDriver::RuleButtons(GetParam().iAlertHeight, GetParam().labels), GetParam().strButtons);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AlertButtonRule,
    ::testing::Values(RuleCase{"OneButton", 101, {"OK"}, "OK 276 55 84 26\n"},
                      RuleCase{"TwoButtons", 131, {"Yes", "No"}, "No 182 85 84 26\nYes 276 85 84 26\n"},
                      RuleCase{"ThreeButtons",
                               116,
                               {"Yes", "Cancel", "No"},
                               "No 20 70 84 26\nCancel 182 70 84 26\nYes 276 70 84 26\n"},
                      RuleCase{"ALongLabel",
                               101,
                               {"Replace Every File", "Cancel"},
                               "Cancel 132 55 84 26\nReplace Every File 226 55 134 26\n"}),
    [](const ::testing::TestParamInfo<RuleCase>& param) { return std::string(param.param.pszName); });

// The alerts the program shows, each reached as a user reaches it.
enum class Shown
{
    Message,     // Help without its page installed: "Help Not Found" and OK
    YesNo,       // a bounce onto a file that exists: replace it, "Yes" or "No"
    YesNoCancel, // the close of a changed kit: save it, "Yes", "No" or "Cancel"
};

struct AlertCase
{
    const char* pszName;
    Shown eShown;
    std::vector<std::string> labels; // default, cancel, third
};

void PrintTo(const AlertCase& c, std::ostream* pOut)
{
    *pOut << c.pszName;
}

class AlertLayout : public ProgramTest, public ::testing::WithParamInterface<AlertCase>
{
protected:
    // Brings the alert of the case on screen; 0 (with the test failed) when none came.
    ::Window ShowAlert(Program& program)
    {
        const AlertDriver alerts(m_screen);
        switch (GetParam().eShown)
        {
        case Shown::Message:
        {
            const MenuDriver menus(m_screen);
            const ::Window menu = menus.OpenCommandMenuOnStrip(Editor());
            if (!menu)
            {
                ADD_FAILURE() << "no command menu";
                return 0;
            }
            menus.ClickEntry(menu, "Help");
            break;
        }
        case Shown::YesNo:
        {
            const fs::path out = Root() / "bounces";
            fs::create_directories(out);
            std::ofstream(out / "Old.aif") << "the bounce of yesterday"; // a new user's format is AIFF
            if (!BounceDriver(m_screen, Editor()).Bounce(BounceRequest(out / "Old")))
                return 0;
            break;
        }
        case Shown::YesNoCancel:
            if (!ToggleStep(StepCell(0, 0)))
            {
                ADD_FAILURE() << "the step did not change";
                return 0;
            }
            m_screen.SendDeleteWindow(EditorWindow());
            break;
        }
        const ::Window alert = alerts.WaitForAlert();
        if (!alert)
            ADD_FAILURE() << "no alert\n" << program.Err();
        return alert;
    }
};

TEST_P(AlertLayout, TheButtonsStandWhereTheRulePutsThem)
{
    E2E_REQUIRE_SCREEN();
    InstallFactoryKit();
    Program& program = Launch();
    ASSERT_TRUE(WaitForEditor(program));
    const ::Window alert = ShowAlert(program);
    ASSERT_NE(alert, 0u);
    AlertDriver(m_screen).ExpectButtons(alert, GetParam().labels, std::string("alert-layout-") + GetParam().pszName);
    EXPECT_TRUE(program.IsRunning()) << program.Err();
}

INSTANTIATE_TEST_SUITE_P(Alerts, AlertLayout,
                         ::testing::Values(AlertCase{"Message", Shown::Message, {"OK"}},
                                           AlertCase{"YesNo", Shown::YesNo, {"Yes", "No"}},
                                           AlertCase{"YesNoCancel", Shown::YesNoCancel, {"Yes", "Cancel", "No"}}),
                         [](const ::testing::TestParamInfo<AlertCase>& param) {
                             return std::string(param.param.pszName);
                         });
} // namespace
