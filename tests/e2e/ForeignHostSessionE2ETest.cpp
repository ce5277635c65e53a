// The shipped core in a host that is not ours (peer/ForeignHost.c) across the life of a session:
// a project closed and another opened in the same host process, after the core's own event
// thread ended with the last instance, and a host that quits without freeing its instance. The
// tests judge the editor's pixels, the host's threads as /proc lists them, the host's exit status
// within a deadline and its standard error.

#include "ForeignHostDriver.h"
#include "WindowManagerDriver.h"

#include <dirent.h>

#include <fstream>

namespace
{
using namespace E2E;

// The core's own event thread, named so for the system.
constexpr const char* kEventThread = "Tamboro Events";

class ForeignHostSession : public ProgramTest
{
protected:
    // The threads of the process that carry the name.
    static int ThreadsNamedIn(pid_t pid, const std::string& strName)
    {
        const std::string strTasks = "/proc/" + std::to_string(pid) + "/task";
        DIR* pTasks = opendir(strTasks.c_str());
        if (!pTasks)
            return 0;
        int iCount = 0;
        while (const dirent* pEntry = readdir(pTasks))
        {
            std::string strComm;
            std::getline(std::ifstream(strTasks + "/" + pEntry->d_name + "/comm"), strComm);
            iCount += strComm == strName;
        }
        closedir(pTasks);
        return iCount;
    }

    // How many lines of the host's output begin with the word.
    static size_t LinesStarting(const Program& host, const std::string& strWord)
    {
        size_t uLines = 0;
        std::istringstream out(host.Out());
        for (std::string strLine; std::getline(out, strLine);)
            uLines += strLine.rfind(strWord, 0) == 0;
        return uLines;
    }

    // The kick's step cell in the editor.
    static ScreenRect KickCell(const ScreenRect& editor, int iCell)
    {
        const EditorPoint cell = StepCell(0, iCell);
        return {editor.x + cell.x - DefaultSkin::kStepWidth / 2, editor.y + cell.y - DefaultSkin::kStepHeight / 2,
                DefaultSkin::kStepWidth, DefaultSkin::kStepHeight};
    }
    // Clicks the kick's step cell and waits until the editor draws it anew: the cell as drawn
    // then, or nothing when it never changed.
    std::optional<Shot> ToggleKickStep(const ScreenRect& editor, int iCell) const
    {
        const ScreenRect area = KickCell(editor, iCell);
        const Shot before = m_screen.Grab(area);
        m_screen.Click(area.x + area.width / 2, area.y + area.height / 2);
        Shot after;
        if (!WaitFor([&] { return (after = m_screen.Grab(area)).pixels != before.pixels; }, 10000ms))
            return std::nullopt;
        return after;
    }
};

// A host closes the session (the editor closed, the instance freed) and opens it again in the
// same process, as one does that closes a project and opens another. The core's own thread ends
// with the last instance, since nothing is left to serve; the next instance must start it again:
// its editor draws the kit the host restored, and takes clicks.
TEST_F(ForeignHostSession, ASessionOpenedAgainAfterTheLastInstanceWentDrawsItsKitAndTakesClicks)
{
    E2E_REQUIRE_SCREEN();
    InstallFactoryKit();
    const fs::path state = Root() / "state.bin";
    Program host(TAMBORO_FOREIGN_HOST, ForeignHostArguments(state), RunEnvironment(1), Root() / "foreign");
    std::optional<ScreenRect> editor = WaitForForeignHostEditor(m_screen, host);
    ASSERT_TRUE(editor) << host.Err();
    const std::optional<Shot> lit = ToggleKickStep(*editor, 1);
    ASSERT_TRUE(lit) << "the first session's editor took no click\n" << host.Err();
    m_screen.Grab(*editor).Save("foreign-host-session-first");

    // The session closed: the instance is freed and the core's thread has nothing to serve.
    host.Signal(SIGHUP);
    ASSERT_TRUE(WaitFor([&] { return LinesStarting(host, "freed") == 1 || !host.IsRunning(); }, 20000ms))
        << "the host did not free its instance\n"
        << host.Out() << host.Err();
    ASSERT_TRUE(host.IsRunning()) << host.Err();
    ASSERT_TRUE(WaitFor([&] { return ThreadsNamedIn(host.Pid(), kEventThread) == 0; }, 20000ms))
        << "the core's event thread outlived the last instance (nothing of the session touched the clipboard, "
           "whose window lives with the display): the session opened below would not prove a new one starts\n"
        << host.Err();

    // Opened again: a new instance with the state the close kept, its editor in the same window.
    host.Signal(SIGHUP);
    ASSERT_TRUE(WaitFor([&] { return LinesStarting(host, "ready ") == 2 || !host.IsRunning(); }, 30000ms))
        << "the host did not open the session again\n"
        << host.Out() << host.Err();
    ASSERT_TRUE(WaitFor(
        [&] {
            return (editor = m_screen.ChildOfSize(WaitForForeignHostWindow(host), DefaultSkin::kEditorWidth,
                                                  DefaultSkin::kEditorHeight))
                .has_value();
        },
        10000ms))
        << "the core made no editor window the second time";
    ASSERT_TRUE(m_screen.WaitForPainted(*editor)) << "the second instance's editor never drew itself\n" << host.Err();
    m_screen.Grab(*editor).Save("foreign-host-session-again");
    // The step lit in the first session shows as it did then: the kit came back with the state.
    const ScreenRect cell = KickCell(*editor, 1);
    EXPECT_TRUE(WaitFor([&] { return m_screen.Grab(cell).pixels == lit->pixels; }, 10000ms))
        << "the restored kit does not show the step lit in the first session";
    EXPECT_TRUE(ToggleKickStep(*editor, 2)) << "the second instance's editor took no click\n" << host.Err();

    host.Signal(SIGTERM);
    EXPECT_EQ(host.Wait(20000ms), 0) << host.Err();
    ExpectNoMemoryFault(host.Err());
}

// A host that quits without freeing its instance (many do at their end), with the editor still
// open or closed: the host ends by itself with its own status, however much the core's thread
// still has to serve.
class ForeignHostQuit : public ForeignHostSession, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(ForeignHostQuit, AHostThatQuitsWithoutFreeingTheInstanceEnds)
{
    E2E_REQUIRE_SCREEN();
    InstallFactoryKit();
    const fs::path state = Root() / "state.bin";
    Environment environment = RunEnvironment(1);
    environment.push_back({"FOREIGN_HOST_QUIT_OPEN", GetParam()});
    Program host(TAMBORO_FOREIGN_HOST, ForeignHostArguments(state), environment, Root() / "foreign");
    const std::optional<ScreenRect> editor = WaitForForeignHostEditor(m_screen, host);
    ASSERT_TRUE(editor) << host.Err();
    ASSERT_TRUE(ToggleKickStep(*editor, 1)) << "the editor took no click\n" << host.Err();
    ASSERT_GE(ThreadsNamedIn(host.Pid(), kEventThread), 1) << "no event thread of the core's serves the editor";

    host.Signal(SIGTERM);
    EXPECT_EQ(host.Wait(20000ms), 0) << "the host did not end (-1: it still runs)\n" << host.Err();
    ExpectNoMemoryFault(host.Err());
    std::error_code error;
    EXPECT_GT(fs::file_size(state, error), 0u) << "the host kept no state";
}

INSTANTIATE_TEST_SUITE_P(ForeignHost, ForeignHostQuit, ::testing::Values("editor", "instance"),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                             return std::string(param.param) == "editor" ? std::string("WithTheEditorOpen")
                                                                         : std::string("WithTheEditorClosed");
                         });
} // namespace
