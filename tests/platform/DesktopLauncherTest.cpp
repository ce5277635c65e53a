// Launching another program (the desktop's opener): it runs with its arguments exactly as given,
// is not left behind as this process's finished child, a program that does not exist is
// refused at once, and how the program ended is learnt later without waiting for it.
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/DesktopLauncher.h"
#include "support/TestSupport.h"

namespace
{
namespace fs = std::filesystem;
using State = Platform::LaunchOutcome::State;

// The state once the program has ended (Running when it has not within the wait).
State Ended(Platform::LaunchOutcome& outcome)
{
    TestSupport::WaitUntil([&] { return outcome.Poll() != State::Running; });
    return outcome.Poll();
}

TEST(DesktopLauncherTest, TheProgramGetsItsArgumentsAsTheyAreAndLeavesNoChildBehind)
{
    TestSupport::TempDir folder;
    // Text a shell would take apart or expand, were it interpreted.
    const fs::path target = folder.Path() / "a file; $HOME `x` 'q' \"d\"";
    Platform::LaunchOutcome outcome =
        Platform::LaunchDetached("sh", {"-c", "printf '%s' \"$1\" > \"$2\"", "sh", "the * text", target.string()});
    ASSERT_NE(outcome.Poll(), State::NotFound);
    ASSERT_TRUE(TestSupport::WaitUntil([&] {
        std::ifstream file(target);
        std::string strText;
        std::getline(file, strText);
        return strText == "the * text";
    }));
    EXPECT_EQ(Ended(outcome), State::Succeeded);
    EXPECT_EQ(outcome.Describe(), "");
    // Nothing of it remains a child of this process to collect.
    errno = 0;
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST(DesktopLauncherTest, AProgramThatDoesNotExistIsRefusedAtOnce)
{
    for (const char* pszProgram : {"tamboro-no-such-program", "/nowhere/tamboro-no-such-program"})
    {
        Platform::LaunchOutcome outcome = Platform::LaunchDetached(pszProgram, {"x"});
        EXPECT_EQ(outcome.Poll(), State::NotFound) << pszProgram;
        EXPECT_EQ(outcome.Describe(), std::string(pszProgram) + " was not found");
    }
}

// A launch the system refuses is said as what failed and why, not as a program not found: here
// the process may open no further descriptor, so the status pipe cannot be made.
TEST(DesktopLauncherTest, ALaunchTheSystemRefusesSaysWhichCallFailedAndWhy)
{
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
    const int iLowestFree = open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(iLowestFree, 0);
    close(iLowestFree);
    rlimit tight = old;
    tight.rlim_cur = rlim_t(iLowestFree);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    Platform::LaunchOutcome outcome = Platform::LaunchDetached("sh", {"-c", "exit 0"});
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &old), 0);
    EXPECT_EQ(outcome.Poll(), State::NotStarted);
    EXPECT_EQ(outcome.Describe(), "sh could not be started: pipe2 failed: Too many open files");
}

// The end is read when it comes: a program still running is Running, however long it runs (a
// browser the opener waits for), and neither it nor a program it starts holds the outcome.
TEST(DesktopLauncherTest, HowTheProgramEndedIsLearntWhenItHasEnded)
{
    const struct
    {
        const char* pszScript;
        State eState;
        int iStatus;
        const char* pszWhy;
    } cases[] = {
        {"exit 0", State::Succeeded, 0, ""},
        {"exit 3", State::Failed, 3, "sh ended with status 3"},
        {"kill -9 $$", State::Failed, 137, "sh ended with status 137"},
        // It leaves a child running that would hold any descriptor it was given.
        {"sleep 5 >/dev/null 2>&1 & exit 4", State::Failed, 4, "sh ended with status 4"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszScript);
        Platform::LaunchOutcome outcome = Platform::LaunchDetached("sh", {"-c", c.pszScript});
        EXPECT_EQ(Ended(outcome), c.eState);
        EXPECT_EQ(outcome.GetStatus(), c.iStatus);
        EXPECT_EQ(outcome.Describe(), c.pszWhy);
    }

    TestSupport::TempDir folder;
    const fs::path gate = folder.Path() / "gate";
    Platform::LaunchOutcome waiting = Platform::LaunchDetached(
        "sh", {"-c", "while [ ! -e \"$1\" ]; do sleep 0.01; done; exit 5", "sh", gate.string()});
    EXPECT_EQ(waiting.Poll(), State::Running);
    std::ofstream(gate) << "open";
    EXPECT_EQ(Ended(waiting), State::Failed);
    EXPECT_EQ(waiting.GetStatus(), 5);
}
} // namespace
