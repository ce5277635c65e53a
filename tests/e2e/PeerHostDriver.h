#pragma once

// The hosts that are not ours (the C programs of tests/e2e/peer that load the shipped
// tamborocore.so) run as children of a test, for its fresh user and without a display, to their
// end or a deadline; judged from outside by their exit status, their output and the largest
// memory they held.

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "ProgramDriver.h"

namespace E2E
{
// A host run to its end, or stopped at the deadline.
struct HostRun
{
    int iStatus = -1; // the exit status (128 + the signal when one ended it); -1 when it was killed at the deadline
    long lPeakKb = 0; // the largest resident size it held, in KiB
    std::string strOut;
};

class PeerHostTest : public ProgramTest
{
protected:
    // The shipped core module a host loads.
    static std::string CoreModule() { return (CoreBundle() / "Contents/Linux/tamborocore.so").string(); }

    // Runs the program with the arguments (the first is the program) for the fresh user,
    // without a display; its standard output goes to <root>/<strOutName>. Waits for it at most
    // until the deadline, then kills it.
    HostRun RunPeerHost(const std::vector<std::string>& arguments, std::chrono::seconds deadline,
                        const std::string& strOutName = "peer-host.txt") const
    {
        const fs::path out = Root() / strOutName;
        const pid_t pid = fork();
        if (pid == 0)
        {
            setenv("HOME", Home().c_str(), 1);
            setenv("XDG_CONFIG_HOME", ConfigFolder().c_str(), 1);
            setenv("XDG_DATA_HOME", DataFolder().c_str(), 1);
            setenv("XDG_CONFIG_DIRS", (Root() / "etc-xdg").c_str(), 1);
            setenv("XDG_DATA_DIRS", (Root() / "usr-share").c_str(), 1);
            setenv("TMPDIR", TempFolder().c_str(), 1);
            setenv("LSAN_OPTIONS", LeakSanitizerOptions().c_str(), 1);
            unsetenv("DISPLAY");
            const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (fd < 0 || dup2(fd, 1) < 0)
                _exit(126);
            std::vector<char*> argv;
            for (const std::string& strArgument : arguments)
                argv.push_back(const_cast<char*>(strArgument.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        HostRun run;
        if (pid < 0)
            return run;
        int iStatus = 0;
        rusage usage{};
        const bool bEnded = WaitFor([&] { return wait4(pid, &iStatus, WNOHANG, &usage) == pid; }, deadline);
        if (!bEnded)
        {
            kill(pid, SIGKILL);
            wait4(pid, &iStatus, 0, &usage);
        }
        else
            run.iStatus = WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : 128 + WTERMSIG(iStatus);
        run.lPeakKb = usage.ru_maxrss;
        run.strOut = ReadFile(out);
        return run;
    }
};
} // namespace E2E
