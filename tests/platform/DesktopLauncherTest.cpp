// Launching another program (the desktop's opener): it runs with its arguments exactly as given,
// is not left behind as this process's finished child, and a program that does not exist is
// refused.
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <string>

#include <sys/wait.h>

#include "platform/DesktopLauncher.h"
#include "support/TestSupport.h"

namespace
{
namespace fs = std::filesystem;

TEST(DesktopLauncherTest, TheProgramGetsItsArgumentsAsTheyAreAndLeavesNoChildBehind)
{
    TestSupport::TempDir folder;
    // Text a shell would take apart or expand, were it interpreted.
    const fs::path target = folder.Path() / "a file; $HOME `x` 'q' \"d\"";
    ASSERT_TRUE(
        Platform::LaunchDetached("sh", {"-c", "printf '%s' \"$1\" > \"$2\"", "sh", "the * text", target.string()}));
    ASSERT_TRUE(TestSupport::WaitUntil([&] {
        std::ifstream file(target);
        std::string strText;
        std::getline(file, strText);
        return strText == "the * text";
    }));
    // Nothing of it remains a child of this process to collect.
    errno = 0;
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST(DesktopLauncherTest, AProgramThatDoesNotExistIsRefused)
{
    EXPECT_FALSE(Platform::LaunchDetached("tamboro-no-such-program", {"x"}));
    EXPECT_FALSE(Platform::LaunchDetached("/nowhere/tamboro-no-such-program", {}));
}
} // namespace
