// The offer of the changes a lost display kept, closed before anyone answers it: the main
// window's close without a window manager (WM_DELETE_WINDOW), openbox's close (_NET_CLOSE_WINDOW,
// as a task bar sends it) and SIGTERM (a session that ends). The copies are made as a user
// makes them: programs with changed kits lose their display. The program leaves every copy as
// it was, asks nothing more and ends with status 0; the next start offers the changes again,
// and Yes brings them back into the kit that is then saved, read by python3.
// The offer's own close (WM_DELETE_WINDOW to the question, or openbox's close of it) is no
// answer either: the copy stays and the program goes on with the kit it had, which the user
// edits and saves; the next start offers the copy again.
#include "AlertDriver.h"
#include "KitFileDriver.h"
#include "WindowManagerDriver.h"

#include <algorithm>
#include <functional>
#include <map>

namespace
{
using namespace E2E;

// What the close is aimed at.
enum class Aim
{
    MainWindow, // the main window under the offer (for SIGTERM: the program)
    TheOffer,   // the offer's own window, as its close box closes it
};

struct OfferCloseCase
{
    const char* pszName;
    CloseBy eBy;
    Aim eAim;
    int iCopies;       // programs that lose the display together, each keeping a copy
    bool bThenRestore; // the next start's offer answered Yes, and the restored kit saved
};

void PrintTo(const OfferCloseCase& test, std::ostream* pOut)
{
    *pOut << test.pszName;
}

// The step cell of the kick (strip 0) that program i of those losing the display lights: cells 1
// and 2, steps 4 and 8 of the bar's 64, both off in the factory kit.
int LitCell(int i)
{
    return 1 + i;
}
// The step cell of the kick that the program lights after the offer's own close: step 12, off in
// the factory kit and in every copy.
constexpr int kCellLitAfterTheOffer = 3;

class CloseUnderRecoveryOffer : public ManagedProgramTest, public ::testing::WithParamInterface<OfferCloseCase>
{
protected:
    fs::path Recovery() const { return TamboroData() / "Recovery"; }
    // The files of the recovery folder: name and bytes.
    std::map<std::string, std::string> Copies() const
    {
        std::map<std::string, std::string> copies;
        if (fs::is_directory(Recovery()))
            for (const fs::directory_entry& entry : fs::directory_iterator(Recovery()))
                copies[entry.path().filename().string()] = ReadFile(entry.path());
        return copies;
    }
    // The copies listed one a line: name, size and a hash of the bytes.
    static std::string Listing(const std::map<std::string, std::string>& copies)
    {
        std::string strListing;
        for (const auto& [strName, strBytes] : copies)
            strListing += strName + ": " + std::to_string(strBytes.size()) + " bytes, hash " +
                          std::to_string(std::hash<std::string>()(strBytes)) + "\n";
        return strListing;
    }

    bool IsMainWindow(::Window window) const
    {
        return m_screen.Title(window) == kProductTitle && m_screen.Rect(window).width == DefaultSkin::kEditorWidth;
    }
    // A main window of the program that is not among those given, once it shows and run iRun's
    // render log has begun; 0 when none comes.
    ::Window WaitForMainWindow(int iRun, const std::vector<::Window>& others = {}) const
    {
        const ::Window found = m_screen.WaitForWindow(
            [&](::Window window) {
                return IsMainWindow(window) && std::find(others.begin(), others.end(), window) == others.end();
            },
            20000ms);
        if (!found || !WaitFor([&] { return !ReadRenderLog(RenderLog(iRun)).empty(); }, 20000ms) ||
            !WaitForPainted(found))
            return 0;
        return found;
    }
    // Clicks a step cell of the kick in the window and waits until the cell is drawn anew.
    bool ToggleKickStep(::Window window, int iCell) const
    {
        const ScreenRect editor = m_screen.Rect(window);
        const EditorPoint cell = StepCell(0, iCell);
        const ScreenRect area{editor.x + cell.x - DefaultSkin::kStepWidth / 2,
                              editor.y + cell.y - DefaultSkin::kStepHeight / 2, DefaultSkin::kStepWidth,
                              DefaultSkin::kStepHeight};
        const Shot before = m_screen.Grab(area);
        m_screen.Click(editor.x + cell.x, editor.y + cell.y);
        return WaitFor([&] { return m_screen.Grab(area).pixels != before.pixels; }, 10000ms);
    }

    // Runs so many programs at once, each with a step of the kick lit (LitCell), until the
    // display goes: each keeps a copy of its changes. The screen then starts again.
    void KeepCopiesOfChangedKits(int iCopies)
    {
        std::vector<Program*> programs;
        std::vector<::Window> windows;
        for (int i = 0; i < iCopies; ++i)
        {
            Program& program = Launch();
            programs.push_back(&program);
            // A later program's window maps over the earlier ones.
            const ::Window window = WaitForMainWindow(i + 1, windows);
            ASSERT_NE(window, 0u) << "program " << i + 1 << " shows no window\n" << program.Err();
            windows.push_back(window);
            ASSERT_TRUE(ToggleKickStep(window, LitCell(i))) << "the step did not light\n" << program.Err();
        }
        m_screen.StopServer();
        for (Program* pProgram : programs)
        {
            EXPECT_EQ(pProgram->Wait(8000ms), 1) << pProgram->Err();
            EXPECT_NE(pProgram->Err().find("were kept"), std::string::npos) << pProgram->Err();
        }
        ASSERT_EQ(Copies().size(), size_t(iCopies)) << "one copy per program";
        ASSERT_TRUE(StartScreen());
    }

    // The offer of a copy of the start-up kit's changes, once it shows exactly that text.
    ::Window WaitForOffer(const Program& program, const std::string& strShot) const
    {
        const ::Window question = AlertDriver(m_screen).WaitForAlert(kProductTitle, 20000ms);
        if (!question)
        {
            ADD_FAILURE() << "no offer\n" << program.Err();
            return 0;
        }
        AlertDriver(m_screen).ExpectText(question,
                                         "Tamboro ended without its display while the kit \"default.tamboro\" had "
                                         "unsaved changes. Do you want to restore those changes?\n"
                                         "If you don't, they are lost.",
                                         strShot);
        return question;
    }

    void Close(Program& program, ::Window window) const { RequestClose(program, window, GetParam().eBy); }

    // After the offer's own close the program goes on with the start-up kit as it was: the
    // editor takes a click on a step, the main window's close asks to save that change, Yes
    // saves it, and the kit saved holds the factory's steps and that step only (none that a
    // copy holds).
    void GoOnWithoutTheCopy(Program& program, ::Window window) const
    {
        ASSERT_TRUE(ToggleKickStep(window, kCellLitAfterTheOffer)) << "the editor took no click after the offer\n"
                                                                   << program.Err();
        const ::Window save = m_screen.WaitForWindowAfter([&] { Close(program, window); }, 10000ms);
        ASSERT_NE(save, 0u) << "no save question for the step\n" << program.Err();
        AlertDriver(m_screen).ExpectText(save,
                                         "Do you want to save the changes you made in the document "
                                         "\"default.tamboro\"?\nYour changes will be lost if you don't save them.",
                                         std::string("recovery-offer-own-close-save-") + GetParam().pszName);
        AlertDriver(m_screen).ClickDefaultButton(save);
        ASSERT_EQ(program.Wait(20000ms), 0) << program.Err();
        std::vector<int> expected = FactorySteps(FactoryKit::kKick);
        expected.push_back(4 * kCellLitAfterTheOffer);
        std::sort(expected.begin(), expected.end());
        const KitRead saved = ReadKitFile(KitFile());
        ASSERT_FALSE(saved.channels.empty());
        std::vector<int> steps = saved.channels.at(0).steps;
        std::sort(steps.begin(), steps.end());
        EXPECT_EQ(steps, expected) << "the kick's steps after the offer's close: the kit is the start-up kit's";
    }
};

TEST_P(CloseUnderRecoveryOffer, EveryCopyStaysForTheNextStartAndTheProgramEndsCleanly)
{
    E2E_REQUIRE_SCREEN();
    const OfferCloseCase& test = GetParam();
    InstallFactoryKit();
    ASSERT_NO_FATAL_FAILURE(KeepCopiesOfChangedKits(test.iCopies));
    E2E_REQUIRE(test.eBy != CloseBy::Manager || StartWindowManager(), "CI needs a window manager (openbox)",
                "no window manager (openbox)");
    const std::map<std::string, std::string> kept = Copies();

    {
        Program& program = Launch();
        const ::Window question = WaitForOffer(program, std::string("recovery-offer-closed-") + test.pszName);
        ASSERT_NE(question, 0u);
        const ::Window window = m_screen.WaitForWindow([&](::Window w) { return IsMainWindow(w); }, 20000ms);
        ASSERT_NE(window, 0u) << "no main window under the offer\n" << program.Err();
        Close(program, test.eAim == Aim::TheOffer ? question : window);
        EXPECT_TRUE(m_screen.WaitUntilGone(question, 10000ms)) << "the offer stayed\n" << program.Err();
        if (test.eAim == Aim::TheOffer)
        {
            ASSERT_NO_FATAL_FAILURE(GoOnWithoutTheCopy(program, window));
        }
        EXPECT_EQ(program.Wait(20000ms), 0) << program.Err();
        ExpectNoMemoryFault(program.Err());
    }
    EXPECT_EQ(Listing(Copies()), Listing(kept)) << "the copies after the close under the offer";
    if (!test.bThenRestore)
        return;

    // The next start offers the changes again; Yes brings them back, unsaved, and the close
    // saves them into the start-up kit.
    Program& program = Launch();
    const ::Window question = WaitForOffer(program, std::string("recovery-offer-again-") + test.pszName);
    ASSERT_NE(question, 0u);
    AlertDriver(m_screen).ClickDefaultButton(question);
    EXPECT_TRUE(m_screen.WaitUntilGone(question, 10000ms)) << "the offer answers";
    const ::Window window = m_screen.WaitForWindow([&](::Window w) { return IsMainWindow(w); }, 20000ms);
    ASSERT_NE(window, 0u) << program.Err();
    const ::Window save = m_screen.WaitForWindowAfter([&] { Close(program, window); }, 10000ms);
    ASSERT_NE(save, 0u) << "no save question for the restored changes\n" << program.Err();
    AlertDriver(m_screen).ExpectText(save,
                                     "Do you want to save the changes you made in the document \"default.tamboro\"?\n"
                                     "Your changes will be lost if you don't save them.",
                                     std::string("recovery-restored-save-") + test.pszName);
    AlertDriver(m_screen).ClickDefaultButton(save);
    EXPECT_EQ(program.Wait(20000ms), 0) << program.Err();
    ExpectNoMemoryFault(program.Err());

    // The kick holds the factory's steps and the step one of the programs lit; the copy of the
    // other program's changes stays for the start after.
    const KitRead saved = ReadKitFile(KitFile());
    ASSERT_FALSE(saved.channels.empty());
    std::vector<std::vector<int>> possible;
    for (int i = 0; i < test.iCopies; ++i)
    {
        std::vector<int> steps = FactorySteps(FactoryKit::kKick);
        steps.push_back(4 * LitCell(i));
        std::sort(steps.begin(), steps.end());
        possible.push_back(steps);
    }
    std::vector<int> steps = saved.channels.at(0).steps;
    std::sort(steps.begin(), steps.end());
    EXPECT_NE(std::find(possible.begin(), possible.end(), steps), possible.end())
        << "the kick's steps in the saved kit are none that a program lit";
    const std::map<std::string, std::string> left = Copies();
    EXPECT_EQ(left.size(), kept.size() - 1) << "the copy restored is offered once";
    for (const auto& [strName, strBytes] : left)
        EXPECT_TRUE(std::any_of(kept.begin(), kept.end(), [&](const auto& copy) { return copy.second == strBytes; }))
            << strName << " is none of the copies kept";
}

INSTANTIATE_TEST_SUITE_P(
    CloseUnderDialog, CloseUnderRecoveryOffer,
    ::testing::Values(OfferCloseCase{"OneCopyByDeleteWindow", CloseBy::DeleteWindow, Aim::MainWindow, 1, false},
                      OfferCloseCase{"OneCopyByManager", CloseBy::Manager, Aim::MainWindow, 1, false},
                      OfferCloseCase{"OneCopyBySigterm", CloseBy::Sigterm, Aim::MainWindow, 1, false},
                      OfferCloseCase{"TwoCopiesByDeleteWindow", CloseBy::DeleteWindow, Aim::MainWindow, 2, false},
                      OfferCloseCase{"TwoCopiesByManager", CloseBy::Manager, Aim::MainWindow, 2, false},
                      OfferCloseCase{"TwoCopiesBySigterm", CloseBy::Sigterm, Aim::MainWindow, 2, true},
                      OfferCloseCase{"ItsOwnCloseByDeleteWindow", CloseBy::DeleteWindow, Aim::TheOffer, 1, true},
                      OfferCloseCase{"ItsOwnCloseByManager", CloseBy::Manager, Aim::TheOffer, 1, true},
                      OfferCloseCase{"TwoCopiesItsOwnCloseByManager", CloseBy::Manager, Aim::TheOffer, 2, false}),
    [](const ::testing::TestParamInfo<OfferCloseCase>& param) { return param.param.pszName; });
} // namespace
