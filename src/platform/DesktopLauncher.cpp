#include "platform/DesktopLauncher.h"

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace Platform
{
namespace
{
// The shell looks the program up on PATH, starts it in the background with the arguments as
// they are ("$@": nothing is interpreted) and ends at once; 127 when there is no such program.
constexpr const char* kStarter = "command -v -- \"$0\" >/dev/null 2>&1 || exit 127; \"$0\" \"$@\" </dev/null &";
constexpr int kNotFound = 127;
} // namespace

bool LaunchDetached(const std::string& strProgram, const std::vector<std::string>& args)
{
    std::vector<std::string> copies = {"sh", "-c", kStarter, strProgram};
    copies.insert(copies.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& str : copies)
        argv.push_back(str.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int iStatus = 0;
    while (waitpid(pid, &iStatus, 0) < 0)
    {
        if (errno != EINTR)
            return true; // collected elsewhere; the program was started
    }
    return !(WIFEXITED(iStatus) && WEXITSTATUS(iStatus) == kNotFound);
}
} // namespace Platform
