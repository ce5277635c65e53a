// Help, chosen in the command menu of the shipped program: the help page goes to the desktop's
// opener (xdg-open) as its address; where there is no opener, or it ends with a failure, an
// alert says so with the help file's path, so that the user can open the page by hand; a help
// page that is not installed is said as such. Judged from outside: what the opener was handed,
// and the alerts' pixels against their texts.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "AlertDriver.h"
#include "MenuDriver.h"

namespace
{
using namespace E2E;

class Help : public ProgramTest
{
protected:
    // Where the program looks for its help page (XDG_DATA_DIRS of the run, the maker's folder).
    fs::path HelpPage() const { return Root() / "usr-share/Korvane/Tamboro/Help/en_mac/index.html"; }
    void InstallHelpPage() const
    {
        fs::create_directories(HelpPage().parent_path());
        std::ofstream(HelpPage()) << "<html><body>Tamboro</body></html>";
    }
    // A folder of programs that holds only an xdg-open, which notes the address it is handed
    // and ends with the status the file OpenerStatus() holds, after the seconds that follow it
    // there (an opener that waits for the browser it started). Where the file holds "go" in
    // place of the seconds, it runs until the test writes its status into OpenerGo(). Just before
    // it ends it notes its parent, the shell that tells the program how it ended.
    fs::path Programs() const { return Root() / "programs"; }
    fs::path OpenerStatus() const { return Root() / "opener-status"; }
    fs::path OpenerGo() const { return Root() / "opener-go"; }
    fs::path Handed() const { return Root() / "opener-handed"; }
    fs::path OpenerParent() const { return Root() / "opener-parent"; }
    void InstallOpener() const
    {
        fs::create_directories(Programs());
        {
            std::ofstream script(Programs() / "xdg-open");
            // Shell built-ins alone, and sleep by its path: PATH holds nothing else.
            script << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << Handed().string() << "'\nread status wait < '"
                   << OpenerStatus().string() << "'\nif [ \"$wait\" = go ]; then\n    until [ -s '"
                   << OpenerGo().string() << "' ]; do /bin/sleep 0.05; done\n    read status wait < '"
                   << OpenerGo().string()
                   << "'\nfi\n[ -z \"$wait\" ] || /bin/sleep \"$wait\"\nprintf '%s\\n' \"$PPID\" > '"
                   << OpenerParent().string() << "'\nexit \"$status\"\n";
        }
        fs::permissions(Programs() / "xdg-open", fs::perms::owner_all);
    }
    // Tells the opener that waits for it how it ends: the status written whole at once.
    void EndOpener(int iStatus) const
    {
        const fs::path written = OpenerGo().string() + ".new";
        std::ofstream(written) << iStatus << "\n";
        fs::rename(written, OpenerGo());
    }
    // The program started with the factory kit, the help page and only that opener on its PATH.
    Program& LaunchWithOpener()
    {
        InstallFactoryKit();
        InstallHelpPage();
        InstallOpener();
        return Launch({}, {{"PATH", Programs().string()}});
    }
    // Whether the process has ended: gone, or a zombie nobody collected yet.
    static bool Ended(pid_t pid)
    {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string strStat;
        if (!std::getline(stat, strStat))
            return true;
        const size_t uClose = strStat.rfind(')');
        return uClose != std::string::npos && uClose + 2 < strStat.size() && strStat[uClose + 2] == 'Z';
    }
    // The lines the opener was handed so far.
    std::vector<std::string> HandedLines() const
    {
        std::vector<std::string> lines;
        std::ifstream file(Handed());
        for (std::string strLine; std::getline(file, strLine);)
            lines.push_back(strLine);
        return lines;
    }

    // Chooses Help in the command menu of the editor.
    void ChooseHelp() const
    {
        const MenuDriver menus(m_screen);
        const ::Window menu = menus.OpenCommandMenuOnStrip(Editor());
        ASSERT_NE(menu, 0u) << "no command menu";
        menus.ClickEntry(menu, "Help");
        EXPECT_TRUE(m_screen.WaitUntilGone(menu)) << "the menu stays";
    }
    // The alert with the title, once it came, its text judged and then answered.
    void ExpectAlert(const std::string& strTitle, const std::string& strText, const std::string& strShot,
                     const Program& program) const
    {
        const AlertDriver alerts(m_screen);
        const ::Window alert = alerts.WaitForAlert(strTitle);
        ASSERT_NE(alert, 0u) << "no alert titled " << strTitle << "\n" << program.Err();
        alerts.ExpectText(alert, strText, strShot);
        alerts.PressReturn(alert);
        EXPECT_TRUE(m_screen.WaitUntilGone(alert)) << "the alert answers";
    }
    void Close(Program& program)
    {
        m_screen.SendDeleteWindow(EditorWindow());
        EXPECT_EQ(program.Wait(10000ms), 0) << program.Err();
    }
};

// An opener that opens the page says nothing; one that fails afterwards is said with the file.
TEST_F(Help, AnOpenerThatFailsIsSaidWithTheHelpFileAndOneThatOpensThePageIsNot)
{
    E2E_REQUIRE_SCREEN();
    Program& program = LaunchWithOpener();
    ASSERT_TRUE(WaitForEditor(program));

    std::ofstream(OpenerStatus()) << "0\n";
    ChooseHelp();
    ASSERT_TRUE(WaitFor([&] { return HandedLines().size() == 1; })) << program.Err();
    EXPECT_EQ(HandedLines()[0], "file://" + HelpPage().string());

    // The next one fails: its alert is the first the program shows.
    std::ofstream(OpenerStatus()) << "4\n";
    ChooseHelp();
    ExpectAlert("Help Not Opened",
                "The help file (" + HelpPage().string() +
                    ") could not be opened: xdg-open ended with status 4. Please open it in a web browser.",
                "help-opener-failed", program);
    EXPECT_EQ(HandedLines().size(), 2u);
    EXPECT_TRUE(AlertDriver(m_screen).Alerts().empty()) << "another alert";
    Close(program);
}

// An opener that runs for a second and a half and then fails, still within the first seconds
// in which a failure is the page's (five from the launch), is said with the file as one that
// fails at once: the program keeps looking at it while it runs, and says nothing until it ends.
TEST_F(Help, AnOpenerThatFailsAfterASecondOrTwoIsSaidWithTheHelpFile)
{
    E2E_REQUIRE_SCREEN();
    Program& program = LaunchWithOpener();
    ASSERT_TRUE(WaitForEditor(program));

    // The opener runs until the test ends it.
    std::ofstream(OpenerStatus()) << "0 go\n";
    const auto chosen = std::chrono::steady_clock::now();
    ChooseHelp();
    ASSERT_TRUE(WaitFor([&] { return HandedLines().size() == 1; })) << program.Err();
    EXPECT_EQ(HandedLines()[0], "file://" + HelpPage().string());
    const auto handed = std::chrono::steady_clock::now();
    // The opener's run, a second and a half from the moment it was handed the page, is the
    // case itself: long past the look at the launch, well within the grace.
    std::this_thread::sleep_until(handed + 1500ms);
    EXPECT_TRUE(AlertDriver(m_screen).Alerts().empty()) << "an alert while the opener runs";
    EndOpener(4);
    const auto ended = std::chrono::steady_clock::now();
    const auto ms = [](auto duration) {
        return long(std::chrono::duration_cast<std::chrono::milliseconds>(duration).count());
    };
    std::printf("[ opener   ] handed the page %ld ms after Help was chosen, ended %ld ms after\n", ms(handed - chosen),
                ms(ended - chosen));
    std::fflush(stdout);
    ExpectAlert("Help Not Opened",
                "The help file (" + HelpPage().string() +
                    ") could not be opened: xdg-open ended with status 4. Please open it in a web browser.",
                "help-opener-failed-within-grace", program);
    EXPECT_TRUE(AlertDriver(m_screen).Alerts().empty()) << "another alert";
    Close(program);
}

// An opener that waits for the browser it started (some do) and ends with a failure long after
// the page showed (the browser killed at logout) has opened the page: nothing is said.
TEST_F(Help, AnOpenerThatFailsOnlyAfterItsFirstSecondsHasOpenedThePageAndIsNotSaid)
{
    E2E_REQUIRE_SCREEN();
    Program& program = LaunchWithOpener();
    ASSERT_TRUE(WaitForEditor(program));

    // Longer than the program's grace, five seconds from the launch.
    std::ofstream(OpenerStatus()) << "1 7\n";
    ChooseHelp();
    ASSERT_TRUE(WaitFor([&] { return HandedLines().size() == 1; })) << program.Err();
    EXPECT_EQ(HandedLines()[0], "file://" + HelpPage().string());
    // The opener has ended once its parent, which passes its status on, has ended too.
    ASSERT_TRUE(WaitFor([&] { return !ReadFile(OpenerParent()).empty(); }, 30000ms)) << "the opener never ended";
    const pid_t parent = pid_t(std::stol(ReadFile(OpenerParent())));
    ASSERT_TRUE(WaitFor([&] { return Ended(parent); }, 10000ms)) << "its status is never passed on";
    // Play turns into Stop once a pulse of the program hands back the engine's answer, and
    // every pulse looks at the opener before that: the failure would be said by then.
    ASSERT_TRUE(ClickMasterButton("MasterPlayButtonRect")) << program.Err();
    EXPECT_TRUE(AlertDriver(m_screen).Alerts().empty()) << "an alert";
    GrabEditor("help-opener-failed-late");
    Close(program);
}

// Without an opener on PATH, and without the help page, Help says which at once.
TEST_F(Help, AMissingOpenerOrAMissingPageIsSaidAtOnce)
{
    E2E_REQUIRE_SCREEN();
    InstallFactoryKit();
    const fs::path noPrograms = Root() / "no-programs";
    fs::create_directories(noPrograms);
    const struct
    {
        const char* pszCase;
        bool bPage;
        const char* pszTitle;
        std::string strText;
    } cases[] = {
        {"no-opener", true, "Help Not Opened",
         "The help file (" + HelpPage().string() +
             ") could not be opened: xdg-open was not found. Please open it in a web browser."},
        {"no-page", false, "Help Not Found",
         "The help file (" + HelpPage().string() +
             ") was not found. Please reinstall Tamboro in order to access its help file."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszCase);
        if (c.bPage)
            InstallHelpPage();
        else
            fs::remove(HelpPage());
        Program& program = Launch({}, {{"PATH", noPrograms.string()}});
        ASSERT_TRUE(WaitForEditor(program));
        ChooseHelp();
        ExpectAlert(c.pszTitle, c.strText, std::string("help-") + c.pszCase, program);
        Close(program);
    }
}
} // namespace
