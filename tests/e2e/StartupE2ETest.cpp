// The shipped tamborohost's start-up as a user meets it when it cannot finish: the core's
// instance and the engine are made side by side, yet a program whose engine cannot come up
// shows its alert and nothing else. The test watches every top-level window that maps on its
// own X server (as a second client, through SubstructureNotify on the root), answers the
// alert with the keyboard, and reads the exit status and standard error.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "ProgramDriver.h"

namespace
{
using namespace E2E;

constexpr const char* kHostTitle = "Korvane Tamboro";
constexpr const char* kAlertTitle = "Fatal Error";

class StartupE2ETest : public ProgramTest
{
protected:
    // Starts watching the root for windows that map.
    void WatchMaps()
    {
        XSelectInput(m_screen.X(), DefaultRootWindow(m_screen.X()), SubstructureNotifyMask);
        XSync(m_screen.X(), False);
    }
    // The titles of the managed top-level windows that mapped since the last call, read as
    // they map ("?" for one already gone).
    void CollectMaps()
    {
        Display* pDisplay = m_screen.X();
        while (XPending(pDisplay) > 0)
        {
            XEvent event;
            XNextEvent(pDisplay, &event);
            if (event.type != MapNotify || event.xmap.override_redirect)
                continue;
            const std::string strTitle = m_screen.Title(event.xmap.window);
            m_mapped.push_back(strTitle.empty() ? "?" : strTitle);
        }
    }

    std::vector<std::string> m_mapped;
};
} // namespace

TEST_F(StartupE2ETest, WithoutAnEngineOnlyTheAlertShowsNeverAnEmptyWindowAndTheProgramEndsWithStatusOne)
{
    if (!StartScreen())
        return;
    InstallFactoryKit();
    // A temporary folder that is a file: the engine can make nothing in it, while the core's
    // instance (made at the same time) comes up as always.
    const fs::path notAFolder = Root() / "not-a-folder";
    std::ofstream(notAFolder) << "x";
    WatchMaps();
    Program& program = Launch({}, {{"TMPDIR", notAFolder.string()}});

    ::Window alert = 0;
    ASSERT_TRUE(WaitFor(
        [&] {
            CollectMaps();
            for (::Window window : m_screen.TopLevels())
                if (m_screen.Title(window) == kAlertTitle)
                    alert = window;
            return alert != 0;
        },
        15000ms))
        << "no alert\n"
        << program.Err();
    // Watched for a while: a window made beside the instance would show by then.
    EXPECT_FALSE(WaitFor(
        [&] {
            CollectMaps();
            return m_mapped.size() > 1;
        },
        1000ms));
    m_screen.Grab(alert).Save("startup-no-engine-alert");
    EXPECT_EQ(m_mapped, std::vector<std::string>{kAlertTitle});
    for (::Window window : m_screen.TopLevels())
        EXPECT_NE(m_screen.Title(window), kHostTitle);

    // The alert's default button answers Return; the program then ends as it said.
    m_screen.Key(XK_Return);
    EXPECT_EQ(program.Wait(10000ms), 1) << program.Err();
    EXPECT_NE(program.Err().find("The audio engine could not be instantiated (check temp file)."), std::string::npos)
        << program.Err();
    CollectMaps();
    EXPECT_EQ(m_mapped, std::vector<std::string>{kAlertTitle});
}
