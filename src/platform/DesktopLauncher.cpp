#include "platform/DesktopLauncher.h"

#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace Platform
{
bool LaunchDetached(const std::string& strProgram, const std::vector<std::string>& args)
{
    std::vector<std::string> copies;
    copies.reserve(args.size() + 1);
    copies.push_back(strProgram);
    copies.insert(copies.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& str : copies)
        argv.push_back(str.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    if (posix_spawnp(&pid, strProgram.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    try
    {
        std::thread([pid] {
            int iStatus = 0;
            while (waitpid(pid, &iStatus, 0) < 0 && errno == EINTR)
            {
            }
        }).detach();
    }
    catch (...)
    {
        // Without a thread the child is collected here instead.
        waitpid(pid, nullptr, 0);
    }
    return true;
}
} // namespace Platform
