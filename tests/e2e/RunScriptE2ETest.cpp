// The run command's headless run (scripts/run.sh without a display) presses Play in the shipped
// tamborohost through scripts/press-play.py. On a loaded machine the program's window may come
// seconds late; the script waits for it to be shown and painted, as the X server reports, and
// then for Play to take. Here the program is held stopped before its first instruction (as a
// machine too busy to run it would) while the script waits, then let go: the script presses
// Play once the editor is up, and the program's render log, read from outside, shows the
// pattern sounding.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <string>

#include "BuildPaths.h"
#include "ProgramDriver.h"

namespace
{
using namespace E2E;

class RunScript : public ProgramTest
{
protected:
    // The process's state letter as /proc shows it ('T' while stopped), or 0 once it is gone.
    static char StateOf(pid_t pid)
    {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string strLine;
        if (!std::getline(stat, strLine))
            return 0;
        const size_t uEnd = strLine.rfind(')');
        return uEnd == std::string::npos || uEnd + 2 >= strLine.size() ? 0 : strLine[uEnd + 2];
    }
};
} // namespace

TEST_F(RunScript, PlayIsPressedOnceTheProgramShowsItsEditorHoweverLateItComes)
{
    E2E_REQUIRE_SCREEN();
    InstallFactoryKit();
    // The program, held stopped by its own shell before it is started.
    Program program("/bin/sh", {"-c", "kill -STOP $$; exec \"$0\"", HostProgram().string()}, RunEnvironment(1),
                    Root() / "run1");
    ASSERT_TRUE(WaitFor([&] { return StateOf(program.Pid()) == 'T'; })) << "the program was not held";

    Program script("/usr/bin/python3",
                   {std::string(TAMBORO_SOURCE_DIR) + "/scripts/press-play.py", "--log", RenderLog(1).string(),
                    "--seconds", "2", "120"},
                   {{"DISPLAY", m_screen.Name()}}, Root() / "script");
    // Longer than a busy machine took to show the window: the script waits on.
    EXPECT_FALSE(WaitFor([&] { return !script.IsRunning(); }, 8000ms))
        << "the script gave up before the program was up\n"
        << script.Err();

    program.Signal(SIGCONT);
    ASSERT_EQ(script.Wait(150000ms), 0) << script.Out() << script.Err() << program.Err();
    EXPECT_NE(script.Out().find("it plays"), std::string::npos) << script.Out();
    double dPeak = 0.0;
    for (const RenderLine& line : ReadRenderLog(RenderLog(1)))
        dPeak = std::max(dPeak, line.dPeak);
    EXPECT_GT(dPeak, 0.01) << "the render log shows the pattern sounding";

    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(30000ms), 0) << program.Err();
}
