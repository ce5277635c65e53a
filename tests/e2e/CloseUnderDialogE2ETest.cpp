// The program's window closed while one of its dialogs waits for the user: the window
// manager's close (a task bar's Close), a plain WM_DELETE_WINDOW without a manager, and SIGTERM
// (a session that ends). The dialog ends as cancelled, the save question of a changed kit
// comes as the close box brings it, and the program ends with status 0 saying nothing of freed
// memory. Another window closed beside a dialog (the info panel) ends only what runs over it:
// the editor's dialog stays open and answerable. The faults these look for show in the
// sanitizer build, where CI runs them too.
#include "AlertDriver.h"
#include "FileDialogDriver.h"
#include "KitFileDriver.h"
#include "WindowManagerDriver.h"

#include <algorithm>
#include <fstream>

namespace
{
using namespace E2E;

// What the kit holds when the window is closed, and what the save question is answered.
enum class Changes
{
    Unchanged, // no question: the program ends
    Save,      // Yes: the kit then holds the edit
    Lose,      // No
};

struct CloseCase
{
    const char* pszName;
    CloseBy eBy;
    bool bUnderAlert; // under the "not a valid audio file" alert, or under the file dialog
    Changes eChanges;
};

void PrintTo(const CloseCase& test, std::ostream* pOut)
{
    *pOut << test.pszName;
}

class CloseUnderDialog : public ManagedProgramTest, public ::testing::WithParamInterface<CloseCase>
{
protected:
    void Close(Program& program) { RequestClose(program, EditorWindow(), GetParam().eBy); }
    // Whether the kick's step of pattern 0 is on in the kit read.
    static bool StepIsOn(const KitRead& kit, int iStep)
    {
        const std::vector<int>& steps = kit.channels.at(0).steps;
        return std::find(steps.begin(), steps.end(), iStep) != steps.end();
    }
};

TEST_P(CloseUnderDialog, TheDialogEndsAsCancelledThenTheSaveQuestionComesAndTheProgramEndsCleanly)
{
    E2E_REQUIRE_SCREEN();
    const CloseCase& test = GetParam();
    E2E_REQUIRE(test.eBy != CloseBy::Manager || StartWindowManager(), "CI needs a window manager (openbox)",
                "no window manager (openbox)");
    InstallFactoryKit();
    const fs::path notAudio = Home() / "Samples" / "notes.wav";
    fs::create_directories(notAudio.parent_path());
    std::ofstream(notAudio) << "These are the words of a text file, not a sample.\n";

    Program& program = Launch();
    ASSERT_TRUE(WaitForEditor(program));
    // A change the save question is about: a step of the kick that was off (the second cell of
    // the view of 16, step 4 of the bar's 64).
    const int iStep = 4;
    ASSERT_FALSE(StepIsOn(ReadKitFile(KitFile()), iStep));
    if (test.eChanges != Changes::Unchanged)
    {
        ASSERT_TRUE(ToggleStep(StepCell(0, 1))) << "the step did not light";
    }

    // The channel's folder button: the sample dialog, and over it the alert for a file that is
    // no sample.
    const ::Window dialog = m_screen.WaitForWindowAfter([&] { ClickEditor(StripControl(0, "ChannelFileButtonRect")); });
    ASSERT_NE(dialog, 0u) << "the sample dialog did not open\n" << program.Err();
    ASSERT_TRUE(m_screen.WaitForKeyboard(dialog)) << "the dialog never took the keyboard";
    ::Window waiting = dialog;
    if (test.bUnderAlert)
    {
        waiting = m_screen.WaitForWindowAfter([&] { m_screen.Type(notAudio.string() + "\n"); }, 10000ms);
        ASSERT_NE(waiting, 0u) << "no alert for the file that is no sample\n" << program.Err();
        AlertDriver(m_screen).ExpectText(waiting, "The selected sample is not a valid audio file.",
                                         std::string("close-under-alert-") + test.pszName);
    }
    else
        WaitForPainted(dialog);

    Close(program);
    ASSERT_TRUE(m_screen.WaitUntilGone(waiting, 10000ms)) << "the dialog stayed\n" << program.Err();
    if (test.eChanges != Changes::Unchanged)
    {
        const ::Window question = AlertDriver(m_screen).WaitForAlert(kProductTitle, 10000ms);
        ASSERT_NE(question, 0u) << "no save question for the changed kit\n" << program.Err();
        AlertDriver(m_screen).ExpectText(
            question,
            "Do you want to save the changes you made in the document \"default.tamboro\"?\n"
            "Your changes will be lost if you don't save them.",
            std::string("close-under-dialog-question-") + test.pszName);
        if (test.eChanges == Changes::Save)
            AlertDriver(m_screen).ClickDefaultButton(question);
        else
            AlertDriver(m_screen).ClickThirdButton(question);
    }

    EXPECT_EQ(program.Wait(20000ms), 0) << program.Err();
    ExpectNoMemoryFault(program.Err());
    const KitRead saved = ReadKitFile(KitFile());
    ASSERT_FALSE(saved.channels.empty());
    EXPECT_EQ(StepIsOn(saved, iStep), test.eChanges == Changes::Save) << "the kit's step after the close";
    EXPECT_EQ(saved.channels.at(0).strSample, ReadKitFile(KitFileOf(FactoryKitBundle())).channels.at(0).strSample)
        << "the cancelled dialog changed the channel's sample";
}

// The info panel closed by the user while a pop-up or a dialog is open.
class CloseOfThePanel : public ManagedProgramTest, public ::testing::WithParamInterface<CloseBy>
{
protected:
    void Close(::Window window) const
    {
        if (GetParam() == CloseBy::Manager)
            RequestCloseThroughManager(window);
        else
            m_screen.SendDeleteWindow(window);
    }
    // Shows the first channel's info panel with the master view's Info button; 0 when none came.
    ::Window ShowInfoPanel()
    {
        const ::Window panel = ClickForWindow(MasterControl("MasterInfoButtonRect"), "info panel");
        if (panel)
            WaitForPainted(panel);
        return panel;
    }
};

// The panel's close ends the pop-up of its output box with it, and the editor goes on; closed
// while the sample dialog of a channel's folder button (the editor's) is open, the panel goes
// and the dialog stays, takes the keyboard and the file typed into it: the kit then saved holds
// that file as the channel's sample.
TEST_P(CloseOfThePanel, EndsThePanelsPopUpAndLeavesTheEditorsSampleDialogAnswerable)
{
    E2E_REQUIRE_SCREEN();
    E2E_REQUIRE(GetParam() != CloseBy::Manager || StartWindowManager(), "CI needs a window manager (openbox)",
                "no window manager (openbox)");
    InstallFactoryKit();
    const fs::path chosen = Home() / "Samples" / "Chosen.wav";
    fs::create_directories(chosen.parent_path());
    ASSERT_TRUE(MakeSample(chosen, 880.0)) << "sox could not make the sample";
    Program& program = Launch();
    ASSERT_TRUE(WaitForEditor(program));
    ClickEditor(StripBody(0));

    ::Window panel = ShowInfoPanel();
    ASSERT_NE(panel, 0u) << "no info panel\n" << program.Err();
    const DefaultSkin::RectEntry box = SkinRect("InfoPanelOutputComboBoxRect");
    const ScreenRect at = m_screen.Rect(panel);
    const ::Window popup = m_screen.WaitForWindowAfter(
        [&] { m_screen.Click(at.x + box.x + box.width / 2, at.y + box.y + box.height / 2); });
    ASSERT_NE(popup, 0u) << "the output box opened no pop-up\n" << program.Err();
    WaitForPainted(popup);
    Close(panel);
    EXPECT_TRUE(m_screen.WaitUntilGone(popup, 10000ms)) << "the pop-up stayed when its panel closed";
    ASSERT_TRUE(m_screen.WaitUntilGone(panel, 10000ms)) << "the panel stayed\n" << program.Err();

    panel = ShowInfoPanel();
    ASSERT_NE(panel, 0u) << "the editor took no click after the panel closed\n" << program.Err();
    const ::Window dialog = m_screen.WaitForWindowAfter([&] { ClickEditor(StripControl(0, "ChannelFileButtonRect")); });
    ASSERT_NE(dialog, 0u) << "the sample dialog did not open\n" << program.Err();
    ASSERT_TRUE(m_screen.WaitForKeyboard(dialog)) << "the dialog never took the keyboard";
    WaitForPainted(dialog);
    Close(panel);
    ASSERT_TRUE(m_screen.WaitUntilGone(panel, 10000ms)) << "the panel stayed beside the dialog\n" << program.Err();
    ASSERT_TRUE(m_screen.IsShown(dialog)) << "the panel's close ended the editor's dialog\n" << program.Err();
    m_screen.Grab(dialog).Save(std::string("close-of-the-panel-dialog-stays-") + CloseName(GetParam()));
    ASSERT_TRUE(AnswerFileDialog(dialog, chosen.string())) << program.Err();

    // The program closed, the changed kit saved (Yes).
    m_screen.SendDeleteWindow(EditorWindow());
    const ::Window question = AlertDriver(m_screen).WaitForAlert(kProductTitle, 10000ms);
    ASSERT_NE(question, 0u) << "no save question for the kit with the new sample\n" << program.Err();
    AlertDriver(m_screen).ClickDefaultButton(question);
    EXPECT_EQ(program.Wait(20000ms), 0) << program.Err();
    ExpectNoMemoryFault(program.Err());
    const KitRead saved = ReadKitFile(KitFile());
    ASSERT_FALSE(saved.channels.empty());
    EXPECT_EQ(saved.channels.at(0).strSample, "Chosen.wav") << "the file chosen in the dialog";
}

// SIGTERM while the program is already ending after a close (a session that ends while the
// program closes, or a second SIGTERM): the end runs to its close, the core shut down, and the
// program ends with status 0 and no sanitizer report. The program says that it is ending by
// its window going away; from then on the test sends SIGTERM again and again, a millisecond
// apart, until the process has ended, so that signals reach every stage of the end (before,
// the last stages, from the application's teardown on, died of the signal: status 143).
class SigtermWhileEnding : public ManagedProgramTest, public ::testing::WithParamInterface<CloseBy>
{
};

TEST_P(SigtermWhileEnding, TheEndRunsToItsCloseAndTheProgramEndsWithStatusZero)
{
    E2E_REQUIRE_SCREEN();
    InstallFactoryKit();
    const std::string strKitBefore = ReadFile(KitFile());
    Program& program = Launch();
    ASSERT_TRUE(WaitForEditor(program));

    RequestClose(program, EditorWindow(), GetParam());
    ASSERT_TRUE(m_screen.WaitUntilGone(EditorWindow(), 20000ms)) << "the window stayed\n" << program.Err();
    int iSent = 0;
    int iStatus = -1;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while ((iStatus = program.Wait(0ms)) < 0 && std::chrono::steady_clock::now() < deadline)
    {
        program.Signal(SIGTERM);
        ++iSent;
        std::this_thread::sleep_for(1ms);
    }
    std::printf("[ signals  ] %d SIGTERM sent while the program ended\n", iSent);
    EXPECT_GT(iSent, 0) << "the program had ended before the first signal";
    EXPECT_EQ(iStatus, 0) << program.Err();
    ExpectNoMemoryFault(program.Err());
    EXPECT_EQ(ReadFile(KitFile()), strKitBefore) << "the kit changed on the way out";
}

INSTANTIATE_TEST_SUITE_P(CloseUnderDialog, SigtermWhileEnding,
                         ::testing::Values(CloseBy::DeleteWindow, CloseBy::Sigterm),
                         [](const ::testing::TestParamInfo<CloseBy>& param) {
                             return std::string(CloseName(param.param));
                         });

INSTANTIATE_TEST_SUITE_P(CloseUnderDialog, CloseOfThePanel, ::testing::Values(CloseBy::DeleteWindow, CloseBy::Manager),
                         [](const ::testing::TestParamInfo<CloseBy>& param) {
                             return std::string(CloseName(param.param));
                         });

INSTANTIATE_TEST_SUITE_P(
    CloseUnderDialog, CloseUnderDialog,
    ::testing::Values(CloseCase{"DialogByDeleteWindow", CloseBy::DeleteWindow, false, Changes::Save},
                      CloseCase{"DialogByManager", CloseBy::Manager, false, Changes::Unchanged},
                      CloseCase{"DialogBySigterm", CloseBy::Sigterm, false, Changes::Lose},
                      CloseCase{"AlertByDeleteWindow", CloseBy::DeleteWindow, true, Changes::Unchanged},
                      CloseCase{"AlertByManager", CloseBy::Manager, true, Changes::Lose},
                      CloseCase{"AlertBySigterm", CloseBy::Sigterm, true, Changes::Save}),
    [](const ::testing::TestParamInfo<CloseCase>& param) { return param.param.pszName; });
} // namespace
